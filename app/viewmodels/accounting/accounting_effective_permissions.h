#pragma once

#include "api/api.h"
#include "toolkit/change_notifier.h"
#include "utils/permissions/accounting_permissions.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class SessionState;

/// The signed-in user's effective accounting permissions for the selected company, as the
/// accounting screen loads them: one load at a time, a failed or refused load counts as loaded
/// and empty and is not tried again until the company or the user changes. A loaded map is
/// mirrored into the accounting entry of the user's module list, so that pages asking
/// `hasAccountingPermission` see the same map.
class AccountingEffectivePermissions final : public ChangeNotifier {
    Q_OBJECT
public:
    AccountingEffectivePermissions(Api &api, SessionState &session, QObject *parent = nullptr);

    const PermissionMap &effectivePerms() const { return _effectivePerms; }
    bool isLoaded() const { return _effectivePermsLoaded; }
    bool isLoading() const { return _effectivePermsLoading; }
    const std::optional<QString> &companyId() const { return _effectivePermsCompanyId; }
    const std::optional<QString> &userId() const { return _effectivePermsUserId; }

    /// The loaded map once a load finished, else the user's stored map.
    PermissionMap currentPermissions() const;
    /// Whether `ensureLoaded` would send a request now.
    bool needsLoad() const;

    /// Loads the map for the current user and company unless it is loaded or loading. A reply
    /// that arrives for a pair no longer selected is dropped and the current pair is loaded.
    QCoro::Task<> ensureLoaded();

private:
    /// The user and company ids of the session; none when either is missing or empty.
    std::optional<std::pair<QString, QString>> currentPair() const;
    /// Ends a load with what the backend gave; none for a failed or refused load.
    void finish(std::optional<PermissionMap> loaded);

    Api &_api;
    SessionState &_session;
    PermissionMap _effectivePerms;
    bool _effectivePermsLoaded = false;
    bool _effectivePermsLoading = false;
    std::optional<QString> _effectivePermsCompanyId;
    std::optional<QString> _effectivePermsUserId;
};

} // namespace palvero
