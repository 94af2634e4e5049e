#pragma once

#include "api/api.h"
#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The backend calls of the accounting workspace: module catalogue, member permissions, the
/// accounting preferences and the module's configured mark. Each answers the reply as it came;
/// `ApiError` reaches the caller. A handle on the engine's `Api`, cheap to copy.
class AccountingWorkspaceApi final {
public:
    explicit AccountingWorkspaceApi(Api &api) : _api(&api) {}

    /// GET "plugin/details".
    QCoro::Task<std::optional<ApiReply>> pluginDetails() const;
    /// GET "company/user-plugin-permissions?company_id=…&user_id=…&plugin_id=…", percent-encoded.
    QCoro::Task<std::optional<ApiReply>> userPermissions(QString companyId, QString userId, QString pluginId) const;
    /// PUT "company/user-plugin-permissions" with the member, the key and the wanted flag.
    QCoro::Task<std::optional<ApiReply>> setUserPermission(QString companyId, QString targetUserId, QString pluginId,
                                                           QString permissionKey, bool enabled) const;
    /// PUT "user/preferences/update" with {"prefs": {"accounting": accounting}}.
    QCoro::Task<std::optional<ApiReply>> updateAccountingPreferences(Json accounting) const;
    /// PUT "user/plugins/configured" with {"plugin_id": pluginId}.
    QCoro::Task<std::optional<ApiReply>> markPluginConfigured(QString pluginId) const;

private:
    Api *_api;
};

} // namespace palvero
