#include "views/desktop/plantrail/plantrail_scope.h"

#include "api/plantrail/plantrail_service.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/desktop_plantrail_screen.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

PlantrailScope::PlantrailScope(EngineContext &context, QWidget *parent)
    : QWidget(parent), _service(std::make_unique<PlantrailService>(context.api())),
      _viewModel(std::make_unique<PlantrailViewModel>(context.session(), *_service, context.log()))
{
    setObjectName(QStringLiteral("PlantrailScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPlantrailScreen(context, *_viewModel, true, this));
    // After the first frame: the screen shows at once and fills when the spaces arrive.
    QTimer::singleShot(0, this, [this, &log = context.log()] {
        fireAndForget(_viewModel->refresh(), log, QStringLiteral("Plantrail refresh failed"));
    });
}

PlantrailScope::~PlantrailScope()
{
    _viewModel->dispose();
}

} // namespace palvero
