/*
 * Builds the screens of the VAT and taxes page from fixed JSON replies keyed by request path.
 * vatScreen binds a section number and a set of replies to buildVatPage, which signs in against
 * those replies and then creates the page; an optional step opens a dialog, shows details or runs
 * the report. The sections are 0 rates, 1 codes, 2 periods, 3 returns and 4 the OSS report. Rows
 * refer to each other by id and steps refer to rows by index, so reordering a list changes what a
 * screen shows.
 */
#include "tools/screenshot/vat_taxes_screens.h"

#include "tools/screenshot/screen_reply_server.h"
#include "tools/screenshot/screen_steps.h"
#include "views/desktop/accounting/taxes/tax_codes_view.h"
#include "global/engine_context.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/accounting/taxes/desktop_vat_taxes_content.h"
#include "views/desktop/accounting/taxes/tax_periods_view.h"
#include "views/desktop/accounting/taxes/tax_rates_view.h"
#include "views/desktop/accounting/taxes/vat_returns_view.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using OJson = nlohmann::ordered_json;

namespace {

// Wraps a list as {"tax_rates": [...]}. The doubled braces make nlohmann read one string-and-value
// pair as an object instead of an array.
QByteArray vatKeyed(const char *key, OJson list)
{
    return QByteArray::fromStdString(OJson{{key, std::move(list)}}.dump());
}

// Row order matters: the rate dialog opens index 3, AT20, the only rate with an end date. DE0 is
// inactive and has no start date, and DE19 is the default.
QByteArray vatRates()
{
    return vatKeyed("tax_rates",
                    OJson::array({{{"id", "r1"}, {"code", "DE19"}, {"name", "Umsatzsteuer 19 %"}, {"rate", 19}, {"country_id", 276},
                                   {"valid_from", "2007-01-01"}, {"active", true}, {"is_default", true}},
                                  {{"id", "r2"}, {"code", "DE7"}, {"name", "Umsatzsteuer 7 %"}, {"rate", 7}, {"country_id", 276},
                                   {"valid_from", "2007-01-01"}, {"active", true}},
                                  {{"id", "r3"}, {"code", "DE0"}, {"name", "Steuerfrei 0 %"}, {"rate", 0}, {"country_id", 276},
                                   {"active", false}},
                                  {{"id", "r4"}, {"code", "AT20"}, {"name", "Österreich 20 %"}, {"rate", 20}, {"country_id", 40},
                                   {"valid_from", "2021-07-01"}, {"valid_to", "2030-12-31"}, {"active", true}}}));
}

// k1 and k2 use rates r1 and r2 from vatRates(). k3 names a rate that is not in that list and has
// no accounts, which shows how the table copes with both gaps.
QByteArray vatCodes()
{
    return vatKeyed("tax_codes",
                    OJson::array({{{"id", "k1"}, {"code", "USt19"}, {"name", "Umsatzsteuer 19 %"}, {"tax_rate_id", "r1"},
                                   {"output_tax_account_no", "1776"}, {"input_tax_account_no", "1576"}, {"active", true}},
                                  {{"id", "k2"}, {"code", "USt7"}, {"name", "Umsatzsteuer 7 %"}, {"tax_rate_id", "r2"},
                                   {"output_tax_account_no", "1771"}, {"input_tax_account_no", "1571"}, {"active", true}},
                                  {{"id", "k3"}, {"code", "ALT"}, {"name", "Altschlüssel"}, {"tax_rate_id", "r-alt"},
                                   {"active", false}}}));
}

// The four quarters of 2025. Their ids p1 to p4 are what vatReturns() refers to in tax_period_id.
QByteArray vatPeriods()
{
    OJson list = OJson::array();
    // The first month is 3 * quarter - 2, so 1, 4 and 7 get a leading zero and the fourth quarter
    // is written out as 10. Quarters 1 and 2 are submitted, 3 is closed and 4 is open, so each
    // status appears.
    for (int quarter = 1; quarter <= 4; ++quarter)
        list.push_back({{"id", "p" + std::to_string(quarter)}, {"period_type", "quarterly"}, {"period_year", 2025},
                        {"period_no", quarter},
                        {"date_from", "2025-" + std::string(quarter == 4 ? "10" : "0" + std::to_string(3 * quarter - 2)) + "-01"},
                        {"date_to", std::string(quarter == 1 ? "2025-03-31" : quarter == 2 ? "2025-06-30" : quarter == 3 ? "2025-09-30" : "2025-12-31")},
                        {"status", quarter < 3 ? "submitted" : quarter == 3 ? "closed" : "open"}});
    return vatKeyed("tax_periods", std::move(list));
}

// v1 is a submitted return for p1 and v2 a draft for p4. v2 must stay at index 1: openVatDetails
// opens that row because it alone has an OSS part.
QByteArray vatReturns()
{
    // Nested by country and then by rate, with the rate as a text key.
    const OJson oss = {{"AT", {{"20", {{"net", 240}, {"tax", 48}, {"gross", 288}}}}},
                       {"FR", {{"20", {{"net", 415.5}, {"tax", 83.1}, {"gross", 498.6}}}}}};
    return vatKeyed(
        "vat_returns",
        OJson::array({{{"id", "v1"}, {"tax_period_id", "p1"}, {"status", "submitted"}, {"reference", "ELSTER-2025-Q1"},
                       {"submitted_at", "2025-04-10T08:15:30.123Z"},
                       {"totals", {{"total_net", 18450.2}, {"total_tax", 3505.54}, {"total_gross", 21955.74}, {"document_count", 42},
                                   {"currency", "EUR"},
                                   {"breakdown", {{"19", {{"net", 18210.2}, {"tax", 3459.94}, {"gross", 21670.14}}},
                                                  {"7", {{"net", 240}, {"tax", 16.8}, {"gross", 256.8}}}}}}}},
                      {{"id", "v2"}, {"tax_period_id", "p4"}, {"status", "draft"},
                       {"totals", {{"total_net", 5120}, {"total_tax", 972.8}, {"total_gross", 6092.8}, {"document_count", 11},
                                   {"currency", "EUR"},
                                   {"breakdown", {{"19", {{"net", 4464.5}, {"tax", 848.26}, {"gross", 5312.76}}}}},
                                   {"oss_breakdown", oss}}}}}));
}

// The totals are the sums of the two countries: net 240 + 415.5 = 655.5, tax 48 + 83.1 = 131.1 and
// gross 288 + 498.6 = 786.6. Keep them in step when changing a country's figures.
QByteArray vatOssReport()
{
    return QByteArray::fromStdString(
        OJson{{"document_count", 2},
              {"total_net", 655.5},
              {"total_tax", 131.1},
              {"total_gross", 786.6},
              {"breakdown", {{"20", {{"net", 655.5}, {"tax", 131.1}, {"gross", 786.6}}}}},
              {"oss_breakdown", {{"AT", {{"20", {{"net", 240}, {"tax", 48}, {"gross", 288}}}}},
                                 {"FR", {{"20", {{"net", 415.5}, {"tax", 83.1}, {"gross", 498.6}}}}}}}}
            .dump());
}

// Fills the window with the page opened at `section`. The layout makes the page a child of the
// window, so it is deleted with it.
void buildVatPage(EngineContext &context, QWidget &window, int section, QList<std::pair<QByteArray, QByteArray>> replies)
{
    // Comes before the page is created, so that the page's first loads already meet the signed-in
    // context and its replies.
    signInWithReplies(context, std::move(replies), window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopVatTaxesContent(context, true, section));
}

// The full set, shared by the screens with rows. Every path starts with /api/accounting/, which
// the single failing entry in vatTaxesScreens() relies on.
QList<std::pair<QByteArray, QByteArray>> vatAllReplies()
{
    return {{"/api/accounting/tax-rates/list", vatRates()},
            {"/api/accounting/tax-codes/list", vatCodes()},
            {"/api/accounting/tax-periods/list", vatPeriods()},
            {"/api/accounting/vat-returns/list", vatReturns()},
            {"/api/accounting/oss/report", vatOssReport()}};
}

void openVatDetails(EngineContext &, QWidget &window)
{
    auto *view = window.findChild<VatReturnsView *>();
    // The delay gives the list time to load, as row 1 does not exist before that. With the view as
    // context the call is dropped if the view is destroyed.
    QTimer::singleShot(300, view, [view] { view->showDetails(1); });
}

/// Opens the dialog of the view's row (none: a new record) once the list has loaded.
template <typename View>
void openRecordDialog(EngineContext &context, QWidget &window, std::optional<int> row)
{
    auto *view = window.findChild<View *>();
    // `row` is an index into the loaded list, so the delay matters for an existing record: index 3
    // of the rates is AT20. The view is looked up at once, the dialog opened later; `context` is
    // held by reference and has to live until then.
    QTimer::singleShot(300, view, [&context, view, row] {
        fireAndForget(view->createOrUpdate(row), context.log(), QStringLiteral("Screenshot dialog"));
    });
}

void openGenerateDialog(EngineContext &context, QWidget &window)
{
    // Same pattern as openRecordDialog, but for generate(), which takes no row. fireAndForget lets
    // the timer callback return while the dialog stays open.
    auto *view = window.findChild<VatReturnsView *>();
    QTimer::singleShot(300, view, [&context, view] {
        fireAndForget(view->generate(), context.log(), QStringLiteral("Screenshot dialog"));
    });
}

void openSubmitDialog(EngineContext &, QWidget &window)
{
    // The draft return's, the one enabled once the list is in.
    clickOnceShown(window, QStringLiteral("vatReturnSubmit"));
}

// The report is fetched by a press of its button. That is why "vat-oss-report-empty" can use the
// full replies and still show no figures: it simply leaves this step out.
void runOssReport(EngineContext &, QWidget &window)
{
    auto *run = window.findChild<QPushButton *>(QStringLiteral("ossReportRun"));
    QTimer::singleShot(200, run, [run] { run->click(); });
}

// Section and replies are captured by value, because the builder runs after vatTaxesScreens() has
// returned and its local lists are gone. buildVatPage gets a copy, so the same screen can be built
// more than once.
Screen vatScreen(const char *name, int section, QList<std::pair<QByteArray, QByteArray>> replies,
                 std::function<void(EngineContext &, QWidget &)> afterShow = {}, int settle = 0)
{
    return {QString::fromLatin1(name),
            [section, replies](EngineContext &c, QWidget &w) { buildVatPage(c, w, section, replies); }, std::move(afterShow),
            settle};
}

} // namespace

QList<Screen> vatTaxesScreens()
{
    // Lists that load successfully but have no rows. Only the rate and return sections use this
    // set, so it has no entries for tax codes or the OSS report.
    const QList<std::pair<QByteArray, QByteArray>> empty{{"/api/accounting/tax-rates/list", R"({"tax_rates": []})"},
                                                         {"/api/accounting/tax-periods/list", R"({"tax_periods": []})"},
                                                         {"/api/accounting/vat-returns/list", R"({"vat_returns": []})"}};
    // One entry with the common path prefix makes the lists and the report fail alike.
    const QList<std::pair<QByteArray, QByteArray>> failed{{"/api/accounting/", "FAIL"}};
    // Screens with a step pass 900 as `settle`, well above the 200 to 300 ms their timers wait, so
    // that the dialog or report has time to appear; the others keep the default 0.
    return {
        vatScreen("vat-tax-rates", 0, vatAllReplies()),
        vatScreen("vat-tax-rates-empty", 0, empty),
        vatScreen("vat-tax-rates-error", 0, failed),
        vatScreen("vat-tax-rate-dialog", 0, vatAllReplies(),
                  [](EngineContext &c, QWidget &w) { openRecordDialog<TaxRatesView>(c, w, 3); }, 900),
        vatScreen("vat-tax-period-dialog", 2, vatAllReplies(),
                  [](EngineContext &c, QWidget &w) { openRecordDialog<TaxPeriodsView>(c, w, std::nullopt); }, 900),
        vatScreen("vat-return-generate-dialog", 3, vatAllReplies(), &openGenerateDialog, 900),
        vatScreen("vat-tax-codes", 1, vatAllReplies()),
        vatScreen("vat-tax-code-dialog", 1, vatAllReplies(),
                  [](EngineContext &c, QWidget &w) { openRecordDialog<TaxCodesView>(c, w, std::nullopt); }, 900),
        vatScreen("vat-return-submit-dialog", 3, vatAllReplies(), &openSubmitDialog, 900),
        vatScreen("vat-tax-periods", 2, vatAllReplies()),
        vatScreen("vat-returns", 3, vatAllReplies()),
        vatScreen("vat-returns-empty", 3, empty),
        vatScreen("vat-returns-error", 3, failed),
        vatScreen("vat-return-details", 3, vatAllReplies(), &openVatDetails, 900),
        vatScreen("vat-oss-report-empty", 4, vatAllReplies()),
        vatScreen("vat-oss-report", 4, vatAllReplies(), &runOssReport, 900),
        vatScreen("vat-oss-report-error", 4, failed, &runOssReport, 900),
    };
}

} // namespace palvero::screenshot
