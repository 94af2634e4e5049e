/*
 * Keeps the enabled dashboard tiles, their order and their row heights per column count in step
 * with the stored preferences. After init(), each revision signal from the preferences starts
 * another load, which replaces the whole state and notifies once. Reordering and saving heights go
 * the other way: they change the state and notify first, then write, so the view does not wait for
 * storage.
 */
#include "viewmodels/home/dashboard_view_model.h"

#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/home/dashboard_grid.h"

#include <QtCore/QSet>

namespace palvero {

DashboardViewModel::DashboardViewModel(QList<DashboardWidgetDef> definitions, DesktopDashboardPrefs prefs,
                                       SessionLog &log, QObject *parent)
    : ChangeNotifier(parent), _definitions(std::move(definitions)), _prefs(prefs), _log(log)
{
}

void DashboardViewModel::init()
{
    fireAndForget(load(), _log, QStringLiteral("Dashboard not loaded"));
    connect(&_prefs.revision(), &ChangeNotifier::changed, this,
            [this] { fireAndForget(load(), _log, QStringLiteral("Dashboard not reloaded")); });
}

const DashboardWidgetDef *DashboardViewModel::definition(const QString &id) const
{
    for (const DashboardWidgetDef &definition : _definitions) {
        if (definition.id == id)
            return &definition;
    }
    return nullptr;
}

QCoro::Task<> DashboardViewModel::load()
{
    // A load started later wins over one that finishes later.
    const quint64 generation = ++_loadGeneration;
    // The view model can be destroyed while a read is suspended, so self is tested after each wait
    // before members are used.
    Mounted self(this);
    std::optional<QStringList> stored;
    RowHeightsByColumns heights;
    try {
        auto readingIds = _prefs.loadEnabledWidgetIds();
        stored = co_await readingIds;
        if (!self)
            co_return;
        auto readingHeights = _prefs.loadRowHeightsByColumns();
        heights = co_await readingHeights;
    } catch (const std::exception &error) {
        // A failed read does not end the load: without ids the defaults apply, and if only the
        // heights fail, the ids already read are kept.
        if (self)
            logReadFailure(error);
    }
    // When loads 4 and 5 overlap, load 4 finds the counter at 5 and drops its result, even if it
    // finishes last.
    if (!self || generation != _loadGeneration)
        co_return;
    QStringList ids;
    QSet<QString> taken;
    for (const QString &id : stored.value_or(defaultDashboardWidgetIds())) {
        // With X undefined, the stored list A, X, B, A becomes A, B.
        if (definition(id) && !taken.contains(id)) {
            taken.insert(id);
            ids.append(id);
        }
    }
    if (ids.isEmpty())
        ids = defaultDashboardWidgetIds();
    _enabledIds = ids;
    _rowHeights = heights;
    _loaded = true;
    notifyListeners();
}

void DashboardViewModel::reorderEnabled(int oldIndex, int newIndex)
{
    if (oldIndex == newIndex)
        return;
    // The target index counts in the list without the moved item: 0 to 2 in A, B, C gives B, C, A.
    _enabledIds = dashboard::moved(_enabledIds, oldIndex, newIndex);
    notifyListeners();
    fireAndForget(_prefs.saveEnabledWidgetIdsSilent(_enabledIds), _log, QStringLiteral("Dashboard order not saved"));
}

void DashboardViewModel::previewRowHeightsForColumns(int columns, const QList<double> &heights)
{
    // Changes memory only; the next completed load replaces it.
    _rowHeights.insert(columns, heights);
    notifyListeners();
}

QCoro::Task<> DashboardViewModel::saveRowHeightsForColumns(int columns, QList<double> heights)
{
    previewRowHeightsForColumns(columns, heights);
    // Writes the heights of all column counts, including earlier previews.
    auto saving = _prefs.saveRowHeightsByColumns(_rowHeights);
    co_await saving;
}

void DashboardViewModel::setIsResizingRow(bool resizing)
{
    if (resizing == _isResizingRow)
        return;
    _isResizingRow = resizing;
    notifyListeners();
}

void DashboardViewModel::logReadFailure(const std::exception &error) const
{
    _log.error(QStringLiteral("Dashboard preferences not read: ") + QString::fromUtf8(error.what()));
}

} // namespace palvero
