/*
 * Checks payments, bank transactions and supplier allocations, from query strings and table cells
 * through saved forms to HTTP requests. The first tests pass JSON or form values to free functions
 * and compare the resulting text. The later ones run SupplierAllocationsViewModel against a fake
 * backend: a test registers replies, waits for the model's coroutine, then reads the recorded
 * requests and the model's lists, error and busy state. The fixture with that backend is built
 * before each run and destroyed after it, so a model must not live longer than its test function.
 */
#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/payments/bank_transaction_rules.h"
#include "viewmodels/accounting/payments/payment_rules.h"
#include "viewmodels/accounting/payments/supplier_allocations_view_model.h"
#include "viewmodels/accounting/payments/transfer_rules.h"

#include <QtTest/QTest>

namespace tst_payment_flows {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingPayment;
using mervane_shared::AccountingPaymentDirection;
using mervane_shared::PurchaseDocumentListRow;

} // namespace tst_payment_flows
// The macro specializes a template of the global namespace, so the test namespace is closed before
// it and reopened after it. It lets the enum be used as a test data column.
Q_DECLARE_METATYPE(tst_payment_flows::AccountingPaymentDirection)
namespace tst_payment_flows {

namespace {

// Comparing text is stricter than comparing Json values: 12 and 12.0 are equal as values but dump
// differently, and the tests below depend on that difference. The order of the keys counts as
// well.
QString dumped(const Json &json)
{
    return QString::fromStdString(json.dump());
}

// Encodes the parameters to text, so a comparison covers their order and percent-encoding as well
// as their values.
QString queryText(const QueryEncoder::Params &params)
{
    return QueryEncoder::query(params);
}

// The text object is a function-local static, so the reference stays valid for any language object
// or model that holds on to it.
const AppLocalizationsDe &german()
{
    static const AppLocalizationsDe texts;
    return texts;
}

const AppLocalizationsEn &english()
{
    static const AppLocalizationsEn texts;
    return texts;
}

// The lambdas capture nothing and refer only to the static texts, so the result may outlive the
// caller. Their return type is spelled out because a deduced one would return by value.
RecordLanguage languageOf(bool inEnglish)
{
    if (inEnglish)
        return RecordLanguage([]() -> const AppLocalizations & { return english(); }, false);
    return RecordLanguage([]() -> const AppLocalizations & { return german(); }, false);
}

// Five final documents, of which the model offers d1, d3 and d4; the purchase order d2 and the
// goods receipt d5 are there to be filtered out. Tests rely on d1 standing first.
Json steelDocuments()
{
    return {{"documents",
             Json::array({{{"id", "d1"}, {"doc_type", "supplier_invoice"}, {"status", "final"}, {"number", "ER-2026-0001"},
                           {"issued_date", "2026-02-10T00:00:00.000"}},
                          {{"id", "d2"}, {"doc_type", "purchase_order"}, {"status", "final"}, {"number", "B-1"}},
                          {{"id", "d3"}, {"doc_type", "supplier_credit_note"}, {"status", "final"}},
                          {{"id", "d4"}, {"doc_type", "expense"}, {"status", "final"}, {"issued_date", " 2026-02-01 "}},
                          {{"id", "d5"}, {"doc_type", "goods_receipt"}, {"status", "final"}}})}};
}

// The first allocation points at d1 from steelDocuments, the second at "gone", which is in no
// list, so its title has to fall back to the id. The amount 100 is a whole JSON number on purpose:
// its label must still read "100.0".
Json allocationList()
{
    return {{"allocations", Json::array({{{"id", "x1"}, {"payment_id", "p1"}, {"purchase_document_id", "d1"}, {"amount", 100}},
                                         {{"id", "x2"}, {"payment_id", "p1"}, {"purchase_document_id", "gone"}, {"amount", 12.5}}})}};
}

} // namespace

class TestPaymentFlows final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;

    // Usable only between init and cleanup, while the fixture exists.
    FakeBackend &backend() { return _fixture->backend(); }
    // Builds a German model on the fixture's api. The ids are company, payment and supplier in
    // that order, as the request targets below show; all three are strings, so a mix-up would
    // compile.
    std::unique_ptr<SupplierAllocationsViewModel> allocationsModel()
    {
        return std::make_unique<SupplierAllocationsViewModel>(_fixture->engine.context->api(), languageOf(false),
                                                              QStringLiteral("c1"), QStringLiteral("p1"),
                                                              QStringLiteral("s1"));
    }

private Q_SLOTS:
    // Qt Test calls this before each data row too, not just before each function, so replies and
    // recorded requests do not carry over from row to row.
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    void cleanup() { _fixture.reset(); }

    void paymentQueryPerVariant_data()
    {
        QTest::addColumn<AccountingPaymentDirection>("direction");
        // An optional column can say "no account chosen", in which case the account key is missing
        // from the query.
        QTest::addColumn<std::optional<QString>>("filter");
        QTest::addColumn<QString>("query");
        QTest::newRow("in, all accounts") << AccountingPaymentDirection::inFlow << std::optional<QString>()
                                          << QStringLiteral("direction=in&limit=200");
        QTest::newRow("out, all accounts") << AccountingPaymentDirection::outFlow << std::optional<QString>()
                                           << QStringLiteral("direction=out&limit=200");
        // The outer blanks are trimmed and the inner one is encoded, so " a 1 " travels as a%201.
        QTest::newRow("in, one account, trimmed")
            << AccountingPaymentDirection::inFlow << std::optional<QString>(QStringLiteral(" a 1 "))
            << QStringLiteral("direction=in&limit=200&payment_account_id=a%201");
        QTest::newRow("out, one account") << AccountingPaymentDirection::outFlow << std::optional<QString>(QStringLiteral("a2"))
                                          << QStringLiteral("direction=out&limit=200&payment_account_id=a2");
    }
    void paymentQueryPerVariant()
    {
        QFETCH(AccountingPaymentDirection, direction);
        QFETCH(std::optional<QString>, filter);
        QFETCH(QString, query);
        QCOMPARE(queryText(paymentListQuery(direction, filter)), query);
    }

    // The allocations button needs an outgoing payment with a supplier; opening it also an id.
    void allocationsOnlyForOutgoingSupplierPayments_data()
    {
        QTest::addColumn<AccountingPaymentDirection>("direction");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<bool>("shown");
        // Payment id and supplier id joined by a slash; empty means that no target comes back.
        QTest::addColumn<QString>("target");
        QTest::newRow("out with supplier") << AccountingPaymentDirection::outFlow
                                           << R"({"id":"p1","supplier_id":" s1 "})" << true << "p1/s1";
        QTest::newRow("out, blank supplier") << AccountingPaymentDirection::outFlow << R"({"id":"p1","supplier_id":"  "})"
                                             << false << "";
        // The button depends on direction and supplier alone, so it shows here, but without a
        // payment id there is nothing to open.
        QTest::newRow("out without id") << AccountingPaymentDirection::outFlow << R"({"supplier_id":"s1"})" << true << "";
        QTest::newRow("in with supplier") << AccountingPaymentDirection::inFlow << R"({"id":"p1","supplier_id":"s1"})"
                                          << false << "";
    }
    void allocationsOnlyForOutgoingSupplierPayments()
    {
        QFETCH(AccountingPaymentDirection, direction);
        QFETCH(QString, payment);
        QFETCH(bool, shown);
        QFETCH(QString, target);
        const Json json = Json::parse(payment.toStdString());
        QCOMPARE(showsAllocations(direction, json), shown);
        const std::optional<AllocationTarget> opened = allocationTargetOf(direction, json);
        QCOMPARE(opened ? opened->paymentId + u'/' + opened->supplierId : QString(), target);
    }

    // A supplier id wins over the bank's counterparty name, even when the index does not know it:
    // "s9" is shown as it is. The name counts only when there is no supplier id, and "—" stands
    // when both are missing.
    void counterpartyFallsBackFromSupplierToName_data()
    {
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("counterparty");
        QTest::newRow("known supplier") << R"({"supplier_id":"s1","counterparty_name":"Bank text"})"
                                        << "Stahlhandel Nord GmbH";
        QTest::newRow("person supplier") << R"({"supplier_id":" s2 "})" << "Petra Lange";
        QTest::newRow("unknown supplier") << R"({"supplier_id":"s9","counterparty_name":"Bank text"})" << "s9";
        QTest::newRow("no supplier") << R"({"counterparty_name":"  Immobilien Vogt "})" << "Immobilien Vogt";
        QTest::newRow("customer id is not looked up") << R"({"customer_id":"k1","counterparty_name":"Bäckerei"})"
                                                       << "Bäckerei";
        QTest::newRow("nothing") << R"({})" << "—";
    }
    void counterpartyFallsBackFromSupplierToName()
    {
        QFETCH(QString, payment);
        QFETCH(QString, counterparty);
        SupplierNameIndex suppliers;
        // The company name is indexed trimmed. Without one, first and last name are joined, which
        // gives "Petra Lange".
        suppliers.rebuild({Json{{"id", "s1"}, {"company_name", " Stahlhandel Nord GmbH "}},
                           Json{{"id", "s2"}, {"first_name", "Petra"}, {"last_name", "Lange"}}});
        AccountNameIndex accounts;
        accounts.rebuild({Json{{"id", "a1"}, {"name", "Hausbank"}}});
        const QStringList cells = paymentCells(Json::parse(payment.toStdString()), accounts, suppliers);
        // The counterparty is the sixth cell. value() gives an empty string if the list is too
        // short, so the comparison fails instead of the access going out of range.
        QCOMPARE(cells.value(5), counterparty);
    }

    void paymentCellsReadAsReceived()
    {
        SupplierNameIndex suppliers;
        AccountNameIndex accounts;
        accounts.rebuild({Json{{"id", "a1"}, {"name", "Hausbank"}}});
        // Half past midnight at +02:00 is 22:30 UTC on the day before, so the date cell reads
        // 2026-02-28. The amounts keep their JSON form: 1000.0 keeps its decimal and the fee 2
        // gets none.
        const Json payment = {{"paid_at", "2026-03-01T00:30:00+02:00"}, {"amount", 1000.0}, {"currency", " EUR "},
                              {"payment_account_id", "a1"}, {"payment_method", "bank_transfer"}, {"fee_amount", 2}};
        QCOMPARE(paymentCells(payment, accounts, suppliers),
                 QStringList({"2026-02-28", "1000.0", "EUR", "Hausbank", "bank_transfer", "—", "—", "2"}));
        // An account id without a loaded account is shown itself; the other cells have no value
        // and read "—".
        const Json bare = {{"payment_account_id", "a7"}};
        QCOMPARE(paymentCells(bare, accounts, suppliers),
                 QStringList({"—", "—", "—", "a7", "—", "—", "—", "—"}));
    }

    void newPaymentStartsTodayInEuro()
    {
        // Today is passed in, so the expected date does not depend on the day the test runs.
        const PaymentForm form = initialPaymentForm(std::nullopt, QDate(2026, 3, 1));
        QCOMPARE(form.paidAt, QStringLiteral("2026-03-01"));
        QCOMPARE(form.currency, QStringLiteral("EUR"));
        QVERIFY(form.amount.isEmpty());
        QVERIFY(!form.accountId);
        QVERIFY(!form.supplierId);
    }

    // What Save makes of the typed fields: the payment's keys, or why it stays open.
    void paymentSave_data()
    {
        QTest::addColumn<QString>("paidAt");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("fee");
        // An empty text means that no payment comes back. Together with feeInvalid this tells
        // three outcomes apart: saved, stopped silently, and stopped with the fee message.
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("feeInvalid");
        QTest::newRow("date and point") << "2026-03-01" << "12.50" << ""
                                        << R"({"currency":"EUR","amount":12.5,"paid_at":"2026-03-01T00:00:00.000","direction":"in"})"
                                        << false;
        // A whole amount stays a whole number in JSON, 12 and not 12.0. The fee is trimmed before
        // it is read, and an empty fee leaves its key out.
        QTest::newRow("date without dashes, whole amount") << "20251231" << "12" << " 0.5 "
                                        << R"({"currency":"EUR","amount":12,"paid_at":"2025-12-31T00:00:00.000","direction":"in","fee_amount":0.5})"
                                        << false;
        // A time with a zone is converted to UTC and marked with Z: 10:00 at +01:00 becomes 09:00.
        // A bare date becomes midnight without a zone mark.
        QTest::newRow("time and zone") << "2026-03-01T10:00:00+01:00" << "5" << ""
                                       << R"({"currency":"EUR","amount":5,"paid_at":"2026-03-01T09:00:00.000Z","direction":"in"})"
                                       << false;
        // The server takes a payment above zero and a fee from zero.
        QTest::newRow("negative amount stops") << "2026-03-01" << "-5" << "" << "" << false;
        QTest::newRow("zero amount stops") << "2026-03-01" << "0" << "" << "" << false;
        // Amount and date are valid here, so only the fee can stop the save, and only then is the
        // flag raised.
        QTest::newRow("negative fee stops with its message") << "2026-03-01" << "12.50" << "-1" << "" << true;
        QTest::newRow("day.month.year stops silently") << "31.12.2025" << "12.50" << "" << "" << false;
        QTest::newRow("decimal comma stops silently") << "2026-03-01" << "12,50" << "" << "" << false;
        QTest::newRow("unreadable fee stops with its message") << "2026-03-01" << "12.50" << "abc" << "" << true;
    }
    void paymentSave()
    {
        QFETCH(QString, paidAt);
        QFETCH(QString, amount);
        QFETCH(QString, fee);
        QFETCH(QString, written);
        QFETCH(bool, feeInvalid);
        // The opening form already holds a date and a currency. The row overwrites the date but
        // not the currency, which is why each written payment says EUR.
        PaymentForm form = initialPaymentForm(std::nullopt, QDate(2026, 3, 1));
        form.paidAt = paidAt;
        form.amount = amount;
        form.feeAmount = fee;
        const PaymentSave save = paymentFromForm(std::nullopt, AccountingPaymentDirection::inFlow, form);
        QCOMPARE(save.feeInvalid, feeInvalid);
        QCOMPARE(save.payment ? dumped(save.payment->toJson()) : QString(), written);
    }

    // An edit keeps the ids of the record, and only the id of its own direction; the backend's
    // link to a statement line and the creation time never travel.
    void editCarriesOnlyTheDirectionsIds_data()
    {
        QTest::addColumn<AccountingPaymentDirection>("direction");
        QTest::addColumn<QString>("written");
        QTest::newRow("in") << AccountingPaymentDirection::inFlow
                            << R"({"id":"p1","company_id":"c1","customer_id":"k1","currency":"EUR","amount":10,"paid_at":"2026-02-01T00:00:00.000","direction":"in"})";
        QTest::newRow("out") << AccountingPaymentDirection::outFlow
                             << R"({"id":"p1","company_id":"c1","supplier_id":"s1","currency":"EUR","amount":10,"paid_at":"2026-02-01T00:00:00.000","direction":"out"})";
    }
    void editCarriesOnlyTheDirectionsIds()
    {
        QFETCH(AccountingPaymentDirection, direction);
        QFETCH(QString, written);
        // The record carries both a customer and a supplier id, so each row can show that the
        // other one is dropped. The blank account id is left out as well, and " k1 " is written
        // trimmed.
        const std::optional<AccountingPayment> existing = AccountingPayment::fromJson(
            {{"id", "p1"}, {"company_id", "c1"}, {"customer_id", " k1 "}, {"supplier_id", "s1"}, {"currency", "EUR"},
             {"amount", 10}, {"paid_at", "2026-02-01T00:00:00.000"}, {"payment_account_id", "  "},
             {"bank_transaction_id", "b1"}, {"created_at", "2026-02-01T08:00:00.000Z"}});
        QVERIFY(existing);
        // The date passed here serves new payments only: the edited one keeps 2026-02-01.
        const PaymentForm form = initialPaymentForm(existing, QDate(2026, 3, 1));
        // The form text is "10" without decimals, so an untouched save writes the whole number 10
        // again.
        QCOMPARE(form.amount, QStringLiteral("10"));
        const PaymentSave save = paymentFromForm(existing, direction, form);
        // QVERIFY leaves the test on failure, so the dereference in the next step is reached only
        // with a payment present.
        QVERIFY(save.payment);
        QCOMPARE(dumped(save.payment->toJson()), written);
    }

    // An id the lookups lack stays; choosing "—" (no id) leaves the key out.
    void accountChoiceIsKeptOrLeftOut()
    {
        PaymentForm form = initialPaymentForm(std::nullopt, QDate(2026, 3, 1));
        // A valid amount is needed for a payment to come back at all; the dereferences below count
        // on one.
        form.amount = QStringLiteral("1");
        form.accountId = QStringLiteral("gone");
        QCOMPARE(paymentFromForm(std::nullopt, AccountingPaymentDirection::outFlow, form).payment->paymentAccountId,
                 std::optional<QString>(QStringLiteral("gone")));
        form.accountId.reset();
        const Json written = paymentFromForm(std::nullopt, AccountingPaymentDirection::outFlow, form).payment->toJson();
        QVERIFY(!written.contains("payment_account_id"));
    }

    // An id of blanks counts as no filter, like nullopt. The limit comes before the account here,
    // and there is no direction parameter.
    void bankQueryPutsLimitFirst()
    {
        QCOMPARE(queryText(bankTransactionListQuery(std::nullopt)), QStringLiteral("limit=200"));
        QCOMPARE(queryText(bankTransactionListQuery(QStringLiteral("  "))), QStringLiteral("limit=200"));
        QCOMPARE(queryText(bankTransactionListQuery(QStringLiteral(" a1 "))), QStringLiteral("limit=200&payment_account_id=a1"));
    }

    // Matching ignores case and outer blanks, so " MANUAL " is recognized. Unknown or missing
    // sources read "—".
    void sourceLabels_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("inEnglish");
        QTest::addColumn<QString>("label");
        QTest::newRow("manual de") << R"("manual")" << false << "Manuell";
        QTest::newRow("manual en") << R"(" MANUAL ")" << true << "Manual";
        QTest::newRow("import") << R"("import")" << false << "Import";
        QTest::newRow("api en") << R"("api")" << true << "api";
        QTest::newRow("unknown") << R"("bank")" << false << "—";
        QTest::newRow("absent") << "null" << true << "—";
    }
    void sourceLabels()
    {
        QFETCH(QString, source);
        QFETCH(bool, inEnglish);
        QFETCH(QString, label);
        // The function takes the raw JSON value, so the rows hold JSON text: a quoted string, or
        // null for a missing source.
        QCOMPARE(bankSourceCell(Json::parse(source.toStdString()), languageOf(inEnglish)), label);
    }

    // Unlike a payment, a bank transaction may have a negative amount. An unreadable amount stops
    // the save without any flag, while value date and balance each have their own.
    void bankTransactionSave_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("valueDate");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("dateInvalid");
        QTest::addColumn<bool>("balanceInvalid");
        // The currency is trimmed but its case is kept, so " eur " is written as "eur". Empty
        // value date and balance leave their keys out and are not errors.
        QTest::newRow("negative decimal, lower-case currency")
            << "-12.5" << "" << ""
            << R"({"payment_account_id":"a1","booking_date":"2026-03-01T00:00:00.000","currency":"eur","amount":-12.5,"source":"import","raw_payload":{}})"
            << false << false;
        // Both numbers keep the form in which they were typed: "428" stays whole and "1000.0"
        // keeps its decimal.
        QTest::newRow("whole amount, value date, balance")
            << "428" << "2026-03-02" << "1000.0"
            << R"({"payment_account_id":"a1","booking_date":"2026-03-01T00:00:00.000","value_date":"2026-03-02T00:00:00.000","currency":"eur","amount":428,"running_balance":1000.0,"source":"import","raw_payload":{}})"
            << false << false;
        QTest::newRow("decimal comma stays open") << "12,50" << "" << "" << "" << false << false;
        QTest::newRow("unreadable value date") << "1" << "x" << "" << "" << true << false;
        QTest::newRow("value date day.month.year") << "1" << "02.03.2026" << "" << "" << true << false;
        QTest::newRow("unreadable balance") << "1" << "" << "1.2.3" << "" << false << true;
    }
    void bankTransactionSave()
    {
        QFETCH(QString, amount);
        QFETCH(QString, valueDate);
        QFETCH(QString, balance);
        QFETCH(QString, written);
        QFETCH(bool, dateInvalid);
        QFETCH(bool, balanceInvalid);
        BankTxnForm form = initialBankTxnForm(QDate(2026, 3, 1));
        QCOMPARE(form.currency, QStringLiteral("EUR"));
        // These fields are set the same way for each row, so a row's outcome depends only on
        // amount, value date and balance.
        form.accountId = QStringLiteral("a1");
        form.source = mervane_shared::AccountingBankTxnSource::import;
        form.currency = QStringLiteral(" eur ");
        form.amount = amount;
        form.valueDate = valueDate;
        form.runningBalance = balance;
        const BankTxnSave save = bankTransactionFromForm(form);
        QCOMPARE(save.valueDateInvalid, dateInvalid);
        QCOMPARE(save.runningBalanceInvalid, balanceInvalid);
        QCOMPARE(save.transaction ? dumped(save.transaction->toJson()) : QString(), written);
    }

    void bankTransactionNeedsAnAccount()
    {
        BankTxnForm form = initialBankTxnForm(QDate(2026, 3, 1));
        form.amount = QStringLiteral("1");
        // The account is all that is missing: the same form is accepted two lines later, once the
        // id is set.
        QVERIFY(!bankTransactionFromForm(form).transaction);
        form.accountId = QStringLiteral("a1");
        const Json written = bankTransactionFromForm(form).transaction->toJson();
        // The source was not set here, so "manual" is what a new form starts with. The payload is
        // written as an empty object, not left out.
        QCOMPARE(written["source"], Json("manual"));
        QCOMPARE(written["raw_payload"], Json::object());
    }

    // The label is the trimmed number and the date, joined by a dot when both exist. The date is
    // trimmed but not shortened, and the id appears only when both are missing.
    void docLabels_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("label");
        QTest::newRow("number and date") << R"({"id":"d1","number":" ER-1 ","issued_date":"2026-02-10"})"
                                         << "ER-1 · 2026-02-10";
        QTest::newRow("number only") << R"({"id":"d1","number":"ER-1"})" << "ER-1";
        QTest::newRow("date only, as received") << R"({"id":"d1","issued_date":" 2026-02-10T00:00:00.000 "})"
                                                << "2026-02-10T00:00:00.000";
        QTest::newRow("neither") << R"({"id":"d1","number":"  "})" << "d1";
    }
    void docLabels()
    {
        QFETCH(QString, document);
        QFETCH(QString, label);
        const std::optional<PurchaseDocumentListRow> row = PurchaseDocumentListRow::fromJson(Json::parse(document.toStdString()));
        // fromJson gives an optional, so the row is checked before it is dereferenced.
        QVERIFY(row);
        QCOMPARE(SupplierAllocationsViewModel::docLabel(*row), label);
    }

    // Allocations first, then the final documents of the supplier; only three types are offered.
    void allocationsLoadInTurnAndOfferThreeTypes()
    {
        // Replies must be registered before the reload starts, since the model sends its requests
        // while waitFor runs.
        backend().on("GET", "/api/accounting/supplier-payment-allocations/list", reply(200, allocationList()));
        backend().on("GET", "/api/accounting/purchase-documents/list", reply(200, steelDocuments()));
        auto model = allocationsModel();
        // waitFor runs an event loop until the coroutine ends; without it the lists would be read
        // too early. The check says only that the reload ended: it holds for a failed one too, so
        // error() is checked separately.
        QVERIFY(QCoro::waitFor(finished(model->reload())));
        const QList<RecordedRequest> requests = backend().requests();
        QCOMPARE(requests.size(), 2);
        // Comparing the whole target fixes both the order of the two requests and the order of
        // their parameters.
        QCOMPARE(requests[0].target, QByteArray("/api/accounting/supplier-payment-allocations/list?company_id=c1&payment_id=p1"));
        QCOMPARE(requests[1].target,
                 QByteArray("/api/accounting/purchase-documents/list?company_id=c1&supplier_id=s1&status=final&limit=200"));
        QStringList offered;
        for (const PurchaseDocumentListRow &document : model->documents())
            offered.append(document.id);
        QCOMPARE(offered, QStringList({"d1", "d3", "d4"}));
        QCOMPARE(model->allocations().size(), 2);
        // The title comes from the loaded document d1, with its date as received. The second
        // allocation's document is not loaded, so its id stands in.
        QCOMPARE(model->allocationTitle(model->allocations()[0]), QStringLiteral("ER-2026-0001 · 2026-02-10T00:00:00.000"));
        QCOMPARE(model->allocationTitle(model->allocations()[1]), QStringLiteral("gone"));
        QCOMPARE(SupplierAllocationsViewModel::amountLabel(model->allocations()[0].amount), QStringLiteral("100.0"));
        QCOMPARE(SupplierAllocationsViewModel::amountLabel(model->allocations()[1].amount), QStringLiteral("12.5"));
        QVERIFY(!model->busy());
        QVERIFY(!model->error());
    }

    // Both lists stay as they were when the second request fails, though the first succeeded.
    void failingDocumentsRequestKeepsBothLists()
    {
        backend().on("GET", "/api/accounting/supplier-payment-allocations/list", reply(200, allocationList()));
        ReplyHandle documents = backend().on("GET", "/api/accounting/purchase-documents/list", reply(200, steelDocuments()));
        auto model = allocationsModel();
        QVERIFY(QCoro::waitFor(finished(model->reload())));
        // Registering the same route again replaces its reply. The allocations now come back
        // empty, so a model that stored each list as it arrived would hold none afterwards; the
        // two old ones prove that nothing is stored until both requests succeed.
        backend().on("GET", "/api/accounting/supplier-payment-allocations/list", reply(200, Json{{"allocations", Json::array()}}));
        backend().on("GET", "/api/accounting/purchase-documents/list", reply(500, Json{{"error", "down"}}));
        QVERIFY(QCoro::waitFor(finished(model->reload())));
        // The error text holds the status and the raw JSON body, not just the message inside it.
        QCOMPARE(model->error(), std::optional<QString>(QStringLiteral(R"(Exception: HTTP 500: {"error":"down"})")));
        QCOMPARE(model->allocations().size(), 2);
        QCOMPARE(model->documents().size(), 3);
        QVERIFY(!model->busy());
    }

    // Each row breaks one condition. All of them give the same "required field" text, in German
    // because the model is built with that language.
    void saveNeedsDocumentAndNumber_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("amount");
        QTest::newRow("decimal comma") << "d1" << "12,50";
        QTest::newRow("no document") << "" << "12.50";
        QTest::newRow("blank amount") << "d1" << "  ";
    }
    void saveNeedsDocumentAndNumber()
    {
        QFETCH(QString, document);
        QFETCH(QString, amount);
        auto model = allocationsModel();
        // A data row cannot leave a value out, so an empty text stands for no chosen document.
        model->choose(document.isEmpty() ? std::nullopt : std::optional<QString>(document));
        model->setAmountText(amount);
        QVERIFY(QCoro::waitFor(finished(model->upsert())));
        QCOMPARE(model->error(), std::optional<QString>(QStringLiteral("Pflichtfeld")));
        // The refusal comes before anything is sent, and the typed amount stays in the field for
        // correction.
        QVERIFY(backend().requests().isEmpty());
        QCOMPARE(model->amountText(), amount);
    }

    // The amount travels as a floating-point number; after the save the field is empty and the
    // document stays chosen.
    void saveSendsFloatingAmountAndReloads_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("body");
        QTest::newRow("whole") << " 100 "
                               << R"({"company_id":"c1","allocation":{"payment_id":"p1","purchase_document_id":"d1","amount":100.0}})";
        QTest::newRow("negative") << "-12.5"
                                  << R"({"company_id":"c1","allocation":{"payment_id":"p1","purchase_document_id":"d1","amount":-12.5}})";
    }
    void saveSendsFloatingAmountAndReloads()
    {
        QFETCH(QString, typed);
        QFETCH(QString, body);
        // The default reply answers the POST and the allocations list. The documents list needs
        // its own reply with d1, because the reload after a save drops a choice that is no longer
        // offered.
        backend().setDefaultReply(reply(200, Json::object()));
        backend().on("GET", "/api/accounting/purchase-documents/list", reply(200, steelDocuments()));
        auto model = allocationsModel();
        // The id is kept as given and trimmed only for sending: the body says "d1" while
        // chosenDocumentId still returns " d1 ". The blanks do not stop it from matching the
        // offered d1 either.
        model->choose(QStringLiteral(" d1 "));
        model->setAmountText(typed);
        QVERIFY(QCoro::waitFor(finished(model->upsert())));
        const QList<RecordedRequest> requests = backend().requests();
        // One save is three requests: the POST, then both lists again in the usual order.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE(requests[0].target, QByteArray("/api/accounting/supplier-payment-allocations/upsert"));
        QCOMPARE(QString::fromUtf8(requests[0].body), body);
        QCOMPARE(requests[1].path(), QByteArray("/api/accounting/supplier-payment-allocations/list"));
        QCOMPARE(requests[2].path(), QByteArray("/api/accounting/purchase-documents/list"));
        QVERIFY(model->amountText().isEmpty());
        QCOMPARE(model->chosenDocumentId(), std::optional<QString>(QStringLiteral(" d1 ")));
        QVERIFY(!model->busy());
    }

    // A chosen document that the reload no longer offers (now paid, say) is no longer chosen,
    // so Save cannot send it while the drop-down reads "Kein Dokument".
    void choiceNoLongerOfferedIsDropped()
    {
        backend().setDefaultReply(reply(200, Json::object()));
        ReplyHandle documents = backend().on("GET", "/api/accounting/purchase-documents/list", reply(200, steelDocuments()));
        auto model = allocationsModel();
        QVERIFY(QCoro::waitFor(finished(model->reload())));
        model->choose(QStringLiteral("d1"));
        model->setAmountText(QStringLiteral("100"));
        Json rest = steelDocuments();
        // Removes d1, the first entry and the chosen document, from the next reply.
        rest["documents"].erase(0);
        backend().on("GET", "/api/accounting/purchase-documents/list", reply(200, rest));
        QVERIFY(QCoro::waitFor(finished(model->upsert())));
        // The save itself succeeded; the reload that follows it clears the choice.
        QVERIFY(!model->chosenDocumentId());
        // Empties the record of earlier requests, so the last check sees only what the second save
        // sends.
        backend().takeRequests();
        // The successful save emptied the field. Without a new amount the refusal could come from
        // the blank amount and would prove nothing about the document.
        model->setAmountText(QStringLiteral("5"));
        QVERIFY(QCoro::waitFor(finished(model->upsert())));
        QCOMPARE(model->error(), std::optional<QString>(QStringLiteral("Pflichtfeld")));
        QVERIFY(backend().requests().isEmpty());
    }

    void refusedSaveShowsTheBackendsText()
    {
        backend().on("POST", "/api/accounting/supplier-payment-allocations/upsert",
                     reply(409, Json{{"error", "Zuordnungen übersteigen den Betrag"}}));
        auto model = allocationsModel();
        // An id can be chosen before any documents are loaded; it is compared with the offered
        // ones only on a reload.
        model->choose(QStringLiteral("d3"));
        model->setAmountText(QStringLiteral("1.00"));
        QVERIFY(QCoro::waitFor(finished(model->upsert())));
        QCOMPARE(model->error(),
                 std::optional<QString>(QStringLiteral(R"(Exception: HTTP 409: {"error":"Zuordnungen übersteigen den Betrag"})")));
        // After a refusal the typed amount is kept, unlike after a successful save.
        QCOMPARE(model->amountText(), QStringLiteral("1.00"));
        // Only the POST was sent: a refused save does not reload the lists.
        QCOMPARE(backend().requests().size(), 1);
        QVERIFY(!model->busy());
    }

    void deleteSendsIdsInTheBody()
    {
        backend().setDefaultReply(reply(200, Json::object()));
        auto model = allocationsModel();
        // Neither list has been loaded here, so removing works from the given document id and the
        // model's own company and payment ids alone.
        QVERIFY(QCoro::waitFor(finished(model->remove(QStringLiteral("gone")))));
        // value(0) gives a default request when none was recorded, so the comparisons fail instead
        // of reading past the end.
        const RecordedRequest request = backend().requests().value(0);
        QCOMPARE(request.method, QByteArray("DELETE"));
        QCOMPARE(request.target, QByteArray("/api/accounting/supplier-payment-allocations/delete"));
        QCOMPARE(QString::fromUtf8(request.body), QStringLiteral(R"({"company_id":"c1","payment_id":"p1","purchase_document_id":"gone"})"));
        // The delete is followed by a reload of both lists, which makes three requests.
        QCOMPARE(backend().requests().size(), 3);
    }
};

} // namespace tst_payment_flows

// The macro stands outside the namespace, so the class name is qualified. No window system is
// needed, but the application object it creates is: the network replies and waitFor depend on the
// event loop.
QTEST_GUILESS_MAIN(tst_payment_flows::TestPaymentFlows)
#include "tst_payment_flows.moc"
