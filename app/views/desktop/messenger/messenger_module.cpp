#include "api/messenger/chat_api.h"
#include "api/messenger/messenger_api.h"
#include "global/engine_context.h"
#include "global/module_providers.h"
#include "global/module_registry.h"
#include "global/session_state.h"
#include "services/messenger/chat_service.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"
#include "viewmodels/messenger/messenger_session_follower.h"
#include "views/desktop/shared/global_chat_launcher.h"

namespace palvero {

void registerMessengerModule(ModuleRegistry &registry)
{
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
        auto *model = state.get();
        new MessengerSessionFollower(context.session(), [model] { model->resetSession(); }, model);
        return state;
    });
}

} // namespace palvero
