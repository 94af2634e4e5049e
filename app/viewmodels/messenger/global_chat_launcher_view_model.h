#pragma once

#include "services/messenger/messenger_services.h"
#include "toolkit/change_notifier.h"

namespace palvero {

/// The state of the messenger side panel.
class GlobalChatLauncherViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    GlobalChatLauncherViewModel(ChatService &chat, MessengerService &messenger, QObject *parent = nullptr)
        : ChangeNotifier(parent), _chat(chat), _messenger(messenger)
    {
    }

    /// Once per object.
    void init() { _initialized = true; }
    bool isInitialized() const { return _initialized; }
    ChatService &chatService() const { return _chat; }
    MessengerService &messengerService() const { return _messenger; }

private:
    ChatService &_chat;
    MessengerService &_messenger;
    bool _initialized = false;
};

} // namespace palvero
