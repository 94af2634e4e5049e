/*
 * Checks how opening balances are loaded, validated, edited, saved and deleted, against a scripted
 * backend and a scripted dialog. One group calls the validation and totals functions directly,
 * without any request. The others drive the page state through run(): createOrUpdate() fetches the
 * balance when editing, opens the dialog, posts the typed form and loads the list again, while
 * remove() asks for confirmation first. loaded() fills the page and empties the request record, so
 * later checks see only the requests of the action under test.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/opening_balances/opening_balances_content_state.h"

namespace tst_opening_balances_state {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingOpeningBalance;

namespace {

const QByteArray kAccounts = "/api/accounting/ledger-accounts/list";
const QByteArray kList = "/api/accounting/opening-balances/list";
const QByteArray kGet = "/api/accounting/opening-balances/get";
const QByteArray kUpsert = "/api/accounting/opening-balances/upsert";
const QByteArray kDelete = "/api/accounting/opening-balances/delete";

// These two accounts are what the dialog is later offered. The validation rows call a function
// that receives only the form, so an account such as 1300 can appear there without being listed
// here.
Json accountsReply()
{
    return {{"ledger_accounts", Json::array({{{"id", "a1"}, {"account_no", "1200"}, {"name", "Bank"}},
                                             {{"id", "a2"}, {"account_no", "0800"}, {"name", "Kapital"}}})}};
}

// Gives bare headers in fiscal year 2026, without note or creator. Anything of that kind found in
// a saved header must therefore come from the separate get reply.
Json balancesReply(std::initializer_list<const char *> ids)
{
    Json list = Json::array();
    for (const char *id : ids)
        list.push_back({{"id", id}, {"company_id", "c1"}, {"fiscal_year", 2026}, {"as_of", "2026-01-01"}});
    return {{"opening_balances", list}};
}

// Amounts stay text, exactly as a user would type them, so that comma decimals, signs and sub-cent
// values reach the parsing under test.
OpeningBalanceEditableLine typed(const char *account, const char *debit, const char *credit)
{
    OpeningBalanceEditableLine line;
    line.accountNo = QString::fromUtf8(account);
    line.debit = QString::fromUtf8(debit);
    line.credit = QString::fromUtf8(credit);
    return line;
}

// The date is 2025-01-01 whatever year is passed, and the note is left empty; tests that care
// about the note set it afterwards.
OpeningBalanceForm formOf(const char *year, QList<OpeningBalanceEditableLine> lines)
{
    return {QString::fromUtf8(year), QDate(2025, 1, 1), QString(), std::move(lines)};
}

// Keys come back in the order the object iterates them. The expected lists are not alphabetical,
// so comparing against them fixes the key order of the body as well as its names.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

/// A scripted dialog: keeps every input it was opened with and answers in turn.
struct DialogScript {
    QList<OpeningBalanceDialogInput> opened;
    // Taken from the front, one per opening. Once the list is empty the dialog answers nullopt,
    // which counts as cancelled, so a test without answers only looks at how the dialog was
    // opened.
    QList<std::optional<OpeningBalanceForm>> answers;

    OpeningBalanceDialogOpener opener()
    {
        // Captures this, so the script has to outlive the call it is handed to. The forwarding to
        // a member coroutine keeps the input in the coroutine's own frame.
        return [this](OpeningBalanceDialogInput input) { return answer(std::move(input)); };
    }
    QCoro::Task<std::optional<OpeningBalanceForm>> answer(OpeningBalanceDialogInput input)
    {
        // The input is stored before the answer is chosen, so a cancelled opening is recorded too.
        opened.append(input);
        std::optional<OpeningBalanceForm> next;
        if (!answers.isEmpty())
            next = answers.takeFirst();
        co_return next;
    }
};

} // namespace

} // namespace tst_opening_balances_state
// Lets the form be used as a test data column. The macro specializes a Qt template and must stand
// at global scope, which is why the namespace is closed before it and opened again after it. It
// also has to come before the first use of the type in addColumn().
Q_DECLARE_METATYPE(tst_opening_balances_state::OpeningBalanceForm)
namespace tst_opening_balances_state {

class TestOpeningBalancesState final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // Built on first use, so a test can queue its replies before the state exists.
    std::unique_ptr<DesktopOpeningBalancesContentState> _state;

    FakeBackend &backend() { return _fixture->backend(); }
    DesktopOpeningBalancesContentState &state()
    {
        if (!_state)
            _state = std::make_unique<DesktopOpeningBalancesContentState>(
                _fixture->session(), _fixture->engine.context->api(), _fixture->engine.context->clock());
        return *_state;
    }
    // Blocks in an event loop until the task has ended. Since the check sits in this helper, a
    // failure is recorded here while the calling test normally continues.
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    // Runs the full load, accounts and then balances, and afterwards clears the backend. A later
    // test that finds no accounts request has thereby shown that its action did not load them
    // again.
    void loaded(std::initializer_list<const char *> ids = {"ob1"})
    {
        backend().on("GET", kAccounts, reply(200, accountsReply()));
        backend().on("GET", kList, reply(200, balancesReply(ids)));
        run(state().reloadAll());
        backend().clear();
    }

private Q_SLOTS:
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    // The state was built from parts of the fixture, so it has to be gone before the fixture is.
    void cleanup()
    {
        _state.reset();
        _fixture.reset();
    }

    // Pins both the messages and their priority; an empty problem means the form may be saved.
    // Amounts are rounded to cents line by line before they are judged. Two debits of 0.004 add up
    // to 0.008, which would round to the credit of 0.01, yet each is 0.00 on its own, so the form
    // is refused.
    void saveChecksInOrder_data()
    {
        QTest::addColumn<OpeningBalanceForm>("form");
        QTest::addColumn<QString>("problem");
        // A comma and a point both work as decimal separator: "100,50" and "100.5" are the same
        // 100.50, so the year rows can fail only because of the year.
        const QList<OpeningBalanceEditableLine> balanced{typed("1200", "100,50", "0"), typed("0800", "0", "100.5")};
        // The year must be a positive whole number: zero, a negative year and "2025.0" are refused
        // just like letters or an empty field. Blanks around it are allowed, as the next row
        // shows.
        for (const char *year : {"abc", "0", "-5", "", "2025.0"})
            QTest::addRow("year '%s'", year) << formOf(year, balanced) << QStringLiteral("Fiscal year must be a number");
        QTest::newRow("year with blanks, comma decimal") << formOf(" 2025 ", balanced) << QString();
        QTest::newRow("no lines") << formOf("2025", {}) << QStringLiteral("At least one line is required");
        QTest::newRow("two blank lines") << formOf("2025", {OpeningBalanceEditableLine(), OpeningBalanceEditableLine()})
                                         << QStringLiteral("Each line needs an account");
        // The second line has both a blank account and a negative debit, and the account is
        // reported. Within a line the account is thus checked before the amounts, and the third
        // line is never the one reported.
        QTest::newRow("first wrong line wins")
            << formOf("2025", {typed("1200", "10", "0"), typed("  ", "-1", "0"), typed("0800", "-1", "0")})
            << QStringLiteral("Each line needs an account");
        QTest::newRow("negative") << formOf("2025", {typed("1200", "-1", "0"), typed("0800", "0", "1")})
                                  << QStringLiteral("Debit/Credit must be non-negative");
        // This line balances by itself, 5 against 5, so the balance check alone would let it
        // through.
        QTest::newRow("both sides") << formOf("2025", {typed("1200", "5", "5")})
                                    << QStringLiteral("Each line must have either debit or credit (> 0), not both");
        // With a point and a comma in one amount the text is refused rather than guessed at, so no
        // thousands separators are accepted.
        QTest::newRow("grouped amount is no number")
            << formOf("2025", {typed("1200", "1.234,56", "0")})
            << QStringLiteral("Debit/Credit must be a number");
        QTest::newRow("unbalanced") << formOf("2025", {typed("1200", "100", "0"), typed("0800", "0", "99.99")})
                                    << QStringLiteral("Opening balance must be balanced");
        // The sides are checked on the cents that are saved: 0.004 would go out as 0 and 0.
        QTest::newRow("sub-cent debits are no side")
            << formOf("2025", {typed("1200", "0.004", "0"), typed("1200", "0.004", "0"), typed("0800", "0", "0.01")})
            << QStringLiteral("Each line must have either debit or credit (> 0), not both");
        // The totals match at 100.00 on both sides, but the 1300 line rounds to 0.00 and 0.00. It
        // is refused because a line that saves no amount has no side.
        QTest::newRow("sub-cent line beside a balanced pair")
            << formOf("2025", {typed("1200", "100", "0"), typed("1300", "0.004", "0"), typed("0800", "0", "100")})
            << QStringLiteral("Each line must have either debit or credit (> 0), not both");
        // Rounding comes before the sign check: -0.004 becomes zero, so the message is about the
        // missing side and not about a negative amount.
        QTest::newRow("sub-cent negative rounds to no side")
            << formOf("2025", {typed("1200", "-0.004", "0"), typed("0800", "0", "1")})
            << QStringLiteral("Each line must have either debit or credit (> 0), not both");
        // Each 0.005 becomes 0.01, which gives 0.02 against 0.02. Adding first and rounding later
        // would give 0.01 and refuse the form.
        QTest::newRow("half cents round up per line")
            << formOf("2025", {typed("1200", "0.005", "0"), typed("1200", "0.005", "0"), typed("0800", "0", "0.02")})
            << QString();
    }
    void saveChecksInOrder()
    {
        QFETCH(OpeningBalanceForm, form);
        QFETCH(QString, problem);
        QCOMPARE(openingBalanceProblem(form).value_or(QString()), problem);
    }

    // The totals shown to the user add the same rounded values that toModel() saves: 0.004 counts
    // as 0.00 and 0.005 as 0.01, so the debit side reads 0.01 and matches the credit.
    void totalsAreWhatTheLinesSave()
    {
        const QList<OpeningBalanceEditableLine> lines{typed("1200", "0.004", "0"), typed("1200", "0.005", "0"),
                                                      typed("0800", "0", "0.01")};
        QCOMPARE(entryTotalsText(openingBalanceTotals(lines)), QStringLiteral("Total debit: 0.01   Total credit: 0.01"));
        QCOMPARE(lines[0].toModel().debit, Json(0.0));
        QCOMPARE(lines[1].toModel().debit, Json(0.01));
    }

    void newBalanceStartsOnThisYearWithTwoBlankLines()
    {
        loaded();
        DialogScript dialog;
        // A nullopt balance asks for a new one. The script holds no answers, so the dialog is
        // cancelled and only its starting form is examined.
        run(state().createOrUpdate(std::nullopt, dialog.opener()));
        QCOMPARE(dialog.opened.size(), 1);
        const OpeningBalanceDialogInput &input = dialog.opened.first();
        QVERIFY(!input.editing);
        QCOMPARE(input.accounts.size(), 2);
        // The year is the current one by the fixture's clock, and the date is the first of January
        // of that year.
        QCOMPARE(input.form.fiscalYear, QStringLiteral("2026"));
        QCOMPARE(input.form.asOf, QDate(2026, 1, 1));
        QCOMPARE(input.form.note, QString());
        QCOMPARE(input.form.lines.size(), 2);
        for (const OpeningBalanceEditableLine &line : input.form.lines)
            QVERIFY(line.accountNo.isEmpty() && line.debit == "0" && line.credit == "0" && line.costCenter.isEmpty());
        const EntryTotals totals = openingBalanceTotals(input.form.lines);
        // Two untouched lines count as balanced at 0.00 each, although saving them would be
        // refused for their missing accounts. Balanced totals alone do not make a form valid.
        QVERIFY(totals.balanced());
        QCOMPARE(entryTotalsText(totals), QStringLiteral("Total debit: 0.00   Total credit: 0.00"));
        // Opening the dialog for a new balance and cancelling it sends nothing; the two accounts
        // come from the load done before.
        QVERIFY(backend().requests().isEmpty());
    }

    void upsertBodyCarriesHeaderAndLinesKeyByKey()
    {
        loaded();
        // "100,504" is rounded to 100.5 and so balances the credit of 100.5. The blanks around the
        // year, note and cost center are there to be trimmed away.
        OpeningBalanceForm form = formOf(" 2025 ", {typed("1200", "100,504", "0"), typed("0800", "0", "100.5")});
        form.note = QStringLiteral("  Vortrag ");
        form.lines[0].costCenter = QStringLiteral(" KST-WER ");
        form.lines[1].costUnit = QStringLiteral("   ");
        DialogScript dialog;
        dialog.answers = {form};
        backend().on("POST", kUpsert, reply(200, Json::object()));
        // The list reply holds one more balance than the page had, so a count of two afterwards
        // proves that the list was fetched again after saving.
        backend().on("GET", kList, reply(200, balancesReply({"ob1", "ob2"})));
        run(state().createOrUpdate(std::nullopt, dialog.opener()));

        const Json body = _fixture->requestsTo("accounting/opening-balances/upsert").first().json();
        QCOMPARE(keysOf(body), (QStringList{"company_id", "opening_balance", "lines"}));
        QCOMPARE(body["company_id"], Json("c1"));
        const Json &header = body["opening_balance"];
        QCOMPARE(keysOf(header),
                 (QStringList{"id", "company_id", "fiscal_year", "as_of", "note", "created_at", "created_by"}));
        // For a new balance these fields are sent as null rather than left out. The company id
        // appears at the top level of the body instead.
        QVERIFY(header["id"].is_null() && header["company_id"].is_null() && header["created_at"].is_null() &&
                header["created_by"].is_null());
        // The year is typed as text but must leave as a JSON integer, not as a string or a
        // decimal.
        QVERIFY(header["fiscal_year"].is_number_integer());
        QCOMPARE(header["fiscal_year"], Json(2025));
        QCOMPARE(header["as_of"], Json("2025-01-01"));
        QCOMPARE(header["note"], Json("Vortrag"));
        const Json &lines = body["lines"];
        QCOMPARE(lines.size(), std::size_t(2));
        QCOMPARE(keysOf(lines[0]), (QStringList{"id", "opening_balance_id", "account_no", "debit", "credit",
                                                "cost_center", "cost_unit", "created_at"}));
        for (const Json &line : lines)
            QVERIFY(line["id"].is_null() && line["opening_balance_id"].is_null() && line["created_at"].is_null());
        QCOMPARE(lines[0]["account_no"], Json("1200"));
        QCOMPARE(lines[0]["debit"], Json(100.5));
        QCOMPARE(lines[0]["credit"], Json(0.0));
        QCOMPARE(lines[0]["cost_center"], Json("KST-WER"));
        // The first line's cost unit was never filled in and the second holds only blanks; both
        // must be sent as null and not as an empty string.
        QVERIFY(lines[0]["cost_unit"].is_null() && lines[1]["cost_unit"].is_null());
        QCOMPARE(lines[1]["credit"], Json(100.5));

        // Only the balances load again.
        QVERIFY(_fixture->requestsTo("accounting/ledger-accounts/list").isEmpty());
        QCOMPARE(state().balances().size(), 2);
        QVERIFY(!state().busy());
    }

    // Editing fetches the full balance first, fills the dialog from it and saves under the same
    // id. The header fields the user cannot type, such as the creator, have to survive the round
    // trip.
    void editOpensTheFetchedLinesAndSavesUnderItsId()
    {
        // The id contains a space and an & on purpose. Unescaped, the & would cut the query
        // parameter short after "ob 1".
        loaded({"ob 1&x"});
        // The year differs from the 2026 of the listed row, and only this reply has a note and a
        // creator. The string among the lines is not an object and must be dropped, leaving two.
        const Json fetched = {
            {"opening_balance", {{"id", "ob 1&x"}, {"company_id", "c1"}, {"fiscal_year", 2024}, {"as_of", "2024-01-01"},
                                 {"note", "alt"}, {"created_at", "2024-01-05T10:00:00Z"}, {"created_by", "u9"}}},
            {"lines", Json::array({{{"account_no", "1200"}, {"debit", 1500}, {"credit", 0}, {"cost_center", "K"}},
                                   {{"account_no", "0800"}, {"debit", 0}, {"credit", 1500.0}}, "skip"})}};
        backend().on("GET", kGet, reply(200, fetched));
        backend().on("POST", kUpsert, reply(200, Json::object()));
        backend().on("GET", kList, reply(200, balancesReply({"ob 1&x"})));
        DialogScript dialog;
        dialog.answers = {formOf("2024", {typed("1200", "7", "0"), typed("0800", "0", "7")})};
        run(state().createOrUpdate(state().balances().first(), dialog.opener()));

        QCOMPARE(_fixture->requestsTo("accounting/opening-balances/get").first().query(),
                 QByteArray("company_id=c1&opening_balance_id=ob%201%26x"));
        const OpeningBalanceDialogInput &input = dialog.opened.first();
        QVERIFY(input.editing);
        QCOMPARE(input.form.note, QStringLiteral("alt"));
        QCOMPARE(input.form.lines.size(), 2);
        // The integer 1500 is shown as "1500" and the decimal 1500.0 as "1500.0", so the form
        // keeps each number as it was received.
        QCOMPARE(input.form.lines[0].debit, QStringLiteral("1500"));
        QCOMPARE(input.form.lines[0].costCenter, QStringLiteral("K"));
        QCOMPARE(input.form.lines[1].credit, QStringLiteral("1500.0"));
        const Json header = _fixture->requestsTo("accounting/opening-balances/upsert").first().json()["opening_balance"];
        QCOMPARE(header["id"], Json("ob 1&x"));
        QCOMPARE(header["company_id"], Json("c1"));
        // The listed row has no creator and the dialog's answer has no field for one here, so "u9"
        // can only come from the fetched header.
        QCOMPARE(header["created_by"], Json("u9"));
        QVERIFY(header["created_at"].is_string());
    }

    // A balance is opened only when the reply holds both the header and the lines. Opening it
    // without its lines would let a save go out with lines that were never loaded.
    void editWithoutAFullReplyOpensNoDialog_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("error");
        const Json header = {{"id", "ob1"}, {"fiscal_year", 2026}};
        QTest::newRow("no lines") << 200 << Json{{"opening_balance", header}}
                                  << QStringLiteral("Opening balance not found");
        QTest::newRow("no header") << 200 << Json{{"lines", Json::array()}}
                                   << QStringLiteral("Opening balance not found");
        // A body that is an array has neither key and must end in the same message instead of
        // raising a JSON type error.
        QTest::newRow("array body") << 200 << Json::array() << QStringLiteral("Opening balance not found");
        QTest::newRow("bad status") << 404 << Json{{"error", "gone"}}
                                    << QStringLiteral("Exception: HTTP 404: {\"error\":\"gone\"}");
    }
    void editWithoutAFullReplyOpensNoDialog()
    {
        QFETCH(int, status);
        QFETCH(Json, body);
        QFETCH(QString, error);
        loaded();
        backend().on("GET", kGet, reply(status, body));
        DialogScript dialog;
        run(state().createOrUpdate(state().balances().first(), dialog.opener()));
        QVERIFY(dialog.opened.isEmpty());
        // Unlike the validation messages, a failed fetch is reported through the state's error,
        // and busy has to be released on this path too.
        QCOMPARE(state().error(), std::optional<QString>(error));
        QVERIFY(!state().busy());
        QVERIFY(_fixture->requestsTo("accounting/opening-balances/upsert").isEmpty());
    }

    void refusedSaveReopensTheDialogOnWhatWasTyped()
    {
        loaded();
        const OpeningBalanceForm typedForm = formOf("2026", {typed("1200", "12,5", "0"), typed("0800", "0", "12.50")});
        backend().on("POST", kUpsert, reply(400, {{"error", "Unknown account 0800"}}));
        DialogScript dialog;
        // The first answer is posted and refused by the server, the second cancels the reopened
        // dialog. Without a cancel or a successful save the dialog would be opened again.
        dialog.answers = {typedForm, std::nullopt};
        run(state().createOrUpdate(std::nullopt, dialog.opener()));
        QCOMPARE(dialog.opened.size(), 2);
        const OpeningBalanceForm &reopened = dialog.opened.at(1).form;
        QCOMPARE(reopened.fiscalYear, typedForm.fiscalYear);
        QCOMPARE(reopened.lines.size(), 2);
        // The reopened form holds the text as typed, "12,5", and not the rounded number that was
        // sent, so the user can go on from the same input.
        QCOMPARE(reopened.lines[0].debit, QStringLiteral("12,5"));
        QCOMPARE(reopened.lines[1].credit, QStringLiteral("12.50"));
        QCOMPARE(state().error(),
                 std::optional<QString>(QStringLiteral("Exception: HTTP 400: {\"error\":\"Unknown account 0800\"}")));
        // A refused save leaves the old list in place and asks for no new one. The server's
        // message is still in error after the user has cancelled.
        QCOMPARE(state().balances().size(), 1);
        QVERIFY(_fixture->requestsTo("accounting/opening-balances/list").isEmpty());
        QVERIFY(!state().busy());
    }

    // The first answer declines and the second agrees, so the same call is seen sending nothing
    // and then deleting.
    void deleteAsksThenLoadsOnlyTheBalances()
    {
        loaded();
        FakeAccountingUi ui;
        ui.confirmAnswers = {false, true};
        run(state().remove(state().balances().first(), ui));
        // Checked before the delete reply is queued: a declined confirmation may not send any
        // request at all.
        QVERIFY(backend().requests().isEmpty());
        backend().on("DELETE", kDelete, reply(200, Json::object()));
        backend().on("GET", kList, reply(200, balancesReply({})));
        run(state().remove(state().balances().first(), ui));
        // The fake joins title, question and button text with a bar. The year in the question is
        // the one of the listed balance.
        QCOMPARE(ui.confirmations.last(), QStringLiteral("Delete opening balance?|Delete opening balance for fiscal "
                                                         "year 2026?|Delete"));
        QCOMPARE(_fixture->requestsTo("accounting/opening-balances/delete").first().query(),
                 QByteArray("company_id=c1&opening_balance_id=ob1"));
        QVERIFY(_fixture->requestsTo("accounting/ledger-accounts/list").isEmpty());
        QVERIFY(state().balances().isEmpty());
    }

    // The accounts are requested first and the balances only after they succeeded, so a failure
    // there ends the load with the error set and busy released.
    void failedAccountsLoadNoBalances()
    {
        backend().on("GET", kAccounts, reply(500, {{"error", "down"}}));
        run(state().reloadAll());
        QVERIFY(_fixture->requestsTo("accounting/opening-balances/list").isEmpty());
        QCOMPARE(state().error(), std::optional<QString>(QStringLiteral("Exception: HTTP 500: {\"error\":\"down\"}")));
        QVERIFY(!state().busy());
    }
};

} // namespace tst_opening_balances_state

// The state needs only an event loop and no window, so a QCoreApplication is enough. The generated
// moc code follows because the test class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_opening_balances_state::TestOpeningBalancesState)
#include "tst_opening_balances_state.moc"
