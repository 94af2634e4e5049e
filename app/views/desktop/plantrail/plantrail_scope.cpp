#include "views/desktop/plantrail/plantrail_scope.h"

#include "api/plantrail/plantrail_service.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "toolkit/navigator.h"
#include "views/desktop/plantrail/desktop_plantrail_screen.h"
#include "views/desktop/plantrail/plantrail_task_helpers.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

PlantrailScope::PlantrailScope(EngineContext &context, QWidget *parent)
    : QWidget(parent), _service(std::make_unique<PlantrailService>(context.api())),
      _viewModel(std::make_unique<PlantrailViewModel>(context.session(), *_service, context.log())),
      _context(context)
{
    setObjectName(QStringLiteral("PlantrailScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *screen = new DesktopPlantrailScreen(context, *_viewModel, true);
    _navigator = new Navigator([screen](const RouteSettings &) -> QWidget * { return screen; },
                               QStringLiteral("/"), this);
    _navigator->setObjectName(QStringLiteral("plantrailNavigator"));
    connect(screen, &DesktopPlantrailScreen::taskOpened, this, &PlantrailScope::openTask);
    layout->addWidget(_navigator);
    // After the first frame: the screen shows at once and fills when the spaces arrive.
    QTimer::singleShot(0, this, [this, &log = context.log()] {
        fireAndForget(_viewModel->refresh(), log, QStringLiteral("Plantrail refresh failed"));
    });
}

void PlantrailScope::openTask(const QString &taskId, const QString &taskName)
{
    plantrail_tasks::openFullTaskPage(
        _navigator, _context, *_viewModel,
        PlantrailMap(Json{{"id", taskId.toStdString()}, {"name", taskName.toStdString()}}));
}

PlantrailScope::~PlantrailScope()
{
    _viewModel->dispose();
    // The pages use the view model, also while they close (a task page leaves it, a pending
    // subtask rename is still sent): they go before it.
    delete _navigator;
    _navigator = nullptr;
}

} // namespace palvero
