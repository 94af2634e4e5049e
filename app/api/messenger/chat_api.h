#pragma once

#include "api/messenger/presence_types.h"
#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <stdexcept>

namespace palvero {

class Api;
class AppSettings;

/// A 200 reply of a presence call whose body is not JSON at all.
class PresenceReplyError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/**
 * The presence calls of the backend: the signed-in user's presence settings and the presence of
 * the users who are online. A handle on the engine's `Api` and settings, cheap to copy.
 *
 * Only status 200 succeeds; any other status and a body of the wrong shape give the empty value.
 * A 200 body that is no JSON raises `PresenceReplyError`; `ApiError` reaches the caller too.
 * A presence entry is a JSON object {"ui_status", "visibility_scope", "selected_company_id"
 * (text or null), "afk"}.
 */
class ChatApi final {
public:
    ChatApi(Api &api, AppSettings &settings) : _api(&api), _settings(&settings) {}

    /// GET "presence/settings/get": the reply's "settings" object.
    QCoro::Task<std::optional<Json>> fetchPresenceSettings() const;
    /// PUT "presence/settings/update" with "client_id" (left out when the installation id cannot
    /// be had) and each given value.
    QCoro::Task<std::optional<Json>> updatePresenceSettings(std::optional<QString> selectedCompanyId = std::nullopt,
                                                            std::optional<VisibilityScope> visibilityScope = std::nullopt,
                                                            std::optional<UiStatus> uiStatus = std::nullopt) const;
    /// GET "chat/online": the trimmed, non-empty ids of "online_user_ids".
    QCoro::Task<QSet<QString>> fetchOnlineUserIds() const;
    /// GET "chat/online/details": user id → status text ("online" for null or empty).
    QCoro::Task<QHash<QString, QString>> fetchOnlineUserStatuses() const;
    /// GET "chat/online/presence": user id → presence entry, for the object values.
    QCoro::Task<QHash<QString, Json>> fetchOnlineUserPresence() const;

private:
    Api *_api;
    AppSettings *_settings;
};

} // namespace palvero
