/*
 * Reads and changes the user's presence settings and reads who is online, one request per call.
 * `presenceReplyBody` settles status and JSON validity first; the callers then check the shape
 * level by level, and entries of the online lists that do not fit are skipped. The fetches touch
 * the handle only to start their request, and the update copies the pointer it needs after its
 * first wait.
 */
#include "api/messenger/chat_api.h"

#include "api/api.h"
#include "global/app_settings.h"
#include "mervane_shared/json_text.h"
#include "mervane_shared/models/json_readers.h"

namespace palvero {

namespace {

using mervane_shared::field;
using mervane_shared::textForm;

// The decoded body of a 200 reply; none for any other reply. Text that is not JSON raises.
std::optional<Json> presenceReplyBody(const std::optional<ApiReply> &reply)
{
    if (!reply || reply->statusCode != 200)
        return std::nullopt;
    // Copied out of the reply, so that the result stands on its own.
    Json body = reply->json();
    // Without this test, text that does not parse would look like a body of the wrong shape and
    // end as an empty value.
    if (body.is_discarded())
        throw PresenceReplyError("Presence reply is not valid JSON");
    return body;
}

std::optional<Json> presenceSettingsOf(const std::optional<ApiReply> &reply)
{
    const std::optional<Json> body = presenceReplyBody(reply);
    if (!body || !body->is_object())
        return std::nullopt;
    // {"settings": {"afk": true}} gives the inner object; {"settings": null} and {"settings": []}
    // give none.
    const Json &settings = field(*body, "settings");
    if (!settings.is_object())
        return std::nullopt;
    return settings;
}

} // namespace

QCoro::Task<std::optional<Json>> ChatApi::fetchPresenceSettings() const
{
    const auto reply = co_await _api->get(QStringLiteral("presence/settings/get"));
    co_return presenceSettingsOf(reply);
}

QCoro::Task<std::optional<Json>> ChatApi::updatePresenceSettings(std::optional<QString> selectedCompanyId,
                                                                 std::optional<VisibilityScope> visibilityScope,
                                                                 std::optional<UiStatus> uiStatus) const
{
    // Members are read before the first suspension: the handle may be a temporary.
    Api *const api = _api;
    // Only values that were given become members, so a value left at none is not mentioned in the
    // request.
    Json body = Json::object();
    std::optional<QString> clientId;
    try {
        clientId = co_await _settings->getOrCreateClientInstanceId();
    } catch (...) { // the update goes out without the installation id then
    }
    if (clientId)
        body["client_id"] = clientId->toStdString();
    if (visibilityScope)
        body["visibility_scope"] = wireValue(*visibilityScope).toStdString();
    if (selectedCompanyId)
        body["selected_company_id"] = selectedCompanyId->toStdString();
    if (uiStatus)
        body["ui_status"] = wireValue(*uiStatus).toStdString();
    // The local `api` is used because `this` may be gone after the wait for the installation id.
    const auto reply = co_await api->put(QStringLiteral("presence/settings/update"), std::move(body));
    co_return presenceSettingsOf(reply);
}

QCoro::Task<QSet<QString>> ChatApi::fetchOnlineUserIds() const
{
    const auto reply = co_await _api->get(QStringLiteral("chat/online"));
    QSet<QString> ids;
    const std::optional<Json> body = presenceReplyBody(reply);
    if (!body || !body->is_object())
        co_return ids;
    const Json &list = field(*body, "online_user_ids");
    if (!list.is_array())
        co_return ids;
    // The list [" 7 ", null, "", "7"] gives the single id "7": null and empty elements are passed
    // over, and equal ids fall together in the set.
    for (const Json &element : list) {
        if (element.is_null())
            continue;
        const QString id = textForm(element).trimmed();
        if (!id.isEmpty())
            ids.insert(id);
    }
    co_return ids;
}

QCoro::Task<QHash<QString, QString>> ChatApi::fetchOnlineUserStatuses() const
{
    const auto reply = co_await _api->get(QStringLiteral("chat/online/details"));
    QHash<QString, QString> statuses;
    const std::optional<Json> body = presenceReplyBody(reply);
    if (!body || !body->is_object())
        co_return statuses;
    const Json &entries = field(*body, "online_user_statuses");
    if (!entries.is_object())
        co_return statuses;
    for (const auto &[key, value] : entries.items()) {
        const QString id = QString::fromStdString(key).trimmed();
        if (id.isEmpty())
            continue;
        const QString status = textForm(value).trimmed();
        // `insert` replaces, so of two keys that trim to the same id the later one read wins. A
        // user listed with an empty status still counts as online.
        statuses.insert(id, status.isEmpty() ? QStringLiteral("online") : status);
    }
    co_return statuses;
}

QCoro::Task<QHash<QString, Json>> ChatApi::fetchOnlineUserPresence() const
{
    const auto reply = co_await _api->get(QStringLiteral("chat/online/presence"));
    QHash<QString, Json> presence;
    const std::optional<Json> body = presenceReplyBody(reply);
    if (!body || !body->is_object())
        co_return presence;
    const Json &entries = field(*body, "online_user_presence");
    if (!entries.is_object())
        co_return presence;
    for (const auto &[key, value] : entries.items()) {
        const QString id = QString::fromStdString(key).trimmed();
        // A value that is no object drops the user here, while `fetchOnlineUserStatuses` accepts
        // values of other types.
        if (id.isEmpty() || !value.is_object())
            continue;
        const Json &status = field(value, "ui_status");
        const Json &scope = field(value, "visibility_scope");
        const Json &company = field(value, "selected_company_id");
        const Json &afk = field(value, "afk");
        // The entry is rebuilt with these four keys, so readers find each of them, and other
        // members of the reply are dropped. Defaults replace null alone: with null for the first
        // three and "afk": 1, the entry holds "online", "global", null and false. An empty status
        // text stays empty, unlike in `fetchOnlineUserStatuses`.
        presence.insert(id, Json{{"ui_status", status.is_null() ? "online" : textForm(status).toStdString()},
                                 {"visibility_scope", scope.is_null() ? "global" : textForm(scope).toStdString()},
                                 {"selected_company_id", company.is_null() ? Json() : Json(textForm(company).toStdString())},
                                 {"afk", afk.is_boolean() && afk.get<bool>()}});
    }
    co_return presence;
}

} // namespace palvero
