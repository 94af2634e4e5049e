#include "global/main_app_providers.h"

#include "services/timetracking/appointment_reminder_state.h"
#include "global/engine_context.h"
#include "services/messenger/messenger_state.h"
#include "global/session_state.h"
#include "services/company/company_service.h"
#include "services/messenger/messenger_services.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"
#include "services/shell/navigation_service.h"
#include "utils/idle_and_push.h"

namespace palvero {

MainAppProviders::MainAppProviders(EngineContext &context, QuickPunchWindowManager &quickPunch,
                                   KeybindingsService &keybindings, TrayService &tray,
                                   StartupFlags startupFlags, QObject *parent)
    : QObject(parent), _context(context), _quickPunch(quickPunch), _keybindings(keybindings), _tray(tray),
      _startupFlags(startupFlags), _reminders(new TimetrackingAppointmentReminderState(this)),
      _afk(std::make_unique<AfkIdleTracker>()), _push(std::make_unique<PushNotifications>())
{
    _reminders->setSession(&context.session());
}

MainAppProviders::~MainAppProviders() = default;

MainAppProviders *MainAppProviders::of(const EngineContext &context)
{
    return context.findChild<MainAppProviders *>(QString(), Qt::FindDirectChildrenOnly);
}

SessionState &MainAppProviders::sessionState() const
{
    return _context.session();
}

ChatService &MainAppProviders::chatService()
{
    if (!_chat)
        _chat = std::make_unique<ChatService>();
    return *_chat;
}

MessengerService &MainAppProviders::messengerService()
{
    if (!_messenger) {
        _messenger = std::make_unique<MessengerService>();
        if (_messengerState)
            _messengerState->setMessengerService(_messenger.get());
    }
    return *_messenger;
}

GlobalChatLauncherViewModel &MainAppProviders::globalChatLauncher()
{
    if (!_launcher) {
        _launcher = new GlobalChatLauncherViewModel(chatService(), messengerService(), this);
        _launcher->init();
    }
    return *_launcher;
}

MessengerState &MainAppProviders::messengerState()
{
    if (!_messengerState) {
        _messengerState = new MessengerState(this);
        _messengerState->setMessengerService(&messengerService());
    }
    return *_messengerState;
}

CompanyService &MainAppProviders::companyService()
{
    if (!_companies)
        _companies = std::make_unique<CompanyService>(_context.api());
    return *_companies;
}

NavigationService &MainAppProviders::navigationService()
{
    if (!_navigation)
        _navigation = std::make_unique<NavigationService>();
    return *_navigation;
}

} // namespace palvero
