/*
 * Defines the screens that show price lists and recurring invoices, each in filled, empty and
 * error states and with dialogs open. A screen pairs a build step, which signs in with canned JSON
 * replies and lays the page out in the window, with an optional follow-up step that finds that
 * page again and selects a row or opens a dialog. The replies come from small fixture functions
 * whose ids refer to one another, so a change in one list may need a matching change in another.
 * Follow-up steps rely on the build step having run, and those that wait on a timer give the page
 * time to load its replies first.
 */
#include "tools/screenshot/price_lists_screens.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "mervane_shared/models/accounting_recurring_invoice.h"
#include "toolkit/clock.h"
#include "toolkit/dialog_host.h"
#include "utils/fire_and_forget.h"
#include "tools/screenshot/screen_reply_server.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/records/record_texts.h"
#include "views/desktop/accounting/pricelists/desktop_price_lists_content.h"
#include "views/desktop/accounting/pricelists/price_list_item_dialog.h"
#include "views/desktop/accounting/recurring/desktop_recurring_invoices_content.h"
#include "views/desktop/accounting/recurring/recurring_invoice_dialog.h"
#include "views/desktop/accounting/recurring/recurring_runs_dialog.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using OJson = nlohmann::ordered_json;

namespace {

// Wraps a list as a reply body with a single key, so key "units" with an array gives
// {"units":[...]}. The inner braces hold a string followed by a value, which nlohmann turns into
// an object rather than an array. The dump throws on invalid UTF-8, so the umlauts in the fixtures
// need this source to be compiled as UTF-8.
QByteArray priceListKeyed(const char *key, OJson list)
{
    return QByteArray::fromStdString(OJson{{key, std::move(list)}}.dump());
}

// Serves both as the products reply and as direct input for the item dialog, so an edit here
// changes both. Only p4 carries its own vat_rate; the others leave the key out. The unit codes
// match entries in priceListUnits.
OJson priceListProducts()
{
    return OJson::array({{{"id", "p1"}, {"sku", "MON-H"}, {"name", "Montagestunde"}, {"unit_code", "h"}, {"unit_price_net", 65.0}},
                         {{"id", "p2"}, {"sku", "ANF-P"}, {"name", "Anfahrtspauschale"}, {"unit_code", "pauschal"}, {"unit_price_net", 35.0}},
                         {{"id", "p3"}, {"sku", "SCHR-M8"}, {"name", "Edelstahlschraube M8"}, {"unit_code", "Stk"}, {"unit_price_net", 0.45}},
                         {{"id", "p4"}, {"sku", "BUCH-MB"}, {"name", "Fachbuch Metallbau"}, {"unit_code", "Stk"}, {"unit_price_net", 49.9}, {"vat_rate", 7}}});
}

OJson priceListUnits()
{
    return OJson::array({{{"id", "u1"}, {"code", "Stk"}, {"name", "Stück"}},
                         {{"id", "u2"}, {"code", "h"}, {"name", "Stunde"}},
                         {{"id", "u3"}, {"code", "pauschal"}, {"name", "Pauschal"}},
                         {{"id", "u4"}, {"code", "m"}, {"name", "Meter"}}});
}

// Pairs each request path with its reply body. Only the price lists themselves vary between
// screens, so the caller passes that body already encoded; products, units and items stay the same
// even on the empty and error screens.
QList<std::pair<QByteArray, QByteArray>> priceListBodies(QByteArray lists)
{
    // The items cover different shapes of row: i1 has only a start date, i2 no dates, and i3 only
    // an end date and a price of 0.4 from 100 pieces against the product's 0.45. i4 refers to no
    // product, has no SKU, unit or VAT rate, and uses a fractional minimum quantity of 2.5.
    const OJson items = OJson::array(
        {{{"id", "i1"}, {"product_id", "p1"}, {"sku", "MON-H"}, {"name", "Montagestunde"}, {"unit_code", "h"},
          {"unit_price_net", 65.0}, {"vat_rate", 19}, {"min_quantity", 1}, {"valid_from", "2026-01-01"}},
         {{"id", "i2"}, {"product_id", "p2"}, {"sku", "ANF-P"}, {"name", "Anfahrtspauschale"}, {"unit_code", "pauschal"},
          {"unit_price_net", 35.0}, {"vat_rate", 19}, {"min_quantity", 1}},
         {{"id", "i3"}, {"product_id", "p3"}, {"sku", "SCHR-M8"}, {"name", "Edelstahlschraube M8"}, {"unit_code", "Stk"},
          {"unit_price_net", 0.4}, {"vat_rate", 19}, {"min_quantity", 100}, {"valid_to", "2026-06-30"}},
         {{"id", "i4"}, {"name", "Sonderanfertigung"}, {"unit_price_net", 120.0}, {"min_quantity", 2.5}}});
    return {{"/api/accounting/products/list", priceListKeyed("products", priceListProducts())},
            {"/api/accounting/units/list", priceListKeyed("units", priceListUnits())},
            {"/api/accounting/price-lists/items/list", priceListKeyed("items", items)},
            {"/api/accounting/price-lists/list", std::move(lists)}};
}

QByteArray priceListLists()
{
    return priceListKeyed("price_lists",
                          OJson::array({{{"id", "l1"}, {"name", "Standard 2026"}, {"currency", "EUR"}, {"active", true}},
                                        {{"id", "l2"}, {"name", "Stammkunden"}, {"currency", "EUR"}, {"active", true}},
                                        {{"id", "l3"}, {"name", "Aktion Frühjahr"}, {"currency", "EUR"}, {"active", false}}}));
}

// Works like priceListBodies: the schedules body is the caller's choice, and the lists that
// schedules refer to are fixed.
QList<std::pair<QByteArray, QByteArray>> recurringBodies(QByteArray schedules)
{
    const OJson customers = OJson::array({{{"id", "k3"}, {"customer_type", "company"}, {"company_name", "Autohaus Krüger KG"}},
                                          {{"id", "k1"}, {"customer_type", "company"}, {"company_name", "Bäckerei Schulze GmbH"}}});
    const OJson accounts = OJson::array({{{"id", "a1"}, {"method", "bank_transfer"}, {"name", "Geschäftskonto"}}});
    // These ids are the template_document_id values used in recurringSchedules, so each schedule
    // there has a matching draft.
    const OJson drafts = OJson::array({{{"id", "d-7f3a"}, {"customer_name", "Autohaus Krüger KG"}},
                                       {{"id", "d-19c2"}, {"customer_name", "Bäckerei Schulze GmbH"}}});
    const OJson runs = OJson::array(
        {{{"scheduled_for", "2026-03-01T08:00:00Z"}, {"status", "created"}, {"document_number", ""}},
         {{"scheduled_for", "2026-02-01T08:00:00Z"}, {"status", "created"}, {"document_number", "RE-2026-0004"}},
         {{"scheduled_for", "2026-01-01T08:00:00Z"}, {"status", "failed"}, {"error", "Customer not found"}}});
    return {{"/api/accounting/customers/list", priceListKeyed("customers", customers)},
            {"/api/accounting/payment-accounts/list", priceListKeyed("payment_accounts", accounts)},
            {"/api/accounting/documents/list", priceListKeyed("documents", drafts)},
            {"/api/accounting/recurring-invoices/runs/list", priceListKeyed("runs", runs)},
            {"/api/accounting/recurring-invoices/list", std::move(schedules)}};
}

// The two schedules differ on purpose in their data: r1 is active, names its customer and account,
// and gives its next run in UTC, where 06:00Z on 1 April is 08:00 in Berlin summer time. r2 is
// inactive, has a template number but no customer or account, and its time has no zone suffix.
QByteArray recurringSchedules()
{
    return priceListKeyed(
        "recurring_invoices",
        OJson::array({{{"id", "r1"}, {"template_document_id", "d-7f3a"}, {"customer_id", "k3"},
                       {"customer_name", "Autohaus Krüger KG"}, {"payment_account_id", "a1"}, {"rrule", "FREQ=MONTHLY;INTERVAL=1"},
                       {"timezone", "Europe/Berlin"}, {"next_run_at", "2026-04-01T06:00:00.000Z"}, {"active", true}},
                      {{"id", "r2"}, {"template_document_id", "d-19c2"}, {"template_number", "RE-2026-0012"},
                       {"rrule", "FREQ=WEEKLY;INTERVAL=1"}, {"timezone", "Europe/Berlin"},
                       {"next_run_at", "2026-03-09T08:00:00.000"}, {"active", false}}}));
}

void buildPriceLists(EngineContext &context, QWidget &window, QByteArray lists)
{
    // Signing in comes before the page is created, so the replies are already set up when the page
    // starts to use the context.
    signInWithReplies(context, priceListBodies(std::move(lists)), window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout already belongs to the window, so adding the page makes it a child of the window.
    // That gives it an owner and lets the follow-up steps find it with findChild.
    layout->addWidget(new DesktopPriceListsContent(context, true));
}

void selectFirstList(EngineContext &, QWidget &window)
{
    auto *page = window.findChild<DesktopPriceListsContent *>();
    // The row can only be selected once the lists have arrived, hence the delay. Passing the page
    // as context object drops the call if the page is destroyed first.
    QTimer::singleShot(300, page, [page] { page->selectRow(0); });
}

// Needs no delay, because it builds products and units from the fixtures instead of reading them
// from the loaded page. Each fixture entry must parse, since the results are dereferenced
// directly.
void openItemDialog(EngineContext &context, QWidget &window)
{
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    QList<mervane_shared::AccountingProduct> products;
    for (const OJson &product : priceListProducts())
        products.append(*mervane_shared::AccountingProduct::fromJson(product));
    QList<mervane_shared::AccountingUnit> units;
    for (const OJson &unit : priceListUnits())
        units.append(*mervane_shared::AccountingUnit::fromJson(unit));
    // The fixed date keeps the picture independent of the day it is taken.
    auto *dialog = new PriceListItemDialog(std::nullopt, products, units, language, QDate(2026, 3, 1));
    DialogHost::open(&window, dialog, true);
    // The product is chosen before the fields are edited, so the price 58,5, typed with a decimal
    // comma, and the emptied unit code are what remain, whatever the choice filled in. Both fields
    // are looked up by object name, which must stay in step with the dialog.
    dialog->chooseProduct(1);
    dialog->findChild<QLineEdit *>(QStringLiteral("priceListItemUnitPrice"))->setText(QStringLiteral("58,5"));
    dialog->findChild<QLineEdit *>(QStringLiteral("priceListItemUnitCode"))->clear();
}

void openNewList(EngineContext &context, QWidget &window)
{
    auto *page = window.findChild<DesktopPriceListsContent *>();
    QTimer::singleShot(300, page, [&context, page] {
        // The returned operation is not awaited here; the log is handed over along with a label.
        // The context is captured by reference and must outlive the delay.
        fireAndForget(page->createOrUpdateList(std::nullopt), context.log(), QStringLiteral("Screenshot dialog"));
    });
}

void buildRecurring(EngineContext &context, QWidget &window, QByteArray schedules)
{
    signInWithReplies(context, recurringBodies(std::move(schedules)), window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopRecurringInvoicesContent(context, true));
}

// Fills the dialog from the page's model, so records, customers, accounts and drafts must have
// loaded when the timer fires. They are read inside the callback for that reason; reading them
// earlier could give empty lists.
void openRecurringDialog(EngineContext &context, QWidget &window)
{
    auto *page = window.findChild<DesktopRecurringInvoicesContent *>();
    QTimer::singleShot(300, page, [&context, page] {
        const QList<Json> &records = page->model().page().records();
        RecurringDialogInput input;
        input.title = page->model().language().pick(QStringLiteral("Wiederkehrende Rechnung bearbeiten"),
                                                    QStringLiteral("Edit recurring invoice"));
        // With no records the schedule stays unset and the dialog still opens.
        if (!records.isEmpty())
            input.schedule = mervane_shared::AccountingRecurringInvoice::fromJson(records.first());
        input.customers = page->model().customers();
        input.paymentAccounts = page->model().paymentAccounts();
        input.drafts = page->model().drafts();
        DialogHost::open(page, new RecurringInvoiceDialog(input, page->model().language(), context.clock().now()), true);
    });
}

// The runs are parsed from the literals below, not taken from the runs reply in recurringBodies,
// so changing that reply does not alter this dialog. The page supplies only the language and the
// host. The newest run leaves document_number out, whereas the reply sends it as an empty string.
void openRuns(EngineContext &, QWidget &window)
{
    auto *page = window.findChild<DesktopRecurringInvoicesContent *>();
    QTimer::singleShot(300, page, [page] {
        QList<mervane_shared::AccountingRecurringInvoiceRun> runs;
        for (const char *text : {R"({"scheduled_for":"2026-03-01T08:00:00Z","status":"created"})",
                                 R"({"scheduled_for":"2026-02-01T08:00:00Z","status":"created","document_number":"RE-2026-0004"})",
                                 R"({"scheduled_for":"2026-01-01T08:00:00Z","status":"failed","error":"Customer not found"})"})
            runs.append(*mervane_shared::AccountingRecurringInvoiceRun::fromJson(Json::parse(text)));
        DialogHost::open(page, new RecurringRunsDialog(runs, page->model().language()), true);
    });
}

} // namespace

// Each build lambda captures nothing and creates its fixtures when it is called, so screens share
// no data. An empty third value means there is no follow-up step. The error screens pass the plain
// text FAIL in place of the JSON for the main list only, while the other paths keep their normal
// bodies.
QList<Screen> priceListsScreens()
{
    return {
        {QStringLiteral("price-lists"), [](EngineContext &c, QWidget &w) { buildPriceLists(c, w, priceListLists()); }, {}},
        {QStringLiteral("price-lists-selected"), [](EngineContext &c, QWidget &w) { buildPriceLists(c, w, priceListLists()); },
         &selectFirstList, 900},
        {QStringLiteral("price-lists-empty"),
         [](EngineContext &c, QWidget &w) { buildPriceLists(c, w, QByteArrayLiteral(R"({"price_lists": []})")); }, {}},
        {QStringLiteral("price-lists-error"), [](EngineContext &c, QWidget &w) { buildPriceLists(c, w, QByteArrayLiteral("FAIL")); }, {}},
        {QStringLiteral("price-list-dialog"), [](EngineContext &c, QWidget &w) { buildPriceLists(c, w, priceListLists()); },
         &openNewList, 900},
        {QStringLiteral("price-list-item-dialog"),
         [](EngineContext &c, QWidget &w) { buildPriceLists(c, w, priceListLists()); }, &openItemDialog, 900},
        {QStringLiteral("recurring-invoices"), [](EngineContext &c, QWidget &w) { buildRecurring(c, w, recurringSchedules()); }, {}},
        {QStringLiteral("recurring-invoices-empty"),
         [](EngineContext &c, QWidget &w) { buildRecurring(c, w, QByteArrayLiteral(R"({"recurring_invoices": []})")); }, {}},
        {QStringLiteral("recurring-invoices-error"),
         [](EngineContext &c, QWidget &w) { buildRecurring(c, w, QByteArrayLiteral("FAIL")); }, {}},
        {QStringLiteral("recurring-invoice-dialog"),
         [](EngineContext &c, QWidget &w) { buildRecurring(c, w, recurringSchedules()); }, &openRecurringDialog, 900},
        {QStringLiteral("recurring-invoice-runs"),
         [](EngineContext &c, QWidget &w) { buildRecurring(c, w, recurringSchedules()); }, &openRuns, 900},
    };
}

} // namespace palvero::screenshot
