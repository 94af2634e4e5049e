#include "api/messenger/chat_api.h"
#include "api/messenger/messenger_api.h"
#include "global/engine_context.h"
#include "global/module_providers.h"
#include "global/module_registry.h"
#include "global/session_state.h"
#include "global/app_settings.h"
#include "services/messenger/chat_service.h"
#include "services/messenger/desktop_taskbar_attention.h"
#include "services/messenger/messenger_message_popup_window_manager.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"
#include "viewmodels/messenger/messenger_session_follower.h"
#include "views/desktop/messenger/messenger_message_popup_window_app.h"
#include "views/desktop/shared/global_chat_launcher.h"
#include "multi_window_entry.h"

namespace palvero {

namespace {

// The pop-up and the share dialog speak German whatever the language setting, as their screens
// were specified.
constexpr l10n::TextRow kMessengerTexts[] = {
    {u"messenger.share.title", u"In Chat teilen"},
    {u"messenger.share.noChats", u"Keine Chats verfügbar."},
    {u"messenger.share.close", u"Schließen"},
    {u"messenger.share.inserted", u"Link in Nachricht eingefügt."},
    {u"messenger.popup.newMessage", u"Neue Nachricht"},
    {u"messenger.popup.groupChat", u"Gruppenchat"},
    {u"messenger.popup.directMessage", u"Direktnachricht"},
    {u"messenger.popup.from", u"Von "},
    {u"messenger.popup.close", u"Schließen"},
};

} // namespace

void registerMessengerModule(ModuleRegistry &registry)
{
    registry.addTexts({kMessengerTexts, kMessengerTexts});
    registry.addSecondaryWindow({secondaryWindowKindText(SecondaryWindowKind::MessengerMessagePopup), {},
                                 [](const SecondaryWindowLaunch &launch) -> QWidget * {
                                     return new MessengerMessagePopupWindowApp(launch.context, launch.arguments);
                                 }});
    // The launcher floats above every page; the messenger is no route of its own.
    registry.addRootOverlay({10, [](EngineContext &, QWidget *parent) { return new GlobalChatLauncher(parent); }});
    registry.addProvider<ChatService>(20, [](ModuleProviders &providers) {
        EngineContext &context = providers.context();
        return std::make_unique<ChatService>(ChatApi(context.api(), context.settings()));
    });
    registry.addProvider<MessengerService>(30, [](ModuleProviders &providers) {
        return std::make_unique<MessengerService>(MessengerApi(providers.context().api()));
    });
    registry.addProvider<GlobalChatLauncherViewModel>(40, [](ModuleProviders &providers) {
        EngineContext &context = providers.context();
        auto launcher = std::make_unique<GlobalChatLauncherViewModel>(
            providers.get<ChatService>(), providers.get<MessengerService>(), context.events(), context.clock(),
            context.log());
        launcher->init();
        auto *model = launcher.get();
        new MessengerSessionFollower(context.session(), [model] { model->resetSession(); }, model);
        return launcher;
    });
    registry.addProvider<MessengerState>(50, [](ModuleProviders &providers) {
        EngineContext &context = providers.context();
        auto state = std::make_unique<MessengerState>(context.events(), context.log(), context.registrar());
        state->setMessengerService(&providers.get<MessengerService>());
        auto &flash = context.engineObject<DesktopTaskbarAttention>(
            [&context] { return new DesktopTaskbarAttention(context.registrar(), context.clock()); });
        auto &popup = context.engineObject<MessengerMessagePopupWindowManager>([&context] {
            AppSettings *settings = &context.settings();
            return new MessengerMessagePopupWindowManager(context.registrar(), context.log(),
                                                          [settings] { return settings->isDarkMode(); });
        });
        state->setAttentionHook({[&flash](const Json &) { flash.flashOnNewMessage(); },
                                 [&popup](const Json &fields) { popup.maybeShowForNewMessage(fields); }});
        auto *model = state.get();
        new MessengerSessionFollower(context.session(), [model] { model->resetSession(); }, model);
        return state;
    });
}

} // namespace palvero
