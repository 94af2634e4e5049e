#pragma once

#include "viewmodels/shared/module_dashboard_prefs.h"

#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class EngineContext;
class WindowsSharedPreferencesStore;

using PlantrailDashboardWidgetGroup = ModuleDashboardWidgetGroup;
/// One item the module dashboard can show: a KPI card (small) or a panel (large).
using PlantrailDashboardWidgetDef = ModuleDashboardWidgetDef;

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

/// The module dashboard's two lists in the local preferences of the installation; a stored
/// empty list stays empty (the user unchecked every item).
class PlantrailDashboardPrefs final : public ModuleDashboardPrefs {
public:
    static constexpr const char *kSmallKey = "dashboard.plantrail.desktop.v1.small_enabled";
    static constexpr const char *kLargeKey = "dashboard.plantrail.desktop.v1.large_enabled";

    PlantrailDashboardPrefs(WindowsSharedPreferencesStore &store, ValueNotifier<int> &revision);
    /// Over the engine's store and its one revision, made at first use with 0.
    static PlantrailDashboardPrefs of(EngineContext &context);
};

} // namespace palvero
