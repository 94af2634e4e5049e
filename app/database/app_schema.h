#pragma once

#include "database/migration_strategy.h"
#include "database/table_definition.h"

#include <QtCore/QList>

namespace palvero {

// The declared tables of the local database, one definition each, made at first use.
struct CachedEntities final { static const TableDefinition &definition(); };
struct TUsers final { static const TableDefinition &definition(); };
struct TCompanies final { static const TableDefinition &definition(); };
struct TCountries final { static const TableDefinition &definition(); };
struct TCompanyInvites final { static const TableDefinition &definition(); };
struct TNotifications final { static const TableDefinition &definition(); };
struct TCompaniesProjectsLocal final { static const TableDefinition &definition(); };
struct TCompaniesTasksLocal final { static const TableDefinition &definition(); };
struct TUserNotificationPreferences final { static const TableDefinition &definition(); };
struct TUsersCompanies final { static const TableDefinition &definition(); };
struct TCompaniesHistory final { static const TableDefinition &definition(); };
struct TUsersHistory final { static const TableDefinition &definition(); };
struct TUsersCompaniesHistory final { static const TableDefinition &definition(); };

/// The declared tables in the order of creation.
QList<const TableDefinition *> appSchemaEntities();

/// The hand-written table of the offline time-entry queue and its index.
QString timetrackingCacheTableStatement();
QString timetrackingCacheIndexStatement();

constexpr int appSchemaVersion = 6;

/// Creation of a new file and the upgrade steps from every older version.
MigrationStrategy appMigration();

} // namespace palvero
