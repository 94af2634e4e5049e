/*
 * Runs DesktopJournalEntriesContentState against a scripted backend and checks both what it shows
 * and which requests it sends. InvoiceFixture supplies the session, API and clock; state() builds
 * the page from them on first use, and loaded() brings it to a known list with no requests on
 * record. From there a test scripts further replies, runs a task of the page and reads rows,
 * error, busy and the recorded requests. A held reply stays open until it is released, which lets
 * a test look at the page while a request is under way. DialogScript and FakeAccountingUi answer
 * in place of the entry dialog and the delete question.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/ledger/journal_entries_content_state.h"
#include "viewmodels/accounting/ledger/journal_entries_table_model.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"

#include <QtTest/QAbstractItemModelTester>

namespace tst_journal_entries_state {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingJournalEntry;

namespace {

// Full paths, as backend().on() takes them to script a reply; the requestsTo() calls below name
// the same endpoints without the leading "/api/".
const QByteArray kJournals = "/api/accounting/journals/list";
const QByteArray kAccounts = "/api/accounting/ledger-accounts/list";
const QByteArray kEntries = "/api/accounting/journal-entries/list";
const QByteArray kGet = "/api/accounting/journal-entries/get";
const QByteArray kUpsert = "/api/accounting/journal-entries/upsert";
const QByteArray kDelete = "/api/accounting/journal-entries/delete";

// Only j1 carries is_default. The new-entry case below still expects a form without a journal, so
// the flag must not preselect one.
Json journalsReply()
{
    return {{"journals", Json::array({{{"id", "j1"}, {"code", "ALG"}, {"name", "Allgemein"}, {"is_default", true}},
                                      {{"id", "j2"}, {"code", "BNK"}, {"name", "Bank"}}})}};
}

Json accountsReply()
{
    return {{"ledger_accounts", Json::array({{{"id", "a1"}, {"account_no", "1200"}, {"name", "Bank"}},
                                             {{"id", "a2"}, {"account_no", "4210"}, {"name", "Miete"}}})}};
}

// Every entry shares one date and journal, and its id doubles as the description. The delete test
// relies on the date: its expected question contains 2026-02-03.
Json entriesReply(std::initializer_list<const char *> ids)
{
    Json list = Json::array();
    for (const char *id : ids)
        list.push_back({{"id", id}, {"entry_date", "2026-02-03"}, {"journal_id", "j1"}, {"description", id}});
    return {{"entries", list}};
}

// Reads the id from the rebuilt entry() and not from the row's own id field, so the list checks
// also exercise the way back to the record. A missing id shows up as an empty string.
QStringList idsOf(const QList<JournalEntryRow> &rows)
{
    QStringList ids;
    for (const JournalEntryRow &row : rows)
        ids.append(row.entry().id.value_or(QString()));
    return ids;
}

// Amounts stay text exactly as a user would type them, comma or point included; turning them into
// numbers is left to the code under test.
EditableLine typedLine(const char *account, const char *debit, const char *credit)
{
    EditableLine line;
    line.accountNo = QString::fromUtf8(account);
    line.debit = QString::fromUtf8(debit);
    line.credit = QString::fromUtf8(credit);
    return line;
}

/// A scripted entry dialog: keeps every input it was opened with and answers in turn.
struct DialogScript {
    QList<EntryDialogInput> opened;
    QList<std::optional<EntryDialogState>> answers;

    // The returned function captures this, so the script has to outlive the task that was given
    // the opener.
    EntryDialogOpener opener()
    {
        return [this](EntryDialogInput input) { return answer(std::move(input)); };
    }
    // Takes the input by value: a coroutine keeps its parameters in its own frame, where a
    // reference could outlast the caller's object.
    QCoro::Task<std::optional<EntryDialogState>> answer(EntryDialogInput input)
    {
        opened.append(input);
        // Once the scripted answers are used up the dialog yields nullopt, that is, it closes
        // without a result. A test that expects no dialog can therefore leave answers empty and
        // check opened alone.
        std::optional<EntryDialogState> next;
        if (!answers.isEmpty())
            next = answers.takeFirst();
        co_return next;
    }
};

// Returns the keys in the object's iteration order. The line keys expected below are not in
// alphabetical order, so comparing against them pins the order of writing as well as the set of
// keys.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

} // namespace

class TestJournalEntriesState final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // Declared after the fixture so that it is destroyed first; it works with the fixture's
    // session, API and clock.
    std::unique_ptr<DesktopJournalEntriesContentState> _state;

    FakeBackend &backend() { return _fixture->backend(); }
    // Builds the page on first use and hands out the same one until _state is reset. After a reset
    // the next call would quietly create a fresh page, so a test about a closed page must not call
    // it again.
    DesktopJournalEntriesContentState &state()
    {
        if (!_state)
            _state = std::make_unique<DesktopJournalEntriesContentState>(
                _fixture->session(), _fixture->engine.context->api(), _fixture->engine.context->clock());
        return *_state;
    }
    // Waits in an event loop until the task has ended. A QVERIFY that fails here marks the test as
    // failed but returns only from run(), so the statements after the call still execute.
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    /// The page after a first load of both journals, both accounts and `ids`.
    void loaded(std::initializer_list<const char *> ids = {"e1"})
    {
        backend().on("GET", kJournals, reply(200, journalsReply()));
        backend().on("GET", kAccounts, reply(200, accountsReply()));
        backend().on("GET", kEntries, reply(200, entriesReply(ids)));
        run(state().reloadAll());
        backend().clear();
    }

private Q_SLOTS:
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    // The page goes before the fixture whose objects it uses.
    void cleanup()
    {
        _state.reset();
        _fixture.reset();
    }

    // A listed row keeps only what the table shows and the rest as text: the entry it gives back
    // for editing or deleting is the record read from the object as it came.
    void aListedRowGivesBackTheEntryAsReceived_data()
    {
        QTest::addColumn<Json>("object");
        // The record with all its texts filled: quotes, an umlaut and a line break in the
        // description, a fraction of a second in one time and an offset in another, plus a key the
        // record may not know.
        const Json full = {{"id", "e1"},
                           {"company_id", "c1"},
                           {"entry_date", "2026-03-29"},
                           {"description", "Miete \"März\"\n2. Zeile"},
                           {"source_type", "invoice"},
                           {"source_id", "3f0c"},
                           {"export_id", "x1"},
                           {"exported_at", "2026-03-30T01:30:00.123456Z"},
                           {"created_at", "2026-03-29T02:30:00+01:00"},
                           {"journal_id", "j2"},
                           {"extra", {{"kept", true}}}};
        QTest::newRow("every key") << full;
        QTest::newRow("a plain day") << Json{{"id", "e2"}, {"entry_date", "2024-02-29"}};
        QTest::newRow("a day with its time") << Json{{"id", "e3"}, {"entry_date", "2026-10-25T23:30:00Z"}};
        // 30 February has the shape of a date but is none, and the journal id is a number. The row
        // must treat both just as the record does.
        QTest::newRow("not a day") << Json{{"id", "e4"}, {"entry_date", "2026-02-30"}, {"journal_id", 7}};
        QTest::newRow("numbers for texts") << Json{{"id", 12}, {"description", 3.5}, {"entry_date", "2026-01-02"}};
        QTest::newRow("unreadable export time") << Json{{"id", "e5"}, {"entry_date", "2026-01-02"}, {"exported_at", "soon"}};
        QTest::newRow("nulls") << Json{{"id", nullptr}, {"entry_date", "2026-01-02"}, {"journal_id", nullptr},
                                       {"description", nullptr}, {"exported_at", nullptr}};
    }
    void aListedRowGivesBackTheEntryAsReceived()
    {
        QFETCH(Json, object);
        // The record's own reading is the yardstick, not the object: a key that the record drops
        // may be missing from the row's entry too, but nothing else may differ.
        const AccountingJournalEntry expected = AccountingJournalEntry::fromJson(object).value();
        const JournalEntryRow row = JournalEntryRow::fromJson(object);
        // Compares the dumped text, so a difference in key order or in the form of a number fails
        // as well, and the message shows both sides.
        QCOMPARE(QString::fromStdString(row.entry().toJson().dump()), QString::fromStdString(expected.toJson().dump()));
        QCOMPARE(row.id, expected.id);
        QCOMPARE(row.entryDate, expected.entryDate);
        QCOMPARE(row.journalId, expected.journalId);
        QCOMPARE(row.description, expected.description);
        QCOMPARE(row.exported, DesktopJournalEntriesContentState::isExported(expected));
    }

    void firstLoadAsksBothLookupsTogetherThenTheEntries()
    {
        // Holding the journals reply while the accounts reply is free shows the order: the
        // accounts request can arrive only if it does not wait for the journals.
        ReplyHandle journals = backend().on("GET", kJournals, reply(200, journalsReply()).held());
        backend().on("GET", kAccounts, reply(200, accountsReply()));
        backend().on("GET", kEntries, reply(200, entriesReply({"e1", "e2"})));
        auto loading = state().reloadAll();
        // Busy is already set when reloadAll() returns its task, before the event loop has run.
        QVERIFY(state().busy());
        QTRY_COMPARE(_fixture->requestsTo("accounting/ledger-accounts/list").size(), 1);
        QTRY_VERIFY(journals.isWaiting());
        // With the journals still open the entries must not have been asked for: they wait for
        // both lookups.
        QVERIFY(_fixture->requestsTo("accounting/journal-entries/list").isEmpty());
        journals.release();
        run(std::move(loading));
        // The two lookups differ on purpose in this check: inactive journals are left out,
        // inactive accounts are included.
        QCOMPARE(_fixture->requestsTo("accounting/journals/list").first().query(),
                 QByteArray("company_id=c1&include_inactive=false"));
        QCOMPARE(_fixture->requestsTo("accounting/ledger-accounts/list").first().query(),
                 QByteArray("company_id=c1&include_inactive=true"));
        QCOMPARE(_fixture->requestsTo("accounting/journal-entries/list").first().query(), QByteArray("company_id=c1"));
        QCOMPARE(idsOf(state().rows()), (QStringList{"e1", "e2"}));
        QCOMPARE(state().journals().size(), 2);
        QCOMPARE(state().accounts().size(), 2);
        QVERIFY(!state().busy());
        QVERIFY(!state().error());
    }

    void aFailedLookupLoadsNoEntries_data()
    {
        QTest::addColumn<int>("journalsStatus");
        QTest::addColumn<int>("accountsStatus");
        QTest::addColumn<QString>("error");
        QTest::newRow("journals") << 500 << 200 << QStringLiteral("Exception: HTTP 500: journals down");
        QTest::newRow("accounts") << 200 << 404 << QStringLiteral("Exception: HTTP 404: accounts down");
        // When both lookups fail, the page shows the journals' error and not the one of the
        // accounts, whichever reply comes first.
        QTest::newRow("both: the journals' failure") << 500 << 404 << QStringLiteral("Exception: HTTP 500: journals down");
    }
    void aFailedLookupLoadsNoEntries()
    {
        QFETCH(int, journalsStatus);
        QFETCH(int, accountsStatus);
        QFETCH(QString, error);
        backend().on("GET", kJournals,
                     journalsStatus == 200 ? reply(200, journalsReply()) : replyRaw(journalsStatus, "journals down"));
        backend().on("GET", kAccounts,
                     accountsStatus == 200 ? reply(200, accountsReply()) : replyRaw(accountsStatus, "accounts down"));
        run(state().reloadAll());
        QCOMPARE(state().error().value_or(QString()), error);
        QVERIFY(_fixture->requestsTo("accounting/journal-entries/list").isEmpty());
        QVERIFY(!state().busy());
    }

    // Read as every list page reads its list; a failed reload keeps the rows.
    void entriesReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("error");
        // The row that loaded() puts on the page. Cases that expect it are failures, which must
        // leave the list alone; the others replace it, if need be with an empty list.
        const QStringList kept{QStringLiteral("e1")};
        QTest::newRow("non-objects skipped") << 200 << QByteArray(R"({"entries":[{"id":"a"},1,null,{"id":"b"}]})")
                                             << QStringList{"a", "b"} << QString();
        QTest::newRow("{}") << 200 << QByteArray("{}") << QStringList{} << QString();
        QTest::newRow("[]") << 200 << QByteArray("[]") << QStringList{} << QString();
        QTest::newRow("null key") << 200 << QByteArray(R"({"entries":null})") << QStringList{} << QString();
        QTest::newRow("object under key") << 200 << QByteArray(R"({"entries":{}})") << kept
                                          << QStringLiteral("\"entries\" is not a list");
        // Only 200 counts as success here: a 201 with a perfectly readable empty list is reported
        // as an error, body included, and e1 stays.
        QTest::newRow("201") << 201 << QByteArray(R"({"entries":[]})") << kept
                             << QStringLiteral(R"(Exception: HTTP 201: {"entries":[]})");
    }
    void entriesReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        QFETCH(QString, error);
        loaded();
        backend().on("GET", kEntries, replyRaw(status, body));
        run(state().reloadEntries());
        QCOMPARE(idsOf(state().rows()), ids);
        QCOMPARE(state().error().value_or(QString()), error);
    }

    void filterReloadsWithoutBusyAndOnlyTheNewestApplies()
    {
        loaded();
        // Replies for one path are handed out in the order they were scripted: the first filter
        // gets the held "old", the second gets "new".
        ReplyHandle older = backend().on("GET", kEntries, reply(200, entriesReply({"old"})).held());
        backend().on("GET", kEntries, reply(200, entriesReply({"new"})));
        auto first = state().chooseJournalFilter(QStringLiteral("j 1&x"));
        // Choosing a filter leaves busy off, unlike reloadAll(), which sets it at once.
        QVERIFY(!state().busy());
        // The older request must have reached the backend before the second filter starts;
        // otherwise the two could swap replies.
        QTRY_VERIFY(older.isWaiting());
        run(state().chooseJournalFilter(std::nullopt));
        QCOMPARE(idsOf(state().rows()), QStringList{"new"});
        // The older reply now arrives last. Its task still runs to its end, but its rows must not
        // replace those of the newer request.
        older.release();
        run(std::move(first));
        QCOMPARE(idsOf(state().rows()), QStringList{"new"});
        const QList<RecordedRequest> lists = _fixture->requestsTo("accounting/journal-entries/list");
        // The id is percent-encoded, a space as %20 and & as %26, so it cannot start another
        // parameter. With nullopt the journal_id parameter is absent, not empty.
        QCOMPARE(lists.at(0).query(), QByteArray("company_id=c1&journal_id=j%201%26x"));
        QCOMPARE(lists.at(1).query(), QByteArray("company_id=c1"));
        QVERIFY(!state().busy());
    }

    void journalCellsAndLocks()
    {
        backend().on("GET", kJournals, reply(200, journalsReply()));
        backend().on("GET", kAccounts, reply(200, accountsReply()));
        // One entry per case: e1 with a known journal and no description, e2 exported, with a time
        // in its date and a journal missing from the lookup, e3 without any journal.
        const Json entries = {{"entries", Json::array({{{"id", "e1"}, {"entry_date", "2026-02-03"}, {"journal_id", "j2"}},
                                                       {{"id", "e2"}, {"entry_date", "2026-01-05T10:00:00"},
                                                        {"journal_id", "inactive"}, {"description", "Miete"},
                                                        {"exported_at", "2026-01-31T12:00:00Z"}},
                                                       {{"id", "e3"}, {"entry_date", "2026-01-04"}}})}};
        backend().on("GET", kEntries, reply(200, entries));
        // The model and its tester exist before the load, so the tester also watches the change
        // from an empty table to three rows.
        JournalEntriesTableModel model(state());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        run(state().reloadAll());
        QCOMPARE(model.rowCount(), 3);
        const auto cell = [&model](int row, int column) { return model.index(row, column).data().toString(); };
        QCOMPARE((QStringList{cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3)}),
                 (QStringList{"2026-02-03", "BNK – Bank", "", "—"}));
        // The time is cut from the date, and a journal that the lookup does not contain shows its
        // raw id. The lookup asks for active journals only, so an entry in an inactive one ends up
        // here.
        QCOMPARE((QStringList{cell(1, 0), cell(1, 1), cell(1, 2), cell(1, 3)}),
                 (QStringList{"2026-01-05", "inactive", "Miete", "Yes"}));
        QCOMPARE(cell(2, 1), QStringLiteral("—"));
        // The flag of the actions column tells whether the row's actions are enabled; the exported
        // e2 has them off.
        const auto enabled = [&model](int row) {
            return model.index(row, JournalEntriesTableModel::actionsColumn)
                .data(LedgerTableModel::FlagRole)
                .toBool();
        };
        QVERIFY(enabled(0));
        QVERIFY(!enabled(1));

        // The exported entry is neither fetched for editing nor deleted.
        backend().clear();
        DialogScript dialog;
        FakeAccountingUi ui;
        // The question would be answered with yes, so the absence of a delete request must come
        // from the lock and not from the answer.
        ui.confirmAnswers = {true};
        run(state().createOrUpdate(state().entryAt(1), dialog.opener()));
        run(state().remove(state().entryAt(1), ui));
        QVERIFY(dialog.opened.isEmpty());
        QVERIFY(ui.confirmations.isEmpty());
        QVERIFY(backend().requests().isEmpty());
    }

    void savesTheBodiesKeyByKey_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("new entry") << false;
        QTest::newRow("edited entry") << true;
    }
    void savesTheBodiesKeyByKey()
    {
        QFETCH(bool, editing);
        loaded();
        // The stored entry has other values than the typed form in each field the form can change,
        // so a stored value that slips into the saved body is noticed.
        const Json stored = {{"id", "e1"},          {"company_id", "c1"},   {"entry_date", "2026-02-03"},
                             {"description", "old"}, {"source_type", "bank"}, {"source_id", "s-1"},
                             {"export_id", nullptr}, {"created_at", "2026-02-03T08:00:00Z"},
                             {"journal_id", "j1"}};
        // One amount is an integer and the other a float. The form is expected to show them as
        // "800" and "800.0", keeping the way each number was written.
        backend().on("GET", kGet,
                     reply(200, {{"entry", stored},
                                 {"lines", Json::array({{{"id", "l1"}, {"entry_id", "e1"}, {"account_no", "4210"},
                                                         {"debit", 800}, {"credit", 0}, {"tax_key", "9"}},
                                                        {{"id", "l2"}, {"entry_id", "e1"}, {"account_no", "1200"},
                                                         {"debit", 0}, {"credit", 800.0}}})}}));
        backend().on("POST", kUpsert, reply(200, Json::object()));
        backend().on("GET", kEntries, reply(200, entriesReply({"e1"})));
        DialogScript dialog;
        EntryDialogState typed;
        typed.form.date = QDate(2026, 2, 10);
        typed.form.journalId = QStringLiteral("j2");
        typed.form.description = QStringLiteral("  Miete Februar ");
        // Blanks only and a null text both have to be saved as null, while the description above
        // is just trimmed.
        typed.form.sourceType = QStringLiteral("   ");
        typed.form.sourceId = QString();
        // Both sides come to 1.01: "1,01" uses a decimal comma, and "1.005" is rounded half up
        // from its decimal text. The double nearest to 1.005 lies slightly below it, so rounding
        // that would give 1.00 and an unbalanced entry.
        typed.form.lines = {typedLine(" 4210 ", "1.005", "0"), typedLine("1200", "0", "1,01")};
        typed.form.lines[0].bookingText = QStringLiteral(" Miete ");
        dialog.answers = {typed};
        std::optional<AccountingJournalEntry> existing;
        if (editing)
            existing = state().entryAt(0);
        run(state().createOrUpdate(existing, dialog.opener()));

        QCOMPARE(dialog.opened.size(), 1);
        const EntryDialogInput &opened = dialog.opened.first();
        QCOMPARE(opened.editing, editing);
        QCOMPARE(opened.journals.size(), 2);
        QCOMPARE(opened.accounts.size(), 2);
        if (editing) {
            QCOMPARE(opened.state.form.lines.size(), 2);
            QCOMPARE(opened.state.form.lines.at(0).debit, QStringLiteral("800"));
            QCOMPARE(opened.state.form.lines.at(1).credit, QStringLiteral("800.0"));
            QCOMPARE(opened.state.form.description, QStringLiteral("old"));
        } else {
            // A new entry starts with the fixture clock's day, no journal and two lines, and
            // nothing is fetched before the dialog opens.
            QCOMPARE(opened.state.form.date, _fixture->clock->today());
            QCOMPARE(opened.state.form.journalId, std::nullopt);
            QCOMPARE(opened.state.form.lines.size(), 2);
            QVERIFY(_fixture->requestsTo("accounting/journal-entries/get").isEmpty());
        }

        const QList<RecordedRequest> saves = _fixture->requestsTo("accounting/journal-entries/upsert");
        QCOMPARE(saves.size(), 1);
        const Json body = saves.first().json();
        QCOMPARE(keysOf(body), (QStringList{"company_id", "entry", "lines"}));
        QCOMPARE(body["company_id"], Json("c1"));
        // Keys stand in the order in which they have to be sent, since the dumps are compared as
        // text. For a new entry the id and the inner company_id are null; the company is then
        // named only at the top level of the body.
        const Json expectedEntry = {{"id", editing ? Json("e1") : Json(nullptr)},
                                    {"company_id", editing ? Json("c1") : Json(nullptr)},
                                    {"entry_date", "2026-02-10"},
                                    {"description", "Miete Februar"},
                                    {"source_type", nullptr},
                                    {"source_id", nullptr},
                                    {"export_id", nullptr},
                                    {"exported_at", nullptr},
                                    {"created_at", editing ? body["entry"]["created_at"] : Json(nullptr)},
                                    {"journal_id", "j2"}};
        QCOMPARE(QString::fromStdString(body["entry"].dump()), QString::fromStdString(expectedEntry.dump()));
        // The expected object takes created_at from the body itself, so its exact format is left
        // open; this check makes sure that an edit sends it back as text.
        if (editing)
            QVERIFY(body["entry"]["created_at"].is_string());
        const QStringList lineKeys{"id",        "entry_id",    "account_no", "contra_account_no", "debit",
                                   "credit",    "vat_rate",    "tax_key",    "cost_center",       "cost_unit",
                                   "document_id", "payment_id", "customer_no", "due_date",        "booking_text",
                                   "created_at"};
        QCOMPARE(body["lines"].size(), std::size_t(2));
        for (const Json &line : body["lines"]) {
            QCOMPARE(keysOf(line), lineKeys);
            // Nothing read from the stored lines goes back.
            for (const char *key : {"id", "entry_id", "tax_key", "created_at"})
                QVERIFY2(line[key].is_null(), key);
        }
        QCOMPARE(body["lines"][0]["account_no"], Json("4210"));
        // The dump shows the number as it goes over the wire, so a value such as
        // 1.0099999999999998 would fail here.
        QCOMPARE(body["lines"][0]["debit"].dump(), std::string("1.01"));
        QCOMPARE(body["lines"][0]["booking_text"], Json("Miete"));
        QCOMPARE(body["lines"][1]["credit"].dump(), std::string("1.01"));
        QVERIFY(body["lines"][1]["booking_text"].is_null());

        // Only the entries load again.
        QCOMPARE(_fixture->requestsTo("accounting/journal-entries/list").size(), 1);
        QVERIFY(_fixture->requestsTo("accounting/journals/list").isEmpty());
        QVERIFY(_fixture->requestsTo("accounting/ledger-accounts/list").isEmpty());
        QVERIFY(!state().busy());
        QVERIFY(!state().error());
    }

    void editWithoutTheStoredLinesOpensNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const QString notFound = QStringLiteral("Entry not found");
        // Four bodies with status 200 that lack a usable entry or line list. Each ends in the same
        // message, because a dialog opened without the stored lines would save over them.
        QTest::newRow("no lines") << 200 << QByteArray(R"({"entry":{"id":"e1"}})") << notFound;
        QTest::newRow("lines not a list") << 200 << QByteArray(R"({"entry":{"id":"e1"},"lines":{}})") << notFound;
        QTest::newRow("no entry") << 200 << QByteArray(R"({"lines":[]})") << notFound;
        QTest::newRow("array body") << 200 << QByteArray("[]") << notFound;
        // A body that is no JSON fails its decode rather than reading as an empty answer.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QStringLiteral("Invalid JSON in reply");
        QTest::newRow("refused") << 404 << QByteArray("gone") << QStringLiteral("Exception: HTTP 404: gone");
    }
    void editWithoutTheStoredLinesOpensNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        // The slash and the space in the id check its encoding in the query: "e/1 x" becomes
        // "e%2F1%20x".
        loaded({"e/1 x"});
        backend().on("GET", kGet, replyRaw(status, body));
        DialogScript dialog;
        run(state().createOrUpdate(state().entryAt(0), dialog.opener()));
        QVERIFY(dialog.opened.isEmpty());
        QCOMPARE(state().error().value_or(QString()), error);
        QVERIFY(!state().busy());
        // Only the fetch was sent: a failed edit reloads nothing.
        QCOMPARE(backend().requests().size(), 1);
        QCOMPARE(backend().lastRequest().query(), QByteArray("company_id=c1&entry_id=e%2F1%20x"));
    }

    void aRefusedSaveReopensOnWhatWasTyped()
    {
        loaded();
        // Two replies for the same path: the first save is refused, the second accepted.
        backend().on("POST", kUpsert, replyRaw(400, R"({"error":"unbalanced"})"));
        backend().on("POST", kUpsert, reply(200, Json::object()));
        backend().on("GET", kEntries, reply(200, entriesReply({"e1", "e2"})));
        DialogScript dialog;
        EntryDialogState typed;
        typed.form.date = QDate(2026, 2, 10);
        typed.form.sourceType = QStringLiteral("import");
        // The first two lines balance, 10,50 against 10.5. The third has no account and "x" as its
        // amount, yet the state posts what the dialog returned; the form must come back with this
        // line intact.
        typed.form.lines = {typedLine("4210", "10,50", "0"), typedLine("1200", "0", "10.5"), typedLine("", "x", "")};
        typed.advancedOpen = true;
        EntryDialogState second = typed;
        second.form.lines.removeLast();
        dialog.answers = {typed, second};
        // The later success clears the error, so the final state cannot show that it was ever set.
        // Reading it at each change signal keeps the message in between.
        QStringList errorsSeen;
        connect(&state(), &ChangeNotifier::changed, this,
                [this, &errorsSeen] { errorsSeen.append(state().error().value_or(QString())); });
        run(state().createOrUpdate(std::nullopt, dialog.opener()));

        // The refusal opens the dialog a second time, now with the typed state: the texts as
        // entered, the half-filled third line and the opened advanced part.
        QCOMPARE(dialog.opened.size(), 2);
        const EntryDialogState &reopened = dialog.opened.at(1).state;
        QCOMPARE(reopened.advancedOpen, true);
        QCOMPARE(reopened.form.date, typed.form.date);
        QCOMPARE(reopened.form.sourceType, QStringLiteral("import"));
        QCOMPARE(reopened.form.lines.size(), 3);
        QCOMPARE(reopened.form.lines.at(0).debit, QStringLiteral("10,50"));
        QCOMPARE(reopened.form.lines.at(2).debit, QStringLiteral("x"));
        QVERIFY(errorsSeen.contains(QStringLiteral(R"(Exception: HTTP 400: {"error":"unbalanced"})")));
        QCOMPARE(_fixture->requestsTo("accounting/journal-entries/upsert").size(), 2);
        // Two saves but one load: the refused one does not refresh the list.
        QCOMPARE(_fixture->requestsTo("accounting/journal-entries/list").size(), 1);
        QCOMPARE(idsOf(state().rows()), (QStringList{"e1", "e2"}));
        QVERIFY(!state().error());
        QVERIFY(!state().busy());
    }

    void deleteAsksThenReloadsOnlyTheEntries_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("error");
        // In this row the status is never used, since no request is sent after a no.
        QTest::newRow("declined") << false << 200 << QStringList{"e/1"} << QString();
        QTest::newRow("deleted") << true << 200 << QStringList{} << QString();
        QTest::newRow("refused") << true << 409 << QStringList{"e/1"} << QStringLiteral("Exception: HTTP 409: exported");
    }
    void deleteAsksThenReloadsOnlyTheEntries()
    {
        QFETCH(bool, confirmed);
        QFETCH(int, status);
        QFETCH(QStringList, ids);
        QFETCH(QString, error);
        loaded({"e/1"});
        backend().on("DELETE", kDelete, replyRaw(status, "exported"));
        backend().on("GET", kEntries, reply(200, Json{{"entries", Json::array()}}));
        FakeAccountingUi ui;
        ui.confirmAnswers = {confirmed};
        run(state().remove(state().entryAt(0), ui));
        // The fake joins title, question and button text with "|". The date in the question is the
        // entry's own.
        QCOMPARE(ui.confirmations, QStringList{"Delete journal entry?|Delete entry 2026-02-03?|Delete"});
        QCOMPARE(idsOf(state().rows()), ids);
        QCOMPARE(state().error().value_or(QString()), error);
        const QList<RecordedRequest> deletes = _fixture->requestsTo("accounting/journal-entries/delete");
        QCOMPARE(deletes.size(), confirmed ? 1 : 0);
        if (confirmed) {
            // The ids travel in the query, encoded, and the body is an empty JSON object.
            QCOMPARE(deletes.first().query(), QByteArray("company_id=c1&entry_id=e%2F1"));
            QCOMPARE(deletes.first().json(), Json::object());
        }
        // The list is loaded again only after a delete that was confirmed and accepted; after a
        // refusal the row and the error stay.
        QCOMPARE(_fixture->requestsTo("accounting/journal-entries/list").size(), confirmed && status == 200 ? 1 : 0);
        QVERIFY(_fixture->requestsTo("accounting/journals/list").isEmpty());
        QVERIFY(!state().busy());
    }

    void withoutACompanyNothingIsAsked()
    {
        loaded();
        // A copy taken while the list still has a row: reloadAll() without a company empties the
        // rows, and entryAt(0) would then have nothing to give.
        const AccountingJournalEntry entry = state().entryAt(0);
        _fixture->session().setSelectedCompany(std::nullopt);
        run(state().reloadAll());
        QVERIFY(state().rows().isEmpty());
        QCOMPARE(state().error().value_or(QString()), QStringLiteral("No company selected"));
        DialogScript dialog;
        FakeAccountingUi ui;
        // A yes is ready and both kinds of dialog call are tried, so it is the missing company
        // alone that stops each action before its question.
        ui.confirmAnswers = {true};
        run(state().createOrUpdate(std::nullopt, dialog.opener()));
        run(state().createOrUpdate(entry, dialog.opener()));
        run(state().remove(entry, ui));
        QVERIFY(dialog.opened.isEmpty());
        QVERIFY(ui.confirmations.isEmpty());
        QVERIFY(backend().requests().isEmpty());
        QVERIFY(!state().busy());
    }

    // Replies and dialogs that end after the page was closed change nothing and open nothing.
    void nothingAppliesAfterThePageIsGone()
    {
        loaded();
        ReplyHandle list = backend().on("GET", kEntries, reply(200, entriesReply({"late"})).held());
        ReplyHandle fetch = backend().on("GET", kGet, reply(200, Json::object()).held());
        auto filtering = state().chooseJournalFilter(QStringLiteral("j2"));
        DialogScript dialog;
        auto editing = state().createOrUpdate(state().entryAt(0), dialog.opener());
        // Both requests have to be open at the backend before the page goes, so that each task is
        // suspended in the middle of its work.
        QTRY_VERIFY(list.isWaiting() && fetch.isWaiting());
        // Destroys the page under two running tasks. From here on state() must not be called, as
        // it would build a new page.
        _state.reset();
        list.release();
        fetch.release();
        // The tasks still have to end by themselves after their late replies; one that hung would
        // fail in run().
        run(std::move(filtering));
        run(std::move(editing));
        QVERIFY(dialog.opened.isEmpty());
    }
};

} // namespace tst_journal_entries_state

// Runs with a QCoreApplication only, so nothing tested here may need fonts, icons or widgets.
QTEST_GUILESS_MAIN(tst_journal_entries_state::TestJournalEntriesState)
#include "tst_journal_entries_state.moc"
