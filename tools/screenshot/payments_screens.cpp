/*
 * Builds the windows for the payment account, payment term and transfer screenshots from canned
 * JSON. Each builder first hands the reply bodies, keyed by request path, to signInWithReplies and
 * then places the page, so the answers are in place before the page exists. Optional follow-up
 * steps get the same window later and reach its widgets through findChild, by type or object name.
 * The transfers refer to accounts by id, so those two bodies have to be edited together.
 */
#include "tools/screenshot/payments_screens.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/dialog_host.h"
#include "tools/screenshot/screen_reply_server.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/accounting/payments/desktop_payment_accounts_content.h"
#include "views/desktop/accounting/payments/desktop_payment_terms_content.h"
#include "views/desktop/accounting/payments/desktop_transfers_content.h"
#include "views/desktop/accounting/payments/payment_account_dialog.h"
#include "views/desktop/accounting/payments/payment_term_dialog.h"
#include "views/desktop/accounting/records/record_table_page.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace payments_shots {

using OJson = nlohmann::ordered_json;

// The last two rows are the odd ones: a5 is inactive and has a bank name and IBAN but no name, and
// a6 has no currency. Only a1 carries is_default; the other rows leave the key out instead of
// setting it to false.
QByteArray accountsBody()
{
    const OJson list = OJson::array(
        {{{"id", "a1"}, {"method", "bank_transfer"}, {"name", "Geschäftskonto Hausbank"}, {"currency", "EUR"},
          {"is_default", true}, {"active", true}},
         {{"id", "a2"}, {"method", "sepa_dd"}, {"name", "Lastschriftkonto"}, {"currency", "EUR"}, {"active", true}},
         {{"id", "a3"}, {"method", "cash"}, {"name", "Barkasse Werkstatt"}, {"currency", "EUR"}, {"active", true}},
         {{"id", "a4"}, {"method", "paypal"}, {"name", "Online-Zahlungen"}, {"currency", "EUR"}, {"active", true}},
         {{"id", "a5"}, {"method", "bank_transfer"}, {"bank_name", "Sparkasse"}, {"iban", "DE44 1001 0010"},
          {"currency", "EUR"}, {"active", false}},
         {{"id", "a6"}, {"method", "crypto"}, {"name", "Unbekannt"}, {"active", true}}});
    // dump() throws on strings that are not valid UTF-8, so the umlauts above rely on this source
    // being compiled as UTF-8.
    return QByteArray::fromStdString(OJson{{"payment_accounts", list}}.dump());
}

QByteArray termsBody()
{
    // t2 has the discount fields and a text: 100 EUR paid within 10 days would cost 98 EUR. t3 has
    // zero days and t4 is inactive.
    const OJson list = OJson::array(
        {{{"id", "t1"}, {"name", "Net 14"}, {"days_net", 14}, {"is_default", true}, {"active", true}},
         {{"id", "t2"}, {"name", "2 % Skonto 10 Tage, 30 netto"}, {"days_net", 30}, {"discount_percent", 2.0},
          {"discount_days", 10},
          {"text_template", "Zahlbar innerhalb von 30 Tagen netto, bei Zahlung innerhalb von 10 Tagen mit 2 % Skonto."},
          {"active", true}},
         {{"id", "t3"}, {"name", "Sofort fällig"}, {"days_net", 0}, {"active", true}},
         {{"id", "t4"}, {"name", "Net 60 (alt)"}, {"days_net", 60}, {"active", false}}});
    return QByteArray::fromStdString(OJson{{"payment_terms", list}}.dump());
}

QByteArray transfersBody()
{
    // u1 and u2 run in opposite directions between a3 and a1. u3 names a source account, "gone",
    // that accountsBody does not list, has no reference, and gives its amount as an integer, so it
    // is sent as 80 and not 80.0.
    const OJson list = OJson::array(
        {{{"id", "u1"}, {"value_date", "2026-03-01T00:00:00.000"}, {"amount", 1250.0}, {"currency", "EUR"},
          {"from_payment_account_id", "a3"}, {"to_payment_account_id", "a1"}, {"reference", "Einzahlung Tageseinnahmen"}},
         {{"id", "u2"}, {"value_date", "2026-02-20T00:00:00.000"}, {"amount", 300.0}, {"currency", "EUR"},
          {"from_payment_account_id", "a1"}, {"to_payment_account_id", "a3"}, {"reference", "Wechselgeld Kasse"}},
         {{"id", "u3"}, {"value_date", "2026-02-10T00:00:00.000"}, {"amount", 80}, {"currency", "EUR"},
          {"from_payment_account_id", "gone"}, {"to_payment_account_id", "a3"}}});
    return QByteArray::fromStdString(OJson{{"transfers", list}}.dump());
}

void place(QWidget &window, QWidget *page)
{
    // The window must not have a layout yet, as a widget accepts only one. Adding the page makes
    // it a child of the window, which then owns it and lets the later steps find it.
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

void buildAccounts(EngineContext &context, QWidget &window)
{
    signInWithReplies(context, {{"/api/accounting/payment-accounts/list", accountsBody()}}, window);
    place(window, new DesktopPaymentAccountsContent(context, true, QStringLiteral("Payment Methods"), std::nullopt, true));
}

/// Scrolls the wide card of the page to its right end.
void scrollCardRight(EngineContext &, QWidget &window)
{
    for (auto *area : window.findChildren<QScrollArea *>()) {
        // The maximum is the content width less the visible width at this moment, so the card must
        // be laid out by now: 1400 px of content in a 1000 px view scrolls to 400. Where
        // everything fits, the maximum is 0 and nothing moves.
        if (area->objectName().endsWith(QStringLiteral("TableArea")))
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    }
}

void openAccountDialog(QWidget &window, bool provider)
{
    auto *dialog = new PaymentAccountDialog(std::nullopt, std::nullopt, true);
    DialogHost::open(&window, dialog, false);
    dialog->findChild<QLineEdit *>(QStringLiteral("paymentAccountName"))->setText(QStringLiteral("Geschäftskonto Hausbank"));
    if (provider) {
        auto *method = dialog->findChild<QComboBox *>(QStringLiteral("paymentAccountMethod"));
        method->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // it is sent by hand. Index 2 depends on the order of the entries in the combo box.
        Q_EMIT method->activated(2);
        dialog->findChild<QLineEdit *>(QStringLiteral("paymentAccountProviderName"))->setText(QStringLiteral("PayPal"));
    } else {
        dialog->findChild<QLineEdit *>(QStringLiteral("paymentAccountHolder"))->setText(QString());
        dialog->save();
    }
}

void buildTerms(EngineContext &context, QWidget &window)
{
    signInWithReplies(context, {{"/api/accounting/payment-terms/list", termsBody()}}, window);
    place(window, new DesktopPaymentTermsContent(context, true));
}

// The body is a parameter so that one builder serves the filled, empty and failed shots. The
// account list is answered in each case, because transfers carry only account ids.
void buildTransfers(EngineContext &context, QWidget &window, QByteArray body)
{
    signInWithReplies(context, {{"/api/accounting/payment-accounts/list", accountsBody()}, {"/api/accounting/transfers/list", std::move(body)}},
           window);
    place(window, new DesktopTransfersContent(context, true));
}

void openNewTransfer(EngineContext &context, QWidget &window)
{
    auto *page = window.findChild<DesktopTransfersContent *>();
    // The page is the timer's context object, so the call is dropped if the page is destroyed
    // within the 300 ms. The context is captured by reference and has to outlive the timer.
    QTimer::singleShot(300, page, [&context, page] {
        fireAndForget(page->createOrUpdate(std::nullopt), context.log(), QStringLiteral("Screenshot dialog"));
    });
}

} // namespace payments_shots

QList<Screen> paymentsScreens()
{
    using namespace payments_shots;
    return {
        {QStringLiteral("payment-accounts"), &buildAccounts, {}},
        {QStringLiteral("payment-accounts-scrolled"), &buildAccounts, &scrollCardRight},
        {QStringLiteral("payment-account-dialog-bank"), &buildAccounts,
         [](EngineContext &, QWidget &window) { openAccountDialog(window, false); }},
        {QStringLiteral("payment-account-dialog-provider"), &buildAccounts,
         [](EngineContext &, QWidget &window) { openAccountDialog(window, true); }},
        {QStringLiteral("payment-terms"), &buildTerms, {}},
        {QStringLiteral("payment-terms-scrolled"), &buildTerms, &scrollCardRight},
        {QStringLiteral("payment-term-dialog"), &buildTerms,
         [](EngineContext &, QWidget &window) {
             DialogHost::open(&window, new PaymentTermDialog(std::nullopt, {}), false);
         }},
        {QStringLiteral("transfers"), [](EngineContext &c, QWidget &w) { buildTransfers(c, w, transfersBody()); }, {}},
        {QStringLiteral("transfer-dialog"), [](EngineContext &c, QWidget &w) { buildTransfers(c, w, transfersBody()); },
         &openNewTransfer, 900},
        {QStringLiteral("transfers-empty"),
         [](EngineContext &c, QWidget &w) { buildTransfers(c, w, QByteArrayLiteral(R"({"transfers": []})")); }, {}},
        {QStringLiteral("transfers-error"), [](EngineContext &c, QWidget &w) { buildTransfers(c, w, QByteArrayLiteral("FAIL")); },
         {}},
    };
}

} // namespace palvero::screenshot
