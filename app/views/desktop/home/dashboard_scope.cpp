/*
 * Owns the two view models behind the dashboard and the screen that shows them. Both models are
 * started before the screen is built over references to them, and on the way out the screen is
 * deleted while they still exist.
 */
#include "views/desktop/home/dashboard_scope.h"

#include "global/engine_context.h"
#include "viewmodels/home/dashboard_view_model.h"
#include "viewmodels/messenger/dashboard_presence_view_model.h"
#include "views/desktop/home/dashboard_registry.h"
#include "views/desktop/home/desktop_dashboard.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

DashboardScope::DashboardScope(EngineContext &context, QWidget *parent)
    : QWidget(parent),
      _viewModel(new DashboardViewModel(desktopDashboardRegistry(context),
                                        DesktopDashboardPrefs(context.preferences(), context.dashboardPrefsRevision()),
                                        context.log(), this)),
      _presence(new DashboardPresenceViewModel(context.events(), DashboardPresenceCache::of(context), this))
{
    setObjectName(QStringLiteral("DashboardScope"));
    _viewModel->init();
    _presence->init();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _dashboard = new DesktopDashboard(context, *_viewModel, *_presence, this);
    layout->addWidget(_dashboard);
}

DashboardScope::~DashboardScope()
{
    // Presence is shut down first, while the context and the tiles are still there. Deleting the
    // dashboard then takes it off the child list, so the base destructor does not delete it again.
    _presence->dispose();
    // The models are children made before the dashboard, so they would go first: the tiles
    // that read them go before them.
    delete _dashboard;
}

} // namespace palvero
