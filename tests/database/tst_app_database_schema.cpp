/*
 * Checks the schema the app's database layer leaves in a file, whether new, current, older, newer
 * or broken. Nearly every test follows one path: prepare a file or none, let openOnce() send one
 * statement through the layer, which opens the file and brings it up to date, then read tables,
 * columns and version with RawSqlite. The two sides take turns on the file, so each connection is
 * closed before the other works on it. The upgrade tests build their older files with craftFile().
 */
#include "database_test_support.h"

#include "database/app_schema.h"

#include <QtTest/QtTest>

using namespace palvero;
using palvero::test::RawSqlite;

namespace {

// Kept in the order of RawSqlite::tables(), which sorts by name, because the lists are compared as
// they stand. A new table has to be entered at its sorted place.
const QStringList allTables{
    QStringLiteral("cached_entities"), QStringLiteral("t_companies"),
    QStringLiteral("t_companies_history"), QStringLiteral("t_companies_projects"),
    QStringLiteral("t_companies_tasks"), QStringLiteral("t_company_invites"),
    QStringLiteral("t_countries"), QStringLiteral("t_notifications"),
    QStringLiteral("t_timetracking_cache"), QStringLiteral("t_user_notification_preferences"),
    QStringLiteral("t_users"), QStringLiteral("t_users_companies"),
    QStringLiteral("t_users_companies_history"), QStringLiteral("t_users_history")};

// Keeps the order of what remains, so a sorted list stays sorted. Names that are not in the list
// have no effect.
QStringList without(QStringList tables, const QStringList &removed)
{
    for (const QString &name : removed)
        tables.removeAll(name);
    return tables;
}

// Creates a file at `version` holding `tables`: the current definitions where we have one,
// a one-column stand-in for tables of older schemas.
void craftFile(const QString &path, int version, const QStringList &tables)
{
    RawSqlite db(path);
    for (const QString &name : tables) {
        QString statement = QStringLiteral("CREATE TABLE \"%1\" (id TEXT)").arg(name);
        if (name == QLatin1String("t_timetracking_cache"))
            statement = timetrackingCacheTableStatement();
        for (const TableDefinition *table : appSchemaEntities())
            if (table->name == name)
                statement = createTableStatement(*table);
        db.exec(statement);
        // The queue gets its index along with the table, as the layer itself leaves it.
        if (name == QLatin1String("t_timetracking_cache"))
            db.exec(timetrackingCacheIndexStatement());
    }
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// Opens the file through the layer with one statement, then closes it again.
QString openOnce(const QString &folder, const QString &file)
{
    // The layer opens its file with the first statement, not on construction, so one has to be
    // sent. Listing the queue also needs the queue table, and an error from opening or upgrading
    // comes back as this statement's error.
    auto db = test::makeAppDatabase(folder, file);
    const QString error = test::errorOf(db->cacheListPending(std::nullopt, std::nullopt));
    QCoro::waitFor(db->close());
    return error;
}

} // namespace

class TestAppDatabaseSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Each test and each data row starts in a new, empty folder; replacing the pointer deletes
        // the one before it. The file name must match the one the tests pass to openOnce(), or
        // they would inspect a different file.
        _dir = std::make_unique<QTemporaryDir>();
        _path = _dir->filePath(QStringLiteral("db.sqlite"));
    }

    void newFileGetsEveryTableTheIndexAndVersion6()
    {
        QCOMPARE(openOnce(_dir->path(), QStringLiteral("db.sqlite")), QString());
        RawSqlite raw(_path);
        QCOMPARE(raw.tables(), allTables);
        QCOMPARE(raw.userVersion(), 6);
        // SQLite makes an index of its own for the text primary key and stores no SQL for it. The
        // last condition leaves that one out, so only the named index remains.
        QCOMPARE(raw.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                           "AND tbl_name = 't_timetracking_cache' AND sql IS NOT NULL")),
                 QStringList{QStringLiteral("idx_ttc_user_company_dates")});
        QCOMPARE(raw.column(QStringLiteral("PRAGMA index_info(idx_ttc_user_company_dates)")).size(), 4);
        // WAL mode is recorded in the file itself, which is why a connection that never set it can
        // still see it.
        QCOMPARE(raw.column(QStringLiteral("PRAGMA journal_mode")), QStringList{QStringLiteral("wal")});
    }

    void columnsAreDefinedExactly_data()
    {
        // name|type|notnull|default|key position; "now" stands for the current Unix time.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        // Splits at each blank, so a column's description must not contain one. The long default
        // expression for the current time could not be written here as it is; the short "now" can.
        const auto cols = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
        // Positions 1 and 2 in the last field make type and entity_id one joint key: the same
        // entity_id may appear again under another type.
        QTest::newRow("cached_entities") << "cached_entities"
            << cols("type|TEXT|1|NULL|1 entity_id|TEXT|1|NULL|2 data_json|TEXT|1|NULL|0 updated_at|INTEGER|1|now|0");
        QTest::newRow("t_users") << "t_users"
            << cols("id|TEXT|1|NULL|1 email|TEXT|1|NULL|0 firstname|TEXT|1|NULL|0 lastname|TEXT|1|NULL|0 "
                    "password|TEXT|1|NULL|0 verified|INTEGER|1|0|0 active|INTEGER|1|1|0 "
                    "auto_login|INTEGER|1|0|0 created_at|INTEGER|1|now|0");
        QTest::newRow("t_companies") << "t_companies"
            << cols("id|TEXT|1|NULL|1 name|TEXT|1|NULL|0 address|TEXT|0|NULL|0 email|TEXT|0|NULL|0 "
                    "phone|TEXT|0|NULL|0 tax_id|TEXT|0|NULL|0 vat_id|TEXT|0|NULL|0 "
                    "country_id|INTEGER|0|NULL|0 company_role|TEXT|0|NULL|0");
        QTest::newRow("t_countries") << "t_countries"
            << cols("id|INTEGER|1|NULL|1 name|TEXT|1|NULL|0 iso2|TEXT|1|NULL|0 phone_code|INTEGER|1|NULL|0 "
                    "supported|INTEGER|1|0|0 iso3|TEXT|1|NULL|0");
        // `accepted` has neither a NOT NULL nor a default, so an invite without an answer holds
        // NULL, apart from 0 and 1. The flag test further down relies on this.
        QTest::newRow("t_company_invites") << "t_company_invites"
            << cols("id|TEXT|1|NULL|1 invited_user|TEXT|1|NULL|0 id_companies|TEXT|1|NULL|0 "
                    "role|TEXT|1|NULL|0 invited_by|TEXT|1|NULL|0 accepted|INTEGER|0|NULL|0 "
                    "accepted_at|INTEGER|0|NULL|0 created_at|INTEGER|1|now|0 version|INTEGER|1|1|0");
        QTest::newRow("t_notifications") << "t_notifications"
            << cols("id|TEXT|1|NULL|1 id_users|TEXT|1|NULL|0 type|TEXT|1|NULL|0 payload_json|TEXT|1|NULL|0 "
                    "read|INTEGER|1|0|0 created_at|INTEGER|1|now|0 version|INTEGER|1|1|0");
        QTest::newRow("t_companies_projects") << "t_companies_projects"
            << cols("id|TEXT|1|NULL|1 id_companies|TEXT|1|NULL|0 name|TEXT|1|NULL|0 "
                    "description|TEXT|0|NULL|0 created_at|INTEGER|1|now|0 version|INTEGER|1|1|0");
        QTest::newRow("t_companies_tasks") << "t_companies_tasks"
            << cols("id|TEXT|1|NULL|1 id_companies_projects|TEXT|1|NULL|0 name|TEXT|1|NULL|0 "
                    "description|TEXT|0|NULL|0 created_at|INTEGER|1|now|0 version|INTEGER|1|1|0");
        QTest::newRow("t_user_notification_preferences") << "t_user_notification_preferences"
            << cols("id_users|TEXT|1|NULL|1 notification_type|TEXT|1|NULL|2 enabled|INTEGER|1|1|0 "
                    "version|INTEGER|1|1|0");
        QTest::newRow("t_users_companies") << "t_users_companies"
            << cols("id|INTEGER|1|NULL|1 id_users|TEXT|1|NULL|0 id_companies|TEXT|1|NULL|0 "
                    "company_role|TEXT|1|NULL|0 joined_at|INTEGER|1|now|0 note|TEXT|0|NULL|0 "
                    "left_at|INTEGER|0|NULL|0 version|INTEGER|1|1|0");
        // Address, email, phone and country_id are required here but optional in t_companies, so a
        // row taken over from there needs a value for each of them.
        QTest::newRow("t_companies_history") << "t_companies_history"
            << cols("id|TEXT|1|NULL|1 name|TEXT|1|NULL|0 address|TEXT|1|NULL|0 email|TEXT|1|NULL|0 "
                    "phone|TEXT|1|NULL|0 tax_id|TEXT|0|NULL|0 country_id|INTEGER|1|NULL|0 "
                    "vat_id|TEXT|0|NULL|0 id_companies|TEXT|1|NULL|0 valid_from|INTEGER|1|NULL|0 "
                    "valid_to|INTEGER|1|now|0");
        QTest::newRow("t_users_history") << "t_users_history"
            << cols("id|TEXT|1|NULL|1 email|TEXT|1|NULL|0 firstname|TEXT|1|NULL|0 lastname|TEXT|1|NULL|0 "
                    "id_users|TEXT|1|NULL|0 valid_from|INTEGER|1|NULL|0 valid_to|INTEGER|1|now|0");
        QTest::newRow("t_users_companies_history") << "t_users_companies_history"
            << cols("id|INTEGER|1|NULL|1 id_users|TEXT|1|NULL|0 id_companies|TEXT|1|NULL|0 "
                    "company_role|TEXT|1|NULL|0 note|TEXT|0|NULL|0 valid_from|INTEGER|1|NULL|0 "
                    "valid_to|INTEGER|1|now|0 joined_at|INTEGER|0|NULL|0 left_at|INTEGER|0|NULL|0");
        QTest::newRow("t_timetracking_cache") << "t_timetracking_cache"
            << cols("id_local|TEXT|0|NULL|1 id_server|TEXT|0|NULL|0 user_id|TEXT|1|NULL|0 "
                    "company_id|TEXT|1|NULL|0 project_id|TEXT|0|NULL|0 task_id|TEXT|0|NULL|0 "
                    "description|TEXT|0|NULL|0 billable|INTEGER|1|0|0 start|TEXT|1|NULL|0 "
                    "end|TEXT|1|NULL|0 status|TEXT|1|'local'|0 op|TEXT|1|'create'|0 "
                    "updated_at|TEXT|1|NULL|0 error|TEXT|0|NULL|0");
    }

    void columnsAreDefinedExactly()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QCOMPARE(openOnce(_dir->path(), QStringLiteral("db.sqlite")), QString());
        RawSqlite raw(_path);
        QStringList actual;
        // A row reads position, name, type, notnull, default, key. mid(1) drops the position, so
        // 0, id, TEXT, 1, NULL, 1 becomes "id|TEXT|1|NULL|1". The row is taken by value because
        // its default may be rewritten.
        for (QStringList row : raw.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
            // SQLite hands back a default as it was written in the definition, so even a different
            // spacing in the schema would miss this comparison and fail the test.
            if (row[4] == QLatin1String("CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)"))
                row[4] = QStringLiteral("now");
            actual << row.mid(1).join(QLatin1Char('|'));
        }
        // Compares the order of the columns as well, which matters to an INSERT without column
        // names such as those into t_countries below.
        QCOMPARE(actual, columns);
    }

    void flagsAcceptOnlyZeroAndOneAndDefaultsFillIn_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<bool>("accepted");
        // The values follow the column order, so the fifth is the flag `supported`. This row shows
        // that the statement itself is sound, and the next two differ from it only in that value.
        QTest::newRow("flag 1") << "INSERT INTO t_countries VALUES (1, 'a', 'b', 49, 1, 'c')" << true;
        QTest::newRow("flag 2") << "INSERT INTO t_countries VALUES (1, 'a', 'b', 49, 2, 'c')" << false;
        // Refused by NOT NULL, not by a range check: in SQL a check whose result is NULL passes.
        // That is also why the nullable flag in the next row accepts NULL.
        QTest::newRow("flag NULL in NOT NULL") << "INSERT INTO t_countries VALUES (1, 'a', 'b', 49, NULL, 'c')" << false;
        QTest::newRow("nullable flag NULL")
            << "INSERT INTO t_company_invites (id, invited_user, id_companies, role, invited_by, accepted) "
               "VALUES ('i', 'u', 'c', 'r', 'b', NULL)" << true;
        QTest::newRow("nullable flag -1")
            << "INSERT INTO t_company_invites (id, invited_user, id_companies, role, invited_by, accepted) "
               "VALUES ('i', 'u', 'c', 'r', 'b', -1)" << false;
        // The password is left out and has no default to fill in, so the row is refused.
        QTest::newRow("missing NOT NULL text")
            << "INSERT INTO t_users (id, email, firstname, lastname) VALUES ('u', 'e', 'f', 'l')" << false;
    }

    void flagsAcceptOnlyZeroAndOneAndDefaultsFillIn()
    {
        QFETCH(QString, insert);
        QFETCH(bool, accepted);
        QCOMPARE(openOnce(_dir->path(), QStringLiteral("db.sqlite")), QString());
        RawSqlite raw(_path);
        bool ok = true;
        try {
            raw.exec(insert);
        } catch (const std::runtime_error &) {
            // Any SQLite error ends here, a mistyped statement included. A new row expecting
            // refusal is worth pairing with an accepted one of the same form.
            ok = false;
        }
        QCOMPARE(ok, accepted);
    }

    void nowDefaultIsCurrentUnixTime()
    {
        QCOMPARE(openOnce(_dir->path(), QStringLiteral("db.sqlite")), QString());
        RawSqlite raw(_path);
        // Names just the columns without a default, so the three read back below come from the
        // schema.
        raw.exec(QStringLiteral("INSERT INTO t_users (id, email, firstname, lastname, password) "
                                "VALUES ('u', 'e', 'f', 'l', 'p')"));
        const QStringList row = raw.rows(QStringLiteral("SELECT verified, active, created_at, "
                                                        "typeof(created_at) FROM t_users")).value(0);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(row.mid(0, 2), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
        QCOMPARE(row[3], QStringLiteral("integer"));
        // The default is evaluated when the row is inserted; a minute of tolerance covers the time
        // until this line.
        QVERIFY(qAbs(row[2].toLongLong() - QDateTime::currentSecsSinceEpoch()) < 60);
    }

    void reopeningAtVersion6RunsNoStep()
    {
        QCOMPARE(openOnce(_dir->path(), QStringLiteral("db.sqlite")), QString());
        // The temporary closes its connection at the end of this statement, before the layer opens
        // the file again. The dropped table is the probe: a creation step that ran once more would
        // bring it back.
        RawSqlite(_path).exec(QStringLiteral("DROP TABLE t_companies"));
        QCOMPARE(openOnce(_dir->path(), QStringLiteral("db.sqlite")), QString());
        QCOMPARE(RawSqlite(_path).tables(), without(allTables, {QStringLiteral("t_companies")}));
    }

    void olderFilesUpgrade_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("crafted");
        QTest::addColumn<QStringList>("expected");
        // Grouped by the fate each group is expected to have: `legacy` is dropped on the way to
        // version 6, and each `by` list is created by the step to that version.
        const QStringList legacy{QStringLiteral("t_projects"), QStringLiteral("t_project_budgets"),
                                 QStringLiteral("t_project_members")};
        const QStringList byV6{QStringLiteral("t_companies_projects"), QStringLiteral("t_companies_tasks")};
        const QStringList byV5{QStringLiteral("t_timetracking_cache")};
        const QStringList byV4{
            QStringLiteral("t_countries"), QStringLiteral("t_company_invites"),
            QStringLiteral("t_notifications"), QStringLiteral("t_user_notification_preferences"),
            QStringLiteral("t_users_companies"), QStringLiteral("t_companies_history"),
            QStringLiteral("t_users_history"), QStringLiteral("t_users_companies_history")};
        const QStringList byV2{QStringLiteral("t_companies")};

        // Of the three tables in this file, t_projects goes and the other two stay; the remaining
        // twelve are created.
        QTest::newRow("1 gets every step")
            << 1 << QStringList{QStringLiteral("cached_entities"), QStringLiteral("t_users"), QStringLiteral("t_projects")}
            << allTables;
        // Each file lacks one table of a step it must not run, which therefore stays missing.
        QTest::newRow("4 gets the queue and the local projects, loses the old ones")
            << 4 << without(allTables, byV6 + byV5 + byV2) + legacy << without(allTables, byV2);
        // t_countries is missing along with the two tables of step 6. Only step 6 runs from
        // version 5, so those two appear and t_countries does not.
        QTest::newRow("5 without t_projects")
            << 5 << without(allTables, byV6 + byV4.mid(0, 1)) << without(allTables, byV4.mid(0, 1));
        // A file from a newer schema: no step runs, so t_projects survives although an upgrade
        // from an older version drops it.
        QTest::newRow("7 is kept as it is")
            << 7 << QStringList{QStringLiteral("cached_entities"), QStringLiteral("t_projects")}
            << QStringList{QStringLiteral("cached_entities"), QStringLiteral("t_projects")};
    }

    void olderFilesUpgrade()
    {
        QFETCH(int, version);
        QFETCH(QStringList, crafted);
        QFETCH(QStringList, expected);
        craftFile(_path, version, crafted);
        if (version == 7) {
            // The queue's own statement would meet a missing table here; probe with a plain one.
            auto db = test::makeAppDatabase(_dir->path(), QStringLiteral("db.sqlite"));
            QCOMPARE(test::errorOf(db->connection().select(QStringLiteral("SELECT 1"))), QString());
            QCoro::waitFor(db->close());
        } else {
            QCOMPARE(openOnce(_dir->path(), QStringLiteral("db.sqlite")), QString());
        }
        // Brings the list into the name order in which tables() returns it.
        expected.sort();
        RawSqlite raw(_path);
        QCOMPARE(raw.tables(), expected);
        // This holds for the version 7 file too: its tables are left alone, but its number is set
        // to 6.
        QCOMPARE(raw.userVersion(), 6);
        // The version 7 row expects no queue table, so there is no index to look for.
        if (expected.contains(QLatin1String("t_timetracking_cache")))
            QCOMPARE(raw.column(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                               "'idx_ttc_user_company_dates'")),
                     QStringList{QStringLiteral("1")});
    }

    void failedUpgradeKeepsTheVersionAndRunsAgainNextTime()
    {
        // A version-4 file with a broken queue table: the index over "start" cannot be made.
        {
            // The braces close this connection before the layer opens the file.
            RawSqlite raw(_path);
            raw.exec(QStringLiteral("CREATE TABLE t_timetracking_cache (id_local TEXT PRIMARY KEY, "
                                    "user_id TEXT, company_id TEXT)"));
            raw.exec(QStringLiteral("PRAGMA user_version = 4"));
        }
        auto db = test::makeAppDatabase(_dir->path(), QStringLiteral("db.sqlite"));
        const QString first = test::errorOf(db->cacheListPending(std::nullopt, std::nullopt));
        // The error has to name the missing column, which shows that the index failed and not
        // something else on the way.
        QVERIFY2(first.contains(QLatin1String("start")), qPrintable(first));
        // The connection keeps the error, also for a statement that would have worked.
        QCOMPARE(test::errorOf(db->connection().select(QStringLiteral("SELECT 1"))), first);
        QCoro::waitFor(db->close());
        // The stored error belongs to this connection. A new database object is needed for the
        // upgrade to be tried again.
        db.reset();
        // Still 4, so the failed step counts as not done and the next opening begins with it again
        // instead of skipping it.
        QCOMPARE(RawSqlite(_path).userVersion(), 4);
        QCOMPARE(openOnce(_dir->path(), QStringLiteral("db.sqlite")), first);
        QCOMPARE(RawSqlite(_path).userVersion(), 4);

        // Removes the cause, so the step can now create the table with its proper columns and then
        // the index.
        RawSqlite(_path).exec(QStringLiteral("DROP TABLE t_timetracking_cache"));
        QCOMPARE(openOnce(_dir->path(), QStringLiteral("db.sqlite")), QString());
        RawSqlite raw(_path);
        QCOMPARE(raw.userVersion(), 6);
        // This table comes from step 6, so its presence shows that the upgrade went on past the
        // step that had failed.
        QVERIFY(raw.tables().contains(QLatin1String("t_companies_projects")));
    }

private:
    std::unique_ptr<QTemporaryDir> _dir;
    QString _path;
};

QTEST_MAIN(TestAppDatabaseSchema)
#include "tst_app_database_schema.moc"
