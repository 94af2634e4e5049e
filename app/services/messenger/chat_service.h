#pragma once

#include "api/messenger/chat_api.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace palvero {

/// The main window's presence service: hands out the presence calls and carries the launcher's
/// settings updates. Holds no state.
class ChatService final {
public:
    explicit ChatService(ChatApi api) : _api(api) {}

    const ChatApi &api() const { return _api; }

    /// `ChatApi::updatePresenceSettings` with these two values and no visibility scope.
    QCoro::Task<std::optional<Json>> updatePresenceSettings(std::optional<QString> selectedCompanyId = std::nullopt,
                                                            std::optional<UiStatus> uiStatus = std::nullopt) const
    {
        return _api.updatePresenceSettings(std::move(selectedCompanyId), std::nullopt, uiStatus);
    }

private:
    ChatApi _api;
};

} // namespace palvero
