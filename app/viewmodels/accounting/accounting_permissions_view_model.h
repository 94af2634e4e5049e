#pragma once

#include "api/api.h"
#include "mervane_shared/models/user.h"
#include "toolkit/change_notifier.h"
#include "utils/permissions/accounting_permissions.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class SessionLog;
class SessionState;

/// One member's accounting permissions at a time, loaded from the backend and changed key by
/// key: a change shows at once and is taken back when the backend does not confirm it.
///
/// One key-list load and one permission load run at a time. A member chosen while a load runs
/// gets his own load once it ends; the earlier member's reply is dropped.
class AccountingPermissionsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    AccountingPermissionsViewModel(Api &api, SessionState &session, SessionLog &log,
                                   std::optional<QString> initialUserId, QObject *parent = nullptr);
    ~AccountingPermissionsViewModel() override;

    const QString &pluginId() const { return _pluginId; }
    const QList<mervane_shared::User> &users() const { return _users; }
    const std::optional<QString> &selectedUserId() const { return _selectedUserId; }
    const QStringList &permissionKeys() const { return _permissionKeys; }
    const PermissionMap &effectivePermissions() const { return _effectivePermissions; }
    bool canEditGrants() const { return _canEditGrants; }
    bool effectiveLoaded() const { return _effectiveLoaded; }
    bool loadingKeys() const { return _loadingKeys; }
    bool loadingEffective() const { return _loadingEffective; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const QSet<QString> &savingTokens() const { return _savingTokens; }
    /// The selected company's id; none without a company.
    std::optional<QString> companyId() const;

    static QString savingToken(const QString &userId, const QString &key) { return userId + QStringLiteral("::") + key; }

    std::optional<QString> accountingDomainOf(const QString &key) const;
    QStringList domains() const;
    QStringList actionsForDomain(const QString &domain) const;
    QString actionKey(const QString &domain, const QString &action) const;
    QString grantKey(const QString &domain, const QString &action) const;
    bool isGrantKey(const QString &key) const;
    bool canEditKey(const QString &key) const;
    bool domainEnabled(const QString &domain) const;

    /// Starts the key list and the member list; the page calls it once it is placed.
    void start();

    QCoro::Task<> loadPermissionKeys();
    QCoro::Task<> loadEffectivePermissions();
    QCoro::Task<> selectUser(QString id);
    /// True once the backend confirmed the change.
    QCoro::Task<bool> setPermission(QString key, bool value);
    QCoro::Task<bool> setDomainEnabled(QString domain, bool value);

    /// Stops following the session; later replies change nothing anyone sees.
    void dispose();

private:
    void syncUsers();
    void startEffectiveLoad();
    void notify();

    Api &_api;
    SessionState *_session;
    SessionLog &_log;
    QString _pluginId;
    QList<mervane_shared::User> _users;
    std::optional<QString> _selectedUserId;
    QStringList _permissionKeys;
    PermissionMap _effectivePermissions;
    bool _canEditGrants = false;
    bool _effectiveLoaded = false;
    bool _loadingKeys = false;
    bool _loadingEffective = false;
    std::optional<QString> _errorText;
    QSet<QString> _savingTokens;
    bool _disposed = false;
};

} // namespace palvero
