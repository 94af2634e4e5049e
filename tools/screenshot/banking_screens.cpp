/*
 * Supplies the bank reconciliation and SEPA batch screens and their four dialogs, with canned JSON
 * as the server's answers. A build function signs in with the replies, places the page in the
 * window and, given a row number, selects that row when the list arrives. The openers then put a
 * dialog with its own sample data over the window, and three of them call save() to show how the
 * form responds. The samples refer to one another by id, such as a1 for an account, so an id has
 * to change everywhere at once.
 */
#include "tools/screenshot/banking_screens.h"

#include "global/engine_context.h"
#include "toolkit/clock.h"
#include "toolkit/dialog_host.h"
#include "tools/screenshot/screen_reply_server.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/banking/desktop_bank_reconciliation_content.h"
#include "views/desktop/accounting/banking/desktop_sepa_batches_content.h"
#include "views/desktop/accounting/banking/reconciliation_dialogs.h"
#include "views/desktop/accounting/banking/sepa_dialogs.h"

#include <nlohmann/json.hpp>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace banking_shots {

using OJson = nlohmann::ordered_json;

QByteArray accountsBody()
{
    const OJson list = OJson::array(
        {{{"id", "a1"}, {"method", "bank_transfer"}, {"name", "Geschäftskonto Hausbank"}, {"currency", "EUR"}},
         {{"id", "a2"}, {"method", "sepa_dd"}, {"name", "Lastschriftkonto"}, {"currency", "EUR"}}});
    return QByteArray::fromStdString(OJson{{"payment_accounts", list}}.dump());
}

// Row order matters because screens select by index: row 0 is the open r1, row 1 the closed r2. r3
// names an account that accountsBody() does not have, and has a bare date and no period end.
QByteArray reconciliationsBody()
{
    const OJson list = OJson::array(
        {{{"id", "r1"}, {"payment_account_id", "a1"}, {"period_from", "2026-03-01T00:00:00.000"},
          {"period_to", "2026-03-31T00:00:00.000"}, {"status", "open"}},
         {{"id", "r2"}, {"payment_account_id", "a1"}, {"period_from", "2026-02-01T00:00:00.000"},
          {"period_to", "2026-02-28T00:00:00.000"}, {"status", "closed"}},
         {{"id", "r3"}, {"payment_account_id", "gone"}, {"period_from", "2026-01-01"}, {"status", "reopened"}}});
    return QByteArray::fromStdString(OJson{{"bank_reconciliations", list}}.dump());
}

QByteArray transactionsBody()
{
    const OJson list = OJson::array(
        {{{"id", "t1"}, {"booking_date", "2026-03-02T00:00:00.000"}, {"amount", -428.0}, {"payment_account_id", "a1"},
          {"reference", "Stahlprofile Lieferung April"}},
         {{"id", "t2"}, {"booking_date", "2026-02-24T00:00:00.000"}, {"amount", 1190}, {"payment_account_id", "a1"}}});
    return QByteArray::fromStdString(OJson{{"bank_transactions", list}}.dump());
}

// m2 differs from m1 on purpose-built points: no payment id, a negative amount, and a timestamp
// without the trailing Z.
QByteArray matchesBody()
{
    const OJson list = OJson::array(
        {{{"id", "m1"}, {"bank_transaction_id", "3f6c1d2e-8a4b-4c7e-9d15-2b8e6a0f4c31"},
          {"payment_id", "b7e2a9c4-51d3-4f86-a0e7-6c9d3b2f1e58"}, {"matched_amount", 1190},
          {"created_at", "2026-02-28T16:05:12.345Z"}},
         {{"id", "m2"}, {"bank_transaction_id", "9a0d4e7b-2c61-4b3f-8e95-d1f7a6c2b034"}, {"matched_amount", -12.5}, {"created_at", "2026-02-28T17:00:00.000"}}});
    return QByteArray::fromStdString(OJson{{"matches", list}}.dump());
}

// b3 is the sparse case, with no status, date or message id and an unknown account. Keep b1 first:
// the item dialog names it and its screen selects row 0.
QByteArray batchesBody()
{
    const OJson list = OJson::array(
        {{{"id", "b1"}, {"batch_type", "credit_transfer"}, {"status", "draft"}, {"payment_account_id", "a1"},
          {"execution_date", "2026-03-04T00:00:00.000"}, {"message_id", "MSG-20260304-002"}},
         {{"id", "b2"}, {"batch_type", "direct_debit"}, {"status", "executed"}, {"payment_account_id", "a2"},
          {"execution_date", "2026-02-17T00:00:00.000"}, {"message_id", "MSG-20260217-001"}},
         {{"id", "b3"}, {"batch_type", "instant"}, {"payment_account_id", "gone"}}});
    return QByteArray::fromStdString(OJson{{"sepa_batches", list}}.dump());
}

// The rows grow sparser: i2 has no status or end-to-end id, and i3 has no amount or name and a
// currency of one space, which tests blank as well as absent values.
QByteArray itemsBody()
{
    const OJson list = OJson::array(
        {{{"id", "i1"}, {"amount", 428.0}, {"currency", "EUR"}, {"counterparty_name", "Stahlhandel Nord GmbH"},
          {"end_to_end_id", "E2E-4F2A"}, {"status", "pending"}},
         {{"id", "i2"}, {"amount", 237.5}, {"currency", "EUR"}, {"payment_id", "p7"}, {"counterparty_name", "Schrauben Meier KG"}},
         {{"id", "i3"}, {"currency", " "}}});
    return QByteArray::fromStdString(OJson{{"items", list}}.dump());
}

// Needs a window without a layout, since a QWidget takes one at a time. Adding the page makes the
// window its owner.
void place(QWidget &window, QWidget *page)
{
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

// Passes a callback, so the texts are looked up in the context when needed. The context is held by
// reference and must outlive the returned object.
RecordLanguage languageOf(EngineContext &context)
{
    return RecordLanguage([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
}

/// `select` picks a row once the list has come.
void buildReconciliation(EngineContext &context, QWidget &window, QByteArray list, int select)
{
    // Just the reconciliation list varies between screens; the empty and failed ones still get
    // accounts, transactions and matches.
    signInWithReplies(context,
                      {{"/api/accounting/payment-accounts/list", accountsBody()},
                       {"/api/accounting/bank-reconciliations/list", std::move(list)},
                       {"/api/accounting/bank-transactions/list", transactionsBody()},
                       {"/api/accounting/bank-reconciliations/matches/list", matchesBody()}},
                      window);
    auto *page = new DesktopBankReconciliationContent(context, true);
    place(window, page);
    if (select < 0)
        return;
    QObject::connect(&page->viewModel(), &BankReconciliationViewModel::reconciliationsChanged, page, [page, select] {
        // The signal can come more than once, so an existing selection is left alone. The size
        // check keeps the index in range: with three rows and select 1, 3 > 1 holds and r2 is
        // picked.
        if (!page->viewModel().selectedId() && page->viewModel().reconciliations().size() > select)
            page->selectRow(select);
    });
}

// Works as buildReconciliation() does, with recordsReset as the signal that rows have arrived. A
// negative select leaves the list unselected.
void buildBatches(EngineContext &context, QWidget &window, QByteArray list, int select)
{
    signInWithReplies(context,
                      {{"/api/accounting/payment-accounts/list", accountsBody()},
                       {"/api/accounting/sepa-batches/list", std::move(list)},
                       {"/api/accounting/sepa-batches/items/list", itemsBody()}},
                      window);
    auto *page = new DesktopSepaBatchesContent(context, true);
    place(window, page);
    if (select < 0)
        return;
    QObject::connect(&page->controller(), &RecordPageController::recordsReset, page, [page, select] {
        if (!page->controller().selectedId() && page->controller().records().size() > select)
            page->selectRow(select);
    });
}

// The results of fromJson() are dereferenced directly, so both objects must stay parseable. The
// ids match those in accountsBody().
QList<mervane_shared::PaymentAccount> dialogAccounts()
{
    return {*mervane_shared::PaymentAccount::fromJson({{"id", "a1"}, {"name", "Geschäftskonto Hausbank"}}),
            *mervane_shared::PaymentAccount::fromJson({{"id", "a2"}, {"name", "Lastschriftkonto"}})};
}

// Saves a new reconciliation untouched, so the picture shows how the form answers an entry nobody
// has edited.
void openReconciliationDialog(EngineContext &context, QWidget &window)
{
    auto *dialog = new ReconciliationDialog(languageOf(context), context.localizations(), std::nullopt, dialogAccounts(),
                                            context.clock().today());
    DialogHost::open(&window, dialog, true);
    dialog->save();
}

void openMatchDialog(EngineContext &context, QWidget &window)
{
    // Repeats t1 and t2 from transactionsBody(), because the dialog is handed its transactions
    // instead of taking them from the page.
    auto *dialog = new MatchDialog(languageOf(context),
                                   {Json{{"id", "t1"}, {"booking_date", "2026-03-02T00:00:00.000"}, {"amount", -428.0},
                                         {"reference", "Stahlprofile Lieferung April"}},
                                    Json{{"id", "t2"}, {"booking_date", "2026-02-24T00:00:00.000"}, {"amount", 1190}}});
    DialogHost::open(&window, dialog, true);
    // Fields are found by object name and used directly, so these names must match the ones the
    // dialog sets.
    dialog->findChild<QLineEdit *>(QStringLiteral("matchPaymentId"))->setText(QStringLiteral("p4"));
    dialog->findChild<QLineEdit *>(QStringLiteral("matchAmount"))->setText(QStringLiteral("12,5"));
    dialog->save();
}

// The values repeat b1 from batchesBody(), so the dialog edits a batch that is also in the list
// behind it. Unlike the other openers, this one does not save.
void openBatchDialog(EngineContext &context, QWidget &window)
{
    const std::optional<mervane_shared::AccountingSepaBatch> batch = mervane_shared::AccountingSepaBatch::fromJson(
        Json{{"id", "b1"}, {"batch_type", "credit_transfer"}, {"status", "draft"}, {"payment_account_id", "a1"},
             {"execution_date", "2026-03-04T00:00:00.000"}, {"message_id", "MSG-20260304-002"}});
    DialogHost::open(&window, new SepaBatchDialog(batch, dialogAccounts(), context.clock().now()), true);
}

// Fills in the counterparty name alone before save(), leaving the other fields as the dialog set
// them up.
void openItemDialog(EngineContext &, QWidget &window)
{
    auto *dialog = new SepaItemDialog(std::nullopt, QStringLiteral("b1"));
    DialogHost::open(&window, dialog, true);
    dialog->findChild<QLineEdit *>(QStringLiteral("sepaItemCounterpartyName"))->setText(QStringLiteral("Schrauben Meier KG"));
    dialog->save();
}

} // namespace banking_shots

QList<Screen> bankingScreens()
{
    using namespace banking_shots;
    // The last argument is the row: 1 shows the closed r2, 0 gives the open r1 or the batch b1,
    // and -1 selects nothing.
    return {
        {QStringLiteral("bank-reconciliation"),
         [](EngineContext &c, QWidget &w) { buildReconciliation(c, w, reconciliationsBody(), 1); }, {}},
        {QStringLiteral("bank-reconciliation-empty"),
         [](EngineContext &c, QWidget &w) {
             buildReconciliation(c, w, QByteArrayLiteral(R"({"bank_reconciliations": []})"), -1);
         },
         {}},
        {QStringLiteral("bank-reconciliation-error"),
         [](EngineContext &c, QWidget &w) { buildReconciliation(c, w, QByteArrayLiteral("FAIL"), -1); }, {}},
        {QStringLiteral("reconciliation-dialog"),
         [](EngineContext &c, QWidget &w) { buildReconciliation(c, w, reconciliationsBody(), -1); }, &openReconciliationDialog},
        {QStringLiteral("match-dialog"), [](EngineContext &c, QWidget &w) { buildReconciliation(c, w, reconciliationsBody(), 0); },
         &openMatchDialog},
        {QStringLiteral("sepa-batches"), [](EngineContext &c, QWidget &w) { buildBatches(c, w, batchesBody(), 0); }, {}},
        {QStringLiteral("sepa-batches-empty"),
         [](EngineContext &c, QWidget &w) { buildBatches(c, w, QByteArrayLiteral(R"({"sepa_batches": []})"), -1); }, {}},
        {QStringLiteral("sepa-batches-error"),
         [](EngineContext &c, QWidget &w) { buildBatches(c, w, QByteArrayLiteral("FAIL"), -1); }, {}},
        {QStringLiteral("sepa-batch-dialog"), [](EngineContext &c, QWidget &w) { buildBatches(c, w, batchesBody(), -1); },
         &openBatchDialog},
        {QStringLiteral("sepa-item-dialog"), [](EngineContext &c, QWidget &w) { buildBatches(c, w, batchesBody(), 0); },
         &openItemDialog},
    };
}

} // namespace palvero::screenshot
