/*
 * Describes the screens of the currency, cost center, number range, unit and product pages. A
 * templated factory turns a page type, a path and a reply function into the builder for a screen,
 * so most rows of the table need no code of their own. The later steps narrow the window or ask
 * for a dialog through the base class the list pages share, without knowing which page is shown.
 * The cost units screen has its own builder because it needs two replies and a tab change.
 */
#include "tools/screenshot/master_data_screens.h"

#include "global/app_settings.h"
#include "global/engine_context.h"
#include "tools/screenshot/screen_reply_server.h"
#include "views/desktop/accounting/ledger/ledger_list_layout.h"
#include "views/desktop/accounting/masterdata/master_data_pages.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace master_data_shots {

using OJson = nlohmann::ordered_json;

// Wraps the rows in an object with the single member key, the form all replies here have apart
// from the failed ones.
QByteArray body(const char *key, OJson list)
{
    return QByteArray::fromStdString(OJson{{key, std::move(list)}}.dump());
}

// EUR is the first row and so the one the currency dialog edits. JPY has no symbol and 0 decimals,
// GBP is inactive.
QByteArray currencies()
{
    return body("currencies",
                OJson::array({{{"id", "c1"}, {"code", "EUR"}, {"symbol", "€"}, {"decimals", 2}, {"is_default", true}},
                              {{"id", "c2"}, {"code", "CHF"}, {"symbol", "Fr."}, {"decimals", 2}},
                              {{"id", "c3"}, {"code", "JPY"}, {"decimals", 0}},
                              {{"id", "c4"}, {"code", "GBP"}, {"symbol", "£"}, {"decimals", 2}, {"active", false}}}));
}

// Also used by the cost units screen, whose page lists cost centers on its first tab.
QByteArray costCenters()
{
    return body("cost_centers", OJson::array({{{"id", "k1"}, {"code", "KST-WER"}, {"name", "Werkstatt"}},
                                              {{"id", "k2"}, {"code", "KST-MON"}, {"name", "Montage"}},
                                              {{"id", "k3"}, {"code", "KST-VER"}, {"name", "Verwaltung"},
                                               {"active", false}}}));
}

// The ranges leave out different fields: r1 has no reset policy, r3 neither policy, format nor
// start value. The policy of r2 has capitals and spaces around it, so it equals a plain "never"
// only after trimming and ignoring case.
QByteArray numberRanges()
{
    return body("number_ranges",
                OJson::array({{{"id", "r1"}, {"doc_type", "invoice"}, {"series", "RE"}, {"format", "{SERIES}-{YYYY}-{NNNNNN}"},
                               {"padding", 6}, {"start_value", 1}, {"is_default", true}},
                              {{"id", "r2"}, {"doc_type", "offer"}, {"series", "AN"}, {"reset_policy", " NEVER "},
                               {"format", "AN{NNNNNN}"}, {"padding", 6}, {"start_value", 1000}},
                              {{"id", "r3"}, {"doc_type", "credit_note"}, {"series", "GS"}, {"padding", 4}}}));
}

// Stk and h are also the unit codes that products() refers to.
QByteArray units()
{
    return body("units", OJson::array({{{"id", "u1"}, {"code", "Stk"}, {"name", "Stück"}, {"is_default", true}},
                                       {{"id", "u2"}, {"code", "h"}, {"name", "Stunde"}},
                                       {{"id", "u3"}, {"code", "pauschal"}, {"name", "Pauschal"}}}));
}

// p3 has neither article number nor unit, p4 is inactive. Prices run from 0.45 to 65 with none,
// one or two decimals, which shows how the page formats them in either language.
QByteArray products()
{
    return body("products",
                OJson::array({{{"id", "p1"}, {"sku", "MON-H"}, {"name", "Montagestunde"}, {"unit_code", "h"},
                               {"unit_price_net", 65}, {"vat_rate", 19}},
                              {{"id", "p2"}, {"sku", "BUCH-MB"}, {"name", "Fachbuch Metallbau"}, {"unit_code", "Stk"},
                               {"unit_price_net", 49.9}, {"vat_rate", 7}},
                              {{"id", "p3"}, {"name", "Stahlblech 2 mm"}, {"unit_price_net", 38.5}, {"vat_rate", 19}},
                              {{"id", "p4"}, {"sku", "SCHR-M8"}, {"name", "Edelstahlschraube M8"}, {"unit_code", "Stk"},
                               {"unit_price_net", 0.45}, {"vat_rate", 19}, {"active", false}}}));
}

// Nothing happens until the returned function is called; only then is the reply made and the page
// built. The path is kept as a bare pointer, so it must be a literal or live as long as the
// function. A null reply stands for a failed request.
template <typename Page>
std::function<void(EngineContext &, QWidget &)> page(const char *path, QByteArray (*reply)(), bool german = false)
{
    return [path, reply, german](EngineContext &context, QWidget &window) {
        // Set before the page is created, so the page starts out in German. Without the flag the
        // locale is left as it is.
        if (german)
            context.settings().localeNotifier.setValue(QLocale(QStringLiteral("de")));
        signInWithReplies(context, {{QByteArray(path), reply ? reply() : QByteArrayLiteral("FAIL")}}, window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new Page(context, true));
    };
}

// The explicit array matters: a default OJson would be written as null and not as [].
QByteArray empty(const char *key)
{
    return body(key, OJson::array());
}

/// Presses the page's new button, or its first row's Edit once the rows are in.
void openDialog(QWidget &window, bool edit, int attempts = 40)
{
    // Looked up by the base class, which makes the step fit each page derived from it. Without
    // such a page in the window it does nothing.
    auto *page = window.findChild<MasterDataListPage *>();
    if (!page)
        return;
    // A new record needs no rows, so there is nothing to wait for.
    if (!edit) {
        Q_EMIT page->listLayout().newRequested();
        return;
    }
    // Row 0 exists only once records are in, so this is checked before the edit is asked for.
    if (!page->state().records().isEmpty()) {
        Q_EMIT page->listLayout().editRequested(0);
        return;
    }
    // Looks again every 50 ms, at most 40 times: after about 2 seconds without records it gives up
    // and the screen stays without a dialog. An empty or failed reply therefore can't keep it
    // going forever.
    if (attempts > 0)
        QTimer::singleShot(50, &window, [&window, attempts] { openDialog(window, true, attempts - 1); });
}

} // namespace master_data_shots

// Passing nullptr as the reply gives the error screens. The lambda for the empty products captures
// nothing and must stay so, because page() takes a plain function pointer.
QList<Screen> masterDataScreens()
{
    using namespace master_data_shots;
    const auto newDialog = [](EngineContext &, QWidget &window) { openDialog(window, false); };
    const auto editDialog = [](EngineContext &, QWidget &window) { openDialog(window, true); };
    // Runs on the finished page, so the page has to adapt to the smaller width; the height is
    // kept.
    const auto narrow = [](EngineContext &, QWidget &window) { window.resize(640, window.height()); };
    return {
        {QStringLiteral("currencies"), page<DesktopCurrenciesContent>("/api/accounting/currencies/list", &currencies), {}},
        {QStringLiteral("currencies-narrow"), page<DesktopCurrenciesContent>("/api/accounting/currencies/list", &currencies),
         narrow},
        {QStringLiteral("currency-dialog"), page<DesktopCurrenciesContent>("/api/accounting/currencies/list", &currencies),
         editDialog},
        {QStringLiteral("currencies-error"), page<DesktopCurrenciesContent>("/api/accounting/currencies/list", nullptr), {}},
        {QStringLiteral("cost-centers"), page<DesktopCostCentersContent>("/api/accounting/cost-centers/list", &costCenters),
         {}},
        {QStringLiteral("cost-center-dialog"),
         page<DesktopCostCentersContent>("/api/accounting/cost-centers/list", &costCenters),
         [](EngineContext &, QWidget &window) {
             // Opens an empty new dialog and then presses Save with nothing typed in, so the shot
             // shows how the dialog answers that.
             openDialog(window, false);
             // The button is searched by its object name when the timer fires, not before, as the
             // dialog has to be there first. If it isn't found, nothing is pressed.
             QTimer::singleShot(50, &window, [&window] {
                 if (auto *save = window.findChild<QPushButton *>(QStringLiteral("codeNameDialogSave")))
                     save->click();
             });
         }},
        {QStringLiteral("cost-units-empty"),
         [](EngineContext &context, QWidget &window) {
             // page() can register one reply only, while this page gets one for each of its two
             // lists.
             signInWithReplies(context, {{"/api/accounting/cost-centers/list", costCenters()},
                                         {"/api/accounting/cost-units/list", empty("cost_units")}},
                               window);
             auto *layout = new QVBoxLayout(&window);
             layout->setContentsMargins(0, 0, 0, 0);
             auto *content = new DesktopCostCentersContent(context, true);
             layout->addWidget(content);
             // Tabs count from zero, so this switches to the second one, the cost units with their
             // empty list.
             content->tabBar()->setCurrentIndex(1);
         },
         {}},
        {QStringLiteral("number-ranges"), page<DesktopNumberRangesContent>("/api/accounting/number-ranges/list", &numberRanges),
         {}},
        {QStringLiteral("number-ranges-narrow"),
         page<DesktopNumberRangesContent>("/api/accounting/number-ranges/list", &numberRanges), narrow},
        {QStringLiteral("number-range-dialog"),
         page<DesktopNumberRangesContent>("/api/accounting/number-ranges/list", &numberRanges), newDialog},
        {QStringLiteral("units"), page<DesktopUnitsContent>("/api/accounting/units/list", &units), {}},
        {QStringLiteral("units-narrow"), page<DesktopUnitsContent>("/api/accounting/units/list", &units), narrow},
        {QStringLiteral("unit-dialog"), page<DesktopUnitsContent>("/api/accounting/units/list", &units), newDialog},
        {QStringLiteral("units-error"), page<DesktopUnitsContent>("/api/accounting/units/list", nullptr), {}},
        {QStringLiteral("products-de"), page<DesktopWarehouseStockContent>("/api/accounting/products/list", &products, true),
         {}},
        {QStringLiteral("products-en"), page<DesktopWarehouseStockContent>("/api/accounting/products/list", &products), {}},
        {QStringLiteral("product-dialog-de"),
         page<DesktopWarehouseStockContent>("/api/accounting/products/list", &products, true), editDialog},
        {QStringLiteral("product-dialog-en"),
         page<DesktopWarehouseStockContent>("/api/accounting/products/list", &products), newDialog},
        {QStringLiteral("products-empty"),
         page<DesktopWarehouseStockContent>("/api/accounting/products/list",
                                            [] { return empty("products"); }),
         {}},
    };
}

} // namespace palvero::screenshot
