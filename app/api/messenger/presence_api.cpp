#include "api/messenger/presence_api.h"

#include "api/api.h"
#include "global/app_settings.h"
#include "global/session_token.h"

namespace palvero {

QCoro::Task<bool> PresenceApi::setAfk(bool afk) const
{
    const auto &token = _token->value();
    if (!token || token->trimmed().isEmpty())
        co_return false;
    // Members are read before the first suspension: the handle may be a temporary.
    Api *const api = _api;
    const QString clientId = co_await _settings->getOrCreateClientInstanceId();
    if (clientId.trimmed().isEmpty())
        co_return false;
    Json body = {{"client_id", clientId.toStdString()}, {"afk", afk}};
    const auto reply = co_await api->post(QStringLiteral("presence/afk"), std::move(body));
    co_return reply && reply->statusCode == 200;
}

} // namespace palvero
