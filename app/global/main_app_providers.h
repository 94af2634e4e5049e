#pragma once

#include "global/startup_flags.h"

#include <QtCore/QObject>

#include <memory>

namespace palvero {

class ChatService;
class CompanyService;
class EngineContext;
class GlobalChatLauncherViewModel;
class KeybindingsService;
class MessengerService;
class MessengerState;
class NavigationService;
class PushNotifications;
class AfkIdleTracker;
class QuickPunchWindowManager;
class SessionState;
class TimetrackingAppointmentReminderState;
class TrayService;

/// What the main application provides to its whole tree: the objects made by the start-up and
/// the services made on first use. Secondary engines have none of it.
class MainAppProviders final : public QObject {
    Q_OBJECT
public:
    MainAppProviders(EngineContext &context, QuickPunchWindowManager &quickPunch,
                     KeybindingsService &keybindings, TrayService &tray, StartupFlags startupFlags,
                     QObject *parent = nullptr);
    ~MainAppProviders() override;

    /// The main engine's providers; none in a secondary engine or before the start-up made them.
    static MainAppProviders *of(const EngineContext &context);

    SessionState &sessionState() const;
    ChatService &chatService();
    MessengerService &messengerService();
    /// Made on first use from the chat and messenger services, then initialised.
    GlobalChatLauncherViewModel &globalChatLauncher();
    /// Made on first use; always follows the current messenger service.
    MessengerState &messengerState();
    /// Made at once, following the session state.
    TimetrackingAppointmentReminderState &appointmentReminders() const { return *_reminders; }
    CompanyService &companyService();
    NavigationService &navigationService();
    QuickPunchWindowManager &quickPunchWindows() const { return _quickPunch; }
    KeybindingsService &keybindings() const { return _keybindings; }
    TrayService &tray() const { return _tray; }
    StartupFlags startupFlags() const { return _startupFlags; }
    AfkIdleTracker &afkIdleTracker() const { return *_afk; }
    PushNotifications &pushNotifications() const { return *_push; }

private:
    EngineContext &_context;
    QuickPunchWindowManager &_quickPunch;
    KeybindingsService &_keybindings;
    TrayService &_tray;
    StartupFlags _startupFlags;
    std::unique_ptr<ChatService> _chat;
    std::unique_ptr<MessengerService> _messenger;
    GlobalChatLauncherViewModel *_launcher = nullptr;
    MessengerState *_messengerState = nullptr;
    TimetrackingAppointmentReminderState *_reminders;
    std::unique_ptr<CompanyService> _companies;
    std::unique_ptr<NavigationService> _navigation;
    std::unique_ptr<AfkIdleTracker> _afk;
    std::unique_ptr<PushNotifications> _push;
};

} // namespace palvero
