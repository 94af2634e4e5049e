/*
 * Switches a stacked layout between a waiting page with a spinner and the app shell around the
 * time-tracking scope, depending on whether the session has a user. sync makes that choice, once
 * at construction and again on each session change. Route inputs are stored here and also passed
 * to the screen if there is one, so they survive a time without a shell.
 */
#include "views/desktop/timetracking/timetracking_route_screen.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/spinner.h"
#include "views/desktop/shell/app_shell.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"
#include "views/desktop/timetracking/timetracking_module.h"
#include "views/desktop/timetracking/timetracking_scope.h"

#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

TimetrackingRouteScreen::TimetrackingRouteScreen(EngineContext &context, QString category, std::optional<QString> sub,
                                                 QWidget *parent)
    : QWidget(parent), _context(context), _category(std::move(category)), _sub(std::move(sub)),
      _stack(new QStackedLayout(this)), _waiting(new QWidget(this))
{
    setObjectName(QStringLiteral("TimetrackingRouteScreen"));
    _waiting->setObjectName(QStringLiteral("timetrackingRouteWaiting"));
    auto *waitingLayout = new QVBoxLayout(_waiting);
    auto *spinner = new Spinner(_waiting);
    spinner->setObjectName(QStringLiteral("timetrackingRouteSpinner"));
    waitingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _stack->addWidget(_waiting);
    connect(&context.session(), &ChangeNotifier::changed, this, &TimetrackingRouteScreen::sync);
    // A user who is already signed in causes no change signal, so the first state has to be read
    // here.
    sync();
}

TimetrackingRouteScreen::~TimetrackingRouteScreen() = default;

void TimetrackingRouteScreen::setInputs(QString category, std::optional<QString> sub)
{
    if (category == _category && sub == _sub)
        return;
    _category = std::move(category);
    _sub = std::move(sub);
    // Without a live screen the stored values wait until sync builds the next one.
    if (_scope && _scope->screen())
        _scope->screen()->setRouteInputs(_category, _sub);
}

void TimetrackingRouteScreen::sync()
{
    const SessionState &session = _context.session();
    if (!session.user()) {
        if (_shell) {
            _stack->removeWidget(_shell);
            _shell->deleteLater();
        }
        _stack->setCurrentWidget(_waiting);
        return;
    }
    // An existing shell is kept on any other session change, so the screen inside keeps its state.
    if (_shell)
        return;
    // Uses the latest route inputs, including those set while the spinner was showing.
    auto *scope = new TimetrackingScope(_context, TimetrackingScope::ScreenInputs{true, _category, _sub});
    _scope = scope;
    // A company list the session does not have yet is passed as an empty one.
    _shell = new AppShell(_context, scope, session.user(), session.companies().value_or(QList<mervane_shared::Company>{}),
                          session.selectedCompany(), false, QString::fromLatin1(kTimetrackingModuleId));
    _stack->addWidget(_shell);
    _stack->setCurrentWidget(_shell);
}

} // namespace palvero
