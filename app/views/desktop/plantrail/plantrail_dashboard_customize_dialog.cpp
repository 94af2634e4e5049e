#include "views/desktop/plantrail/plantrail_dashboard_customize_dialog.h"

#include "global/engine_context.h"
#include "l10n/localization_scope.h"

#include <QtCore/QHash>

namespace palvero {

QString plantrailDashboardGlyph(const QString &icon)
{
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("space_dashboard"), QStringLiteral("\u25A6")},
        {QStringLiteral("folder_open"), QStringLiteral("\u25B1")},
        {QStringLiteral("list_alt"), QStringLiteral("\u2630")},
        {QStringLiteral("pending_actions"), QStringLiteral("\u25F7")},
        {QStringLiteral("task_alt"), QStringLiteral("\u2714")},
        {QStringLiteral("group"), QStringLiteral("\u2687")},
        {QStringLiteral("stacked_bar_chart"), QStringLiteral("\u2587")},
        {QStringLiteral("table_chart"), QStringLiteral("\u25A4")},
        {QStringLiteral("view_list"), QStringLiteral("\u2261")},
        {QStringLiteral("bolt"), QStringLiteral("\u26A1")},
    };
    return glyphs.value(icon, QStringLiteral("\u25CF"));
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
           plantrailDashboardWidgetRegistry(), &plantrailDashboardGlyph, german, true, true},
          prefs, log, std::move(storedSmall), std::move(storedLarge), parent)
{
}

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
