#pragma once

#include "database/table_definition.h"

#include <functional>

namespace palvero {

/// Runs the statements of a creation or upgrade step on the database's worker thread, one at a
/// time, outside any transaction; a failing statement throws `DatabaseError`.
class SchemaMigrator {
public:
    virtual ~SchemaMigrator() = default;
    virtual void execute(const QString &sql) = 0;
    void createTable(const TableDefinition &table) { execute(createTableStatement(table)); }
};

/// The schema procedure a connection runs when it opens its file: creation on a new file
/// (user version 0), upgrade from any other version below or above `schemaVersion`.
/// Both actions run on the worker thread and must touch nothing but the migrator.
struct MigrationStrategy {
    int schemaVersion = 1;
    std::function<void(SchemaMigrator &)> onCreate;
    std::function<void(SchemaMigrator &, int from, int to)> onUpgrade;
};

} // namespace palvero
