/*
 * Turns a table definition into one CREATE TABLE statement. Each column becomes a clause of its
 * own, followed by a table-level primary key where one is needed, with every table and column name
 * quoted.
 */
#include "database/table_definition.h"

#include <algorithm>

namespace palvero {

namespace {

// A quote inside a name is doubled: a"b becomes "a""b".
QString quoted(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A nullable flag named done with no default gives "done" INTEGER NULL CHECK ("done" IN (0, 1)).
// Every type but Text is stored as INTEGER, which AUTOINCREMENT requires of its column.
QString columnClause(const ColumnDefinition &column)
{
    const bool text = column.type == ColumnType::Text;
    QString clause = quoted(column.name) + (text ? QLatin1String(" TEXT") : QLatin1String(" INTEGER"));
    clause += column.nullable ? QLatin1String(" NULL") : QLatin1String(" NOT NULL");
    if (column.autoIncrementKey)
        clause += QLatin1String(" PRIMARY KEY AUTOINCREMENT");
    switch (column.defaultKind) {
    case ColumnDefault::None:
        break;
    case ColumnDefault::Value:
        clause += QLatin1String(" DEFAULT ") + QString::number(column.defaultValue);
        break;
    case ColumnDefault::Now:
        // Gives whole seconds since 1970 in UTC; SQLite demands the outer parentheses around an
        // expression used as a default.
        clause += QLatin1String(" DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");
        break;
    }
    // NULL IN (0, 1) is NULL, which a CHECK lets pass, so the same check serves nullable flags.
    if (column.type == ColumnType::Flag)
        clause += QLatin1String(" CHECK (") + quoted(column.name) + QLatin1String(" IN (0, 1))");
    return clause;
}

} // namespace

QString createTableStatement(const TableDefinition &table)
{
    QStringList parts;
    for (const ColumnDefinition &column : table.columns)
        parts << columnClause(column);
    const bool ownKey = std::any_of(table.columns.cbegin(), table.columns.cend(),
                                    [](const ColumnDefinition &c) { return c.autoIncrementKey; });
    // SQLite allows one primary key per table, so an auto-increment column displaces the listed
    // key.
    if (!ownKey && !table.primaryKey.isEmpty()) {
        QStringList keys;
        for (const QString &key : table.primaryKey)
            keys << quoted(key);
        parts << QLatin1String("PRIMARY KEY (") + keys.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    // An existing table is left as it is, even if its columns differ from the definition.
    return QLatin1String("CREATE TABLE IF NOT EXISTS ") + quoted(table.name) + QLatin1String(" (") +
           parts.join(QLatin1String(", ")) + QLatin1String(");");
}

} // namespace palvero
