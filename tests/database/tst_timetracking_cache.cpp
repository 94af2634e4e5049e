/*
 * Tests the local cache of time entries: how times are written as text, what each operation does
 * to a row, and which rows the pending list, the range list and the purge select. Each test works
 * on its own database file with a clock that moves only when told to, so the written update times
 * can be compared exactly. Tests stage rows, move them on with confirm, reject or mark calls, and
 * read them back through the same database object. Several results depend on the order of staging,
 * because the clock advances with each staged helper row.
 */
#include "database_test_support.h"

#include "toolkit/clock.h"

#include <QtTest/QtTest>

using namespace palvero;
using mervane_shared::Timestamp;

namespace {

// Parses ISO text into UTC. The text carries milliseconds at most, so microseconds beyond them
// come in separately: "…08:00:00.000Z" with 7 stands for 7 µs past eight.
Timestamp utc(const char *text, int extraMicros = 0)
{
    return Timestamp(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC(),
                     extraMicros);
}

// Keeps the order of the rows, so comparing the result also checks the sorting of a query.
QStringList ids(const SqlRows &rows)
{
    QStringList result;
    for (const SqlRow &row : rows)
        result << row.value(QStringLiteral("id_local")).toString();
    return result;
}

// Travels through the test data table as an int and is cast back in the test.
enum class Step { MarkPending, MarkLocal, Reject, Confirm, Remove, StageUpdate, StageDelete, StageCreate };

} // namespace

class TestTimetrackingCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        // This is 00:59:59.250 UTC, 750 ms before central European clocks jump to summer time.
        // Times that were stored as local instead of UTC would show up in the expected texts.
        _clock = std::make_unique<FixedClock>(QDateTime::fromString(
            QStringLiteral("2024-03-31T01:59:59.250+01:00"), Qt::ISODateWithMs));
        // The database keeps a raw pointer to the clock, so the clock has to outlive it.
        _db = test::makeAppDatabase(_dir->path(), QStringLiteral("u.sqlite"),
                                    [clock = _clock.get()] { return clock->now(); });
    }

    void cleanup()
    {
        // Closing is awaited before the object goes, and both happen before the next init()
        // replaces the clock and the folder that the database uses.
        QCoro::waitFor(_db->close());
        _db.reset();
    }

    void timestampText_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<int>("extraMicros");
        QTest::addColumn<QString>("text");
        // Without extra microseconds the text has three decimals, even where the last one is 0.
        QTest::newRow("utc, no micros") << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC)
                                        << 0 << "2024-05-06T07:08:09.010Z";
        // With extra microseconds it has six: 0 ms and 5 µs give .000005.
        QTest::newRow("micros") << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 0), Qt::UTC) << 5
                                << "2024-05-06T07:08:09.000005Z";
        // The expected text is two hours back, so it holds where local time in July is UTC+2. The
        // date moves to the day before.
        QTest::newRow("local summer time to utc")
            << QDateTime(QDate(2024, 7, 1), QTime(0, 30), Qt::LocalTime) << 999
            << "2024-06-30T22:30:00.000999Z";
        QTest::newRow("offset to utc")
            << QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 1), QTimeZone(3600)) << 0
            << "2023-12-31T23:00:00.001Z";
    }

    void timestampText()
    {
        QFETCH(QDateTime, time);
        QFETCH(int, extraMicros);
        QFETCH(QString, text);
        QCOMPARE(cacheTimestampText(Timestamp(time, extraMicros)), text);
        // A plain QDateTime cannot carry the extra microseconds, so this second form is comparable
        // only when there are none.
        if (extraMicros == 0)
            QCOMPARE(cacheTimestampText(time), text);
    }

    void stagedCreateHoldsEveryColumnWithItsKind()
    {
        const QString id = QCoro::waitFor(_db->cacheStageTimetrackingCreate(
            QStringLiteral("L1"), QStringLiteral("u1"), QStringLiteral("c1"), QStringLiteral("p1"),
            std::nullopt, QStringLiteral("Work"), true, utc("2024-03-30T08:00:00.000Z", 7),
            utc("2024-03-30T09:00:00.000Z"), QStringLiteral("pending")));
        QCOMPARE(id, QStringLiteral("L1"));
        const SqlRow row = QCoro::waitFor(_db->cacheRowByLocalId(QStringLiteral("L1"))).value();
        QCOMPARE(row.size(), 14);
        // Values that were not given must come back as an invalid QVariant and not as empty text,
        // so that readers can tell "none" from "empty".
        QCOMPARE(row.value("id_server"), QVariant());
        QCOMPARE(row.value("task_id"), QVariant());
        QCOMPARE(row.value("error"), QVariant());
        QCOMPARE(row.value("project_id"), QVariant(QStringLiteral("p1")));
        QCOMPARE(row.value("description"), QVariant(QStringLiteral("Work")));
        // The flag is stored as an integer, so true reads back as 1.
        QCOMPARE(row.value("billable"), QVariant::fromValue<qint64>(1));
        QCOMPARE(row.value("start"), QVariant(QStringLiteral("2024-03-30T08:00:00.000007Z")));
        QCOMPARE(row.value("end"), QVariant(QStringLiteral("2024-03-30T09:00:00.000Z")));
        QCOMPARE(row.value("status"), QVariant(QStringLiteral("pending")));
        QCOMPARE(row.value("op"), QVariant(QStringLiteral("create")));
        // Taken from the test clock and converted: 01:59:59.250 at +01:00 is 00:59:59.250Z.
        QCOMPARE(row.value("updated_at"), QVariant(QStringLiteral("2024-03-31T00:59:59.250Z")));
        QCOMPARE(QCoro::waitFor(_db->cacheOpByLocalId(QStringLiteral("L1"))).value_or(QString()),
                 QStringLiteral("create"));
        // An unknown id gives an empty optional and no error.
        QVERIFY(!QCoro::waitFor(_db->cacheOpByLocalId(QStringLiteral("none"))));
        QVERIFY(!QCoro::waitFor(_db->cacheRowByLocalId(QStringLiteral("none"))));
    }

    void eachOperationChangesTheRow_data()
    {
        // The row starts as a failed create: status "local", op "create", error "old".
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("expected"); // id_server status op error description
        // Splits the five expected fields at the bars; the word NULL stands for a column without a
        // value.
        const auto row = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char('|')); };
        QTest::newRow("mark pending") << int(Step::MarkPending) << row("NULL|pending|create|NULL|d");
        // The new message replaces "old", whereas the rows that expect NULL show that the earlier
        // error was cleared.
        QTest::newRow("mark local") << int(Step::MarkLocal) << row("NULL|local|create|No response|d");
        QTest::newRow("reject") << int(Step::Reject) << row("NULL|rejected|create|HTTP 422: {}|d");
        QTest::newRow("confirm") << int(Step::Confirm) << row("S9|confirmed|create|NULL|d");
        // This call takes no status argument, unlike the other two stage calls. It also stores the
        // server id and turns the op from create to update.
        QTest::newRow("stage update is always local") << int(Step::StageUpdate) << row("S1|local|update|NULL|e");
        QTest::newRow("stage delete") << int(Step::StageDelete) << row("S1|pending|delete|NULL|NULL");
        // Staging under an existing local id replaces the row's content instead of failing or
        // adding a second row.
        QTest::newRow("stage create again") << int(Step::StageCreate) << row("NULL|pending|create|NULL|f");
        // The empty list tells the test to expect no row at all.
        QTest::newRow("remove") << int(Step::Remove) << QStringList();
    }

    void eachOperationChangesTheRow()
    {
        QFETCH(int, step);
        QFETCH(QStringList, expected);
        const QString id = QStringLiteral("L1");
        const QString u = QStringLiteral("u1"), c = QStringLiteral("c1");
        const Timestamp start = utc("2024-03-30T08:00:00.000Z"), end = utc("2024-03-30T09:00:00.000Z");
        QCoro::waitFor(_db->cacheStageTimetrackingCreate(id, u, c, std::nullopt, std::nullopt,
                                                         QStringLiteral("d"), true, start, end,
                                                         QStringLiteral("pending")));
        // Leaves an error behind on purpose, so that each step can be seen to clear, keep or
        // replace it. It also moves the status from pending to local.
        QCoro::waitFor(_db->cacheMarkLocal(id, QStringLiteral("old")));
        // Moves the clock from 00:59:59.250Z to 01:00:00.750Z, so a step that failed to renew
        // updated_at would be noticed.
        _clock->advanceMs(1500);
        switch (Step(step)) {
        case Step::MarkPending: QCoro::waitFor(_db->cacheMarkPending(id)); break;
        case Step::MarkLocal: QCoro::waitFor(_db->cacheMarkLocal(id, QStringLiteral("No response"))); break;
        case Step::Reject: QCoro::waitFor(_db->cacheReject(id, QStringLiteral("HTTP 422: {}"))); break;
        case Step::Confirm: QCoro::waitFor(_db->cacheConfirm(id, QStringLiteral("S9"))); break;
        case Step::Remove: QCoro::waitFor(_db->cacheRemove(id)); break;
        case Step::StageUpdate:
            QCoro::waitFor(_db->cacheStageTimetrackingUpdate(id, QStringLiteral("S1"), u, c, std::nullopt,
                                                             std::nullopt, QStringLiteral("e"), true, start, end));
            break;
        case Step::StageDelete:
            QCoro::waitFor(_db->cacheStageTimetrackingDelete(id, QStringLiteral("S1"), u, c,
                                                             QStringLiteral("pending")));
            break;
        case Step::StageCreate:
            QCoro::waitFor(_db->cacheStageTimetrackingCreate(id, u, c, std::nullopt, std::nullopt,
                                                             QStringLiteral("f"), true, start, end,
                                                             QStringLiteral("pending")));
            break;
        }
        const auto row = QCoro::waitFor(_db->cacheRowByLocalId(id));
        if (expected.isEmpty()) {
            QVERIFY(!row);
            return;
        }
        QVERIFY(row);
        QStringList actual;
        for (const char *column : {"id_server", "status", "op", "error", "description"}) {
            // A missing value is an invalid QVariant; it is written as NULL here because
            // toString() would make it look like empty text.
            const QVariant v = row->value(QLatin1String(column));
            actual << (v.isValid() ? v.toString() : QStringLiteral("NULL"));
        }
        QCOMPARE(actual, expected);
        QCOMPARE(row->value("updated_at").toString(), QStringLiteral("2024-03-31T01:00:00.750Z"));
        // A staged delete is given no times and no billable flag. It takes the clock's time for
        // both start and end, and billable falls to 0 although the row began with true.
        if (Step(step) == Step::StageDelete) {
            QCOMPARE(row->value("start").toString(), QStringLiteral("2024-03-31T01:00:00.750Z"));
            QCOMPARE(row->value("end").toString(), QStringLiteral("2024-03-31T01:00:00.750Z"));
            QCOMPARE(row->value("billable"), QVariant::fromValue<qint64>(0));
        } else {
            // The other steps must leave the start alone or write the same one again, never the
            // clock's time.
            QCOMPARE(row->value("start").toString(), QStringLiteral("2024-03-30T08:00:00.000Z"));
        }
    }

    void missingRowsAndMissingValues()
    {
        // Changing or removing a row that does not exist counts as success, so callers get no sign
        // that nothing was changed.
        QCOMPARE(test::errorOf(_db->cacheMarkPending(QStringLiteral("none"))), QString());
        QCOMPARE(test::errorOf(_db->cacheRemove(QStringLiteral("none"))), QString());
        QCOMPARE(test::errorOf(_db->cacheConfirm(QStringLiteral("none"), QStringLiteral("S"))), QString());
        // A null QString as the user reaches the database as NULL, which the column refuses. The
        // error must come out to the caller, and no partial row may remain.
        const QString error = test::errorOf(_db->cacheStageTimetrackingCreate(
            QStringLiteral("L1"), QString(), QStringLiteral("c1"), std::nullopt, std::nullopt,
            std::nullopt, false, utc("2024-03-30T08:00:00.000Z"), utc("2024-03-30T09:00:00.000Z"),
            QStringLiteral("local")));
        QVERIFY2(error.contains(QLatin1String("NOT NULL")), qPrintable(error));
        QVERIFY(!QCoro::waitFor(_db->cacheRowByLocalId(QStringLiteral("L1"))));
    }

    // Pending here covers the statuses "local" and "pending"; confirmed and rejected rows drop
    // out. An empty filter matches all users or all companies.
    void pendingListIsLeastRecentlyWrittenFirstAndFiltered_data()
    {
        QTest::addColumn<std::optional<QString>>("user");
        QTest::addColumn<std::optional<QString>>("company");
        QTest::addColumn<QStringList>("expected");
        const std::optional<QString> none;
        // The rows are staged in the order A to F. C and F leave the list, and A is written again
        // at the end, which puts it behind B, D and E.
        QTest::newRow("all") << none << none << QStringList{"B", "D", "E", "A"};
        // Loses E, which belongs to u2; the company filter below loses D, which belongs to c2.
        QTest::newRow("user") << std::optional<QString>("u1") << none << QStringList{"B", "D", "A"};
        QTest::newRow("company") << none << std::optional<QString>("c1") << QStringList{"B", "E", "A"};
        QTest::newRow("both") << std::optional<QString>("u1") << std::optional<QString>("c1")
                              << QStringList{"B", "A"};
    }

    void pendingListIsLeastRecentlyWrittenFirstAndFiltered()
    {
        QFETCH(std::optional<QString>, user);
        QFETCH(std::optional<QString>, company);
        QFETCH(QStringList, expected);
        stage("A", "u1", "c1", "2024-03-30T08:00:00.000Z", "2024-03-30T09:00:00.000Z", "local");
        // The one row staged as "pending"; it must be listed together with the local ones.
        stage("B", "u1", "c1", "2024-03-30T07:00:00.000Z", "2024-03-30T09:00:00.000Z", "pending");
        stage("C", "u1", "c1", "2024-03-30T08:00:00.000Z", "2024-03-30T09:00:00.000Z", "local");
        stage("D", "u1", "c2", "2024-03-30T08:00:00.000Z", "2024-03-30T09:00:00.000Z", "local");
        stage("E", "u2", "c1", "2024-03-30T08:00:00.000Z", "2024-03-30T09:00:00.000Z", "local");
        stage("F", "u1", "c1", "2024-03-30T08:00:00.000Z", "2024-03-30T09:00:00.000Z", "local");
        QCoro::waitFor(_db->cacheConfirm(QStringLiteral("C"), QStringLiteral("S")));
        QCoro::waitFor(_db->cacheReject(QStringLiteral("F"), QStringLiteral("HTTP 400: no")));
        _clock->advanceMs(1);
        // A failed send moves the row behind the ones that waited longer.
        QCoro::waitFor(_db->cacheMarkLocal(QStringLiteral("A"), QStringLiteral("No response")));
        QCOMPARE(ids(QCoro::waitFor(_db->cacheListPending(user, company))), expected);
    }

    // A row is listed if it starts at or after the lower bound and ends at or before the upper
    // one, and if it is not rejected. Confirmed rows and staged deletes are included.
    void rangeListHoldsRowsWhollyInsideByStart_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        // "bounds" starts exactly at the lower limit and must be in. "starts before" reaches into
        // the week and "ends after" runs out of it, so both are left out.
        QTest::newRow("week") << "2024-03-25T00:00:00.000Z" << "2024-03-31T23:59:59.999Z"
                              << QStringList{"bounds", "pending", "confirmed", "delete"};
        // The upper limit equals the end of "bounds", which shows that this limit is inclusive
        // too. The delete lies at 00:59 on the 31st, just past it, and "starts before" begins an
        // hour too early for the 18th.
        QTest::newRow("earlier week hides the delete") << "2024-03-18T00:00:00.000Z"
                                                       << "2024-03-30T23:59:59.999Z"
                                                       << QStringList{"bounds", "pending", "confirmed"};
        // Both texts agree up to ".000"; then the digit 0 meets the letter Z, which sorts higher,
        // so the row counts as ending in time.
        QTest::newRow("micros compare as text")
            << "2024-03-27T00:00:00.000Z" << "2024-03-27T12:00:00.000Z" << QStringList{"micros"};
    }

    void rangeListHoldsRowsWhollyInsideByStart()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, expected);
        stage("confirmed", "u1", "c1", "2024-03-28T08:00:00.000Z", "2024-03-28T09:00:00.000Z", "local");
        QCoro::waitFor(_db->cacheConfirm(QStringLiteral("confirmed"), QStringLiteral("S")));
        stage("pending", "u1", "c1", "2024-03-26T08:00:00.000Z", "2024-03-26T09:00:00.000Z", "pending");
        stage("bounds", "u1", "c1", "2024-03-25T00:00:00.000Z", "2024-03-30T23:59:59.999Z", "local");
        stage("rejected", "u1", "c1", "2024-03-26T08:00:00.000Z", "2024-03-26T09:00:00.000Z", "local");
        QCoro::waitFor(_db->cacheReject(QStringLiteral("rejected"), QStringLiteral("HTTP 409: x")));
        stage("starts before", "u1", "c1", "2024-03-17T23:00:00.000Z", "2024-03-25T01:00:00.000Z", "local");
        stage("ends after", "u1", "c1", "2024-03-31T23:00:00.000Z", "2024-04-01T01:00:00.000Z", "local");
        stage("other user", "u2", "c1", "2024-03-26T08:00:00.000Z", "2024-03-26T09:00:00.000Z", "local");
        stage("other company", "u1", "c2", "2024-03-26T08:00:00.000Z", "2024-03-26T09:00:00.000Z", "local");
        // Ends 5 µs after 12:00, yet "…00.000005Z" sorts before "…00.000Z".
        QCoro::waitFor(_db->cacheStageTimetrackingCreate(
            QStringLiteral("micros"), QStringLiteral("u1"), QStringLiteral("c1"), std::nullopt,
            std::nullopt, std::nullopt, false, utc("2024-03-27T11:00:00.000Z"),
            utc("2024-03-27T12:00:00.000Z", 5), QStringLiteral("local")));
        // Staged at the clock's time, 2024-03-31T00:59:59.250Z.
        QCoro::waitFor(_db->cacheStageTimetrackingDelete(QStringLiteral("delete"), QStringLiteral("S2"),
                                                         QStringLiteral("u1"), QStringLiteral("c1"),
                                                         QStringLiteral("local")));
        // Each toLatin1() temporary lives until the whole statement ends, so the pointers stay
        // valid while utc() reads them.
        const auto rows = QCoro::waitFor(_db->cacheListByRange(
            QStringLiteral("u1"), QStringLiteral("c1"), utc(from.toLatin1().constData()),
            utc(to.toLatin1().constData())));
        QStringList actual = ids(rows);
        // The micros row lies inside the two wider ranges as well, between "pending" and
        // "confirmed". It is taken out there so that their expected lists stay about the bounds.
        // The QByteArray makes this a comparison of text and not of pointers.
        if (QTest::currentDataTag() != QByteArray("micros compare as text"))
            actual.removeAll(QStringLiteral("micros"));
        QCOMPARE(actual, expected);
    }

    // Three rejected rows differ in user or company, and two rows of the right user and company
    // are not rejected. Just "mine" meets all three conditions.
    void purgeRemovesOnlyRejectedRowsOfTheUserAndCompany()
    {
        stage("mine", "u1", "c1", "2024-03-26T08:00:00.000Z", "2024-03-26T09:00:00.000Z", "local");
        stage("other company", "u1", "c2", "2024-03-26T08:00:00.000Z", "2024-03-26T09:00:00.000Z", "local");
        stage("other user", "u2", "c1", "2024-03-26T08:00:00.000Z", "2024-03-26T09:00:00.000Z", "local");
        for (const char *id : {"mine", "other company", "other user"})
            QCoro::waitFor(_db->cacheReject(QString::fromLatin1(id), QStringLiteral("HTTP 400: x")));
        stage("waiting", "u1", "c1", "2024-03-26T08:00:00.000Z", "2024-03-26T09:00:00.000Z", "local");
        stage("confirmed", "u1", "c1", "2024-03-26T08:00:00.000Z", "2024-03-26T09:00:00.000Z", "local");
        QCoro::waitFor(_db->cacheConfirm(QStringLiteral("confirmed"), QStringLiteral("S")));
        QCoro::waitFor(_db->cachePurgeRejected(QStringLiteral("u1"), QStringLiteral("c1")));
        // The id doubles as the failure message and names the row that was wrongly removed.
        for (const char *id : {"other company", "other user", "waiting", "confirmed"})
            QVERIFY2(QCoro::waitFor(_db->cacheRowByLocalId(QString::fromLatin1(id))), id);
        QVERIFY(!QCoro::waitFor(_db->cacheRowByLocalId(QStringLiteral("mine"))));
    }

private:
    // Stages a create without project, task or description. The status is the caller's choice; the
    // tests pass "local" or "pending".
    void stage(const char *id, const char *user, const char *company, const char *start,
               const char *end, const char *status)
    {
        // Gives each row its own updated_at. With equal times the order of the pending list would
        // not be determined by the time of writing.
        _clock->advanceMs(10);
        QCoro::waitFor(_db->cacheStageTimetrackingCreate(
            QString::fromLatin1(id), QString::fromLatin1(user), QString::fromLatin1(company),
            std::nullopt, std::nullopt, std::nullopt, false, utc(start), utc(end),
            QString::fromLatin1(status)));
    }

    // Members are destroyed in reverse order, so the database goes before the clock it reads and
    // the folder that holds its file.
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<FixedClock> _clock;
    std::unique_ptr<AppDatabase> _db;
};

QTEST_MAIN(TestTimetrackingCache)
#include "tst_timetracking_cache.moc"
