/*
 * Builds the purchasing screens for the screenshot tool: each entry of the returned table pairs a
 * name with a function that fills a window and, for the two dialog screens, a second one that runs
 * after the window is shown. A build function first signs the engine in against a loopback server
 * with canned JSON, then lays the real desktop page into the window, so the page loads through its
 * usual requests. Ids such as "s1" and "d2" tie the lists, the editor's document and the dialog
 * together and have to be changed together. The window owns both server and page.
 */
#include "tools/screenshot/purchasing_screens.h"

#include "tools/screenshot/screen_reply_server.h"
#include "toolkit/dialog_host.h"
#include "l10n/app_localizations.h"
#include "viewmodels/accounting/records/record_texts.h"
#include "views/desktop/accounting/purchasing/desktop_purchase_document_editor.h"
#include "views/desktop/accounting/purchasing/desktop_purchase_documents_content.h"
#include "views/desktop/accounting/purchasing/desktop_suppliers_content.h"
#include "views/desktop/accounting/purchasing/purchase_item_dialog.h"
#include "views/desktop/accounting/purchasing/supplier_create_dialog.h"

#include <nlohmann/json.hpp>

#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using PJson = nlohmann::ordered_json;

namespace {

// Wraps `list` in an object under `key`, so "units" with an empty array becomes {"units":[]}.
// Sample texts must be valid UTF-8, because nlohmann's dump throws on anything else.
QByteArray purchaseKeyed(const char *key, PJson list)
{
    return QByteArray::fromStdString(PJson{{key, std::move(list)}}.dump());
}

// The rows differ in what they leave out: the second has no phone, the third has a first and last
// name instead of a company name and no email.
PJson supplierRows()
{
    return PJson::array({
        {{"id", "s1"}, {"supplier_no", 1}, {"company_name", "Stahlhandel Nord GmbH"},
         {"email", "einkauf@stahlhandel-nord.example"}, {"phone", "+49 40 5566770"}},
        {{"id", "s2"}, {"supplier_no", 2}, {"company_name", "Schrauben Meier KG"}, {"email", "info@schrauben-meier.example"}},
        {{"id", "s3"}, {"supplier_no", 3}, {"first_name", "Petra"}, {"last_name", "Lange"}, {"phone", "+49 171 2233445"}},
    });
}

// One row for each of draft, final and paid. The paid row has neither number nor currency, so the
// list is also drawn with those keys absent.
PJson purchaseRows()
{
    return PJson::array({
        {{"id", "d1"}, {"number", "ER-2026-0002"}, {"status", "draft"}, {"supplier_name", "Schrauben Meier KG"},
         {"issued_date", "2026-12-10"}, {"total_gross", 71.4}, {"currency", "EUR"}},
        {{"id", "d2"}, {"number", "ER-2026-0001"}, {"status", "final"}, {"supplier_name", "Stahlhandel Nord GmbH"},
         {"issued_date", "2026-11-26"}, {"total_gross", 1428}, {"currency", "EUR"}},
        {{"id", "d3"}, {"status", "paid"}, {"supplier_name", "Petra Lange"}, {"issued_date", "2026-10-02"}, {"total_gross", 12.5}},
    });
}

// Both the new and the locked editor get these replies. The server matches on the start of the
// path, so the document comes back whatever id the query asks for.
QList<std::pair<QByteArray, QByteArray>> editorBodies()
{
    const PJson units = PJson::array({{{"code", "Stk"}}, {{"code", "h"}}, {{"code", "kg"}}});
    // The amounts are written out, not computed, so a changed line needs new totals: total_net
    // 1210 is 4 x 250 + 200 + 10, and total_gross 1439.9 is 1190 + 238 + 11.9.
    const PJson locked = {
        {"id", "d2"}, {"doc_type", "supplier_invoice"}, {"status", "final"}, {"locked", true}, {"number", "ER-2026-0001"},
        {"supplier_id", "s1"}, {"currency", "EUR"}, {"payment_terms_days", 30},
        {"issued_date", "2026-11-26T00:00:00.000"}, {"due_date", "2026-12-26T00:00:00.000"}, {"title", "Stahlträger März"},
        {"total_net", 1210}, {"total_tax", 229.9}, {"total_gross", 1439.9},
        {"items", PJson::array({{{"position", 1}, {"name", "Stahlträger HEB 200"}, {"quantity", 4}, {"unit", "Stk"},
                                 {"unit_price_net", 250}, {"vat_rate", 19}, {"line_gross", 1190}},
                                {{"position", 2}, {"name", "Anlieferung"}, {"quantity", 1}, {"unit_price_net", 200},
                                 {"vat_rate", 19}, {"line_gross", 238}},
                                {{"position", 3}, {"name", "Fachbuch Statik"}, {"quantity", 1}, {"unit", "Stk"},
                                 {"unit_price_net", 10}, {"vat_rate", 5.5}, {"line_gross", 11.9}}})}};
    return {{"/api/accounting/suppliers/list", purchaseKeyed("suppliers", supplierRows())},
            {"/api/accounting/units/list", purchaseKeyed("units", units)},
            {"/api/accounting/purchase-documents/get", QByteArray::fromStdString(locked.dump())}};
}

// The layout installs itself on `window`, and adding `page` reparents it, so callers pass a page
// without a parent and do not delete it. Call this once per window, since a widget holds only one
// layout.
void fill(QWidget &window, QWidget *page)
{
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

QString purchaseTitle(EngineContext &context)
{
    return context.localizations().accountingItemTitle(QStringLiteral("supplierInvoices"));
}

// `body` is the whole reply to the list call, which lets one function serve rows, an empty list
// and the word "FAIL", which the server turns into status 500. Signing in comes first so that even
// a request from the page's constructor reaches the loopback server.
void buildPurchaseList(EngineContext &context, QWidget &window, QByteArray body)
{
    signInWithReplies(context, {{"/api/accounting/purchase-documents/list", std::move(body)}}, window);
    fill(window, new DesktopPurchaseDocumentsContent(context, true, purchaseTitle(context), QStringLiteral("supplier_invoice")));
}

void buildSuppliers(EngineContext &context, QWidget &window)
{
    signInWithReplies(context, {{"/api/accounting/suppliers/list", purchaseKeyed("suppliers", supplierRows())}}, window);
    fill(window, new DesktopSuppliersContent(context, true));
}

// Without an `id` the editor starts a new document; with "d2" it opens the locked one from
// `editorBodies`.
void buildEditor(EngineContext &context, QWidget &window, std::optional<QString> id)
{
    signInWithReplies(context, editorBodies(), window);
    fill(window, new DesktopPurchaseDocumentEditor(context, purchaseTitle(context), QStringLiteral("supplier_invoice"), id));
}

// Repeats row "s1" of `supplierRows` and adds the VAT id and payment terms that the row lacks.
// "c1" is the company that `signInWithReplies` selects.
void openSupplierDialog(EngineContext &context, QWidget &window)
{
    mervane_shared::Supplier supplier;
    supplier.id = QStringLiteral("s1");
    supplier.companyName = QStringLiteral("Stahlhandel Nord GmbH");
    supplier.email = QStringLiteral("einkauf@stahlhandel-nord.example");
    supplier.phone = QStringLiteral("+49 40 5566770");
    supplier.vatId = QStringLiteral("DE811223344");
    supplier.paymentTermsDays = 30;
    DialogHost::open(&window, new SupplierCreateDialog(context, QStringLiteral("c1"), QStringLiteral("s1"), supplier), false);
}

void openLineDialog(EngineContext &context, QWidget &window)
{
    // The callback holds `context` by reference, so the context has to outlive the dialog; the
    // tool destroys the window before the context.
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    // These units are made here, so the dialog does not wait for the editor's unit request.
    // `line.unit` has to repeat one of their codes to name an offered unit.
    mervane_shared::AccountingUnit piece, hour;
    piece.code = QStringLiteral("Stk");
    hour.code = QStringLiteral("h");
    mervane_shared::PurchaseDocumentItem line;
    line.name = QStringLiteral("Sechskantschrauben M8");
    line.description = QStringLiteral("verzinkt, DIN 933");
    line.quantity = 500;
    line.unit = QStringLiteral("Stk");
    line.unitPriceNet = 0.12;
    DialogHost::open(&window, new PurchaseItemDialog(language, {piece, hour}, line, 1), false);
}

} // namespace

// Names must be unique: the tool takes the first match and builds the picture's file name from it.
// An empty third member means that nothing runs after the window is shown.
QList<Screen> purchasingScreens()
{
    return {
        {QStringLiteral("suppliers-list"), &buildSuppliers, {}},
        {QStringLiteral("supplier-dialog"), &buildSuppliers, &openSupplierDialog},
        {QStringLiteral("purchases-list"),
         [](EngineContext &c, QWidget &w) { buildPurchaseList(c, w, purchaseKeyed("documents", purchaseRows())); }, {}},
        {QStringLiteral("purchases-empty"),
         [](EngineContext &c, QWidget &w) { buildPurchaseList(c, w, QByteArrayLiteral(R"({"documents": []})")); }, {}},
        {QStringLiteral("purchases-error"),
         [](EngineContext &c, QWidget &w) { buildPurchaseList(c, w, QByteArrayLiteral("FAIL")); }, {}},
        {QStringLiteral("purchase-editor-new"), [](EngineContext &c, QWidget &w) { buildEditor(c, w, std::nullopt); }, {}},
        {QStringLiteral("purchase-editor-locked"),
         [](EngineContext &c, QWidget &w) { buildEditor(c, w, QStringLiteral("d2")); }, {}},
        {QStringLiteral("purchase-line-dialog"), [](EngineContext &c, QWidget &w) { buildEditor(c, w, std::nullopt); },
         &openLineDialog},
    };
}

} // namespace palvero::screenshot
