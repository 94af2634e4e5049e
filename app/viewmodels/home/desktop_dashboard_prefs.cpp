/*
 * Reads and writes two preference entries, the tile list and the row heights, as coroutines over
 * the shared store. Each save first reads the stored value and writes only on a difference; a
 * write the store reports as failed becomes an exception. Both ways of saving the tile list share
 * one compare-and-write step, whose result decides whether the revision rises. Heights travel as
 * JSON text.
 */
#include "viewmodels/home/desktop_dashboard_prefs.h"

#include "mervane_shared/json_text.h"
#include "mervane_shared/json.h"
#include "utils/windows_shared_preferences_store.h"

#include <stdexcept>

namespace palvero {

namespace {

void requireWritten(bool written)
{
    if (!written)
        throw std::runtime_error("Failed to write dashboard preferences");
}

} // namespace

DesktopDashboardPrefs::DesktopDashboardPrefs(WindowsSharedPreferencesStore &store, ValueNotifier<int> &revision)
    : _store(&store), _revision(&revision)
{
}

QCoro::Task<std::optional<QStringList>> DesktopDashboardPrefs::loadEnabledWidgetIds()
{
    auto reading = _store->getStringList(QString::fromLatin1(kEnabledWidgetsKey));
    std::optional<QStringList> ids = co_await reading;
    // A saved empty list therefore reads back as nothing stored.
    if (!ids || ids->isEmpty())
        co_return std::nullopt;
    co_return ids;
}

QCoro::Task<bool> DesktopDashboardPrefs::writeEnabledIfChanged(QStringList ids)
{
    // Copied into a local because `this` may be gone once the read below suspends.
    WindowsSharedPreferencesStore *store = _store;
    const QString key = QString::fromLatin1(kEnabledWidgetsKey);
    auto reading = store->getStringList(key);
    const std::optional<QStringList> stored = co_await reading;
    // The comparison includes the order, so moving a tile counts as a change.
    if (stored && *stored == ids)
        co_return false;
    auto writing = store->setStringList(key, ids);
    requireWritten(co_await writing);
    co_return true;
}

QCoro::Task<> DesktopDashboardPrefs::saveEnabledWidgetIds(QStringList ids)
{
    ValueNotifier<int> *revision = _revision;
    auto writing = writeEnabledIfChanged(std::move(ids));
    // A failed write throws out of the await, so the revision rises only once the new list is
    // stored.
    if (co_await writing)
        revision->setValue(revision->value() + 1);
}

QCoro::Task<> DesktopDashboardPrefs::saveEnabledWidgetIdsSilent(QStringList ids)
{
    auto writing = writeEnabledIfChanged(std::move(ids));
    co_await writing;
}

QCoro::Task<RowHeightsByColumns> DesktopDashboardPrefs::loadRowHeightsByColumns()
{
    auto reading = _store->getString(QString::fromLatin1(kRowHeightsKey));
    const std::optional<QString> text = co_await reading;
    co_return decodeRowHeights(text.value_or(QString()));
}

QCoro::Task<> DesktopDashboardPrefs::saveRowHeightsByColumns(RowHeightsByColumns heights)
{
    WindowsSharedPreferencesStore *store = _store;
    const QString key = QString::fromLatin1(kRowHeightsKey);
    const QString text = encodeRowHeights(heights);
    auto reading = store->getString(key);
    const std::optional<QString> stored = co_await reading;
    if (stored && *stored == text)
        co_return;
    auto writing = store->setString(key, text);
    requireWritten(co_await writing);
}

RowHeightsByColumns DesktopDashboardPrefs::decodeRowHeights(const QString &text)
{
    RowHeightsByColumns result;
    if (text.trimmed().isEmpty())
        return result;
    // Undecodable text reads like any other malformed form: no heights.
    const Json json = mervane_shared::parseJson(text);
    if (json.is_discarded() || !json.is_object())
        return result;
    for (const auto &[name, value] : json.items()) {
        bool isInt = false;
        // "3" gives 3, "03" also gives 3 and "wide" is skipped.
        const int columns = QString::fromStdString(name).toInt(&isInt, 10);
        if (!isInt || !value.is_array())
            continue;
        QList<double> heights;
        for (const Json &element : value) {
            // Dropping an element closes the gap: [100, "x", 200] becomes [100, 200], so 200
            // belongs to row 1.
            if (element.is_number())
                heights.append(element.get<double>());
        }
        // When two names give the same number, the one visited later replaces the earlier list.
        result.insert(columns, heights);
    }
    return result;
}

QString DesktopDashboardPrefs::encodeRowHeights(const RowHeightsByColumns &heights)
{
    Json object = Json::object();
    for (auto it = heights.cbegin(); it != heights.cend(); ++it) {
        Json list = Json::array();
        for (double height : it.value())
            list.push_back(height);
        // JSON member names are strings, so the column count is written in decimal, which
        // decodeRowHeights() parses back.
        object[QString::number(it.key()).toStdString()] = std::move(list);
    }
    return QString::fromStdString(object.dump());
}

} // namespace palvero
