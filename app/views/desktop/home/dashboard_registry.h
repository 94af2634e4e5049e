#pragma once

#include "viewmodels/home/dashboard_widget_def.h"

namespace palvero {

/// Every tile the home dashboard can show, in registry order.
QList<DashboardWidgetDef> desktopDashboardRegistry();
QStringList dashboardRegistryIds(const QList<DashboardWidgetDef> &registry);

} // namespace palvero
