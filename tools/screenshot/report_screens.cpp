/*
 * Builds the report screens for the screenshot tool from one set of canned JSON replies. A
 * template turns a page type, a name and a list of replies into a screen, whose build function
 * signs in against a loopback server and lays the page into the window. The filled screens share
 * the full reply set and each page picks its part by the path it requests; the loading, failed and
 * empty screens swap in short lists instead. The figures are fixed, so the pictures do not change
 * with the day they are taken, but totals and rows have to be kept in step by hand.
 */
#include "tools/screenshot/report_screens.h"

#include "tools/screenshot/screen_reply_server.h"
#include "views/desktop/accounting/reports/report_pages.h"

#include <nlohmann/json.hpp>

#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using RJson = nlohmann::ordered_json;

namespace {

using ReportReplies = QList<std::pair<QByteArray, QByteArray>>;

QByteArray reportBody(const RJson &body)
{
    return QByteArray::fromStdString(body.dump());
}

// Lists the sample accounts with debit minus credit under "net" for the profit and loss reply, or
// under "balance" for the trial balance. Bank gives 48210.35 - 21904.1 = 26306.25, while an
// account with only credits comes out negative: 4200 gives 0 - 20000 = -20000.
RJson accountRows(bool withNet)
{
    struct Account {
        const char *no;
        const char *name;
        const char *type;
        double debit;
        double credit;
    };
    // The order counts: `reportReplies` picks the profit and loss rows by index 6, 7 and 8 (4200,
    // 6310 and 6800), so an account added before them shifts that report to the wrong rows.
    const Account accounts[] = {{"1000", "Kasse", "asset", 1250.0, 480.5},
                                {"1200", "Bank", "asset", 48210.35, 21904.1},
                                {"1400", "Forderungen aus Lieferungen und Leistungen", "asset", 23800.0, 11900.0},
                                {"1600", "Verbindlichkeiten aus Lieferungen und Leistungen", "liability", 4300.0, 9870.6},
                                {"1776", "Umsatzsteuer 19 %", "liability", 0.0, 3800.0},
                                {"2000", "Gezeichnetes Kapital", "equity", 0.0, 25000.0},
                                {"4200", "Erlöse 19 % USt", "revenue", 0.0, 20000.0},
                                {"6310", "Miete", "expense", 4800.0, 0.0},
                                {"6800", "Porto", "expense", 94.85, 0.0}};
    RJson rows = RJson::array();
    for (const Account &a : accounts) {
        RJson row = {{"account_no", a.no}, {"account_name", a.name}, {"account_type", a.type},
                     {"debit_sum", a.debit}, {"credit_sum", a.credit}};
        row[withNet ? "net" : "balance"] = a.debit - a.credit;
        rows.push_back(row);
    }
    return rows;
}

ReportReplies reportReplies()
{
    RJson ledger = RJson::array();
    const char *texts[] = {"Miete Februar", "", "Porto", "Ausgangsrechnung RE-2026-0012", " "};
    for (int i = 0; i < 14; ++i)
        ledger.push_back({{"entry_date", "2026-02-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1)},
                          {"entry_id", "e" + std::to_string(i / 2)},
                          {"entry_description", "Buchung " + std::to_string(i / 2 + 1)},
                          {"account_no", i % 2 ? "1200" : "6310"},
                          {"account_name", i % 2 ? "Bank" : "Miete"},
                          {"booking_text", texts[i % 5]},
                          {"debit", i % 2 ? 0.0 : 400.0 + 12.5 * i},
                          {"credit", i % 2 ? 400.0 + 12.5 * (i - 1) : 0.0}});
    RJson cash = RJson::array();
    // The remainders vary the rows: days divisible by 3 have no inflow and odd days no outflow.
    // Day 4 has 4760 in and 953.8 out, net 3806.2; day 6 has only an outflow, so its net is
    // -1430.7; days 3 and 9 are zero throughout. The net repeats both expressions, so a change to
    // either must be made there as well.
    for (int day = 2; day <= 13; ++day)
        cash.push_back({{"date", "2026-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day)},
                        {"inflow", day % 3 ? 1190.0 * day : 0.0},
                        {"outflow", day % 2 ? 0.0 : 238.45 * day},
                        {"net", (day % 3 ? 1190.0 * day : 0.0) - (day % 2 ? 0.0 : 238.45 * day)}});
    // Each open_amount is total_gross less paid_amount, as in 5950 - 2000 = 3950. The days_overdue
    // values place one invoice in each filled bucket of the totals below: -7 in current, 13 in
    // 1_30, 41 in 31_60 and 123 in 90_plus, which add up to 8373 with 61_90 left at zero. The last
    // row has no due_date.
    const RJson aged = RJson::array(
        {{{"invoice_number", "RE-2026-0003"}, {"customer_name", "Bäckerei Sommer"}, {"issued_date", "2026-01-05"},
          {"due_date", "2026-01-19"}, {"total_gross", 1190}, {"paid_amount", 0}, {"open_amount", 1190}, {"days_overdue", 41}},
         {{"invoice_number", "RE-2026-0007"}, {"customer_name", "Gruber Bau GmbH"}, {"issued_date", "2026-02-02"},
          {"due_date", "2026-02-16"}, {"total_gross", 5950}, {"paid_amount", 2000}, {"open_amount", 3950}, {"days_overdue", 13}},
         {{"invoice_number", "RE-2026-0011"}, {"customer_name", "Van Dijk Techniek B.V."}, {"issued_date", "2026-02-20"},
          {"due_date", "2026-03-06"}, {"total_gross", 2400}, {"paid_amount", 0}, {"open_amount", 2400}, {"days_overdue", -7}},
         {{"invoice_number", "RE-2025-0188"}, {"customer_name", "Keller Montage"}, {"issued_date", "2025-10-12"},
          {"total_gross", 833}, {"paid_amount", 0}, {"open_amount", 833}, {"days_overdue", 123}}});
    // The server takes the first path that the request starts with, so no path here may be the
    // beginning of a later one. The balance sheet has to balance: assets of 26306.25 + 11900 =
    // 38206.25 equal liabilities of 5570.6 plus equity of 25000 + 7635.65. Its liabilities are
    // written as positive amounts, unlike the debit minus credit of `accountRows`, and the last
    // equity row has no account_no. In the profit and loss totals, 20000 - 4894.85 gives 15105.15.
    return {
        {"/api/accounting/reporting/trial-balance", reportBody({{"trial_balance", accountRows(false)}})},
        {"/api/accounting/reporting/general-ledger", reportBody({{"lines", ledger}})},
        {"/api/accounting/reporting/profit-loss",
         reportBody({{"profit_loss",
                      {{"rows", RJson::array({accountRows(true)[6], accountRows(true)[7], accountRows(true)[8]})},
                       {"totals", {{"revenue", 20000}, {"expense", 4894.85}, {"net_profit", 15105.15}}}}}})},
        {"/api/accounting/reporting/balance-sheet",
         reportBody({{"balance_sheet",
                      {{"rows", RJson::array({{{"account_no", "1200"}, {"account_name", "Bank"}, {"account_type", "asset"}, {"balance", 26306.25}},
                                              {{"account_no", "1400"}, {"account_name", "Forderungen aus Lieferungen und Leistungen"}, {"account_type", "asset"}, {"balance", 11900}},
                                              {{"account_no", "1600"}, {"account_name", "Verbindlichkeiten aus Lieferungen und Leistungen"}, {"account_type", "liability"}, {"balance", 5570.6}},
                                              {{"account_no", "2000"}, {"account_name", "Gezeichnetes Kapital"}, {"account_type", "equity"}, {"balance", 25000}},
                                              {{"account_name", "Jahresüberschuss (nicht abgeschlossen)"}, {"account_type", "equity"}, {"balance", 7635.65}}})},
                       {"totals", {{"assets", 38206.25}, {"liabilities", 5570.6}, {"equity", 32635.65}, {"liabilities_plus_equity", 38206.25}}}}}})},
        {"/api/accounting/reporting/cash-flow",
         reportBody({{"cash_flow", {{"rows", cash}, {"totals", {{"inflow", 65450}, {"outflow", 7391.95}, {"net", 58058.05}}}}}})},
        {"/api/accounting/reporting/aged-receivables",
         reportBody({{"aged_receivables",
                      {{"rows", aged},
                       {"totals", {{"current", 2400}, {"1_30", 3950}, {"31_60", 1190}, {"61_90", 0}, {"90_plus", 833}, {"total", 8373}}}}}})},
        {"/api/accounting/reporting/ec-sales-list",
         reportBody({{"ec_sales_list",
                      {{"rows", RJson::array({{{"country", "AT"}, {"vat_id", "ATU12345678"}, {"customer_name", "Gruber Bau GmbH"}, {"invoice_count", 3}, {"total_net", 12400}},
                                              {{"country", "NL"}, {"vat_id", "NL123456789B01"}, {"customer_name", "Van Dijk Techniek B.V."}, {"invoice_count", 1}, {"total_net", 2016.81}}})}}}})},
        {"/api/accounting/reporting/intrastat",
         reportBody({{"intrastat",
                      {{"rows", RJson::array({{{"country", "AT"}, {"total_net", 12400}, {"total_quantity", 42}},
                                              {{"country", "NL"}, {"total_net", 2016.81}, {"total_quantity", 12.5}}})}}}})},
    };
}

// `Page` must be constructible from the context and a bool. The replies are captured by value
// because the build function runs long after this call has returned. The last member, 900, is the
// wait in milliseconds before each of the two pictures, in place of the tool's default of 300.
template <typename Page>
Screen reportScreen(const char *name, ReportReplies replies)
{
    return {QString::fromLatin1(name),
            [replies](EngineContext &c, QWidget &w) {
                signInWithReplies(c, replies, w);
                auto *layout = new QVBoxLayout(&w);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(new Page(c, true));
            },
            {}, 900};
}

} // namespace

QList<Screen> reportScreens()
{
    const ReportReplies rows = reportReplies();
    // The path ends at the folder, so it matches the request of each report page. "HOLD" leaves
    // the request open and the page stays busy; "FAIL" below answers with status 500.
    const ReportReplies loading{{"/api/accounting/reporting/", "HOLD"}};
    const ReportReplies failed{{"/api/accounting/reporting/", "FAIL"}};
    // Empty takes a different shape for each report: an array without rows for the trial balance,
    // and an object without rows or totals for the balance sheet. Another report page given this
    // list would receive the server's default of {}.
    const ReportReplies empty{{"/api/accounting/reporting/trial-balance", R"({"trial_balance": []})"},
                              {"/api/accounting/reporting/balance-sheet", R"({"balance_sheet": {}})"}};
    return {
        reportScreen<DesktopTrialBalanceContent>("report-trial-balance", rows),
        reportScreen<DesktopGeneralLedgerContent>("report-general-ledger", rows),
        reportScreen<DesktopProfitLossContent>("report-profit-loss", rows),
        reportScreen<DesktopBalanceSheetContent>("report-balance-sheet", rows),
        reportScreen<DesktopCashFlowContent>("report-cash-flow", rows),
        reportScreen<DesktopAgedReceivablesContent>("report-aged-receivables", rows),
        reportScreen<DesktopEcSalesListContent>("report-ec-sales-list", rows),
        reportScreen<DesktopIntrastatContent>("report-intrastat", rows),
        reportScreen<DesktopTrialBalanceContent>("report-trial-balance-loading", loading),
        reportScreen<DesktopBalanceSheetContent>("report-balance-sheet-loading", loading),
        reportScreen<DesktopTrialBalanceContent>("report-trial-balance-error", failed),
        reportScreen<DesktopBalanceSheetContent>("report-balance-sheet-error", failed),
        reportScreen<DesktopTrialBalanceContent>("report-trial-balance-empty", empty),
        reportScreen<DesktopBalanceSheetContent>("report-balance-sheet-empty", empty),
    };
}

} // namespace palvero::screenshot
