/*
 * Answers what the signed-in user may do in accounting and takes permission keys apart for
 * display. Flags are read from the user's module list: the entry with the accounting id is found,
 * its JSON map becomes a PermissionMap, and the checks look keys up in it, with an owner or admin
 * of the selected company passing before any key is looked at. Mirroring goes the other way and
 * writes a PermissionMap back into that entry. The key functions at the end work on strings alone
 * and need no session.
 */
#include "utils/permissions/accounting_permissions.h"

#include "global/session_state.h"
#include "mervane_shared/models/user.h"

#include <algorithm>

namespace palvero {

using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::Plugin;
using mervane_shared::User;

namespace {

bool isAccountingEntry(const Plugin &plugin)
{
    return plugin.id == QLatin1String(kAccountingPluginId);
}

// Stops at the first matching entry, as storedAccountingPermissions does, so with duplicate
// entries the flags are written to the same one they are read from. The pointer points into
// user.plugins and is valid only while that list is not changed.
Plugin *accountingEntry(User &user)
{
    if (!user.plugins)
        return nullptr;
    for (Plugin &plugin : *user.plugins) {
        if (isAccountingEntry(plugin))
            return &plugin;
    }
    return nullptr;
}

PermissionMap mapFormOf(const Plugin &plugin)
{
    if (!plugin.permissionMap)
        return {};
    return permissionMapFromJson(*plugin.permissionMap);
}

} // namespace

bool isAdminOrOwner(const SessionState &session)
{
    const std::optional<Company> company = session.selectedCompany();
    return company && (company->companyRole == CompanyRole::owner || company->companyRole == CompanyRole::admin);
}

PermissionMap storedAccountingPermissions(const User &user)
{
    if (!user.plugins)
        return {};
    for (const Plugin &plugin : *user.plugins) {
        if (isAccountingEntry(plugin))
            return mapFormOf(plugin);
    }
    return {};
}

PermissionMap currentUserAccountingPermissions(const SessionState &session)
{
    return session.user() ? storedAccountingPermissions(*session.user()) : PermissionMap{};
}

// An owner or admin gets true for every key, even one that is stored as false or does not exist.
bool hasAccountingPermission(const SessionState &session, const QString &key)
{
    return isAdminOrOwner(session) || currentUserAccountingPermissions(session).value(key, false);
}

bool hasAccountingPermissionFromPerms(const SessionState &session, const PermissionMap &perms, const QString &key)
{
    return isAdminOrOwner(session) || perms.value(key, false);
}

// One granted key is enough: "accounting.grant.invoice.read" set to true opens the page, while the
// same key set to false, or a true "accounting.invoice.read", does not.
bool canSeeAccountingPermissionsAdminPage(const SessionState &session, const PermissionMap &perms)
{
    if (isAdminOrOwner(session))
        return true;
    for (auto it = perms.begin(); it != perms.end(); ++it) {
        if (it.value() && it.key().contains(QLatin1String(".grant.")))
            return true;
    }
    return false;
}

bool mirrorAccountingPermissions(User &user, const PermissionMap &perms)
{
    Plugin *entry = accountingEntry(user);
    if (!entry)
        return false;
    // Compares flags as they would be read, so a stored value that is not a boolean counts as
    // false here. A key held as false still differs from an absent key, although both look the
    // same to the permission checks.
    if (mapFormOf(*entry) == perms)
        return false;
    Json map = Json::object();
    for (auto it = perms.begin(); it != perms.end(); ++it)
        map[it.key().toStdString()] = it.value();
    entry->permissionMap = std::move(map);
    // The map replaces the list form, so the entry does not carry two forms that could disagree.
    entry->permissionList.reset();
    return true;
}

PermissionMap permissionMapFromJson(const Json &permissions)
{
    PermissionMap map;
    if (!permissions.is_object())
        return map;
    for (auto it = permissions.begin(); it != permissions.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        // The type is tested before get<bool>(), which therefore runs only on a boolean. A value
        // such as 1 or "true" is kept as a key with false, not left out.
        if (!key.isEmpty())
            map.insert(key, it.value().is_boolean() && it.value().get<bool>());
    }
    return map;
}

namespace accounting_keys {

namespace {

constexpr QLatin1String kLeadingActions[] = {QLatin1String("read"),   QLatin1String("write"),
                                             QLatin1String("send"),   QLatin1String("export"),
                                             QLatin1String("storno"), QLatin1String("convert_to_invoice")};

// The place among the leading actions; every other action shares the rank after them.
int leadingRank(const QString &action)
{
    // Counts up to the match: "read" gives 0, "convert_to_invoice" 5, and an action not in the
    // list ends at 6.
    int rank = 0;
    for (QLatin1String leading : kLeadingActions) {
        if (action == leading)
            return rank;
        ++rank;
    }
    return rank;
}

} // namespace

// Takes "invoice" from both "accounting.invoice.read" and "accounting.grant.invoice.read".
// "accounting.grant.read" has only three parts and gives none, so "grant" is never taken for a
// domain. The result can be an empty string, as for "accounting..read"; domains() drops that.
std::optional<QString> domainOf(const QString &key)
{
    if (!key.startsWith(QLatin1String("accounting.")))
        return std::nullopt;
    const QStringList parts = key.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return std::nullopt;
    if (parts.at(1) == QLatin1String("grant"))
        return parts.size() < 4 ? std::nullopt : std::optional<QString>(parts.at(2));
    return parts.at(1);
}

bool isGrantKey(const QString &key)
{
    return key.contains(QLatin1String(".grant."));
}

QString actionKey(const QString &domain, const QString &action)
{
    return QStringLiteral("accounting.") + domain + QLatin1Char('.') + action;
}

QString grantKey(const QString &domain, const QString &action)
{
    return QStringLiteral("accounting.grant.") + domain + QLatin1Char('.') + action;
}

QStringList domains(const QStringList &keys)
{
    QStringList found;
    for (const QString &key : keys) {
        const std::optional<QString> domain = domainOf(key);
        if (domain && !domain->isEmpty() && !found.contains(*domain))
            found.append(*domain);
    }
    std::sort(found.begin(), found.end());
    return found;
}

QStringList actionsForDomain(const QStringList &keys, const QString &domain)
{
    QStringList actions;
    for (const QString &key : keys) {
        if (domainOf(key) != domain)
            continue;
        const QStringList parts = key.split(QLatin1Char('.'));
        // The last part is the action in both key forms, so a plain key and its grant key yield
        // one entry.
        const QString &action = parts.last();
        if (!action.isEmpty() && !actions.contains(action))
            actions.append(action);
    }
    // Rank decides first and the text only between equal ranks: "delete", "send", "archive",
    // "read" have ranks 6, 2, 6, 0 and come out as read, send, archive, delete.
    std::sort(actions.begin(), actions.end(), [](const QString &a, const QString &b) {
        const int ra = leadingRank(a);
        const int rb = leadingRank(b);
        return ra != rb ? ra < rb : a < b;
    });
    return actions;
}

} // namespace accounting_keys

} // namespace palvero
