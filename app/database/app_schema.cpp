/*
 * Describes the local database as data and says how to create or upgrade it. Small helpers build
 * column definitions, each definition() combines them into one table, and appSchemaEntities()
 * lists those tables for creation. The offline queue table stands apart as plain SQL with its own
 * index. appMigration() joins both parts: a new database gets everything at once, an older one
 * runs each step above its stored version.
 */
#include "database/app_schema.h"

namespace palvero {

namespace {

// Sets neither nullable nor a default, so a column made this way relies on ColumnDefinition's own
// initial values; textNull is the variant that accepts null.
ColumnDefinition text(const char *name)
{
    return {.name = QString::fromLatin1(name), .type = ColumnType::Text};
}

ColumnDefinition textNull(const char *name)
{
    return {.name = QString::fromLatin1(name), .type = ColumnType::Text, .nullable = true};
}

ColumnDefinition integer(const char *name, bool nullable = false)
{
    return {.name = QString::fromLatin1(name), .type = ColumnType::Integer, .nullable = nullable};
}

// Row version counter column that starts at 1 when an insert gives no value.
ColumnDefinition version()
{
    return {.name = QStringLiteral("version"), .type = ColumnType::Integer,
            .defaultKind = ColumnDefault::Value, .defaultValue = 1};
}

// The default is stated for each column, because some flags start on (active, enabled) and others
// off (verified, read).
ColumnDefinition flag(const char *name, int defaultValue)
{
    return {.name = QString::fromLatin1(name), .type = ColumnType::Flag,
            .defaultKind = ColumnDefault::Value, .defaultValue = defaultValue};
}

// Has no default, so an unset flag stays null and can be told apart from both 0 and 1.
ColumnDefinition flagNull(const char *name)
{
    return {.name = QString::fromLatin1(name), .type = ColumnType::Flag, .nullable = true};
}

ColumnDefinition timestamp(const char *name, bool nullable = false)
{
    return {.name = QString::fromLatin1(name), .type = ColumnType::Timestamp, .nullable = nullable};
}

// Carries the Now default kind instead of a fixed value; timestamp() sets no default, so the
// writer supplies that time unless the column is nullable.
ColumnDefinition timestampNow(const char *name)
{
    return {.name = QString::fromLatin1(name), .type = ColumnType::Timestamp,
            .defaultKind = ColumnDefault::Now};
}

// For tables whose rows have no id of their own from elsewhere. Those tables still name "id" as
// their key through idKey().
ColumnDefinition autoIncrementId()
{
    return {.name = QStringLiteral("id"), .type = ColumnType::Integer, .autoIncrementKey = true};
}

QStringList idKey()
{
    return {QStringLiteral("id")};
}

// The table must come first because the index refers to it. Both statements use IF NOT EXISTS, so
// running this again is harmless.
void createTimetrackingCache(SchemaMigrator &migrator)
{
    migrator.execute(timetrackingCacheTableStatement());
    migrator.execute(timetrackingCacheIndexStatement());
}

} // namespace

const TableDefinition &CachedEntities::definition()
{
    // A function-local static is built once, on the first call, and lives until the program ends.
    // The pointers handed out by appSchemaEntities() rely on that. The key joins type and
    // entity_id, so the same entity id may occur once under each type.
    static const TableDefinition table{
        QStringLiteral("cached_entities"),
        {text("type"), text("entity_id"), text("data_json"), timestampNow("updated_at")},
        {QStringLiteral("type"), QStringLiteral("entity_id")}};
    return table;
}

const TableDefinition &TUsers::definition()
{
    static const TableDefinition table{
        QStringLiteral("t_users"),
        {text("id"), text("email"), text("firstname"), text("lastname"), text("password"),
         flag("verified", 0), flag("active", 1), flag("auto_login", 0), timestampNow("created_at")},
        idKey()};
    return table;
}

const TableDefinition &TCompanies::definition()
{
    static const TableDefinition table{
        QStringLiteral("t_companies"),
        {text("id"), text("name"), textNull("address"), textNull("email"), textNull("phone"),
         textNull("tax_id"), textNull("vat_id"), integer("country_id", true), textNull("company_role")},
        idKey()};
    return table;
}

const TableDefinition &TCountries::definition()
{
    // The integer id is not auto-incremented here, so it comes from whoever writes the row.
    static const TableDefinition table{
        QStringLiteral("t_countries"),
        {integer("id"), text("name"), text("iso2"), integer("phone_code"), flag("supported", 0),
         text("iso3")},
        idKey()};
    return table;
}

const TableDefinition &TCompanyInvites::definition()
{
    // accepted and accepted_at may both be null, which leaves room for an invite without an
    // answer.
    static const TableDefinition table{
        QStringLiteral("t_company_invites"),
        {text("id"), text("invited_user"), text("id_companies"), text("role"), text("invited_by"),
         flagNull("accepted"), timestamp("accepted_at", true), timestampNow("created_at"), version()},
        idKey()};
    return table;
}

const TableDefinition &TNotifications::definition()
{
    static const TableDefinition table{
        QStringLiteral("t_notifications"),
        {text("id"), text("id_users"), text("type"), text("payload_json"), flag("read", 0),
         timestampNow("created_at"), version()},
        idKey()};
    return table;
}

const TableDefinition &TCompaniesProjectsLocal::definition()
{
    // The table is named t_companies_projects, without the "Local" of the type. It belongs to the
    // version 6 step of the upgrade.
    static const TableDefinition table{
        QStringLiteral("t_companies_projects"),
        {text("id"), text("id_companies"), text("name"), textNull("description"),
         timestampNow("created_at"), version()},
        idKey()};
    return table;
}

const TableDefinition &TCompaniesTasksLocal::definition()
{
    // id_companies_projects is a plain text column: the definition declares no reference to the
    // projects table, so writers have to keep the two consistent.
    static const TableDefinition table{
        QStringLiteral("t_companies_tasks"),
        {text("id"), text("id_companies_projects"), text("name"), textNull("description"),
         timestampNow("created_at"), version()},
        idKey()};
    return table;
}

const TableDefinition &TUserNotificationPreferences::definition()
{
    // The two-part key allows one row per user and notification type, and enabled defaults to 1.
    static const TableDefinition table{
        QStringLiteral("t_user_notification_preferences"),
        {text("id_users"), text("notification_type"), flag("enabled", 1), version()},
        {QStringLiteral("id_users"), QStringLiteral("notification_type")}};
    return table;
}

const TableDefinition &TUsersCompanies::definition()
{
    // The key is the generated id and not the pair of user and company, so the same pair can have
    // several rows.
    static const TableDefinition table{
        QStringLiteral("t_users_companies"),
        {autoIncrementId(), text("id_users"), text("id_companies"), text("company_role"),
         timestampNow("joined_at"), textNull("note"), timestamp("left_at", true), version()},
        idKey()};
    return table;
}

const TableDefinition &TCompaniesHistory::definition()
{
    // id identifies the history row and id_companies the company, so one company can have many
    // rows. valid_from has to be supplied, while valid_to defaults to the time of writing.
    static const TableDefinition table{
        QStringLiteral("t_companies_history"),
        {text("id"), text("name"), text("address"), text("email"), text("phone"), textNull("tax_id"),
         integer("country_id"), textNull("vat_id"), text("id_companies"), timestamp("valid_from"),
         timestampNow("valid_to")},
        idKey()};
    return table;
}

const TableDefinition &TUsersHistory::definition()
{
    static const TableDefinition table{
        QStringLiteral("t_users_history"),
        {text("id"), text("email"), text("firstname"), text("lastname"), text("id_users"),
         timestamp("valid_from"), timestampNow("valid_to")},
        idKey()};
    return table;
}

const TableDefinition &TUsersCompaniesHistory::definition()
{
    static const TableDefinition table{
        QStringLiteral("t_users_companies_history"),
        {autoIncrementId(), text("id_users"), text("id_companies"), text("company_role"),
         textNull("note"), timestamp("valid_from"), timestampNow("valid_to"),
         timestamp("joined_at", true), timestamp("left_at", true)},
        idKey()};
    return table;
}

// onCreate makes the tables in this order. A table added here reaches new databases only; existing
// ones also need a higher appSchemaVersion and a step in onUpgrade.
QList<const TableDefinition *> appSchemaEntities()
{
    return {&CachedEntities::definition(),
            &TUsers::definition(),
            &TCompanies::definition(),
            &TCountries::definition(),
            &TCompanyInvites::definition(),
            &TNotifications::definition(),
            &TCompaniesProjectsLocal::definition(),
            &TCompaniesTasksLocal::definition(),
            &TUserNotificationPreferences::definition(),
            &TUsersCompanies::definition(),
            &TCompaniesHistory::definition(),
            &TUsersHistory::definition(),
            &TUsersCompaniesHistory::definition()};
}

// The staging statements in AppDatabase depend on these columns. start and end have no default, so
// a row without them is refused. Because of IF NOT EXISTS, editing this text does not alter a
// table that already exists; that takes an upgrade step.
QString timetrackingCacheTableStatement()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS t_timetracking_cache ("
                          "id_local TEXT PRIMARY KEY, "
                          "id_server TEXT NULL, "
                          "user_id TEXT NOT NULL, "
                          "company_id TEXT NOT NULL, "
                          "project_id TEXT NULL, "
                          "task_id TEXT NULL, "
                          "description TEXT NULL, "
                          "billable INTEGER NOT NULL DEFAULT 0, "
                          "start TEXT NOT NULL, "
                          "end TEXT NOT NULL, "
                          "status TEXT NOT NULL DEFAULT 'local', "
                          "op TEXT NOT NULL DEFAULT 'create', "
                          "updated_at TEXT NOT NULL, "
                          "error TEXT NULL)");
}

// The column order suits cacheListByRange: user and company are matched exactly, then start is
// limited by range and also gives the sort order.
QString timetrackingCacheIndexStatement()
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ttc_user_company_dates "
                          "ON t_timetracking_cache (user_id, company_id, start, end)");
}

MigrationStrategy appMigration()
{
    MigrationStrategy strategy;
    strategy.schemaVersion = appSchemaVersion;
    strategy.onCreate = [](SchemaMigrator &migrator) {
        for (const TableDefinition *table : appSchemaEntities())
            migrator.createTable(*table);
        // The queue table is not among appSchemaEntities(), so it has to be created separately.
        createTimetrackingCache(migrator);
    };
    // Every step tolerates what is already there, so a step that ran before a failed upgrade
    // does no harm when the whole procedure runs again. A version above ours runs no step.
    strategy.onUpgrade = [](SchemaMigrator &migrator, int from, int) {
        // The steps are cumulative and run from oldest to newest: from version 1 all four run,
        // from 2 or 3 the last three, from 5 only the last. No step makes cached_entities or
        // t_users, so an upgrade expects them to exist.
        if (from < 2)
            migrator.createTable(TCompanies::definition());
        // Tables are created from the present definitions, not from those of version 4. A later
        // step that adds a column must therefore cope with tables that already have it.
        if (from < 4) {
            for (const TableDefinition *table :
                 {&TCountries::definition(), &TCompanyInvites::definition(),
                  &TNotifications::definition(), &TUserNotificationPreferences::definition(),
                  &TUsersCompanies::definition(), &TCompaniesHistory::definition(),
                  &TUsersHistory::definition(), &TUsersCompaniesHistory::definition()})
                migrator.createTable(*table);
        }
        if (from < 5)
            createTimetrackingCache(migrator);
        if (from < 6) {
            // The old project tables are dropped without copying their rows into the new ones, so
            // their local contents end with this step.
            migrator.createTable(TCompaniesProjectsLocal::definition());
            migrator.createTable(TCompaniesTasksLocal::definition());
            migrator.execute(QStringLiteral("DROP TABLE IF EXISTS t_projects"));
            migrator.execute(QStringLiteral("DROP TABLE IF EXISTS t_project_budgets"));
            migrator.execute(QStringLiteral("DROP TABLE IF EXISTS t_project_members"));
        }
    };
    return strategy;
}

} // namespace palvero
