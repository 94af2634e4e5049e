#pragma once

#include "toolkit/change_notifier.h"

namespace palvero {

class MessengerService;

/// The application-wide unread state of the messenger.
class MessengerState final : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    void setMessengerService(MessengerService *service) { _messenger = service; }
    MessengerService *messengerService() const { return _messenger; }

private:
    MessengerService *_messenger = nullptr;
};

} // namespace palvero
