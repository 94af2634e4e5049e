#include "global/module_providers.h"
#include "global/module_registry.h"
#include "services/messenger/messenger_services.h"
#include "services/messenger/messenger_state.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"
#include "views/desktop/shared/global_chat_launcher.h"

namespace palvero {

void registerMessengerModule(ModuleRegistry &registry)
{
    // The launcher floats above every page; the messenger is no route of its own.
    registry.addRootOverlay({10, [](EngineContext &, QWidget *parent) { return new GlobalChatLauncher(parent); }});
    registry.addProvider<ChatService>(20, [](ModuleProviders &) { return std::make_unique<ChatService>(); });
    registry.addProvider<MessengerService>(30, [](ModuleProviders &) { return std::make_unique<MessengerService>(); });
    registry.addProvider<GlobalChatLauncherViewModel>(40, [](ModuleProviders &providers) {
        auto launcher = std::make_unique<GlobalChatLauncherViewModel>(providers.get<ChatService>(),
                                                                      providers.get<MessengerService>());
        launcher->init();
        return launcher;
    });
    registry.addProvider<MessengerState>(50, [](ModuleProviders &providers) {
        auto state = std::make_unique<MessengerState>();
        state->setMessengerService(&providers.get<MessengerService>());
        return state;
    });
}

} // namespace palvero
