/*
 * Builds the objects behind the login page in the order they depend on each other, and takes them
 * down in a fixed order. The update and login view models come first because the coordinator takes
 * references to both, and the screen comes last because it reads the coordinator. Start-up and
 * channel changes are passed to the coordinator as detached tasks that report to the session log.
 * The destructor first stops the channel listener, then winds down the view models, then deletes
 * the screen ahead of what it reads.
 */
#include "views/desktop/login/desktop_login_scope.h"

#include "api/auth/auth_api.h"
#include "api/company/company_api.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "global/session_state.h"
#include "multi_window_entry.h"
#include "update/update_service.h"
#include "utils/fire_and_forget.h"
#include "utils/idle_and_push.h"
#include "utils/session_log.h"
#include "viewmodels/login/desktop_login_coordinator_view_model.h"
#include "viewmodels/login/login_view_model.h"
#include "viewmodels/update/desktop_update_view_model.h"
#include "views/desktop/login/desktop_login_screen.h"

#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

namespace palvero {

namespace {

LoginViewModel::Services loginServicesOf(EngineContext &context)
{
    // There may be no providers for this context; the login services then get a null `push`.
    MainAppProviders *providers = MainAppProviders::of(context);
    return LoginViewModel::Services{
        .auth = AuthApi(context.api()),
        .companies = CompanyApi(context.api()),
        .settings = context.settings(),
        .token = context.token(),
        .database = context.databaseProvider(),
        .ws = context.ws(),
        .log = context.log(),
        .texts = context.localizationScope(),
        .push = providers ? &providers->pushNotifications() : nullptr,
    };
}

} // namespace

DesktopLoginScope::DesktopLoginScope(EngineContext &context, StartupFlags startupFlags, QWidget *parent)
    : DesktopLoginScope(context, startupFlags, Timing{}, parent)
{
}

DesktopLoginScope::DesktopLoginScope(EngineContext &context, StartupFlags startupFlags, Timing timing,
                                     QWidget *parent)
    : QWidget(parent), _context(context), _startupFlags(startupFlags)
{
    setObjectName(QStringLiteral("DesktopLoginScope"));
    EngineContext *engine = &context;
    SessionLog *log = &context.log();
    _updateViewModel = new DesktopUpdateViewModel(
        // A check may end after the engine has gone: its last lines go to the console only.
        [log, alive = log->lifetime()](const QString &message) {
            // The console line of the update check, copied into the session log.
            const QString line = QStringLiteral("[update] ") + message;
            QTextStream(stdout) << line << Qt::endl;
            if (!alive.expired())
                log->info(line);
        },
        [engine](const QString &channel, DesktopUpdateViewModel::Logger logger) {
            // The channel and logger are those given with the call, and the options are read from
            // the engine at that moment.
            return UpdateService::forChannel(channel, std::move(logger), UpdateService::optionsFor(*engine));
        },
        timing.updateCheckDelay, this);
    // Not parented: it frees itself once its running operations have ended.
    _loginViewModel = new LoginViewModel(loginServicesOf(context), timing.requestLimit);
    // Copied to a local so the callback can hold the value; `timing` ends with the constructor.
    const std::chrono::milliseconds onTop = timing.alwaysOnTop;
    _coordinator = new DesktopLoginCoordinatorViewModel(
        // Show, focus, briefly on top; a failure ends it, with a line in the log.
        [engine, onTop] {
            fireAndForget(focusMainWindow(*engine, onTop), engine->log(), QStringLiteral("Showing the window"));
        },
        *_loginViewModel, context.session(), _startupFlags, *_updateViewModel,
        {context.settings(), context.ws(), context.token(), context.log()}, this);

    _screen = new DesktopLoginScreen(context, *_coordinator, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_screen);

    // A zero timer fires once control is back in the event loop, after construction has finished.
    // With `this` as context it is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(_coordinator->init(), _context.log(), QStringLiteral("Starting the login page"));
    });
    _channelListener = connect(&context.settings().updateChannelNotifier, &ChangeNotifier::changed, this, [this] {
        fireAndForget(_coordinator->onUpdateChannelChanged(), _context.log(), QStringLiteral("Update channel change"));
    });
}

DesktopLoginScope::~DesktopLoginScope()
{
    // Done first, so a channel change during the teardown cannot start work on a coordinator that
    // is being disposed.
    disconnect(_channelListener);
    _updateViewModel->dispose();
    _loginViewModel->deleteWhenIdle();
    _coordinator->dispose();
    // The screen reads the view models; it goes before them.
    delete _screen;
    // Both are also children of this widget. Deleting them here fixes the order, and a deleted
    // child leaves its parent's list, so QWidget's destructor does not delete it again.
    delete _coordinator;
    delete _updateViewModel;
}

} // namespace palvero
