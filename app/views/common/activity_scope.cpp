/*
 * Hosts one root widget in a layout without margins and owns the view models that the root's
 * screens reach by climbing their parent chain with of().
 */
#include "views/common/activity_scope.h"

#include "global/engine_context.h"
#include "services/timetracking/projects_tasks_service.h"
#include "viewmodels/timetracking/quick_punch_view_model.h"
#include "viewmodels/timetracking/timetracking_punch_view_model.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

// Members initialise in declaration order, so `_punch` and `_lookup` exist before `_quickPunch` is
// built from them.
ActivityScope::ActivityScope(EngineContext &context, QWidget *parent)
    : QWidget(parent),
      _punch(std::make_unique<TimetrackingPunchViewModel>(context.api())),
      _lookup(context.engineObject<ProjectsTasksService>([&context] { return new ProjectsTasksService(context.api()); })),
      _quickPunch(std::make_unique<QuickPunchViewModel>(_lookup, *_punch))
{
    setObjectName(QStringLiteral("ActivityScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

ActivityScope::~ActivityScope()
{
    // Left to the QWidget destructor, the root would be deleted only after the view models here
    // are gone.
    delete _root.data();
}

void ActivityScope::setRoot(QWidget *root)
{
    if (!root || root == _root)
        return;
    delete _root.data();
    _root = root;
    layout()->addWidget(root);
}

ActivityScope *ActivityScope::of(const QWidget *widget)
{
    // Starting with the widget itself, the nearest scope wins.
    for (const QWidget *current = widget; current; current = current->parentWidget())
        if (auto *scope = qobject_cast<ActivityScope *>(const_cast<QWidget *>(current)))
            return scope;
    return nullptr;
}

} // namespace palvero
