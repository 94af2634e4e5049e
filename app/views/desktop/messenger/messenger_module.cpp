/*
 * Plugs the messenger into the application's registry: its texts, the pop-up window, the launcher
 * overlay and the providers of its services and models. Registration itself only stores factories;
 * the objects come into being when those factories run. ChatService and MessengerService wrap the
 * API, GlobalChatLauncherViewModel is built on both, and MessengerState uses MessengerService.
 * MessengerState also gets the hooks that pass new messages on to the taskbar flash and the pop-up
 * manager. Both models are tied to the session by a follower that can reset them.
 */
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
#include "views/common/chat/global_chat_launcher.h"
#include "views/desktop/messenger/messenger_message_popup_window_app.h"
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
    // The chat pane mixes English buttons with German hints.
    {u"messenger.pane.openFailed", u"Could not open conversation."},
    {u"messenger.pane.linkOpen", u"Öffnen"},
    {u"messenger.pane.linkCopy", u"Link kopieren"},
    {u"messenger.pane.linkBrowser", u"Im Browser öffnen"},
    {u"messenger.pane.linkCopied", u"Link kopiert."},
    {u"messenger.pane.linkRefused", u"Dieser Link kann nicht im Browser geöffnet werden."},
    {u"messenger.pane.preview", u"Vorschau"},
    {u"messenger.pane.download", u"Download"},
    {u"messenger.pane.saved", u"Datei gespeichert: "},
    {u"messenger.pane.saveFailed", u"Datei konnte nicht gespeichert werden."},
    {u"messenger.pane.close", u"Close"},
    {u"messenger.pane.imageFailed", u"Bild konnte nicht angezeigt werden."},
    {u"messenger.pane.noPreview", u"Vorschau nicht verfügbar."},
    {u"messenger.pane.link", u"Link"},
    {u"messenger.pane.remove", u"Remove"},
    {u"messenger.pane.emojis", u"Emojis"},
    {u"messenger.pane.attach", u"Attach file"},
    {u"messenger.pane.emoji", u"Emoji"},
    {u"messenger.pane.placeholder", u"Nachricht schreiben…"},
    {u"messenger.pane.send", u"Send"},
    {u"messenger.pane.hint", u"Tipp: Dateien hierher ziehen oder Ctrl+V für Clipboard-Bilder."},
    {u"messenger.pane.dropHere", u"Dateien zum Anhängen hier ablegen"},
    {u"messenger.pane.noParticipants", u"Keine Teilnehmer gefunden."},
    // The launcher panel speaks English, its group creation German.
    {u"messenger.launcher.tooltip", u"Messenger"},
    {u"messenger.launcher.team", u"Team"},
    {u"messenger.launcher.back", u"Back"},
    {u"messenger.launcher.close", u"Close"},
    {u"messenger.launcher.groupChat", u"Group chat"},
    {u"messenger.launcher.directMessage", u"Direct message"},
    {u"messenger.launcher.loadingPresence", u"Loading online status…"},
    {u"messenger.launcher.pickColleague", u"Select a colleague to start chatting."},
    {u"messenger.launcher.participants", u"Teilnehmer"},
    {u"messenger.launcher.you", u"You"},
    {u"messenger.launcher.noMembers", u"No other members"},
    {u"messenger.launcher.membersFailed", u"Members could not be loaded"},
    {u"messenger.launcher.conversationsFailed", u"Conversations could not be loaded"},
    {u"messenger.launcher.presenceFailed", u"Online status could not be loaded"},
    {u"messenger.launcher.company", u"Company"},
    {u"messenger.launcher.createGroup", u"Gruppe erstellen"},
    {u"messenger.status.online", u"Online"},
    {u"messenger.status.away", u"Away"},
    {u"messenger.status.dnd", u"Do not disturb"},
    {u"messenger.status.offline", u"Offline"},
    {u"messenger.presence.unknown", u"Unknown"},
    {u"messenger.group.title", u"Gruppe erstellen"},
    {u"messenger.group.titleLabel", u"Titel"},
    {u"messenger.group.titleHint", u"z.B. Projektteam"},
    {u"messenger.group.members", u"Teilnehmer"},
    {u"messenger.group.cancel", u"Abbrechen"},
    {u"messenger.group.create", u"Erstellen"},
    {u"messenger.group.needTitle", u"Bitte einen Titel eingeben."},
    {u"messenger.group.needMember", u"Bitte mindestens eine Person auswählen."},
    {u"messenger.group.failed", u"Konnte Gruppe nicht erstellen."},
};

} // namespace

// The factories below take what they need from the context or providers they are handed and
// capture nothing from this function, so they can run long after it has returned.
void registerMessengerModule(ModuleRegistry &registry)
{
    // The same table is passed in both places, so a key gives the same text from either one. A new
    // text needs only one row.
    registry.addTexts({kMessengerTexts, kMessengerTexts});
    // Builds the pop-up with the launch arguments as its first argument text and with default
    // timing: hidden after 8 s, and up to 20 tries at 50 ms to find its window.
    registry.addSecondaryWindow({secondaryWindowKindText(SecondaryWindowKind::MessengerMessagePopup), {},
                                 [](const SecondaryWindowLaunch &launch) -> QWidget * {
                                     return new MessengerMessagePopupWindowApp(launch.context, launch.arguments);
                                 }});
    // The launcher floats above every page; the messenger is no route of its own.
    registry.addRootOverlay(
        {10, [](EngineContext &context, QWidget *parent) { return GlobalChatLauncher::create(context, parent); }, true});
    // The service gets its own ChatApi, built from the context's API and settings.
    registry.addProvider<ChatService>(20, [](ModuleProviders &providers) {
        EngineContext &context = providers.context();
        return std::make_unique<ChatService>(ChatApi(context.api(), context.settings()));
    });
    // Both MessengerState and the launcher model ask the providers for this service, so its type
    // is the key they depend on.
    registry.addProvider<MessengerService>(30, [](ModuleProviders &providers) {
        return std::make_unique<MessengerService>(MessengerApi(providers.context().api()));
    });
    // The launcher model gets both services by reference and does not own them, so they have to
    // outlive it. init() runs before the model is handed out, so whoever asks for it receives a
    // started one.
    registry.addProvider<GlobalChatLauncherViewModel>(40, [](ModuleProviders &providers) {
        EngineContext &context = providers.context();
        auto launcher = std::make_unique<GlobalChatLauncherViewModel>(
            providers.get<ChatService>(), providers.get<MessengerService>(), context.events(), context.clock(),
            context.log());
        launcher->init();
        // The unique_ptr is moved out on return, so the callback keeps the plain pointer; the
        // model itself stays at the same address. The callback must not run once the model is
        // gone.
        auto *model = launcher.get();
        new MessengerSessionFollower(context.session(), [model] { model->resetSession(); }, model);
        return launcher;
    });
    // Wires the state up completely before returning it: first the service, then the attention
    // hooks, then the session follower.
    registry.addProvider<MessengerState>(50, [](ModuleProviders &providers) {
        EngineContext &context = providers.context();
        auto state = std::make_unique<MessengerState>(context.events(), context.log(), context.registrar());
        // Only a pointer is passed, so the service stays with its provider and has to live as long
        // as the state uses it.
        state->setMessengerService(&providers.get<MessengerService>());
        // The flash and pop-up objects are obtained through the context and not owned by the
        // state. The hooks below capture them by reference; as flash and popup are themselves
        // references, the hooks refer to the objects and not to locals that end with this factory.
        auto &flash = context.engineObject<DesktopTaskbarAttention>(
            [&context] { return new DesktopTaskbarAttention(context.registrar(), context.clock()); });
        auto &popup = context.engineObject<MessengerMessagePopupWindowManager>([&context] {
            // The inner callback outlives this factory call, so it holds a copied pointer to the
            // settings. It reads isDarkMode() each time it is called, so a theme changed after the
            // manager was made is still picked up.
            AppSettings *settings = &context.settings();
            return new MessengerMessagePopupWindowManager(context.registrar(), context.log(),
                                                          [settings] { return settings->isDarkMode(); });
        });
        // The taskbar hook ignores the message and just flashes; the pop-up hook hands on the
        // message's fields, and maybeShowForNewMessage() decides what to do with them.
        state->setAttentionHook({[&flash](const Json &) { flash.flashOnNewMessage(); },
                                 [&popup](const Json &fields) { popup.maybeShowForNewMessage(fields); }});
        auto *model = state.get();
        // The state has a follower of its own, separate from the launcher's, so each model is
        // reset by its own callback and neither relies on the other having been created.
        new MessengerSessionFollower(context.session(), [model] { model->resetSession(); }, model);
        return state;
    });
}

} // namespace palvero
