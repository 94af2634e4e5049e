/*
 * Turns the tile entries of the module registry into widget definitions and lists their ids.
 * Titles are looked up at the time of the call, so a caller needs a new list to get them in
 * another language.
 */
#include "views/desktop/home/dashboard_registry.h"

#include "global/engine_context.h"
#include "global/module_registry.h"
#include "l10n/app_localizations.h"

namespace palvero {

QList<DashboardWidgetDef> desktopDashboardRegistry(const ModuleRegistry &registry, const AppLocalizations &language)
{
    QList<DashboardWidgetDef> definitions;
    for (const DashboardTileEntry &tile : registry.dashboardTiles())
        definitions.append(
            {tile.id, registry.text(language, tile.titleKey), tile.icon, tile.defaultHeight, tile.builder});
    return definitions;
}

QList<DashboardWidgetDef> desktopDashboardRegistry(EngineContext &context)
{
    return desktopDashboardRegistry(context.moduleRegistry(), context.localizations());
}

// Keeps order and duplicates, so index i here belongs to definition i.
QStringList dashboardRegistryIds(const QList<DashboardWidgetDef> &registry)
{
    QStringList ids;
    for (const DashboardWidgetDef &definition : registry)
        ids.append(definition.id);
    return ids;
}

} // namespace palvero
