#include "views/desktop/home/dashboard_registry.h"

#include "views/desktop/home/dashboard_tiles.h"
#include "views/desktop/shell/shell_icons.h"

namespace palvero {

QList<DashboardWidgetDef> desktopDashboardRegistry()
{
    return {
        {QStringLiteral("members"), QStringLiteral("Members"), glyphs::group, 260, buildMembersTile},
        {QStringLiteral("company_info"), QStringLiteral("Company"), glyphs::officeBuilding, 300, buildCompanyInfoTile},
        {QStringLiteral("my_profile"), QStringLiteral("My profile"), glyphs::accountCircle, 280, buildMyProfileTile},
        {QStringLiteral("clock"), QStringLiteral("Clock"), glyphs::clock, 260, buildClockTile},
        {QStringLiteral("welcome"), QStringLiteral("Welcome"), glyphs::wavingHand, 240, buildWelcomeTile},
    };
}

QStringList dashboardRegistryIds(const QList<DashboardWidgetDef> &registry)
{
    QStringList ids;
    for (const DashboardWidgetDef &definition : registry)
        ids.append(definition.id);
    return ids;
}

} // namespace palvero
