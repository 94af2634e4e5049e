#pragma once

#include "toolkit/change_notifier.h"
#include "viewmodels/home/dashboard_widget_def.h"
#include "viewmodels/home/desktop_dashboard_prefs.h"

#include <QCoro/QCoroTask>

namespace palvero {

class SessionLog;

/// The home dashboard's enabled tiles, their order and the row heights per column count, kept
/// in the local preferences; reloads whenever the preferences' revision rises.
class DashboardViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    /// Failed reads and background writes go to `log`, which must outlive the model's tasks.
    DashboardViewModel(QList<DashboardWidgetDef> definitions, DesktopDashboardPrefs prefs, SessionLog &log,
                       QObject *parent = nullptr);

    /// Starts the first load and follows the revision.
    void init();
    /// Reads ids and heights; unknown and repeated ids are dropped, nothing left gives the defaults.
    QCoro::Task<> load();

    const QList<DashboardWidgetDef> &all() const { return _definitions; }
    /// The definition of the id; none for an unknown id.
    const DashboardWidgetDef *definition(const QString &id) const;
    bool isLoaded() const { return _loaded; }
    const QStringList &enabledIds() const { return _enabledIds; }
    const RowHeightsByColumns &rowHeightsByColumns() const { return _rowHeights; }
    bool isResizingRow() const { return _isResizingRow; }

    /// Moves a tile and saves the order without raising the revision (not waited for).
    void reorderEnabled(int oldIndex, int newIndex);
    void previewRowHeightsForColumns(int columns, const QList<double> &heights);
    QCoro::Task<> saveRowHeightsForColumns(int columns, QList<double> heights);
    void setIsResizingRow(bool resizing);

private:
    void logReadFailure(const std::exception &error) const;

    QList<DashboardWidgetDef> _definitions;
    DesktopDashboardPrefs _prefs;
    SessionLog &_log;
    bool _loaded = false;
    QStringList _enabledIds;
    RowHeightsByColumns _rowHeights;
    bool _isResizingRow = false;
    quint64 _loadGeneration = 0;
};

} // namespace palvero
