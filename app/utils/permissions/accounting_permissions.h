#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace mervane_shared {
struct User;
}

namespace palvero {

class SessionState;

/// The backend's id of the accounting module: the `plugin_id` of its requests and the id of its
/// entry in a user's module list.
inline constexpr const char *kAccountingPluginId = "cc1f5164-c9b4-4f30-b478-17b102b3b435";

/// Permission key to flag; an absent key counts as false.
using PermissionMap = QMap<QString, bool>;

/// The selected company exists and the signed-in user is its owner or admin.
bool isAdminOrOwner(const SessionState &session);
/// The map form of the accounting entry of the signed-in user's module list (only JSON true is
/// true); empty when anything on the way is missing or the entry carries the list form.
PermissionMap currentUserAccountingPermissions(const SessionState &session);
PermissionMap storedAccountingPermissions(const mervane_shared::User &user);
bool hasAccountingPermission(const SessionState &session, const QString &key);
bool hasAccountingPermissionFromPerms(const SessionState &session, const PermissionMap &perms, const QString &key);
bool canSeeAccountingPermissionsAdminPage(const SessionState &session, const PermissionMap &perms);

/// Puts `perms` into the map form of the user's accounting entry. False (and the user is left
/// alone) when he has no accounting entry or the entry already holds exactly these flags.
bool mirrorAccountingPermissions(mervane_shared::User &user, const PermissionMap &perms);

/// A "permissions" object of a reply: non-empty keys, true only for JSON true. Anything but an
/// object gives an empty map.
PermissionMap permissionMapFromJson(const Json &permissions);

// The key model: "accounting.<domain>.<action>" and "accounting.grant.<domain>.<action>".
namespace accounting_keys {

std::optional<QString> domainOf(const QString &key);
bool isGrantKey(const QString &key);
QString actionKey(const QString &domain, const QString &action);
QString grantKey(const QString &domain, const QString &action);
/// The domains of `keys`, each once, ascending by code point.
QStringList domains(const QStringList &keys);
/// The actions of `domain` among `keys` in display order: read, write, send, export, storno,
/// convert_to_invoice, then the others ascending by code point.
QStringList actionsForDomain(const QStringList &keys, const QString &domain);

} // namespace accounting_keys

} // namespace palvero
