/*
 * Builds the path and JSON body of each workspace request and hands them to the shared Api, whose
 * task goes back unchanged. None of the methods is a coroutine, so path and body are complete when
 * the call returns, before the task is awaited. Status checks are left to the caller. The Api is
 * held by plain pointer and must outlive this object.
 */
#include "api/accounting/accounting_workspace_api.h"

#include "utils/query_encoder.h"

namespace palvero {

QCoro::Task<std::optional<ApiReply>> AccountingWorkspaceApi::pluginDetails() const
{
    return _api->get(QStringLiteral("plugin/details"));
}

QCoro::Task<std::optional<ApiReply>> AccountingWorkspaceApi::userPermissions(QString companyId, QString userId,
                                                                            QString pluginId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("company/user-plugin-permissions"),
                                             {{QStringLiteral("company_id"), companyId},
                                              {QStringLiteral("user_id"), userId},
                                              {QStringLiteral("plugin_id"), pluginId}}));
}

// Writes to the same path that userPermissions reads, but the member goes under "target_user_id"
// here and "user_id" there. The flag is sent as a JSON boolean, not as text.
QCoro::Task<std::optional<ApiReply>> AccountingWorkspaceApi::setUserPermission(QString companyId, QString targetUserId,
                                                                              QString pluginId, QString permissionKey,
                                                                              bool enabled) const
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["target_user_id"] = targetUserId.toStdString();
    body["plugin_id"] = pluginId.toStdString();
    body["permission_key"] = permissionKey.toStdString();
    body["enabled"] = enabled;
    return _api->put(QStringLiteral("company/user-plugin-permissions"), std::move(body));
}

// Wraps the given value twice, so {"a": 1} is sent as {"prefs": {"accounting": {"a": 1}}}; the
// caller passes only the inner part.
QCoro::Task<std::optional<ApiReply>> AccountingWorkspaceApi::updateAccountingPreferences(Json accounting) const
{
    Json prefs = Json::object();
    prefs["accounting"] = std::move(accounting);
    Json body = Json::object();
    body["prefs"] = std::move(prefs);
    return _api->put(QStringLiteral("user/preferences/update"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> AccountingWorkspaceApi::markPluginConfigured(QString pluginId) const
{
    Json body = Json::object();
    body["plugin_id"] = pluginId.toStdString();
    return _api->put(QStringLiteral("user/plugins/configured"), std::move(body));
}

} // namespace palvero
