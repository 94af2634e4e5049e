/*
 * Builds the screenshot scenes for payments, supplier payment allocations and bank transactions.
 * The *Body() functions write canned JSON lists whose ids refer to one another,
 * signInWithReplies() assigns them to API paths, and place() puts the real page into the window.
 * Dialog scenes first build the page behind them and then run an open function, which shows the
 * dialog and, for payments and bank transactions, fills in unusable text and submits it. The
 * bodies deliberately contain gaps and ids without a counterpart, so changing an id in one of them
 * can change what another scene shows.
 */
#include "tools/screenshot/payment_flows_screens.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "toolkit/clock.h"
#include "toolkit/dialog_host.h"
#include "tools/screenshot/screen_reply_server.h"
#include "views/desktop/accounting/payments/bank_transaction_dialog.h"
#include "views/desktop/accounting/payments/desktop_bank_transactions_content.h"
#include "views/desktop/accounting/payments/desktop_payments_content.h"
#include "views/desktop/accounting/payments/payment_dialog.h"
#include "views/desktop/accounting/payments/supplier_payment_allocations_dialog.h"

#include <nlohmann/json.hpp>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace payment_flow_shots {

using OJson = nlohmann::ordered_json;
using mervane_shared::AccountingPaymentDirection;

// Accounts a1 and a2 are active and have a currency. The third is inactive, has none, and its long
// name puts the column width to the test.
QByteArray accountsBody()
{
    const OJson list = OJson::array(
        {{{"id", "a1"}, {"method", "bank_transfer"}, {"name", "Geschäftskonto Hausbank"}, {"currency", "EUR"}, {"active", true}},
         {{"id", "a2"}, {"method", "cash"}, {"name", "Barkasse Werkstatt"}, {"currency", "EUR"}, {"active", true}},
         {{"id", "a3"}, {"method", "bank_transfer"}, {"name", "Altes Girokonto mit einem sehr langen Namen bei der Sparkasse"},
          {"active", false}}});
    // A braced list of one name and value pair becomes a JSON object, here `{"payment_accounts":
    // [...]}`. The other bodies are wrapped the same way.
    return QByteArray::fromStdString(OJson{{"payment_accounts", list}}.dump());
}

// One supplier is a company and one a person with first and last name only, so both ways of naming
// a supplier occur.
QByteArray suppliersBody()
{
    const OJson list = OJson::array({{{"id", "s1"}, {"company_name", "Stahlhandel Nord GmbH"}},
                                     {{"id", "s2"}, {"first_name", "Petra"}, {"last_name", "Lange"}}});
    return QByteArray::fromStdString(OJson{{"suppliers", list}}.dump());
}

// Amounts are positive in both directions; the page is told the direction separately. Outgoing row
// p1 has a known account and supplier, p2 has just a counterparty name and a fee, and p3 points to
// account "gone" and supplier s9, which are in neither list. Incoming row p5 has only a date, an
// amount and a currency.
QByteArray paymentsBody(bool outgoing)
{
    const OJson list = outgoing
        ? OJson::array({{{"id", "p1"}, {"paid_at", "2026-03-01T00:00:00.000"}, {"amount", 1000.0}, {"currency", "EUR"},
                         {"payment_account_id", "a1"}, {"payment_method", "bank_transfer"}, {"supplier_id", "s1"},
                         {"reference", "Stahlträger März, Teilzahlung"}},
                        {{"id", "p2"}, {"paid_at", "2026-02-27T00:00:00.000"}, {"amount", 850}, {"currency", "EUR"},
                         {"payment_account_id", "a1"}, {"counterparty_name", "Immobilien Vogt"}, {"reference", "Miete Lager"},
                         {"fee_amount", 1.5}},
                        {{"id", "p3"}, {"paid_at", "2026-02-20T09:00:00Z"}, {"amount", 23.8}, {"currency", "EUR"},
                         {"payment_account_id", "gone"}, {"supplier_id", "s9"}}})
        : OJson::array({{{"id", "p4"}, {"paid_at", "2026-02-24T00:00:00.000"}, {"amount", 1190.0}, {"currency", "EUR"},
                         {"payment_account_id", "a1"}, {"payment_method", "bank_transfer"}, {"customer_id", "k1"},
                         {"counterparty_name", "Bäckerei Schulze GmbH"}, {"reference", "Rechnung RE-2026-0001"}},
                        {{"id", "p5"}, {"paid_at", "2026-02-18T00:00:00.000"}, {"amount", 45}, {"currency", "EUR"}}});
    return QByteArray::fromStdString(OJson{{"payments", list}}.dump());
}

// Both rows belong to payment p1. The first points to invoice d1, while "d-old" is not among the
// documents of documentsBody(). Together they come to 1012.50, against the 1000.00 of p1 itself.
QByteArray allocationsBody(bool rows)
{
    const OJson list = rows ? OJson::array({{{"id", "x1"}, {"payment_id", "p1"}, {"purchase_document_id", "d1"}, {"amount", 1000.0}},
                                            {{"id", "x2"}, {"payment_id", "p1"}, {"purchase_document_id", "d-old"}, {"amount", 12.5}}})
                            : OJson::array();
    // Without rows the list is still an array, so the reply reads `{"allocations": []}`; a
    // default-made OJson would give null.
    return QByteArray::fromStdString(OJson{{"allocations", list}}.dump());
}

// Three final documents of different types. Only the invoice d1 is used by an allocation, and only
// it has an issue date.
QByteArray documentsBody()
{
    const OJson list = OJson::array(
        {{{"id", "d1"}, {"doc_type", "supplier_invoice"}, {"status", "final"}, {"number", "ER-2026-0001"},
          {"issued_date", "2026-02-09T00:00:00.000"}},
         {{"id", "d2"}, {"doc_type", "supplier_credit_note"}, {"status", "final"}, {"number", "LG-2026-0001"}},
         {{"id", "d3"}, {"doc_type", "purchase_order"}, {"status", "final"}, {"number", "B-2026-0001"}}});
    return QByteArray::fromStdString(OJson{{"documents", list}}.dump());
}

// Here the sign carries the direction, unlike in paymentsBody(): -1000.00 in b1 corresponds to the
// outgoing payment p1, and 1190 in b2 to the incoming p4. Row b4 lacks date, currency and
// counterparty and names an account that does not exist.
QByteArray bankBody()
{
    const OJson list = OJson::array(
        {{{"id", "b1"}, {"booking_date", "2026-03-01T00:00:00.000"}, {"amount", -1000.0}, {"currency", "EUR"},
          {"payment_account_id", "a1"}, {"counterparty_name", "Stahlhandel Nord GmbH"}, {"reference", "Stahlträger März"},
          {"source", "import"}},
         {{"id", "b2"}, {"booking_date", "2026-02-27"}, {"amount", 1190}, {"currency", "EUR"}, {"payment_account_id", "a1"},
          {"counterparty_name", "Bäckerei Schulze GmbH"}, {"reference", "Rechnung RE-2026-0001"}, {"source", "api"}},
         {{"id", "b3"}, {"booking_date", "2026-02-26T00:00:00.000"}, {"amount", -23.8}, {"currency", "EUR"},
          {"payment_account_id", "a2"}, {"counterparty_name", "Tankstelle am Ring"}, {"source", "manual"}},
         {{"id", "b4"}, {"amount", 5}, {"payment_account_id", "gone"}, {"source", "swift"}}});
    return QByteArray::fromStdString(OJson{{"bank_transactions", list}}.dump());
}

// The layout makes the page a child of the window, which then owns it; callers pass a page without
// a parent. The window must not have a layout yet.
void place(QWidget &window, QWidget *page)
{
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

// The callable keeps a reference to the context and asks for the localizations at each call, so
// the context has to outlive every dialog that holds the result.
RecordLanguage languageOf(EngineContext &context)
{
    return RecordLanguage([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
}

// Both directions load from the same path, so the caller has to pass a `list` that suits
// `outgoing`. The replies are set before the page is made, so that its first request already finds
// them.
void buildPayments(EngineContext &context, QWidget &window, bool outgoing, QByteArray list)
{
    signInWithReplies(context,
                      {{"/api/accounting/payment-accounts/list", accountsBody()},
                       {"/api/accounting/suppliers/list", suppliersBody()},
                       {"/api/accounting/payments/list", std::move(list)},
                       {"/api/accounting/supplier-payment-allocations/list", allocationsBody(true)},
                       {"/api/accounting/purchase-documents/list", documentsBody()}},
                      window);
    const char *key = outgoing ? "paymentsOut" : "paymentsIn";
    place(window, new DesktopPaymentsContent(context, true, context.localizations().accountingItemTitle(QString::fromLatin1(key)),
                                             outgoing ? AccountingPaymentDirection::outFlow : AccountingPaymentDirection::inFlow));
}

// Same page and data as the outgoing payments scene, except that `rows` decides whether the
// allocation list has entries.
void buildAllocations(EngineContext &context, QWidget &window, bool rows)
{
    signInWithReplies(context,
                      {{"/api/accounting/payment-accounts/list", accountsBody()},
                       {"/api/accounting/suppliers/list", suppliersBody()},
                       {"/api/accounting/payments/list", paymentsBody(true)},
                       {"/api/accounting/supplier-payment-allocations/list", allocationsBody(rows)},
                       {"/api/accounting/purchase-documents/list", documentsBody()}},
                      window);
    place(window, new DesktopPaymentsContent(context, true, context.localizations().accountingItemTitle(QStringLiteral("paymentsOut")),
                                             AccountingPaymentDirection::outFlow));
}

// The ids p1 and s1 are those of the first outgoing payment and its supplier, and p1 is also the
// payment in the allocation rows. The dialog gets the context's API, so it depends on the replies
// that buildAllocations() has set.
void openAllocations(EngineContext &context, QWidget &window)
{
    DialogHost::open(&window,
                     new SupplierPaymentAllocationsDialog(context.api(), context.log(), languageOf(context), QStringLiteral("c1"),
                                                          QStringLiteral("p1"), QStringLiteral("s1")),
                     true);
}

// The account and supplier to choose from are passed in directly instead of being loaded. The date
// comes from the context's clock, not from the system.
void openPaymentDialog(EngineContext &context, QWidget &window, bool outgoing)
{
    const RecordLanguage language = languageOf(context);
    auto *dialog = new PaymentDialog(
        language, language.pick(QStringLiteral("Zahlung hinzufügen"), QStringLiteral("Add payment")),
        outgoing ? AccountingPaymentDirection::outFlow : AccountingPaymentDirection::inFlow, std::nullopt,
        {*mervane_shared::PaymentAccount::fromJson({{"id", "a1"}, {"name", "Geschäftskonto Hausbank"}})},
        {*mervane_shared::Supplier::fromJson({{"id", "s1"}, {"company_name", "Stahlhandel Nord GmbH"}})},
        context.clock().today());
    DialogHost::open(&window, dialog, true);
    // The field is found by its object name and used without a null check, so "paymentFee" must
    // match the name given in PaymentDialog. "abc" is no number, so save() meets a fee it cannot
    // read.
    dialog->findChild<QLineEdit *>(QStringLiteral("paymentFee"))->setText(QStringLiteral("abc"));
    dialog->save();
}

// Needs only the accounts and the transactions; `list` may also be an empty or unreadable body.
void buildBank(EngineContext &context, QWidget &window, QByteArray list)
{
    signInWithReplies(context,
                      {{"/api/accounting/payment-accounts/list", accountsBody()},
                       {"/api/accounting/bank-transactions/list", std::move(list)}},
                      window);
    place(window, new DesktopBankTransactionsContent(context, true));
}

// Works like openPaymentDialog(), but with a valid negative amount, -428.00, next to a value date
// that is no date.
void openBankDialog(EngineContext &context, QWidget &window)
{
    auto *dialog = new BankTransactionDialog(
        languageOf(context), {*mervane_shared::PaymentAccount::fromJson({{"id", "a1"}, {"name", "Geschäftskonto Hausbank"}})},
        context.clock().today());
    DialogHost::open(&window, dialog, true);
    // Both names must match object names in BankTransactionDialog, as the results are used
    // unchecked.
    dialog->findChild<QLineEdit *>(QStringLiteral("bankTransactionAmount"))->setText(QStringLiteral("-428.00"));
    dialog->findChild<QLineEdit *>(QStringLiteral("bankTransactionValueDate"))->setText(QStringLiteral("x"));
    // Submits after both fields are set, so the dialog is shown in the state it has after that
    // attempt.
    dialog->create();
}

} // namespace payment_flow_shots

QList<Screen> paymentFlowsScreens()
{
    using namespace payment_flow_shots;
    // The empty scenes send a valid list without entries, while the error scenes send "FAIL",
    // which is not JSON. Each dialog scene reuses the builder of its page, so the page behind the
    // dialog is filled as well.
    return {
        {QStringLiteral("payments-in"), [](EngineContext &c, QWidget &w) { buildPayments(c, w, false, paymentsBody(false)); }, {}},
        {QStringLiteral("payments-out"), [](EngineContext &c, QWidget &w) { buildPayments(c, w, true, paymentsBody(true)); }, {}},
        {QStringLiteral("payments-empty"),
         [](EngineContext &c, QWidget &w) { buildPayments(c, w, true, QByteArrayLiteral(R"({"payments": []})")); }, {}},
        {QStringLiteral("payments-error"),
         [](EngineContext &c, QWidget &w) { buildPayments(c, w, false, QByteArrayLiteral("FAIL")); }, {}},
        {QStringLiteral("payment-dialog-in"), [](EngineContext &c, QWidget &w) { buildPayments(c, w, false, paymentsBody(false)); },
         [](EngineContext &c, QWidget &w) { openPaymentDialog(c, w, false); }},
        {QStringLiteral("payment-dialog-out"), [](EngineContext &c, QWidget &w) { buildPayments(c, w, true, paymentsBody(true)); },
         [](EngineContext &c, QWidget &w) { openPaymentDialog(c, w, true); }},
        {QStringLiteral("supplier-allocations"), [](EngineContext &c, QWidget &w) { buildAllocations(c, w, true); },
         &openAllocations},
        {QStringLiteral("supplier-allocations-empty"), [](EngineContext &c, QWidget &w) { buildAllocations(c, w, false); },
         &openAllocations},
        {QStringLiteral("bank-transactions"), [](EngineContext &c, QWidget &w) { buildBank(c, w, bankBody()); }, {}},
        {QStringLiteral("bank-transactions-empty"),
         [](EngineContext &c, QWidget &w) { buildBank(c, w, QByteArrayLiteral(R"({"bank_transactions": []})")); }, {}},
        {QStringLiteral("bank-transactions-error"),
         [](EngineContext &c, QWidget &w) { buildBank(c, w, QByteArrayLiteral("FAIL")); }, {}},
        {QStringLiteral("bank-transaction-dialog"), [](EngineContext &c, QWidget &w) { buildBank(c, w, bankBody()); },
         &openBankDialog},
    };
}

} // namespace palvero::screenshot
