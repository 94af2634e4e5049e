#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

/// Storage classes of the declared tables: flags are INTEGER 0/1 with a CHECK, timestamps are
/// INTEGER Unix seconds.
enum class ColumnType { Text, Integer, Flag, Timestamp };

/// What a column is filled with when an insert leaves it out.
enum class ColumnDefault { None, Value, Now };

struct ColumnDefinition {
    QString name;
    ColumnType type = ColumnType::Text;
    bool nullable = false;
    ColumnDefault defaultKind = ColumnDefault::None;
    qint64 defaultValue = 0; ///< used when `defaultKind` is `Value`
    bool autoIncrementKey = false; ///< INTEGER PRIMARY KEY AUTOINCREMENT on the column itself
};

/// A typed table definition from which the table statement is written.
struct TableDefinition {
    QString name;
    QList<ColumnDefinition> columns;
    QStringList primaryKey; ///< left out of the statement when a column carries its own key
};

/// "CREATE TABLE IF NOT EXISTS" with quoted names, the columns in order, then the table-level
/// PRIMARY KEY clause.
QString createTableStatement(const TableDefinition &table);

} // namespace palvero
