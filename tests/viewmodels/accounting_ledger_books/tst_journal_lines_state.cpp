/*
 * Drives a journal lines page state against a scripted backend and checks the queries it sends,
 * the cells and entries it shows, and how overlapping or late replies are treated. Tests queue
 * replies by method and path, run the state's coroutines to their end with run(), then compare the
 * recorded requests with lines, busy and error. The state is built on first use from the fixture's
 * session, API and clock, and it is destroyed before the fixture. Tests that need a filled page
 * call loaded() first, which also empties the request record so that later counts start at zero.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/journal_lines/journal_lines_content_state.h"
#include "viewmodels/accounting/journal_lines/journal_lines_table_model.h"

#include <QtTest/QAbstractItemModelTester>

namespace tst_journal_lines_state {

using namespace palvero;
using namespace palvero::test;

namespace {

// Replies are queued under the full path, while requestsTo() is given the same path without its
// leading /api/.
const QByteArray kJournals = "/api/accounting/journals/list";
const QByteArray kLines = "/api/accounting/journal-lines/list";
const QByteArray kGet = "/api/accounting/journal-entries/get";

// The second journal is inactive on purpose: it must still be counted by journals() and still
// supply its label to cells and opened entries.
Json journalsReply()
{
    return {{"journals", Json::array({{{"id", "j1"}, {"code", "ALG"}, {"name", "Allgemein"}},
                                      {{"id", "j2"}, {"code", "ALT"}, {"name", "Altbestand"}, {"active", false}}})}};
}

// Lines differ only in their ids, and the entry id follows from the line id: "l1" belongs to entry
// "e-l1". An empty list gives a valid reply without lines.
Json linesReply(std::initializer_list<const char *> ids)
{
    Json list = Json::array();
    for (const char *id : ids)
        list.push_back({{"id", id}, {"entry_id", std::string("e-") + id}, {"entry_date", "2026-02-03"},
                        {"journal_id", "j1"}, {"account_no", "1200"}, {"debit", 10}, {"credit", 0}});
    return {{"lines", list}};
}

// A line without an id yields an empty string rather than being skipped, so the result has as many
// items as the input and a missing id shows up in the comparison.
QStringList idsOf(const QList<Json> &lines)
{
    QStringList ids;
    for (const Json &line : lines)
        ids.append(QString::fromStdString(line.value("id", std::string())));
    return ids;
}

// Notes the date the picker was opened on before answering. A nullopt answer stands for a
// cancelled pick.
QCoro::Task<std::optional<QDate>> answerDate(QList<QDate> *asked, std::optional<QDate> answer, QDate initial)
{
    asked->append(initial);
    co_return answer;
}

JournalLinesDatePicker picker(QList<QDate> *asked, std::optional<QDate> answer)
{
    // The lambda only forwards to a coroutine whose parameters are copied into its frame. Were the
    // lambda itself a coroutine, its captures would stay in the lambda object and dangle once that
    // was gone. The list behind asked must still outlive the pick.
    return [asked, answer](QDate initial) { return answerDate(asked, answer, initial); };
}

// Stands in for the entry viewer and keeps the views it was asked to show. The callback captures
// this, so the script must outlive every task that was given viewer().
struct ViewerScript {
    QList<JournalEntryView> shown;
    JournalEntryViewer viewer()
    {
        return [this](JournalEntryView view) { return show(std::move(view)); };
    }
    QCoro::Task<> show(JournalEntryView view)
    {
        shown.append(std::move(view));
        co_return;
    }
};

} // namespace


class TestJournalLinesState final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // Created by state() on first use and reset by hand in the test that closes the page early.
    // Calling state() after such a reset would build a fresh, unloaded page.
    std::unique_ptr<DesktopJournalLinesContentState> _state;

    FakeBackend &backend() { return _fixture->backend(); }
    DesktopJournalLinesContentState &state()
    {
        if (!_state)
            _state = std::make_unique<DesktopJournalLinesContentState>(
                _fixture->session(), _fixture->engine.context->api(), _fixture->engine.context->clock());
        return *_state;
    }
    // waitFor() spins an event loop until the task ends, so replies can arrive meanwhile. By
    // default a failed QVERIFY returns from run() alone: the failure is recorded, but the calling
    // test carries on with its next statement.
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    // Leaves the page with two journals and the line "l1". The final clear() forgets these
    // requests, so requestsTo().first() and the load counts in the tests see only what happens
    // afterwards.
    void loaded()
    {
        backend().on("GET", kJournals, reply(200, journalsReply()));
        backend().on("GET", kLines, reply(200, linesReply({"l1"})));
        run(state().init());
        backend().clear();
    }
    // Returns an empty array when no lines were requested, so a comparison fails with a readable
    // difference instead of last() being called on an empty list.
    QByteArray lastLinesQuery()
    {
        const QList<RecordedRequest> requests = _fixture->requestsTo("accounting/journal-lines/list");
        return requests.isEmpty() ? QByteArray() : requests.last().query();
    }

private Q_SLOTS:
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    // QtTest runs this after each test function and each data row, so no row sees the filters of
    // the one before. The state goes first because it was built from the fixture's session, API
    // and clock.
    void cleanup()
    {
        _state.reset();
        _fixture.reset();
    }

    void firstLoadAsksEveryJournalThenTheLines()
    {
        backend().on("GET", kJournals, reply(200, journalsReply()));
        backend().on("GET", kLines, reply(200, linesReply({"l1"})));
        run(state().init());
        QCOMPARE(_fixture->requestsTo("accounting/journals/list").first().query(),
                 QByteArray("company_id=c1&include_inactive=true"));
        // With no filter set the query still carries the company, the exported switch and the
        // limit; the data rows further down extend this same base.
        QCOMPARE(lastLinesQuery(), QByteArray("company_id=c1&include_exported=true&limit=500"));
        QCOMPARE(state().journals().size(), 2);
        QCOMPARE(idsOf(state().lines()), QStringList{"l1"});
        QVERIFY(!state().busy());
    }

    // The journals are requested first, and their failure ends the load: no lines request goes
    // out, the error holds the status with the reply body, and busy is released.
    void failedJournalsAskNoLines()
    {
        backend().on("GET", kJournals, reply(500, {{"error", "down"}}));
        run(state().init());
        QVERIFY(_fixture->requestsTo("accounting/journal-lines/list").isEmpty());
        QCOMPARE(state().error(), std::optional<QString>(QStringLiteral("Exception: HTTP 500: {\"error\":\"down\"}")));
        QVERIFY(!state().busy());
    }

    // Each row gives filter values and the exact query they must produce, so both the encoding and
    // the order of the parameters are fixed. A null journal or an invalid date means the test does
    // not touch that filter at all.
    void queryCarriesEachSetFilterInOrder_data()
    {
        QTest::addColumn<bool>("includeExported");
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("costCenter");
        QTest::addColumn<QString>("costUnit");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QByteArray>("query");
        const QByteArray base = "company_id=c1&include_exported=true&limit=500";
        QTest::newRow("exported switched off") << false << QString() << QString() << QString() << QString() << QDate()
                                               << QByteArray("company_id=c1&include_exported=false&limit=500");
        QTest::newRow("account trimmed") << true << QString() << QStringLiteral("  1200 ") << QString() << QString()
                                         << QDate() << base + "&account_no=1200";
        // The journal here is blank but not empty, so chooseJournal() is really called with two
        // spaces. Neither it nor the blank text fields may add a parameter.
        QTest::newRow("blanks send nothing") << true << QStringLiteral("  ") << QStringLiteral("   ")
                                             << QStringLiteral(" ") << QStringLiteral("\t") << QDate() << base;
        // Filter values use form encoding, where a space becomes + and & becomes %26. An unescaped
        // & would end the parameter after "A".
        QTest::newRow("form encoded") << true << QString() << QString() << QStringLiteral("A & B") << QString()
                                      << QDate() << base + "&cost_center=A+%26+B";
        QTest::newRow("from date alone") << true << QString() << QString() << QString() << QString()
                                         << QDate(2026, 2, 1) << base + "&from_date=2026-02-01";
        QTest::newRow("all in order") << false << QStringLiteral("j2") << QStringLiteral("1200")
                                      << QStringLiteral("KST-WER") << QStringLiteral("P 1") << QDate(2026, 1, 31)
                                      << QByteArray("company_id=c1&include_exported=false&limit=500&journal_id=j2"
                                                    "&account_no=1200&cost_center=KST-WER&cost_unit=P+1"
                                                    "&from_date=2026-01-31");
    }
    void queryCarriesEachSetFilterInOrder()
    {
        QFETCH(bool, includeExported);
        QFETCH(QString, journal);
        QFETCH(QString, account);
        QFETCH(QString, costCenter);
        QFETCH(QString, costUnit);
        QFETCH(QDate, from);
        QFETCH(QByteArray, query);
        loaded();
        // The reply is repeated because a row may trigger several loads: picking a date loads by
        // itself, and reloadLines() follows at the end. Only the last query is compared.
        backend().on("GET", kLines, reply(200, linesReply({})).repeated());
        state().setAccountNo(account);
        state().setCostCenter(costCenter);
        state().setCostUnit(costUnit);
        if (!journal.isEmpty())
            run(state().chooseJournal(journal));
        if (!includeExported)
            run(state().setIncludeExported(false));
        QList<QDate> asked;
        if (from.isValid())
            run(state().pickFromDate(picker(&asked, from)));
        run(state().reloadLines());
        QCOMPARE(lastLinesQuery(), query);
    }

    // An unset date opens the picker on the fixture's today, 2026-03-01, and a set one on its own
    // value. The second pick therefore opens on 2026-02-28, chosen just before, while the from
    // date, still unset, opens on today again.
    void datePickersOpenOnTheDateOrTodayAndClearingLoadsAgain()
    {
        loaded();
        backend().on("GET", kLines, reply(200, linesReply({})).repeated());
        QList<QDate> asked;
        run(state().pickToDate(picker(&asked, QDate(2026, 2, 28))));
        run(state().pickToDate(picker(&asked, std::nullopt)));
        run(state().pickFromDate(picker(&asked, QDate(2026, 3, 5))));
        QCOMPARE(asked, (QList<QDate>{QDate(2026, 3, 1), QDate(2026, 2, 28), QDate(2026, 3, 1)}));
        // A from date after the to date goes out as it is.
        QCOMPARE(lastLinesQuery(),
                 QByteArray("company_id=c1&include_exported=true&limit=500&from_date=2026-03-05&to_date=2026-02-28"));
        // Three picks ran but one was cancelled, which leaves two loads. The count works because
        // loaded() emptied the record of the first load.
        const int loads = int(_fixture->requestsTo("accounting/journal-lines/list").size());
        QCOMPARE(loads, 2); // the cancelled pick loads nothing
        run(state().clearDates());
        QCOMPARE(lastLinesQuery(), QByteArray("company_id=c1&include_exported=true&limit=500"));
        QVERIFY(!state().filter().fromDate && !state().filter().toDate);
    }

    // Amounts keep the form they arrived in: 12.5 stays "12.5", 100 stays "100" and the text
    // "12.50" keeps its zero. Absent or null amounts show "0", an empty cost unit shows a dash,
    // and a journal id that matches no journal is shown as it is.
    void cellsShowWhatWasReceived_data()
    {
        QTest::addColumn<Json>("line");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("entryId");
        const Json full = {{"entry_id", "e1"}, {"entry_date", "2026-02-03"}, {"journal_id", "j1"},
                           {"account_no", "1200"}, {"debit", 12.5}, {"credit", 0},
                           {"cost_center", "KST-WER"}, {"cost_unit", "P-1"}, {"booking_text", "Miete"}};
        QTest::newRow("numbers as received")
            << full << QStringList{"2026-02-03", "ALG – Allgemein", "1200", "12.5", "0", "KST-WER", "P-1", "Miete"}
            << "e1";
        Json whole = full;
        whole["debit"] = 100;
        whole["credit"] = "12.50";
        QTest::newRow("whole number and text")
            << whole << QStringList{"2026-02-03", "ALG – Allgemein", "1200", "100", "12.50", "KST-WER", "P-1", "Miete"}
            << "e1";
        QTest::newRow("absent values")
            << Json{{"credit", nullptr}, {"cost_unit", ""}}
            << QStringList{"—", "—", "", "0", "0", "—", "—", ""} << QString();
        Json foreign = full;
        foreign["journal_id"] = "j-gone";
        foreign.erase("entry_id");
        QTest::newRow("unknown journal, no entry")
            << foreign << QStringList{"2026-02-03", "j-gone", "1200", "12.5", "0", "KST-WER", "P-1", "Miete"}
            << QString();
        Json inactive = full;
        inactive["journal_id"] = "j2";
        inactive["entry_id"] = 42;
        QTest::newRow("inactive journal, numeric entry id")
            << inactive << QStringList{"2026-02-03", "ALT – Altbestand", "1200", "12.5", "0", "KST-WER", "P-1", "Miete"}
            << QStringLiteral("42");
    }
    void cellsShowWhatWasReceived()
    {
        QFETCH(Json, line);
        QFETCH(QStringList, cells);
        QFETCH(QString, entryId);
        // The model and its tester exist before the load, so the tester also watches the change
        // from no rows to one row and reports broken model signals as test failures.
        JournalLinesTableModel model(state());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        backend().on("GET", kJournals, reply(200, journalsReply()));
        // The number and the string beside the line are not objects and must be dropped, which is
        // why exactly one row is expected.
        backend().on("GET", kLines, reply(200, {{"lines", Json::array({line, 7, "x"})}}));
        run(state().init());
        QCOMPARE(model.rowCount(), 1);
        QStringList shown;
        // The text cells are the columns before actionsColumn. That column itself is read through
        // EntryIdRole, which yields an empty string for a line without an entry.
        for (int column = 0; column < JournalLinesTableModel::actionsColumn; ++column)
            shown.append(model.index(0, column).data().toString());
        QCOMPARE(shown, cells);
        QCOMPARE(model.index(0, JournalLinesTableModel::actionsColumn).data(JournalLinesTableModel::EntryIdRole).toString(),
                 entryId);
    }

    // Two loads overlap and their replies arrive in either order. Whichever comes last, the lines
    // must be those of the second load, and busy must hold until that load is done.
    void onlyTheNewestLoadAppliesAndClearsBusy_data()
    {
        QTest::addColumn<bool>("firstRepliesFirst");
        QTest::newRow("first reply first") << true;
        QTest::newRow("first reply last") << false;
    }
    void onlyTheNewestLoadAppliesAndClearsBusy()
    {
        QFETCH(bool, firstRepliesFirst);
        loaded();
        // Held replies stay back until release(). They are used up in the order they were queued,
        // so the first request waits on "old" and the second on "new".
        ReplyHandle first = backend().on("GET", kLines, reply(200, linesReply({"old"})).held());
        ReplyHandle second = backend().on("GET", kLines, reply(200, linesReply({"new"})).held());
        // A QCoro task starts running when it is created, so the request goes out without an
        // await. Keeping the task lets the test wait for its end later.
        auto firstLoad = state().reloadLines();
        QTRY_VERIFY(first.isWaiting());
        // A text field submitted while the first load runs.
        state().setAccountNo(QStringLiteral("1200"));
        auto secondLoad = state().reloadLines();
        QTRY_VERIFY(second.isWaiting());
        QVERIFY(state().busy());
        if (firstRepliesFirst) {
            first.release();
            run(std::move(firstLoad));
            // The overtaken load has finished, yet it may neither clear busy, since the second is
            // still running, nor replace "l1" with "old".
            QVERIFY(state().busy());
            QCOMPARE(idsOf(state().lines()), QStringList{"l1"});
            second.release();
            run(std::move(secondLoad));
        } else {
            second.release();
            run(std::move(secondLoad));
            QVERIFY(!state().busy());
            // The old reply arrives after the new one was applied and must be thrown away;
            // otherwise the lines would fall back to "old".
            first.release();
            run(std::move(firstLoad));
        }
        QCOMPARE(idsOf(state().lines()), QStringList{"new"});
        QVERIFY(!state().busy());
    }

    // An empty snack column marks the success row, where the viewer opens once. A reply lacking
    // either the entry or its lines counts as not found even with status 200.
    void showEntryOpensOrTellsWhy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("snack");
        const Json entry = {{"id", "e1"}, {"entry_date", "2026-02-03"}, {"journal_id", "j2"},
                            {"exported_at", "2026-02-28T10:00:00Z"}};
        QTest::newRow("exported entry opens") << 200 << Json{{"entry", entry}, {"lines", Json::array()}} << QString();
        QTest::newRow("no lines") << 200 << Json{{"entry", entry}} << QStringLiteral("Entry not found");
        QTest::newRow("no entry") << 200 << Json{{"lines", Json::array()}} << QStringLiteral("Entry not found");
        QTest::newRow("bad status") << 404 << Json{{"error", "gone"}}
                                    << QStringLiteral("Failed to load entry: Exception: HTTP 404: {\"error\":\"gone\"}");
    }
    void showEntryOpensOrTellsWhy()
    {
        QFETCH(int, status);
        QFETCH(Json, body);
        QFETCH(QString, snack);
        loaded();
        backend().on("GET", kGet, reply(status, body));
        FakeAccountingUi ui;
        ViewerScript viewer;
        const bool busyBefore = state().busy();
        run(state().showEntry(QStringLiteral("e 1"), ui, viewer.viewer()));
        // Here a space in the id is sent as %20, unlike the + used for the filters of the lines
        // query.
        QCOMPARE(_fixture->requestsTo("accounting/journal-entries/get").first().query(),
                 QByteArray("company_id=c1&entry_id=e%201"));
        QCOMPARE(ui.snacks, snack.isEmpty() ? QStringList() : QStringList{snack});
        QCOMPARE(viewer.shown.size(), snack.isEmpty() ? 1 : 0);
        // The entry carries only the journal id "j2"; the label comes from the journals fetched by
        // loaded().
        if (snack.isEmpty())
            QCOMPARE(viewer.shown.first().journalLabel, QStringLiteral("ALT – Altbestand"));
        // Showing an entry leaves the page's own busy and error as they were. A failure is
        // reported by the snack alone.
        QCOMPARE(state().busy(), busyBefore);
        QCOMPARE(state().error(), std::optional<QString>());
    }

    void nothingAppliesAfterThePageClosed()
    {
        loaded();
        ReplyHandle lines = backend().on("GET", kLines, reply(200, linesReply({"late"})).held());
        ReplyHandle entry = backend().on(
            "GET", kGet, reply(200, {{"entry", {{"id", "e1"}}}, {"lines", Json::array()}}).held());
        // Both scripts are declared before the two tasks, so they are destroyed after them and
        // stay valid while the tasks hold on to them.
        FakeAccountingUi ui;
        ViewerScript viewer;
        auto loading = state().reloadLines();
        auto showing = state().showEntry(QStringLiteral("e1"), ui, viewer.viewer());
        QTRY_VERIFY(lines.isWaiting() && entry.isWaiting());
        // Closes the page while both requests are still waiting. The coroutines must then run to
        // their end without using the destroyed state, opening the viewer or showing a snack.
        _state.reset();
        lines.release();
        entry.release();
        run(std::move(loading));
        run(std::move(showing));
        QVERIFY(viewer.shown.isEmpty());
        QVERIFY(ui.snacks.isEmpty());
    }
};

} // namespace tst_journal_lines_state

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because a
// Q_OBJECT class defined in a .cpp file needs its generated code in the same translation unit.
QTEST_GUILESS_MAIN(tst_journal_lines_state::TestJournalLinesState)
#include "tst_journal_lines_state.moc"
