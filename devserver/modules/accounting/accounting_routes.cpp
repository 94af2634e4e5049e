// The accounting module's workspace: its permission catalogue, the members' permission keys,
// and the user's configured mark of the module.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/store.h"

#include <QtCore/QStringList>

namespace devserver::accounting {

namespace {

// The one plugin id that requireAccountingPlugin accepts. It is also stored in
// user_plugin_configs, so after a change of the value the old rows would no longer match the
// module.
constexpr const char *kPluginId = "cc1f5164-c9b4-4f30-b478-17b102b3b435";

// Names and actions become parts of a key joined by dots, and setUserPermission splits them again,
// so neither may hold a dot.
struct Domain {
    const char *name;
    std::vector<const char *> actions;
};

// The one source of the permission keys: allKeys, pluginDetails and effectiveKeys all derive from
// it. A domain added here appears in each of them. One taken out disappears from the answers even
// when rows for it are still stored.
const std::vector<Domain> &catalogue()
{
    static const std::vector<Domain> domains = {
        {"invoices", {"read", "write", "send", "export", "storno"}},
        {"offers", {"read", "write", "convert_to_invoice"}},
        {"estimates", {"read", "write"}},
        {"sales_orders", {"read", "write"}},
        {"delivery_notes", {"read", "write"}},
        {"credit_notes", {"read", "write"}},
        {"stornos", {"read", "write"}},
        {"proforma_invoices", {"read", "write"}},
        {"customers", {"read", "write"}},
        {"reports", {"read", "write"}},
        {"purchases", {"read", "write"}},
        {"ledger", {"read", "write"}},
        {"banking", {"read", "write"}},
        {"taxes", {"read", "write"}},
        {"fixed_assets", {"read", "write"}},
        {"settings", {"read", "write"}},
    };
    return domains;
}

// Makes a key of three parts: "invoices" and "read" give "accounting.invoices.read".
QString actionKey(const QString &domain, const QString &action)
{
    return QStringLiteral("accounting.") + domain + QLatin1Char('.') + action;
}

// The right to hand on an action, a key of four parts: "invoices" and "read" give
// "accounting.grant.invoices.read". It does not include the action itself, which has its own key.
QString grantKey(const QString &domain, const QString &action)
{
    return QStringLiteral("accounting.grant.") + domain + QLatin1Char('.') + action;
}

/// Every key of the catalogue: each action key, then its grant key.
QStringList allKeys()
{
    QStringList keys;
    for (const Domain &domain : catalogue()) {
        for (const char *action : domain.actions) {
            keys << actionKey(QLatin1String(domain.name), QLatin1String(action))
                 << grantKey(QLatin1String(domain.name), QLatin1String(action));
        }
    }
    return keys;
}

// Tells the two kinds apart by the prefix alone, so no domain of the catalogue may be called
// "grant".
bool isGrantKey(const QString &key)
{
    return key.startsWith(QLatin1String("accounting.grant."));
}

// Can run again on a filled database, since existing tables are kept. The primary keys are also
// the conflict targets of the upserts in storeKey and markConfigured; changing one without the
// other makes those statements fail.
void createSchema(Database &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS accounting_permissions (
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  permission_key TEXT NOT NULL,
  enabled INTEGER NOT NULL,
  PRIMARY KEY (company_id, user_id, permission_key)
);
CREATE TABLE IF NOT EXISTS user_plugin_configs (
  user_id TEXT NOT NULL REFERENCES users(id),
  plugin_id TEXT NOT NULL,
  is_configured INTEGER NOT NULL,
  configured_at TEXT NOT NULL,
  PRIMARY KEY (user_id, plugin_id)
);
)sql");
}

// Writes one switch, new or existing. Switching off keeps the row with enabled = 0, which
// effectiveKeys treats like no row at all. The key is not checked here; setUserPermission does
// that before it calls.
void storeKey(Database &db, const QString &companyId, const QString &userId, const QString &key, bool enabled)
{
    db.prepare("INSERT INTO accounting_permissions (company_id, user_id, permission_key, enabled) VALUES (?, ?, ?, ?) "
               "ON CONFLICT (company_id, user_id, permission_key) DO UPDATE SET enabled = excluded.enabled")
        .bind(1, companyId)
        .bind(2, userId)
        .bind(3, key)
        .bind(4, qint64(enabled))
        .run();
}

/// The member's keys in the company: owners and admins hold every key, the others what is stored.
Json effectiveKeys(Store &store, const QString &companyId, const QString &userId)
{
    // Membership is not enforced here: a user without a role gets whatever rows are stored for
    // him. Callers that need a member must check that first.
    const std::optional<QString> role = store.roleIn(userId, companyId);
    const bool all = role && isManagerRole(*role);
    QStringList held;
    if (!all) {
        auto row = store.db().prepare(
            "SELECT permission_key FROM accounting_permissions WHERE company_id = ? AND user_id = ? AND enabled = 1");
        row.bind(1, companyId).bind(2, userId);
        while (row.step())
            held << row.text(0);
    }
    Json map = Json::object();
    // Walks the catalogue and not the rows, so the map holds every known key with true or false. A
    // member with just "accounting.invoices.read" stored gets true for it and false for the rest.
    for (const QString &key : allKeys())
        map[str(key)] = all || held.contains(key);
    return map;
}

// Expects a map from effectiveKeys, whose values are all booleans. One grant of any domain is
// enough.
bool holdsAnyGrant(const Json &keys)
{
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (isGrantKey(QString::fromStdString(it.key())) && it.value().get<bool>())
            return true;
    }
    return false;
}

// Relies on badRequest to throw, as the handlers do: setUserPermission reads *targetRole right
// after such a check.
void requireAccountingPlugin(const QString &pluginId)
{
    if (pluginId != QLatin1String(kPluginId))
        badRequest("plugin_id", "names no module with permission keys");
}

// Stores no write and no grant key, so this member can show what a refused write looks like and
// cannot hand on a right.
void seed(Store &store, const DemoCompany &demo)
{
    // The member of the workshop may only look at invoices, offers and customers.
    for (const char *domain : {"invoices", "offers", "customers"})
        storeKey(store.db(), demo.companyId, demo.secondMemberId, actionKey(QLatin1String(domain), QStringLiteral("read")),
                 true);
}

// Describes each key for display. "accounting.invoices.read" gets "invoices: read" and its grant
// key "hand on invoices: read".
Json pluginDetails(const ApiCall &)
{
    Json permissions = Json::object();
    for (const Domain &domain : catalogue()) {
        for (const char *action : domain.actions) {
            const std::string what = std::string(domain.name) + ": " + action;
            permissions[str(actionKey(QLatin1String(domain.name), QLatin1String(action)))] = what;
            permissions[str(grantKey(QLatin1String(domain.name), QLatin1String(action)))] = "hand on " + what;
        }
    }
    // Json::array is spelled out because a braced list of pairs would otherwise become an object;
    // here it wraps the one plugin object.
    return {{"plugins", Json::array({{{"plugin_id", kPluginId}, {"name", "Accounting"}, {"permissions", permissions}}})}};
}

// Members see their own keys. Those of others are shown to owners, admins and holders of at least
// one grant key, who need them to hand on rights.
Json userPermissions(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString userId = call.requiredQuery("user_id");
    requireAccountingPlugin(call.requiredQuery("plugin_id"));
    const QString role = requireMembership(call.store, call.callerId, companyId);
    // Without this an outsider would be answered with a map of keys as if he belonged to the
    // company.
    if (!call.store.roleIn(userId, companyId))
        badRequest("user_id", "is no member of this company");
    const bool manager = isManagerRole(role);
    // The cheap tests stand first, so the caller's keys are loaded just when a plain member asks
    // about somebody else.
    if (userId != call.callerId && !manager && !holdsAnyGrant(effectiveKeys(call.store, companyId, call.callerId)))
        throw ApiFailure(403, "Not allowed to see the permissions of other members");
    // The keys are those of the user asked about, while can_edit_grants speaks of the caller. It
    // matches the rule in setUserPermission that grant keys are for owners and admins.
    return {{"permissions", effectiveKeys(call.store, companyId, userId)}, {"can_edit_grants", manager}};
}

// Switches one key of one member on or off. All checks come before the single write at the end, so
// a refused request changes nothing.
Json setUserPermission(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString targetId = requiredText(call.body, "target_user_id");
    requireAccountingPlugin(requiredText(call.body, "plugin_id"));
    const QString key = requiredText(call.body, "permission_key");
    const auto enabled = call.body.find("enabled");
    // Takes a real boolean; 1 or "true" as a text answers 400.
    if (enabled == call.body.end() || !enabled->is_boolean())
        badRequest("enabled", "must be true or false");
    const QString role = requireMembership(call.store, call.callerId, companyId);
    const std::optional<QString> targetRole = call.store.roleIn(targetId, companyId);
    if (!targetRole)
        badRequest("target_user_id", "is no member of this company");
    // Besides refusing unknown keys, this fixes the shape of the key, on which the split further
    // down relies.
    if (!allKeys().contains(key))
        badRequest("permission_key", "is no accounting permission key");
    // Owners and admins hold every key through their role; a stored switch would change nothing.
    if (isManagerRole(*targetRole))
        throw ApiFailure(403, "Owners and admins hold every accounting right through their role");
    if (!isManagerRole(role)) {
        if (isGrantKey(key))
            throw ApiFailure(403, "Only owners and admins may change grant keys");
        // Grant keys were refused just above, so the key has exactly three parts.
        // "accounting.invoices.read" splits into "accounting", "invoices" and "read", which lead
        // to "accounting.grant.invoices.read".
        const QStringList parts = key.split(QLatin1Char('.'));
        const Json mine = effectiveKeys(call.store, companyId, call.callerId);
        // Both keys are needed for switching off as well, since the value of enabled plays no part
        // here.
        if (!mine.value(str(key), false) || !mine.value(str(grantKey(parts.at(1), parts.at(2))), false))
            throw ApiFailure(403, "You may only hand on an action you hold together with its grant");
    }
    storeKey(call.store.db(), companyId, targetId, key, enabled->get<bool>());
    return {{"ok", true}};
}

// The id is put together from user and plugin, the primary key of the table, and is not stored.
// is_configured is fixed to true, so pass in configured rows only.
Json configJson(const QString &userId, const QString &pluginId, const QString &configuredAt)
{
    return {{"id", str(userId + QLatin1Char(':') + pluginId)},
            {"user_id", str(userId)},
            {"plugin_id", str(pluginId)},
            {"is_configured", true},
            {"configured_at", str(configuredAt)}};
}

// Always marks the caller himself; the body cannot name another user.
Json markConfigured(const ApiCall &call)
{
    const QString pluginId = requiredText(call.body, "plugin_id");
    requireAccountingPlugin(pluginId);
    // Taken once, so that the stored row and the answer carry the same time.
    const QString now = nowText();
    // Marking again is no error and moves configured_at to the new time.
    call.store.db()
        .prepare("INSERT INTO user_plugin_configs (user_id, plugin_id, is_configured, configured_at) VALUES (?, ?, 1, ?) "
                 "ON CONFLICT (user_id, plugin_id) DO UPDATE SET is_configured = 1, configured_at = excluded.configured_at")
        .bind(1, call.callerId)
        .bind(2, pluginId)
        .bind(3, now)
        .run();
    return {{"plugin_config", configJson(call.callerId, pluginId, now)}};
}

// Adds "plugins" and "plugin_configs" to the user object and replaces them if they are already
// there.
void extendUser(Store &store, const QString &userId, Json &user)
{
    // The module list carries the keys of the user's default company (else his first).
    const QList<CompanyRow> companies = store.companiesOf(userId);
    QString companyId;
    for (const CompanyRow &company : companies) {
        // The first company fills the empty slot and a later default takes its place. With A, B
        // (default) and C the result is B; with A and B and no default it is A.
        if (company.isDefault || companyId.isEmpty())
            companyId = company.id;
        if (company.isDefault)
            break;
    }
    // A user without a company gets an empty object and not a map full of false.
    const Json permissions = companyId.isEmpty() ? Json::object() : effectiveKeys(store, companyId, userId);
    user["plugins"] = Json::array({{{"id", kPluginId}, {"name", "Accounting"}, {"permissions", permissions}}});
    Json configs = Json::array();
    auto row = store.db().prepare(
        "SELECT plugin_id, configured_at FROM user_plugin_configs WHERE user_id = ? AND is_configured = 1");
    row.bind(1, userId);
    while (row.step())
        configs.push_back(configJson(userId, row.text(0), row.text(1)));
    user["plugin_configs"] = std::move(configs);
}

// Seeding writes to accounting_permissions, so the schema has to be created first. None of these
// paths starts with "accounting/", so the guard in accounting_rights.cpp passes them over and the
// permission handlers check the caller themselves.
const bool registered = registerDevModule({
    "accounting",
    &createSchema,
    &seed,
    {
        {"GET", "plugin/details", &pluginDetails},
        {"GET", "company/user-plugin-permissions", &userPermissions},
        {"PUT", "company/user-plugin-permissions", &setUserPermission},
        {"PUT", "user/plugins/configured", &markConfigured},
    },
    nullptr,
    &extendUser,
});

} // namespace

// Takes key lists written in braces at the call. Building the vector explicitly picks the other
// overload; passing keys on as they are would call this one again.
void requireAnyAccountingKey(Store &store, const QString &callerId, const QString &companyId,
                             std::initializer_list<const char *> keys)
{
    requireAnyAccountingKey(store, callerId, companyId, std::vector<const char *>(keys));
}

void requireAnyAccountingKey(Store &store, const QString &callerId, const QString &companyId,
                             const std::vector<const char *> &keys)
{
    // Comes before the test for an empty list, because membership is required even when no key is.
    const QString role = requireMembership(store, callerId, companyId);
    if (keys.empty() || isManagerRole(role))
        return;
    const Json held = effectiveKeys(store, companyId, callerId);
    for (const char *key : keys) {
        // The default false covers keys that the catalogue does not know, so a misspelled key
        // never lets a member in.
        if (held.value(key, false))
            return;
    }
    throw ApiFailure(403, "Missing accounting permission");
}

} // namespace devserver::accounting
