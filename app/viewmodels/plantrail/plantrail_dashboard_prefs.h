#pragma once

#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class EngineContext;
class WindowsSharedPreferencesStore;

enum class PlantrailDashboardWidgetGroup { small, large };

/// One item the module dashboard can show: a KPI card (small) or a panel (large).
struct PlantrailDashboardWidgetDef {
    QString id;
    PlantrailDashboardWidgetGroup group;
    /// The glyph's name; the screen draws it.
    QString icon;
    QString germanTitle;
    QString englishTitle;

    QString title(bool german) const { return german ? germanTitle : englishTitle; }
};

/// The ten items in their fixed order.
QList<PlantrailDashboardWidgetDef> plantrailDashboardWidgetRegistry();
/// The group's ids in registry order: its defaults and, at once, every id it knows.
QStringList plantrailDashboardDefaults(PlantrailDashboardWidgetGroup group);
/// German when the locale's language code (deprecated codes already replaced, as QLocale
/// reports them) begins with "de".
bool plantrailDashboardIsGerman(const QLocale &locale);

/// The ids to store for a group: the checked ids of the stored order (the defaults when none is
/// stored), then the other checked ids of the registry in registry order.
QStringList plantrailDashboardApplyOrder(const QSet<QString> &selected,
                                         const std::optional<QStringList> &stored,
                                         const QStringList &defaults);
/// The ids the dashboard shows for a group: the known ids of the stored list, once each. Nothing
/// stored, or only unknown ids, gives the defaults; a stored empty list shows nothing.
QStringList plantrailDashboardEnabledIds(const std::optional<QStringList> &stored,
                                         const QStringList &defaults);

/// The module dashboard's two lists in the local preferences of the installation, with the
/// engine-wide revision that open dashboards follow. A cheap handle over the engine's store and
/// revision; a running task never touches the handle after its first suspension.
class PlantrailDashboardPrefs final {
public:
    static constexpr const char *kSmallKey = "dashboard.plantrail.desktop.v1.small_enabled";
    static constexpr const char *kLargeKey = "dashboard.plantrail.desktop.v1.large_enabled";

    PlantrailDashboardPrefs(WindowsSharedPreferencesStore &store, ValueNotifier<int> &revision);
    /// Over the engine's store and its one revision, made at first use with 0.
    static PlantrailDashboardPrefs of(EngineContext &context);

    ValueNotifier<int> &revision() const { return *_revision; }

    /// The stored list, an empty one included; none when nothing is stored.
    QCoro::Task<std::optional<QStringList>> loadSmallEnabledWidgetIds();
    QCoro::Task<std::optional<QStringList>> loadLargeEnabledWidgetIds();
    /// Write unless the stored list is the same, then raise the revision. Throw
    /// `std::runtime_error` when the write fails.
    QCoro::Task<> saveSmallEnabledWidgetIds(QStringList ids);
    QCoro::Task<> saveLargeEnabledWidgetIds(QStringList ids);
    /// The same writes; the revision is left alone.
    QCoro::Task<> saveSmallEnabledWidgetIdsSilent(QStringList ids);
    QCoro::Task<> saveLargeEnabledWidgetIdsSilent(QStringList ids);

private:
    static QCoro::Task<std::optional<QStringList>> load(WindowsSharedPreferencesStore *store,
                                                        QString key);
    /// True when it wrote.
    static QCoro::Task<bool> writeIfChanged(WindowsSharedPreferencesStore *store, QString key,
                                            QStringList ids);
    static QCoro::Task<> save(WindowsSharedPreferencesStore *store, ValueNotifier<int> *revision,
                              QString key, QStringList ids);

    WindowsSharedPreferencesStore *_store;
    ValueNotifier<int> *_revision;
};

} // namespace palvero
