/*
 * Supplies what the shared module dashboard dialog needs for this module: its texts, its registry
 * of items, their pictures and the stored choices. The free function at the end hands the shared
 * code a factory, which builds the dialog once the stored lists are there.
 */
#include "views/desktop/plantrail/plantrail_dashboard_customize_dialog.h"

#include "global/engine_context.h"
#include "l10n/localization_scope.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"

#include <QtCore/QHash>

namespace palvero {

// The table is built on the first call and then reused. A name it lacks gives the plain circle, so
// an item with an unlisted icon still gets a picture; "list_alt" and "view_list" share one shape.
plantrail_icons::Shape plantrailDashboardIcon(const QString &icon)
{
    static const QHash<QString, plantrail_icons::Shape> icons = {
        {QStringLiteral("space_dashboard"), PlantrailScreenIcon::dashboard},
        {QStringLiteral("folder_open"), LineIcon::folderOpen},
        {QStringLiteral("list_alt"), PlantrailScreenIcon::viewList},
        {QStringLiteral("pending_actions"), LineIcon::pendingActions},
        {QStringLiteral("task_alt"), LineIcon::checkCircle},
        {QStringLiteral("group"), LineIcon::group},
        {QStringLiteral("stacked_bar_chart"), LineIcon::assessment},
        {QStringLiteral("table_chart"), LineIcon::gridView},
        {QStringLiteral("view_list"), PlantrailScreenIcon::viewList},
        {QStringLiteral("bolt"), LineIcon::bolt},
    };
    return icons.value(icon, LineIcon::circle);
}

QPixmap plantrailDashboardPicture(const QString &icon, const QColor &color)
{
    return plantrail_icons::icon(plantrailDashboardIcon(icon), color).pixmap(18, 18);
}

PlantrailDashboardCustomizeDialog::PlantrailDashboardCustomizeDialog(
    PlantrailDashboardPrefs prefs, SessionLog &log, bool german,
    std::optional<QStringList> storedSmall, std::optional<QStringList> storedLarge,
    QWidget *parent)
    : ModuleDashboardCustomizeDialog(
          {QStringLiteral("plantrailDashboardCustomizeDialog"),
           QStringLiteral("Wähle aus, welche Widgets im Plantrail-Dashboard angezeigt werden sollen.\n"
                          "Reihenfolge: per Drag & Drop im Dashboard."),
           QStringLiteral("Plantrail dashboard preferences not saved"),
           plantrailDashboardWidgetRegistry(), &plantrailDashboardPicture, german, true, true},
          prefs, log, std::move(storedSmall), std::move(storedLarge), parent)
{
}

// Not a coroutine itself: the language is settled at the call, so a later switch does not change
// this dialog's texts. The factory holds the log by reference, so the log must outlive the wait.
QCoro::Task<> showPlantrailDashboardCustomizeDialog(EngineContext &context, QWidget *anchor)
{
    SessionLog &log = context.log();
    const bool german = plantrailDashboardIsGerman(context.localizationScope().locale());
    return showModuleDashboardCustomizeDialog(
        anchor, PlantrailDashboardPrefs::of(context),
        [prefs = PlantrailDashboardPrefs::of(context), &log, german](
            std::optional<QStringList> small, std::optional<QStringList> large) -> QDialog * {
            return new PlantrailDashboardCustomizeDialog(prefs, log, german, std::move(small),
                                                         std::move(large));
        });
}

} // namespace palvero
