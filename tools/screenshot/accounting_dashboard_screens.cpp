/*
 * Lists the accounting pictures as screens: each entry has a function that fills a window and,
 * where needed, a second one that opens a dialog over it. Dashboard pages are fed from a fixed
 * list of request paths and reply bodies, with a screen's own overrides placed before the standard
 * figures. The choice, colour and permissions dialogs share a plain workspace page as their
 * backdrop. Both kinds of page sign in before their content is created, and dialogs that wait for
 * an answer run as coroutines started with fireAndForget.
 */
#include "tools/screenshot/accounting_dashboard_screens.h"

#include "api/backend_endpoints.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/dialog_host.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/accounting/accounting_permissions_dialog.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "tools/screenshot/screen_reply_server.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_prefs.h"
#include "views/desktop/accounting/dashboard/accounting_dashboard_customize_dialog.h"
#include "views/desktop/accounting/dashboard/desktop_accounting_dashboard_content.h"

#include <nlohmann/json.hpp>

#include <QtCore/QDate>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace palvero::screenshot {

namespace {

using DashJson = nlohmann::ordered_json;

QByteArray body(const DashJson &json)
{
    // dump() throws on a string that is not valid UTF-8, so the umlauts in the figures rely on
    // this source being compiled with UTF-8 string literals.
    return QByteArray::fromStdString(json.dump());
}

// Several figures depend on each other and have to change together. Revenue rows 1231200.00 +
// 3367.89 give the total 1234567.89, the four expense rows add up to -23140.50, and the two totals
// leave 1211427.39 net profit. Output tax 1412.50 less input tax 612.51 is the 799.99 that the
// draft return for period t2 repeats.
QList<std::pair<QByteArray, QByteArray>> figures()
{
    DashJson cashRows = DashJson::array();
    // Thirty days from 1 February 2026 run on to 2 March. A sine wave on a rising line gives both
    // gains and losses: day 4 is sin(1) * 900 + 100 = 857.32, day 19 is sin(4.75) * 900 + 475 =
    // -424.36. Scaling by 100 around the rounding keeps whole cents.
    for (int day = 0; day < 30; ++day)
        cashRows.push_back({{"date", QDate(2026, 2, 1).addDays(day).toString(Qt::ISODate).toStdString()},
                            {"net", std::round((std::sin(day / 4.0) * 900 + day * 25) * 100) / 100}});
    // nlohmann reads a brace list as an object when all its entries are pairs starting with a
    // string, otherwise as an array. That is why a list with one row carries an extra pair of
    // braces and the empty one is spelled DashJson::array(). The bank transactions path with the
    // query for p1 stands before the bare path, which is its prefix.
    return {
        {"/api/accounting/reporting/profit-loss",
         body({{"profit_loss",
                {{"totals", {{"revenue", 1234567.89}, {"expense", -23140.5}, {"net_profit", 1211427.39}}},
                 {"rows",
                  {{{"account_type", "revenue"}, {"account_no", "8400"}, {"account_name", "Erlöse 19 % USt"}, {"net", 1231200.0}},
                   {{"account_type", "revenue"}, {"account_no", "8300"}, {"account_name", "Erlöse 7 % USt"}, {"net", 3367.89}},
                   {{"account_type", "expense"}, {"account_no", "4210"}, {"account_name", "Miete"}, {"net", -14500}},
                   {{"account_type", "expense"}, {"account_no", "3400"}, {"account_name", "Wareneingang Material"}, {"net", -6386.2}},
                   {{"account_type", "expense"}, {"account_no", "4530"}, {"account_name", "Laufende Kfz-Kosten"}, {"net", -2164.4}},
                   {{"account_type", "expense"}, {"account_no", "4964"}, {"account_name", "Software und Lizenzen"}, {"net", -89.9}}}}}}})},
        {"/api/accounting/reporting/cash-flow",
         body({{"cash_flow", {{"totals", {{"inflow", 18450.0}, {"outflow", 9120.35}, {"net", 9329.65}}}, {"rows", cashRows}}}})},
        {"/api/accounting/reporting/aged-receivables",
         body({{"aged_receivables",
                {{"totals", {{"current", 2400}, {"1_30", 1190}, {"31_60", 612.5}, {"61_90", 0}, {"90_plus", 350}, {"total", 4552.5}}},
                 {"rows",
                  {{{"customer_name", "Autohaus Krüger KG"}, {"invoice_number", "RE-2026-0008"}, {"days_overdue", 95}, {"open_amount", 350}},
                   {{"customer_name", "Café Morgenrot"}, {"invoice_number", "RE-2026-0009"}, {"days_overdue", 48}, {"open_amount", 612.5}},
                   {{"customer_name", "Praxis Dr. Weber"}, {"invoice_number", "RE-2026-0011"}, {"days_overdue", 12}, {"open_amount", 1190}}}}}}})},
        {"/api/accounting/reporting/aged-payables",
         body({{"aged_payables",
                {{"totals", {{"current", 1824.7}, {"31_60", 2189.6}, {"total", 4014.3}}},
                 {"rows",
                  {{{"supplier_name", "Stahlhandel Nord GmbH"}, {"document_number", "ER-2026-0101"}, {"doc_type", "supplier_invoice"},
                    {"days_overdue", 45}, {"open_amount", 2189.6}},
                   {{"supplier_name", "Schrauben Meier KG"}, {"document_number", "ER-2026-0102"}, {"doc_type", "supplier_invoice"},
                    {"days_overdue", 0}, {"open_amount", 371.76}}}}}}})},
        {"/api/accounting/payment-accounts/list",
         body({{"payment_accounts",
                {{{"id", "p1"}, {"method", "bank_transfer"}, {"name", "Geschäftskonto"}, {"currency", "EUR"}, {"is_default", true}},
                 {{"id", "p2"}, {"method", "cash"}, {"name", "Kasse"}, {"currency", "EUR"}}}}})},
        {"/api/accounting/bank-transactions/list?company_id=c1&payment_account_id=p1",
         body({{"bank_transactions", {{{"booking_date", "2026-02-27"}, {"running_balance", 21829.65}}}}})},
        {"/api/accounting/bank-transactions/list", body({{"bank_transactions", DashJson::array()}})},
        {"/api/accounting/bank-reconciliations/list", body({{"bank_reconciliations", {{{"status", "open"}}}}})},
        {"/api/accounting/tax-periods/list",
         body({{"tax_periods",
                {{{"id", "t2"}, {"period_type", "monthly"}, {"period_year", 2026}, {"period_no", 2}, {"date_from", "2026-02-01"},
                  {"date_to", "2026-02-28"}, {"status", "open"}}}}})},
        {"/api/accounting/vat-returns/list",
         body({{"vat_returns", {{{"tax_period_id", "t2"}, {"status", "draft"}, {"totals", {{"total_tax", 799.99}}}}}}})},
        {"/api/accounting/vat/snapshot", body({{"output_tax", 1412.5}, {"input_tax", 612.51}, {"net_tax", 799.99}})},
    };
}

void buildPage(EngineContext &context, QWidget &window, QList<std::pair<QByteArray, QByteArray>> overrides)
{
    QList<std::pair<QByteArray, QByteArray>> bodies = std::move(overrides);
    // The figures are appended, not merged: an overridden path is then in the list twice, and its
    // earlier position is what sets the override apart.
    bodies += figures();
    // Hands the list over, so `bodies` must not be read after this line. The content widget is
    // created later, on a context that is already signed in.
    signInWithReplies(context, std::move(bodies), window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopAccountingDashboardContent(context, {}));
}

void openCustomize(EngineContext &context, QWidget &window)
{
    auto *dialog = new AccountingDashboardCustomizeDialog(AccountingDashboardPrefs::of(context), context.log(),
                                                          QStringList{"kpi_vat_period", "kpi_revenue"}, std::nullopt);
    DialogHost::open(&window, dialog);
}

} // namespace

namespace {

/// The workspace page beneath the dialogs the accounting screens ask with.
void buildWorkspace(EngineContext &context, QWidget &window)
{
    signInWithReplies(context, {}, window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Buchhaltung"), &window));
}

/// Runs `ask` with the workspace's dialogs over `window`, which live as long as it waits.
void askWithUi(EngineContext &context, QWidget &window, std::function<QCoro::Task<>(AccountingUi &)> ask)
{
    // The lambda captures nothing on purpose. Coroutine parameters are kept in the coroutine
    // frame, while captures would stay in the lambda object, a temporary that is gone after this
    // statement although the dialog is still open. The context remains a plain reference and must
    // outlive the dialog; the QPointer becomes null if the window is destroyed first.
    fireAndForget(
        [](EngineContext &engine, QPointer<QWidget> anchor, std::function<QCoro::Task<>(AccountingUi &)> asking) -> QCoro::Task<> {
            // Held in the coroutine frame, so the reference given to `asking` stays valid until
            // its task has finished.
            DesktopAccountingUi ui(engine, anchor);
            co_await asking(ui);
        }(context, &window, std::move(ask)),
        context.log(), QStringLiteral("Screenshot dialog"));
}

} // namespace

QList<Screen> accountingDashboardScreens()
{
    // Empty braces in third place mean that nothing follows the page build. The error and busy
    // screens use the normal page but override one report with the bare word FAIL or HOLD instead
    // of JSON; the other replies keep their standard figures.
    return {
        {QStringLiteral("accounting-choice-dialog"), &buildWorkspace,
         [](EngineContext &c, QWidget &w) {
             askWithUi(c, w, [](AccountingUi &ui) -> QCoro::Task<> {
                 const QStringList choices{QStringLiteral("Per E-Mail"), QStringLiteral("Als PDF speichern")};
                 co_await ui.choose(QStringLiteral("Rechnung versenden"), QStringLiteral("Wie soll die Rechnung verschickt werden?"),
                                    choices);
             });
         }},
        {QStringLiteral("accounting-color-palette"), &buildWorkspace,
         [](EngineContext &c, QWidget &w) {
             askWithUi(c, w, [](AccountingUi &ui) -> QCoro::Task<> { co_await ui.pickColor(QColor(0x2b, 0x6c, 0xb0)); });
         }},
        {QStringLiteral("accounting-permissions-dialog"), &buildWorkspace,
         [](EngineContext &c, QWidget &w) {
             // This task takes the context and window itself, so it does not go through askWithUi.
             fireAndForget(showAccountingPermissionsDialog(c, &w, std::nullopt), c.log(), QStringLiteral("Screenshot dialog"));
         },
         900},
        {QStringLiteral("accounting-dashboard"), [](EngineContext &c, QWidget &w) { buildPage(c, w, {}); }, {}, 1500},
        {QStringLiteral("accounting-dashboard-error"),
         [](EngineContext &c, QWidget &w) { buildPage(c, w, {{"/api/accounting/reporting/cash-flow", "FAIL"}}); }, {}, 1500},
        {QStringLiteral("accounting-dashboard-busy"),
         [](EngineContext &c, QWidget &w) { buildPage(c, w, {{"/api/accounting/reporting/profit-loss", "HOLD"}}); }, {}, 800},
        {QStringLiteral("accounting-dashboard-customize"), [](EngineContext &c, QWidget &w) { buildPage(c, w, {}); },
         &openCustomize, 1500},
    };
}

} // namespace palvero::screenshot
