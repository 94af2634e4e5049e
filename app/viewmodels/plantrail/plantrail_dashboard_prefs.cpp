/*
 * Defines which items the module dashboard offers and decides which of them are shown and in what
 * order. The registry is the base: a group's defaults come from it, and stored lists are read
 * against those defaults. A missing list and an empty one mean different things throughout, so
 * callers must keep the optional intact. The preferences class ties the two stored lists to the
 * engine's store and to one shared revision counter.
 */
#include "viewmodels/plantrail/plantrail_dashboard_prefs.h"

#include "global/engine_context.h"
#include "utils/windows_shared_preferences_store.h"

#include <memory>

namespace palvero {

namespace {

using Group = PlantrailDashboardWidgetGroup;

// The engine's one revision, kept by the engine context.
struct DashboardRevision {
    // Handed by reference to the preferences objects made for the engine, so it has to outlive
    // them.
    ValueNotifier<int> value{0};
};

} // namespace

// Fields are the id, the group, the icon name, then the German and the English label. The ids are
// what stored lists contain: after a rename, plantrailDashboardEnabledIds would drop the old id as
// unknown. The order of the entries sets the default order on the dashboard.
QList<PlantrailDashboardWidgetDef> plantrailDashboardWidgetRegistry()
{
    return {
        {QStringLiteral("kpi_spaces"), Group::small, QStringLiteral("space_dashboard"),
         QStringLiteral("Spaces"), QStringLiteral("Spaces")},
        {QStringLiteral("kpi_projects"), Group::small, QStringLiteral("folder_open"),
         QStringLiteral("Projekte"), QStringLiteral("Projects")},
        {QStringLiteral("kpi_tasks_total"), Group::small, QStringLiteral("list_alt"),
         QStringLiteral("Tasks gesamt"), QStringLiteral("Tasks total")},
        {QStringLiteral("kpi_tasks_open"), Group::small, QStringLiteral("pending_actions"),
         QStringLiteral("Offen"), QStringLiteral("Open")},
        {QStringLiteral("kpi_tasks_done"), Group::small, QStringLiteral("task_alt"),
         QStringLiteral("Erledigt"), QStringLiteral("Done")},
        {QStringLiteral("kpi_members"), Group::small, QStringLiteral("group"),
         QStringLiteral("Mitglieder"), QStringLiteral("Members")},
        {QStringLiteral("panel_workload_by_column"), Group::large,
         QStringLiteral("stacked_bar_chart"), QStringLiteral("Workload nach Spalte"),
         QStringLiteral("Workload by column")},
        {QStringLiteral("panel_projects_workload"), Group::large, QStringLiteral("table_chart"),
         QStringLiteral("Workload nach Projekt"), QStringLiteral("Workload by project")},
        {QStringLiteral("panel_spaces_overview"), Group::large, QStringLiteral("view_list"),
         QStringLiteral("Spaces Übersicht"), QStringLiteral("Spaces overview")},
        {QStringLiteral("panel_quick_actions"), Group::large, QStringLiteral("bolt"),
         QStringLiteral("Schnellaktionen"), QStringLiteral("Quick actions")},
    };
}

QStringList plantrailDashboardDefaults(PlantrailDashboardWidgetGroup group)
{
    return moduleDashboardGroupIds(plantrailDashboardWidgetRegistry(), group);
}

bool plantrailDashboardIsGerman(const QLocale &locale)
{
    // QLocale already reports the current code for a deprecated one ("iw" reads as "he").
    const QString code = QLocale::languageToCode(locale.language()).toLower();
    // Only the language code is tested, so the region plays no part: German for Austria or
    // Switzerland counts as well.
    return code.startsWith(u"de");
}

QStringList plantrailDashboardApplyOrder(const QSet<QString> &selected,
                                         const std::optional<QStringList> &stored,
                                         const QStringList &defaults)
{
    return moduleDashboardApplyOrder(selected, stored, defaults, plantrailDashboardWidgetRegistry());
}

// Keeps the stored order, not the registry's. With defaults [a, b, c], a stored [c, x, a, c] gives
// [c, a]: x is unknown and the second c is a repeat.
QStringList plantrailDashboardEnabledIds(const std::optional<QStringList> &stored,
                                         const QStringList &defaults)
{
    if (!stored)
        return defaults;
    // Unchecking every item stores an empty list: the user asked for none.
    if (stored->isEmpty())
        return {};
    QStringList ids;
    for (const QString &id : *stored)
        if (defaults.contains(id) && !ids.contains(id))
            ids.append(id);
    // Reached with a non-empty stored list, so having nothing left means that its ids were all
    // unknown. That is not the user's choice of an empty dashboard, hence the defaults.
    return ids.isEmpty() ? defaults : ids;
}

PlantrailDashboardPrefs::PlantrailDashboardPrefs(WindowsSharedPreferencesStore &store,
                                                 ValueNotifier<int> &revision)
    : ModuleDashboardPrefs(store, revision,
                           {kSmallKey, kLargeKey, "Failed to write dashboard preferences", false})
{
}

// Builds a new object at each call, but those made from one context share the store and the
// revision, so they all work with the same counter.
PlantrailDashboardPrefs PlantrailDashboardPrefs::of(EngineContext &context)
{
    auto &revision = context.engineObject<DashboardRevision>(
        [] { return std::make_shared<DashboardRevision>(); });
    return PlantrailDashboardPrefs(context.preferences(), revision.value);
}

} // namespace palvero
