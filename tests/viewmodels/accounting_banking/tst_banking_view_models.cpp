/*
 * Checks the bank reconciliation view model against a scripted backend, then the functions that
 * turn dialog entries into records and records into cells, and last the banking table model. The
 * view model tests script replies, start an action, wait for it, and compare the recorded requests
 * with the state the model shows; several start from loadAndSelectA(). model() builds the view
 * model on first use from the fixture, so init() can set the German locale beforehand and
 * cleanup() has to drop the model before the fixture. The later tests work on plain values and
 * never build the view model.
 */
#include "api/api.h"
#include "global/app_settings.h"
#include "l10n/app_localizations_de.h"
#include "mervane_shared/models/json_readers.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/banking/bank_reconciliation_view_model.h"
#include "viewmodels/accounting/banking/banking_rules.h"
#include "viewmodels/accounting/banking/banking_table_model.h"
#include "viewmodels/accounting/payments/transfer_rules.h"
#include "viewmodels/accounting/records/record_page_controller.h"

#include <QtTest/QAbstractItemModelTester>

namespace tst_banking_view_models {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingBankReconciliation;
using mervane_shared::AccountingReconciliationStatus;
using mervane_shared::AccountingSepaBatch;
using mervane_shared::AccountingSepaBatchItem;
using mervane_shared::AccountingSepaBatchStatus;
using mervane_shared::AccountingSepaBatchType;
using mervane_shared::PaymentAccount;

namespace {

// Paths without their query: they serve both to script replies and to compare with
// RecordedRequest::path(), while queries are checked separately.
const QByteArray kAccounts = "/api/accounting/payment-accounts/list";
const QByteArray kReconciliations = "/api/accounting/bank-reconciliations/list";
const QByteArray kTransactions = "/api/accounting/bank-transactions/list";
const QByteArray kMatches = "/api/accounting/bank-reconciliations/matches/list";

// The rows differ in id and status alone; account a1 and the February period are fixed. An empty
// list gives an empty array under the key, which is a valid answer without reconciliations.
Json reconciliationList(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    Json list = Json::array();
    for (const auto &[id, status] : rows)
        list.push_back({{"id", id}, {"payment_account_id", "a1"}, {"period_from", "2026-02-01T00:00:00.000"},
                        {"period_to", "2026-02-28T00:00:00.000"}, {"status", status}});
    return {{"bank_reconciliations", list}};
}

Json matchList(const char *id)
{
    // Json::array is spelled out because a braced list of pairs that start with a string would
    // otherwise turn into an object.
    return {{"matches", Json::array({{{"id", id}, {"bank_transaction_id", "t1"}, {"payment_id", "p1"}, {"matched_amount", -428}}})}};
}

Json transactionList()
{
    // t1 is the transaction that the match from matchList() refers to and that the create test
    // picks from the dialog's list.
    return {{"bank_transactions",
             Json::array({{{"id", "t1"}, {"booking_date", "2026-02-10T00:00:00.000"}, {"amount", -428.0}, {"reference", "Stahl"}}})}};
}

// Keeps the order in which the requests were recorded, so one comparison checks both which lists
// were asked for and their sequence.
QByteArrayList pathsOf(const QList<RecordedRequest> &requests)
{
    QByteArrayList paths;
    for (const RecordedRequest &request : requests)
        paths.append(request.path());
    return paths;
}

// Reduces the matches to their ids in list order. The tests give each scripted reply its own id
// where they need to tell which answer the model took.
QStringList matchIds(const BankReconciliationViewModel &model)
{
    QStringList ids;
    for (const Json &match : model.matches())
        ids.append(RecordPageController::idOf(match));
    return ids;
}

// Plays a dialog that is answered at once: the coroutine finishes without suspending. The value is
// taken by copy, so it lives in the coroutine frame and a temporary may be passed.
template <typename T>
QCoro::Task<std::optional<T>> answer(std::optional<T> value)
{
    co_return value;
}

} // namespace

class TestBankingViewModels final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    std::unique_ptr<BankReconciliationViewModel> _model;
    FakeAccountingUi _ui;

    FakeBackend &backend() { return _fixture->backend(); }
    // Built on first use, after init() has set the locale. The language lambda holds a reference
    // to the engine context and reads the localizations when it is called, so the model must not
    // outlive the fixture.
    BankReconciliationViewModel &model()
    {
        if (!_model) {
            EngineContext &context = *_fixture->engine.context;
            _model = std::make_unique<BankReconciliationViewModel>(
                _fixture->session(), context.api(), context.log(),
                RecordLanguage([&context]() -> const AppLocalizations & { return context.localizations(); }, false));
        }
        return *_model;
    }
    // Runs the event loop until the task is done. A failing QVERIFY returns from this helper
    // alone; QtTest records the failure and the calling test goes on.
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    // Counts by path and ignores method and query. The count starts at the last backend().clear(),
    // or at the start of the test if there was none.
    qsizetype requestsTo(const QByteArray &path)
    {
        // One local list supplies both begin and end, so the iterators belong to the same
        // container.
        const QList<RecordedRequest> requests = backend().requests();
        return std::count_if(requests.begin(), requests.end(), [&path](const RecordedRequest &r) { return r.path() == path; });
    }
    /// Loads A and B and selects A with its matches "m1".
    void loadAndSelectA()
    {
        backend().on("GET", kReconciliations, reply(200, reconciliationList({{"A", "open"}, {"B", "closed"}})));
        backend().on("GET", kTransactions, reply(200, transactionList()));
        // Nothing is selected yet, so this reload asks for no matches; their reply is scripted
        // afterwards, for select().
        run(model().reload());
        backend().on("GET", kMatches, reply(200, matchList("m1")));
        model().select(QStringLiteral("A"));
        // select() returns no task to wait for, so the test polls until the matches have arrived.
        QTRY_COMPARE(matchIds(model()), QStringList{QStringLiteral("m1")});
        // Forgets the requests made so far, so that the caller compares just those of its own
        // step.
        backend().clear();
    }

private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        // The expected texts further down, such as "Keine Firma ausgewählt", are the German ones.
        _fixture->engine.context->settings().localeNotifier.setValue(QLocale(QStringLiteral("de")));
        _ui = FakeAccountingUi();
    }
    void cleanup()
    {
        // The model holds references into the fixture's session and engine context, so it is
        // destroyed first.
        _model.reset();
        _fixture.reset();
    }

    // Reconciliations, then transactions, then the selection's matches, all of the filter
    // account before "limit"; "All accounts" leaves the account out of both lists.
    void reloadAsksForTheThreeListsInOrder_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArray>("reconciliationQuery");
        QTest::addColumn<QByteArray>("transactionQuery");
        QTest::newRow("all accounts") << QString() << QByteArray("company_id=c1&limit=100")
                                      << QByteArray("company_id=c1&limit=200");
        // The blank in "a 1" must go out as %20 in both queries. The scripted rows carry account
        // a1, yet A stays selectable under this filter: the model takes the list as the server
        // sends it.
        QTest::newRow("one account") << QStringLiteral("a 1") << QByteArray("company_id=c1&payment_account_id=a%201&limit=100")
                                     << QByteArray("company_id=c1&payment_account_id=a%201&limit=200");
    }
    void reloadAsksForTheThreeListsInOrder()
    {
        QFETCH(QString, filter);
        QFETCH(QByteArray, reconciliationQuery);
        QFETCH(QByteArray, transactionQuery);
        loadAndSelectA();
        if (!filter.isEmpty()) {
            backend().on("GET", kReconciliations, reply(200, reconciliationList({{"A", "open"}})));
            backend().on("GET", kTransactions, reply(200, transactionList()));
            // A filter change clears the selection, so no matches are asked for.
            model().chooseAccountFilter(filter);
            // The selection is gone as soon as the filter is set, before any reply has arrived.
            QVERIFY(!model().selectedId());
            QVERIFY(model().matches().isEmpty());
            // chooseAccountFilter() starts its own reload without handing back a task, so
            // loading() tells when it is over.
            QTRY_VERIFY(!model().loading());
            QCOMPARE(pathsOf(backend().requests()), (QByteArrayList{kReconciliations, kTransactions}));
            // Selects A again, because the reload below asks for matches just when there is a
            // selection.
            backend().on("GET", kMatches, reply(200, matchList("m1")));
            model().select(QStringLiteral("A"));
            QTRY_COMPARE(matchIds(model()), QStringList{QStringLiteral("m1")});
            backend().clear();
        }
        backend().on("GET", kReconciliations, reply(200, reconciliationList({{"A", "open"}})));
        backend().on("GET", kTransactions, reply(200, transactionList()));
        // The new id m2 shows that the matches were read again and are not the m1 left from the
        // selection.
        backend().on("GET", kMatches, reply(200, matchList("m2")));
        run(model().reload());
        const QList<RecordedRequest> requests = backend().requests();
        QCOMPARE(pathsOf(requests), (QByteArrayList{kReconciliations, kTransactions, kMatches}));
        QCOMPARE(requests.at(0).query(), reconciliationQuery);
        QCOMPARE(requests.at(1).query(), transactionQuery);
        QCOMPARE(requests.at(2).query(), QByteArray("company_id=c1&reconciliation_id=A"));
        QCOMPARE(matchIds(model()), QStringList{QStringLiteral("m2")});
        QVERIFY(!model().loading());
    }

    // A failed first list ends the reload; a failed transaction list only sets the error,
    // which the matches' later success does not clear.
    void failuresWithinAReload()
    {
        loadAndSelectA();
        // No other reply is scripted, since the reload has to stop here. The two rows loaded
        // before remain, and the error holds the status together with the raw response body.
        backend().on("GET", kReconciliations, reply(500, Json{{"error", "kaputt"}}));
        run(model().reload());
        QCOMPARE(pathsOf(backend().requests()), QByteArrayList{kReconciliations});
        QCOMPARE(*model().error(), QStringLiteral(R"(Exception: HTTP 500: {"error":"kaputt"})"));
        QCOMPARE(model().reconciliations().size(), 2);
        backend().clear();

        backend().on("GET", kReconciliations, reply(200, reconciliationList({{"A", "open"}})));
        // The second list fails but the third is still asked for. m3 arrives, the one transaction
        // from the first load is kept, and the new 503 text replaces the earlier 500 one.
        backend().on("GET", kTransactions, reply(503, Json{{"error", "busy"}}));
        backend().on("GET", kMatches, reply(200, matchList("m3")));
        run(model().reload());
        QCOMPARE(pathsOf(backend().requests()), (QByteArrayList{kReconciliations, kTransactions, kMatches}));
        QCOMPARE(*model().error(), QStringLiteral(R"(Exception: HTTP 503: {"error":"busy"})"));
        QCOMPARE(matchIds(model()), QStringList{QStringLiteral("m3")});
        QCOMPARE(model().bankTransactions().size(), 1);
    }

    // A selection the new list lacks is cleared with its matches; one it holds stays and is
    // read afresh (closed now).
    void reloadKeepsOnlyASelectionTheListStillHolds()
    {
        loadAndSelectA();
        backend().on("GET", kReconciliations, reply(200, reconciliationList({{"A", "closed"}})));
        backend().on("GET", kTransactions, reply(200, transactionList()));
        backend().on("GET", kMatches, reply(200, matchList("m1")));
        run(model().reload());
        QCOMPARE(*model().selectedId(), QStringLiteral("A"));
        // A was open when it was selected. selectionClosed() follows the new row, so the status is
        // not a copy made at selection time.
        QVERIFY(model().selectionClosed());

        // A is missing now, so no matches reply is needed: the single matches request counted
        // below stems from the reload before.
        backend().on("GET", kReconciliations, reply(200, reconciliationList({{"B", "open"}})));
        backend().on("GET", kTransactions, reply(200, transactionList()));
        run(model().reload());
        QVERIFY(!model().selectedId());
        QVERIFY(model().matches().isEmpty());
        QCOMPARE(requestsTo(kMatches), 1);
    }

    // Selecting B while A's matches are held: the list empties at once, B's answer shows and
    // A's late answer changes nothing.
    void onlyTheCurrentSelectionsMatchesApply()
    {
        loadAndSelectA();
        // The two replies are used up in the order they are scripted: the held one goes to the
        // request for A, the next one to the request for B.
        ReplyHandle heldA = backend().on("GET", kMatches, reply(200, matchList("late-A")).held());
        backend().on("GET", kMatches, reply(200, matchList("m-B")));
        model().select(QStringLiteral("A"));
        // B may be selected only after A's request has taken the held reply; otherwise B could
        // receive it and the answers would be swapped.
        QTRY_VERIFY(heldA.isWaiting());
        model().select(QStringLiteral("B"));
        QVERIFY(model().matches().isEmpty());
        QTRY_COMPARE(matchIds(model()), QStringList{QStringLiteral("m-B")});
        heldA.release();
        QTRY_COMPARE(requestsTo(kMatches), 2);
        // Waits until no call is under way, so the late answer has been dealt with before the
        // matches are compared. Without this the comparison could pass just because late-A had not
        // arrived yet.
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(matchIds(model()), QStringList{QStringLiteral("m-B")});
    }

    // A match change reloads the matches only; the match carries the selection's id, the
    // typed values and the amount as a JSON number.
    void matchChangesReloadOnlyTheMatches()
    {
        loadAndSelectA();
        backend().on("POST", "/api/accounting/bank-reconciliations/matches/create", reply(200, Json::object()));
        backend().on("GET", kMatches, reply(200, matchList("m9")));
        // The callback takes the place of the dialog. It receives the loaded transactions and
        // picks the first, t1; the model adds the company and the reconciliation id A itself.
        run(model().createMatch([](QList<Json> transactions) {
            return answer(std::optional<MatchDialogResult>(
                MatchDialogResult{RecordPageController::idOf(transactions.first()), QStringLiteral("p1"), Json(-428)}));
        }));
        QCOMPARE(pathsOf(backend().requests()),
                 (QByteArrayList{"/api/accounting/bank-reconciliations/matches/create", kMatches}));
        QCOMPARE(backend().requests().first().json(),
                 (Json{{"company_id", "c1"},
                       {"match", {{"reconciliation_id", "A"}, {"bank_transaction_id", "t1"}, {"payment_id", "p1"}, {"matched_amount", -428}}}}));
        QCOMPARE(matchIds(model()), QStringList{QStringLiteral("m9")});
        backend().clear();

        // Queues a yes for the question that deleteMatch() asks through _ui before it sends
        // anything.
        _ui.confirmAnswers = {true};
        backend().on("DELETE", "/api/accounting/bank-reconciliations/matches/delete", reply(200, Json::object()));
        backend().on("GET", kMatches, reply(200, Json{{"matches", Json::array()}}));
        run(model().deleteMatch(QStringLiteral("m9"), _ui));
        // A recorded confirmation is the title, the text and the button label joined by "|".
        QCOMPARE(_ui.confirmations, QStringList{QStringLiteral("Zuordnung löschen?|Zuordnung m9 löschen?|Löschen")});
        // Unlike creating, deleting passes the company and the match id in the query. The empty
        // list scripted above answers the reload that follows.
        QCOMPARE(backend().requests().first().query(), QByteArray("company_id=c1&match_id=m9"));
        QCOMPARE(pathsOf(backend().requests()),
                 (QByteArrayList{"/api/accounting/bank-reconciliations/matches/delete", kMatches}));
    }

    // The dialog opens with the filter account; the reconciliation goes out with exactly its
    // four keys, and closing sends the id after a question.
    void createAndCloseSendTheirBodies()
    {
        backend().on("GET", kAccounts, reply(200, Json{{"payment_accounts", Json::array({{{"id", "a1"}, {"name", "Hausbank"}}})}}));
        run(model().loadAccounts());
        // These replies are repeated, so the number of reloads that the filter change triggers
        // does not matter here.
        backend().on("GET", kReconciliations, reply(200, reconciliationList({})).repeated());
        backend().on("GET", kTransactions, reply(200, transactionList()).repeated());
        model().chooseAccountFilter(QStringLiteral("a1"));
        QTRY_VERIFY(!model().loading());
        // Drops the requests caused by the filter change, so the create request is the first one
        // recorded; the list replies are scripted afresh for the reload after it.
        backend().clear();
        backend().on("GET", kReconciliations, reply(200, reconciliationList({})).repeated());
        backend().on("GET", kTransactions, reply(200, transactionList()).repeated());
        backend().on("POST", "/api/accounting/bank-reconciliations/create", reply(200, Json::object()));
        std::optional<QString> offered;
        // The lambda writes to a local by reference, which holds because run() waits for the task
        // before the local is read or goes out of scope.
        run(model().createReconciliation([&offered](std::optional<QString> initial, QList<PaymentAccount> accounts) {
            offered = initial;
            // The initial form uses the given day for both ends, hence period_from and period_to
            // are both 2026-03-01. The status is moved off its default of open to show that the
            // form's choice is what gets sent.
            ReconciliationForm form = initialReconciliationForm(initial, QDate(2026, 3, 1));
            form.status = AccountingReconciliationStatus::closed;
            Q_UNUSED(accounts)
            return answer(reconciliationFromForm(form));
        }));
        QCOMPARE(offered, std::optional<QString>(QStringLiteral("a1")));
        QCOMPARE(backend().requests().first().json(),
                 (Json{{"company_id", "c1"},
                       {"reconciliation",
                        {{"payment_account_id", "a1"}, {"period_from", "2026-03-01T00:00:00.000"},
                         {"period_to", "2026-03-01T00:00:00.000"}, {"status", "closed"}}}}));
        // Creating reloads both lists. There is no selection, so no matches request follows.
        QCOMPARE(pathsOf(backend().requests()),
                 (QByteArrayList{"/api/accounting/bank-reconciliations/create", kReconciliations, kTransactions}));
        backend().clear();

        _ui.confirmAnswers = {true};
        // The server refuses the close. The error is shown and, with a request count of 1, no
        // reload follows that could replace it.
        backend().on("POST", "/api/accounting/bank-reconciliations/close", reply(409, Json{{"error", "geschlossen"}}));
        run(model().closeReconciliation(QStringLiteral("A"), _ui));
        QCOMPARE(_ui.confirmations.last(),
                 QStringLiteral("Abstimmung schließen?|Der Status wird auf „geschlossen“ gesetzt.|Schließen"));
        QCOMPARE(backend().requests().first().json(), (Json{{"company_id", "c1"}, {"reconciliation_id", "A"}}));
        QCOMPARE(*model().error(), QStringLiteral(R"(Exception: HTTP 409: {"error":"geschlossen"})"));
        QCOMPARE(backend().requests().size(), 1);
    }

    // Without a company the reconciliations and the selection go, transactions stay; another
    // company's late answer is dropped.
    void companyChanges()
    {
        loadAndSelectA();
        _fixture->session().setSelectedCompany(std::nullopt);
        // Without a company the reload sends nothing and ends with the error text. The transaction
        // loaded before remains, so an empty reconciliation list does not imply empty
        // transactions.
        run(model().reload());
        QVERIFY(model().reconciliations().isEmpty());
        QVERIFY(!model().selectedId());
        QCOMPARE(model().bankTransactions().size(), 1);
        QCOMPARE(*model().error(), QStringLiteral("Keine Firma ausgewählt"));
        QVERIFY(backend().requests().isEmpty());

        _fixture->session().setSelectedCompany(_fixture->first);
        // The reply for the first company is held until the second is selected, so it arrives when
        // its company is no longer current.
        ReplyHandle held = backend().on("GET", kReconciliations, reply(200, reconciliationList({{"old", "open"}})).held());
        backend().on("GET", kTransactions, reply(200, transactionList()));
        model().setShown(true);
        QTRY_VERIFY(held.isWaiting());
        _fixture->session().setSelectedCompany(_fixture->second);
        held.release();
        // Accounts are asked for once the model is shown and again after the company change;
        // waiting for the second request makes sure the model has reacted to the change.
        QTRY_VERIFY(requestsTo(kAccounts) >= 2);
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        // An empty list passes as well: what matters is that the row of the first company has not
        // slipped into the second one's list.
        for (const Json &reconciliation : model().reconciliations())
            QVERIFY(RecordPageController::idOf(reconciliation) != QLatin1String("old"));
    }

    // ---- dialog rules

    void reconciliationFormReadsIsoDatesOnly_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("reads");
        QTest::newRow("untouched today") << QStringLiteral("2026-03-01") << true;
        // Blanks around the text are tolerated and the time is accepted; the dotted day in the
        // next row is refused, not guessed at.
        QTest::newRow("date-time") << QStringLiteral(" 2026-03-01T08:00:00 ") << true;
        QTest::newRow("German day") << QStringLiteral("31.05.2024") << false;
    }
    void reconciliationFormReadsIsoDatesOnly()
    {
        QFETCH(QString, start);
        QFETCH(bool, reads);
        ReconciliationForm form = initialReconciliationForm(QStringLiteral("a1"), QDate(2026, 3, 1));
        QCOMPARE(form.periodStart, QStringLiteral("2026-03-01"));
        // Only the start varies. The end keeps the initial day, which is why period_to is the same
        // in both rows that read.
        form.periodStart = start;
        const std::optional<AccountingBankReconciliation> made = reconciliationFromForm(form);
        QCOMPARE(made.has_value(), reads);
        if (reads) {
            QCOMPARE(made->status, std::optional(AccountingReconciliationStatus::open));
            QCOMPARE(made->toJson()["period_to"], Json("2026-03-01T00:00:00.000"));
            // Account, two period ends and status: a new reconciliation carries no id and no
            // company id, as the request adds the company outside it.
            QCOMPARE(made->toJson().size(), std::size_t(4));
        }
        // A valid start is put back, so the missing account is the one reason left for the
        // refusal.
        form.periodStart = QStringLiteral("2026-03-01");
        form.accountId.reset();
        QVERIFY(!reconciliationFromForm(form));
    }

    void matchEntriesAndAmounts_data()
    {
        QTest::addColumn<QString>("amount");
        // An empty "wire" means that the amount is refused and no result is made. "0" is a valid
        // amount and must not be taken for a blank one.
        QTest::addColumn<QString>("wire");
        QTest::newRow("whole negative") << QStringLiteral("-428") << QStringLiteral("-428");
        QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("0");
        QTest::newRow("decimal point") << QStringLiteral("12.5") << QStringLiteral("12.5");
        // 1e2 is a valid number in JSON, but the form does not accept an exponent.
        QTest::newRow("exponent refused") << QStringLiteral("1e2") << QString();
        QTest::newRow("decimal comma") << QStringLiteral("12,5") << QString();
        QTest::newRow("blank") << QStringLiteral("  ") << QString();
    }
    void matchEntriesAndAmounts()
    {
        QFETCH(QString, amount);
        QFETCH(QString, wire);
        const std::optional<MatchDialogResult> result =
            matchFromForm(QStringLiteral("t1"), QStringLiteral("  p-7 "), amount);
        QCOMPARE(result.has_value(), !wire.isEmpty());
        if (result) {
            QCOMPARE(result->paymentId, QStringLiteral("p-7"));
            // Compares the written text, because Json equality treats -428 and -428.0 as the same
            // number.
            QCOMPARE(QString::fromStdString(result->matchedAmount.dump()), wire);
        }
        // Date, amount and reference are joined by two blanks. A missing reference leaves the text
        // ending in them, while a missing date or amount shows a dash.
        QCOMPARE(matchTransactionLabel(Json{{"booking_date", "2026-02-10T00:00:00.000"}, {"amount", -428.0}}),
                 QStringLiteral("2026-02-10  -428.0  "));
        QCOMPARE(matchTransactionLabel(Json{{"reference", " Stahl "}}), QStringLiteral("—  —  Stahl"));
    }

    void matchCellsShowIdsAndTheCreationTime()
    {
        // The time 10:00 at +02:00 becomes 08:00 in UTC, and the six decimals of the seconds are
        // kept.
        const QStringList cells = matchCells(
            Json{{"bank_transaction_id", " t1"}, {"payment_id", "  "}, {"matched_amount", 12.5},
                 {"created_at", "2026-02-10T10:00:00.123456+02:00"}});
        // Ids stand as received, blanks included; only a blank one gives way to the dash.
        QCOMPARE(cells, (QStringList{QStringLiteral(" t1"), QStringLiteral("—"), QStringLiteral("12.5"),
                                     QStringLiteral("2026-02-10T08:00:00.123456Z")}));
        AccountNameIndex names;
        names.rebuild({Json{{"id", "a1"}, {"name", "Hausbank"}}});
        AppLocalizationsDe german;
        // "Closed " still reads as closed, despite the capital and the blank. The index knows a1
        // but not a9, so the cell falls back to the raw id; the missing period ends become dashes.
        QCOMPARE(reconciliationCells(Json{{"status", "Closed "}, {"payment_account_id", "a9"}}, names, german),
                 (QStringList{QStringLiteral("Geschlossen"), QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("a9")}));
    }

    // A new batch starts as credit transfer, draft, no account, today, no message id; an
    // edited one keeps its day, sent at local midnight, and drops the server's own fields.
    void batchFormDefaultsAndEdits()
    {
        // Half an hour before midnight, the local day and the UTC day differ in zones west of UTC:
        // at UTC-1 it is already 2 March in UTC. The form has to show the local day.
        const QDateTime now(QDate(2026, 3, 1), QTime(23, 30));
        const SepaBatchForm fresh = initialSepaBatchForm(std::nullopt, now);
        QCOMPARE(fresh.type, AccountingSepaBatchType::creditTransfer);
        QCOMPARE(fresh.status, AccountingSepaBatchStatus::draft);
        QVERIFY(!fresh.accountId);
        QCOMPARE(fresh.executionDate, QStringLiteral("2026-03-01"));
        QCOMPARE(fresh.messageId, QString());
        // The unset account and the empty message id are left out of the JSON instead of being
        // sent as null or "".
        QCOMPARE(sepaBatchFromForm(std::nullopt, fresh)->toJson(),
                 (Json{{"batch_type", "credit_transfer"}, {"status", "draft"}, {"execution_date", "2026-03-01T00:00:00.000"}}));

        const std::optional<AccountingSepaBatch> existing = AccountingSepaBatch::fromJson(
            Json{{"id", "b1"}, {"company_id", "c1"}, {"batch_type", "direct_debit"}, {"status", "sent"},
                 {"payment_account_id", "a9"}, {"execution_date", "2026-04-02T10:00:00Z"}, {"message_id", " MSG-1 "},
                 {"file_storage_key", "k"}, {"checksum_sha256", "ab"}, {"created_by", "u1"}});
        // The existing batch wins over now for the day, and the message id loses its surrounding
        // blanks.
        SepaBatchForm edit = initialSepaBatchForm(existing, now);
        QCOMPARE(edit.executionDate, QStringLiteral("2026-04-02"));
        QCOMPARE(edit.messageId, QStringLiteral("MSG-1"));
        QCOMPARE(sepaBatchFromForm(existing, edit)->toJson(),
                 (Json{{"id", "b1"}, {"company_id", "c1"}, {"batch_type", "direct_debit"}, {"status", "sent"},
                       {"payment_account_id", "a9"}, {"execution_date", "2026-04-02T00:00:00.000"}, {"message_id", "MSG-1"}}));
        // A day that can't be read refuses the whole edit; the old execution date is not used in
        // its place.
        edit.executionDate = QStringLiteral("31.05.2024");
        QVERIFY(!sepaBatchFromForm(existing, edit));
    }

    void itemAmountsAsTypedAndAsReceived_data()
    {
        QTest::addColumn<Json>("received");
        // The cell and the edit field treat the same number differently: 150.0 keeps its decimal
        // in the table, but the field shows 150. A missing amount is a dash in the cell and an
        // empty field in the form.
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("field");
        QTest::newRow("whole") << Json(150) << QStringLiteral("150") << QStringLiteral("150");
        QTest::newRow("decimal whole") << Json(150.0) << QStringLiteral("150.0") << QStringLiteral("150");
        QTest::newRow("decimal") << Json(150.5) << QStringLiteral("150.5") << QStringLiteral("150.5");
        QTest::newRow("none") << Json() << QStringLiteral("—") << QString();
    }
    void itemAmountsAsTypedAndAsReceived()
    {
        QFETCH(Json, received);
        QFETCH(QString, cell);
        QFETCH(QString, field);
        Json item{{"id", "i1"}, {"batch_id", "b0"}, {"purpose", "Miete"}};
        // The null row leaves the key out altogether, which is how a missing amount is presented
        // here.
        if (!received.is_null())
            item["amount"] = received;
        QCOMPARE(sepaItemCells(item).first(), cell);
        const std::optional<AccountingSepaBatchItem> existing = AccountingSepaBatchItem::fromJson(item);
        SepaItemForm form = initialSepaItemForm(existing);
        QCOMPARE(form.amount, field);
        // The item has no currency, so EUR is filled in and then sent with it.
        QCOMPARE(form.currency, QStringLiteral("EUR"));
        form.amount = QStringLiteral("150");
        form.purpose = QStringLiteral("  ");
        // The batch id passed in replaces the item's own b0, and the blank purpose removes "Miete"
        // from the result instead of sending an empty text.
        QCOMPARE(sepaItemFromForm(existing, QStringLiteral("b1"), form)->toJson(),
                 (Json{{"id", "i1"}, {"batch_id", "b1"}, {"amount", 150}, {"currency", "EUR"}}));
    }

    void itemAmountNeedsADecimalPoint_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("reads");
        QTest::newRow("point") << QStringLiteral("12.50") << true;
        // The decimal comma is refused even though the tests run with the German locale.
        QTest::newRow("comma") << QStringLiteral("12,50") << false;
    }
    void itemAmountNeedsADecimalPoint()
    {
        QFETCH(QString, amount);
        QFETCH(bool, reads);
        SepaItemForm form = initialSepaItemForm(std::nullopt);
        form.amount = amount;
        const std::optional<AccountingSepaBatchItem> item = sepaItemFromForm(std::nullopt, QStringLiteral("b1"), form);
        QCOMPARE(item.has_value(), reads);
        if (item)
            QCOMPARE(item->toJson()["amount"], Json(12.5));
    }

    void tableModelPassesTheTester()
    {
        BankingTableModel model({[] { return QStringLiteral("Type"); }, [] { return QStringLiteral("Actions"); }}, true);
        // Attached before the rows are set, so the tester also watches the signals of setRows()
        // and setCheckedRow(). In QtTest mode a broken model rule counts as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Each row has one cell for two columns; the second column has a header but no cell text.
        // Row 1 starts out checked.
        model.setRows({{QStringLiteral("draft")}, {QStringLiteral("sent")}}, 1);
        QCOMPARE(model.index(1, 0).data(Qt::CheckStateRole), QVariant(Qt::Checked));
        model.setCheckedRow(0);
        // Checking row 0 has to clear row 1, as there is a single checked row.
        QCOMPARE(model.index(1, 0).data(Qt::CheckStateRole), QVariant(Qt::Unchecked));
        QCOMPARE(model.headerData(1, Qt::Horizontal), QVariant(QStringLiteral("Actions")));
    }
};

} // namespace tst_banking_view_models

// A core application is enough: the waits need an event loop, but no window is opened.
QTEST_GUILESS_MAIN(tst_banking_view_models::TestBankingViewModels)
#include "tst_banking_view_models.moc"
