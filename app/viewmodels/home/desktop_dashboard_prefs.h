#pragma once

#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class WindowsSharedPreferencesStore;

/// Row heights of the home dashboard per column count; index = row, 0 = the row's default.
using RowHeightsByColumns = QMap<int, QList<double>>;

/// The home dashboard's layout in the local preferences: the enabled tiles in display order and
/// the row heights per column count, plus the engine-wide revision that tells open dashboards
/// to reload after the customise dialog saved a changed selection. A cheap handle: copies share
/// the store and the revision, which must outlive them; a started task never touches the handle
/// after its first suspension, so the handle may go while a write runs.
class DesktopDashboardPrefs final {
public:
    static constexpr const char *kEnabledWidgetsKey = "dashboard.desktop.v1.enabled_widgets";
    static constexpr const char *kRowHeightsKey = "dashboard.desktop.v1.row_heights_by_cols";

    /// `revision` is the engine's one notifier (`EngineContext::dashboardPrefsRevision`); it only
    /// ever grows by 1.
    DesktopDashboardPrefs(WindowsSharedPreferencesStore &store, ValueNotifier<int> &revision);

    ValueNotifier<int> &revision() const { return *_revision; }

    /// The stored list when it exists and is not empty.
    QCoro::Task<std::optional<QStringList>> loadEnabledWidgetIds();
    /// Writes when the list differs from the stored one, then raises the revision.
    /// Throws `std::runtime_error` when the write fails.
    QCoro::Task<> saveEnabledWidgetIds(QStringList ids);
    /// The same write without touching the revision.
    QCoro::Task<> saveEnabledWidgetIdsSilent(QStringList ids);

    QCoro::Task<RowHeightsByColumns> loadRowHeightsByColumns();
    /// Writes the encoded map when its text differs from the stored text.
    QCoro::Task<> saveRowHeightsByColumns(RowHeightsByColumns heights);

    /// Lenient read: a member whose name is no integer or whose value is no array is skipped,
    /// non-numbers in an array are dropped; anything that is not a JSON object gives no heights.
    static RowHeightsByColumns decodeRowHeights(const QString &text);
    /// {"1":[0.0,0.0,420.5],"3":[300.0]}: heights always with a fractional part.
    static QString encodeRowHeights(const RowHeightsByColumns &heights);

private:
    /// True when it wrote.
    QCoro::Task<bool> writeEnabledIfChanged(QStringList ids);

    WindowsSharedPreferencesStore *_store;
    ValueNotifier<int> *_revision;
};

} // namespace palvero
