// Presence settings, away-from-keyboard reports and who is online.
#include "devserver/dev_module.h"
#include "devserver/store.h"

namespace devserver::presence {

namespace {

// Both keys exist so that writes can be upserts: one settings row per user, and one afk row per
// user and client.
void createSchema(Database &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS presence_settings (
  user_id TEXT PRIMARY KEY REFERENCES users(id),
  ui_status TEXT NOT NULL,
  visibility_scope TEXT NOT NULL,
  selected_company_id TEXT,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS presence_afk (
  user_id TEXT NOT NULL REFERENCES users(id),
  client_id TEXT NOT NULL,
  afk INTEGER NOT NULL,
  PRIMARY KEY (user_id, client_id)
);
)sql");
}

// The defaults stand for a user who has saved nothing yet, so reading settings never has to create
// a row.
struct Settings {
    QString uiStatus = QStringLiteral("online");
    QString visibilityScope = QStringLiteral("global");
    std::optional<QString> selectedCompanyId;
};

Settings settingsOf(Store &store, const QString &userId)
{
    auto row = store.db().prepare(
        "SELECT ui_status, visibility_scope, selected_company_id FROM presence_settings WHERE user_id = ?");
    row.bind(1, userId);
    if (!row.step())
        return {};
    // The braces fill Settings in the order its members are declared, so the column order of the
    // query and the struct must change together.
    return {row.text(0), row.text(1), row.optionalText(2)};
}

Json settingsJson(const Settings &settings)
{
    return {{"ui_status", str(settings.uiStatus)},
            {"visibility_scope", str(settings.visibilityScope)},
            {"selected_company_id", textOrNull(settings.selectedCompanyId)}};
}

// Away while every open client of the user says so.
bool isAfk(Store &store, EventHub &hub, const QString &userId)
{
    // Only clients the hub lists count, so rows left by closed clients have no effect. With
    // clients A and B open, A reported away and B without a report, the user is not away.
    const QStringList clients = hub.clientIdsOf(userId);
    // Without this test a user with no open client would skip the loop and count as away.
    if (clients.isEmpty())
        return false;
    for (const QString &client : clients) {
        auto row = store.db().prepare("SELECT afk FROM presence_afk WHERE user_id = ? AND client_id = ?");
        row.bind(1, userId).bind(2, client);
        // A client that has never reported has no row and counts as active.
        if (!row.step() || row.integer(0) == 0)
            return false;
    }
    return true;
}

Json entryOf(Store &store, EventHub &hub, const QString &userId, const Settings &settings)
{
    return {{"ui_status", str(settings.uiStatus)},
            {"visibility_scope", str(settings.visibilityScope)},
            {"selected_company_id", textOrNull(settings.selectedCompanyId)},
            {"afk", isAfk(store, hub, userId)}};
}

Json presencePayload(Store &store, EventHub &hub, const QString &userId, bool online)
{
    const Settings settings = settingsOf(store, userId);
    // An offline user is shown as "offline" whatever is stored, and && then skips the afk queries.
    // With "dnd" stored, online gives "dnd" and offline gives "offline". A missing company becomes
    // an empty text here, where settingsJson gives null.
    return {{"user_id", str(userId)},
            {"online", online},
            {"ui_status", online ? str(settings.uiStatus) : std::string("offline")},
            {"afk", online && isAfk(store, hub, userId)},
            {"visibility_scope", str(settings.visibilityScope)},
            {"selected_company_id", str(settings.selectedCompanyId.value_or(QString()))}};
}

// For handlers that cannot work without the hub. updateSettings tests call.events itself, because
// saving works without one.
EventHub &hubOf(const ApiCall &call)
{
    if (!call.events)
        throw ApiFailure(503, "No event sockets");
    return *call.events;
}

// The online users who share a company with the caller.
QStringList visibleOnline(const ApiCall &call)
{
    const QStringList online = hubOf(call).onlineUsers();
    QStringList visible;
    for (const QString &user : call.store.companionsOf(call.callerId))
        if (online.contains(user))
            visible.append(user);
    return visible;
}

Json getSettings(const ApiCall &call)
{
    return {{"settings", settingsJson(settingsOf(call.store, call.callerId))}};
}

// A partial update: it starts from the stored settings, replaces the fields the body brings and
// writes the whole row back. Over "dnd" and "global", a body with only visibility_scope
// "selected_company" keeps "dnd". The checks come before the write, so a rejected body changes
// nothing.
Json updateSettings(const ApiCall &call)
{
    Settings settings = settingsOf(call.store, call.callerId);
    if (const auto status = optionalText(call.body, "ui_status")) {
        static const QStringList statuses{"online", "away", "dnd", "offline"};
        if (!statuses.contains(*status))
            badRequest("ui_status", "must be online, away, dnd or offline");
        settings.uiStatus = *status;
    }
    if (const auto scope = optionalText(call.body, "visibility_scope")) {
        if (*scope != QLatin1String("global") && *scope != QLatin1String("selected_company"))
            badRequest("visibility_scope", "must be global or selected_company");
        settings.visibilityScope = *scope;
    }
    // An absent key keeps the stored company; an empty text clears it and needs no membership
    // check.
    if (has(call.body, "selected_company_id")) {
        const std::optional<QString> company = optionalText(call.body, "selected_company_id");
        if (company && !company->isEmpty())
            requireMembership(call.store, call.callerId, *company);
        settings.selectedCompanyId = company && !company->isEmpty() ? company : std::nullopt;
    }
    call.store.db()
        .prepare("INSERT INTO presence_settings (user_id, ui_status, visibility_scope, selected_company_id, updated_at) "
                 "VALUES (?, ?, ?, ?, ?) ON CONFLICT (user_id) DO UPDATE SET ui_status = excluded.ui_status, "
                 "visibility_scope = excluded.visibility_scope, selected_company_id = excluded.selected_company_id, "
                 "updated_at = excluded.updated_at")
        .bind(1, call.callerId)
        .bind(2, settings.uiStatus)
        .bind(3, settings.visibilityScope)
        .bind(4, settings.selectedCompanyId)
        .bind(5, nowText())
        .run();
    const Json body = settingsJson(settings);
    // The pushes follow the write, so presence read from the database already has the new values.
    // Without a hub the save still succeeds.
    if (call.events) {
        call.events->push(call.callerId, {{"request_id", "chat.presence.settings.updated"}, {"payload", {{"settings", body}}}});
        call.events->pushPresenceOf(call.callerId);
    }
    return {{"settings", body}};
}

Json reportAfk(const ApiCall &call)
{
    const QString client = requiredText(call.body, "client_id").trimmed();
    if (client.isEmpty())
        badRequest("client_id", "must not be blank");
    const bool afk = flag(call.body, "afk");
    // Fetched before the write, so that a 503 leaves no row behind.
    EventHub &hub = hubOf(call);
    // Must be read before the upsert, or there would be no old state to compare with.
    const bool before = isAfk(call.store, hub, call.callerId);
    call.store.db()
        .prepare("INSERT INTO presence_afk (user_id, client_id, afk) VALUES (?, ?, ?) "
                 "ON CONFLICT (user_id, client_id) DO UPDATE SET afk = excluded.afk")
        .bind(1, call.callerId)
        .bind(2, client)
        .bind(3, qint64(afk))
        .run();
    // Only a change of the user's overall state is pushed. With clients A and B open and active, A
    // going away leaves the result false and pushes nothing; B following turns it true and pushes.
    if (isAfk(call.store, hub, call.callerId) != before)
        hub.pushPresenceOf(call.callerId);
    return {{"ok", true}};
}

Json onlineIds(const ApiCall &call)
{
    // Starting from an array makes an empty result [] instead of null.
    Json ids = Json::array();
    for (const QString &user : visibleOnline(call))
        ids.push_back(str(user));
    return {{"online_user_ids", std::move(ids)}};
}

Json onlineStatuses(const ApiCall &call)
{
    Json statuses = Json::object();
    for (const QString &user : visibleOnline(call))
        statuses[str(user)] = str(settingsOf(call.store, user).uiStatus);
    return {{"online_user_statuses", std::move(statuses)}};
}

Json onlinePresence(const ApiCall &call)
{
    // Each user costs one settings query and up to one afk query per open client. entryOf needs no
    // online flag, since visibleOnline has already filtered the users.
    EventHub &hub = hubOf(call);
    Json presence = Json::object();
    for (const QString &user : visibleOnline(call))
        presence[str(user)] = entryOf(call.store, hub, user, settingsOf(call.store, user));
    return {{"online_user_presence", std::move(presence)}};
}

// The constant exists for its initializer, which registers the module during static
// initialization.
const bool registered = registerDevModule({
    "presence",
    &createSchema,
    nullptr,
    {
        {"GET", "presence/settings/get", &getSettings},
        {"PUT", "presence/settings/update", &updateSettings},
        {"POST", "presence/afk", &reportAfk},
        {"GET", "chat/online", &onlineIds},
        {"GET", "chat/online/details", &onlineStatuses},
        {"GET", "chat/online/presence", &onlinePresence},
    },
    &presencePayload,
});

} // namespace

} // namespace devserver::presence
