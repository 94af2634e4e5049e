#pragma once

#include "viewmodels/home/dashboard_widget_def.h"

namespace palvero {

class AppLocalizations;
class EngineContext;
class ModuleRegistry;

/// Every tile the modules of the registry offer, in their order, titled in the language.
QList<DashboardWidgetDef> desktopDashboardRegistry(const ModuleRegistry &registry, const AppLocalizations &language);
/// The tiles of the engine's modules in its active language.
QList<DashboardWidgetDef> desktopDashboardRegistry(EngineContext &context);
QStringList dashboardRegistryIds(const QList<DashboardWidgetDef> &registry);

} // namespace palvero
