/*
 * Builds the invoice list, the invoice editor, the sales document editor and their pickers on top
 * of canned replies. Each screen signs in first, then creates its widget, and an optional second
 * step fills in lines or opens a picker once the window is up. The editors load their lookups
 * asynchronously, so the second step has to allow for data that is not there yet: fillNewDocument
 * waits for a signal of the view model, openPicker polls the button. The fixed ids link the
 * replies with each other: customer k1, invoice i1 and document d1 appear in several of them and
 * must stay the same everywhere.
 */
#include "tools/screenshot/invoices_screens.h"

#include "api/backend_endpoints.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "tools/screenshot/screen_reply_server.h"
#include "viewmodels/accounting/documents/document_editor_view_model.h"
#include "viewmodels/accounting/invoices/invoice_editor_view_model.h"
#include "views/desktop/accounting/documents/desktop_document_editor.h"
#include "views/desktop/accounting/documents/desktop_documents_content.h"
#include "views/desktop/accounting/invoices/desktop_invoice_editor.h"
#include "views/desktop/accounting/invoices/desktop_invoices_content.h"
#include "views/desktop/accounting/invoices/sales_picker_dialog.h"

#include <nlohmann/json.hpp>

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using OJson = nlohmann::ordered_json;

namespace {

// Sign-in shared by the screens here, with address, email, phone and VAT id added to the basic
// company.
void signIn(EngineContext &context, QList<std::pair<QByteArray, QByteArray>> bodies, QWidget &window)
{
    mervane_shared::Company company = screenCompany();
    company.companyAddress = QStringLiteral("Werkstraße 4, 04109 Leipzig");
    company.companyEmail = QStringLiteral("buero@hoffmann-werkstatt.example");
    company.companyPhone = QStringLiteral("+49 341 555010");
    company.vatId = QStringLiteral("DE298765432");
    signInWithReplies(context, std::move(bodies), window, company);
}

// Generates ten invoices that cover each status in the table. Row 3, for example, is paid, belongs
// to Café Morgenrot, was issued on 2026-02-27, is due on 2026-03-13 and totals 119 x 4 + 1.5 =
// 477.50.
QByteArray invoiceList()
{
    const char *buyers[] = {"Bäckerei Schulze GmbH", "Praxis Dr. Weber", "Autohaus Krüger KG", "Café Morgenrot",
                            "Lena Fischer"};
    // Indexed directly by the loop counter, so it needs as many entries as the loop has rounds.
    // The five buyers repeat through i % 5 instead.
    const char *statuses[] = {"draft", "final", "sent", "paid", "overdue", "canceled", "sent", "paid", "draft", "overdue"};
    OJson rows = OJson::array();
    // A fixed day instead of the current one, so dates in the picture do not change from run to
    // run. Each row is a week older than the one before.
    const QDate today(2026, 3, 20);
    for (int i = 0; i < 10; ++i) {
        const QDate issued = today.addDays(-7 * i);
        OJson row = {{"id", "a1b2c3d4-000" + std::to_string(i)},
                     {"buyer_name", buyers[i % 5]},
                     {"issued_date", issued.toString(Qt::ISODate).toStdString()},
                     {"due_date", issued.addDays(14).toString(Qt::ISODate).toStdString()},
                     {"total_gross", 119.0 * (i + 1) + 0.5 * i},
                     {"status", statuses[i]},
                     {"locked", i % 4 != 0}};
        // Only invoices that are no longer drafts carry a number, so rows 0 and 8 have none and
        // row 1 gets RE-2026-1001. The texts are compared through QLatin1String because == on two
        // char pointers would compare addresses.
        if (QLatin1String(statuses[i]) != QLatin1String("draft"))
            row["number"] = "RE-2026-" + std::to_string(1000 + i);
        // Row 6, a sent invoice, is the one with a storno document attached, so the list shows
        // that case once.
        if (i == 6) {
            row["has_storno"] = true;
            row["storno_document_id"] = "storno-1";
        }
        rows.push_back(row);
    }
    // The cursor is not null here, which marks the list as having a further page; the empty list
    // sends null.
    return QByteArray::fromStdString(OJson{{"invoices", rows}, {"next_cursor", "more"}}.dump());
}

// Wraps a lookup list in an object under the key its endpoint uses, for example {"units": [...]}.
QByteArray lookups(const char *key, OJson list)
{
    return QByteArray::fromStdString(OJson{{key, std::move(list)}}.dump());
}

// The same build serves the filled, the empty and the failed list; only the body differs. The
// content gets the window as parent through the layout.
void buildList(EngineContext &context, QWidget &window, QByteArray listBody)
{
    signIn(context, {{"/api/accounting/invoices/list", std::move(listBody)}}, window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopInvoicesContent(context, true));
}

// Opens a new invoice, with no id given to the editor, and puts it into a state worth filling. The
// replies must be registered before the editor is created, since it loads its lookups from them.
void buildEditor(EngineContext &context, QWidget &window)
{
    const OJson customers = OJson::array(
        {{{"id", "k1"}, {"customer_no", 10003}, {"customer_type", "company"}, {"company_name", "Autohaus Krüger KG"},
          {"email", "service@autohaus-krueger.example"}, {"phone", "+49 30 1122334"}, {"vat_id", "DE811234567"}}});
    const OJson accounts = OJson::array({{{"id", "p1"}, {"method", "bank_transfer"}, {"name", "Geschäftskonto"},
                                          {"account_holder", "Hoffmann Werkstatt GmbH"}, {"bank_name", "Sparkasse Leipzig"},
                                          {"iban", "DE02120300000000202051"}, {"bic", "BYLADEM1001"}, {"is_default", true}}});
    // One unit is marked as default and the others leave the key out.
    const OJson units = OJson::array({{{"code", "Stk"}, {"is_default", true}}, {{"code", "h"}}, {{"code", "pauschal"}}});
    const OJson templates = OJson::array({{{"id", "t1"}, {"name", "Standard Rechnung"}, {"doc_type", "invoice"},
                                           {"language", "de-DE"}, {"is_default", true}, {"subject", "Ihre Rechnung"},
                                           {"header_text", "Vielen Dank für Ihren Auftrag."},
                                           {"footer_text", "Zahlbar ohne Abzug innerhalb der Zahlungsfrist."}}});
    signIn(context,
           {{"/api/accounting/customers/list", lookups("customers", customers)},
            {"/api/accounting/payment-accounts/list", lookups("payment_accounts", accounts)},
            {"/api/accounting/units/list", lookups("units", units)},
            {"/api/accounting/document-templates/list", lookups("document_templates", templates)}},
           window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *editor = new DesktopInvoiceEditor(context, std::nullopt);
    layout->addWidget(editor);
    InvoiceEditorViewModel &model = editor->viewModel();
    // Chosen by id straight after construction, without waiting for the lookup replies; k1 is the
    // one customer they contain.
    model.chooseCustomer(QStringLiteral("k1"));
    // Together with the line a new invoice starts with, the two added lines make the three rows
    // that fillEditorLines has texts for.
    model.addLine();
    model.addLine();
}

// Types the three lines into the editor's rows, as a user would.
void fillEditorLines(EngineContext &, QWidget &window)
{
    // The columns follow the order of fields below. The prices are typed once with a decimal comma
    // and once with a point, so both ways of writing go through the editor's own input handling.
    const char *texts[][4] = {{"Hebebühne Inspektion", "3", "92,5", "0"},
                              {"Ersatzteil Dichtung", "4", "12.49", "10"},
                              {"Anfahrtspauschale", "1", "45", "0"}};
    QList<QWidget *> rows;
    for (QWidget *row : window.findChildren<QWidget *>(QStringLiteral("invoiceItemEditor")))
        rows.append(row);
    // findChildren returns the rows in the order of the object tree, which need not be the order
    // on screen. Sorting by y puts the first text into the topmost row; the comparison holds
    // because y() is relative to the parent the rows share.
    std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    const char *fields[] = {"itemName", "itemQuantity", "itemUnitPrice", "itemDiscount"};
    // Stops at the rows that exist, so an editor with fewer than three lines is filled as far as
    // it goes.
    for (int i = 0; i < std::min<int>(3, int(rows.size())); ++i) {
        for (int f = 0; f < 4; ++f) {
            if (auto *edit = rows[i]->findChild<QLineEdit *>(QString::fromLatin1(fields[f]))) {
                // Inserting over a full selection replaces the old text, just as typing over it
                // does. setText would not emit textEdited, the signal Qt keeps for edits as
                // opposed to values set by the program.
                edit->selectAll();
                edit->insert(QString::fromUtf8(texts[i][f]));
            }
        }
    }
}

// k1 is the customer that stored and new documents refer to; k2 gives the picker a second row.
OJson documentCustomers()
{
    return OJson::array({{{"id", "k1"}, {"customer_no", 10003}, {"customer_type", "company"}, {"company_name", "Autohaus Krüger KG"},
                          {"email", "service@autohaus-krueger.example"}, {"phone", "+49 30 1122334"}},
                         {{"id", "k2"}, {"customer_no", 10001}, {"customer_type", "company"},
                          {"company_name", "Bäckerei Schulze GmbH"}, {"email", "info@baeckerei-schulze.example"}}});
}

OJson documentLines(bool prices)
{
    const char *names[] = {"Hebebühne Inspektion", "Ersatzteil Dichtung", "Anfahrtspauschale"};
    const double quantities[] = {3, 4, 1};
    const double net[] = {92.5, 12.49, 45};
    OJson items = OJson::array();
    for (int i = 0; i < 3; ++i)
        items.push_back({{"name", names[i]}, {"position", i + 1}, {"quantity", quantities[i]}, {"unit", i == 1 ? "Stk" : "h"},
                         {"unit_price_net", prices ? net[i] : 0}, {"vat_rate", prices ? 19 : 0},
                         {"discount_percent", prices && i == 1 ? 10 : 0}});
    // Only the first line has a description, so lines with and without one stand next to each
    // other.
    items[0]["description"] = "Jährliche Prüfung nach Herstellervorgabe";
    return items;
}

/// The sales document editor of `type`, new or loaded from `stored`.
void buildDocument(EngineContext &context, QWidget &window, const char *type, std::optional<OJson> stored)
{
    const OJson units = OJson::array({{{"code", "Stk"}, {"is_default", true}}, {{"code", "h"}}, {{"code", "pauschal"}}});
    const OJson currencies = OJson::array({{{"code", "EUR"}, {"symbol", "€"}, {"is_default", true}},
                                           {{"code", "CHF"}, {"symbol", "Fr."}}, {{"code", "USD"}, {"symbol", "$"}}});
    // The only template is for offers and is their default; the other document types find none of
    // their own.
    const OJson templates = OJson::array({{{"id", "t1"}, {"name", "Angebot Standard"}, {"doc_type", "offer"},
                                           {"language", "de-DE"}, {"is_default", true}, {"title", "Angebot"},
                                           {"subject", "Ihr Angebot"}, {"header_text", "Gerne bieten wir Ihnen an:"}}});
    // The invoice that storedDocument names as related_document_id, for the same customer k1. It
    // is also the only row the reference picker can offer.
    const OJson invoices = OJson::array({{{"id", "i1"}, {"number", "RE-2026-1002"}, {"customer_id", "k1"},
                                          {"buyer_name", "Autohaus Krüger KG"}, {"status", "final"}}});
    QList<std::pair<QByteArray, QByteArray>> bodies{
        {"/api/accounting/customers/list", lookups("customers", documentCustomers())},
        {"/api/accounting/units/list", lookups("units", units)},
        {"/api/accounting/currencies/list", lookups("currencies", currencies)},
        {"/api/accounting/document-templates/list", lookups("document_templates", templates)},
        {"/api/accounting/invoices/list", lookups("invoices", invoices)}};
    // The reply for loading a document is added only if there is one to load. A new document has
    // no id and gets no such reply.
    if (stored)
        bodies.append({"/api/accounting/documents/get", QByteArray::fromStdString(stored->dump())});
    signIn(context, bodies, window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString kind = QString::fromLatin1(type);
    // The title follows from the type, and any type not named here gets the title Storno. The
    // types passed below are offer, delivery_note, credit_note and storno.
    const QString title = kind == u"offer" ? QStringLiteral("Angebot")
                          : kind == u"delivery_note" ? QStringLiteral("Lieferschein")
                          : kind == u"credit_note"   ? QStringLiteral("Gutschrift")
                                                     : QStringLiteral("Storno");
    // With an id the editor loads the document, without one it starts a new one. d1 has to be the
    // id that storedDocument writes.
    layout->addWidget(new DesktopDocumentEditor(context, title, QString::fromLatin1(type),
                                                stored ? std::optional(QStringLiteral("d1")) : std::nullopt));
}

// A document with three priced lines that refers to invoice i1. The due date is written out and
// must fit the terms: 2026-03-18 plus 14 days is 2026-04-01.
OJson storedDocument(const char *type, const char *status, bool locked, std::optional<const char *> number)
{
    OJson document = {{"id", "d1"}, {"doc_type", type}, {"status", status}, {"locked", locked}, {"customer_id", "k1"},
                      {"related_document_id", "i1"}, {"currency", "EUR"}, {"language", "de-DE"},
                      {"payment_terms_days", 14}, {"issued_date", "2026-03-18T00:00:00.000"},
                      {"due_date", "2026-04-01T00:00:00.000"}, {"items", documentLines(true)}};
    // Drafts pass no number and then lack the key altogether, which differs from sending an empty
    // one.
    if (number)
        document["number"] = *number;
    return document;
}

// A new document of the type: the customer chosen, two more lines typed in.
void fillNewDocument(QWidget &window)
{
    auto *editor = window.findChild<DesktopDocumentEditor *>();
    if (!editor)
        return;
    DocumentEditorViewModel &model = editor->viewModel();
    // The model may still be starting or loading when the window is shown. In that case the work
    // is put off until a change signal finds the document ready, and then this function runs again
    // from the top.
    if (!model.started() || model.busy() || !model.document()) {
        // Once the start-up has set the document up.
        auto *once = new QObject(editor);
        // The helper object is the connection's context, so deleting it ends the connection. It is
        // a child of the editor, and nothing is called once the editor is gone.
        QObject::connect(&model, &ChangeNotifier::changed, once, [&window, once, &model] {
            if (model.busy() || !model.document() || once->property("done").toBool())
                return;
            // deleteLater takes effect only when control is back in the event loop, but the edits
            // made by the nested call can raise the same signal before that. The property is set
            // first, so such a signal returns early and the lines are not added twice.
            once->setProperty("done", true);
            once->deleteLater();
            fillNewDocument(window);
        });
        return;
    }
    model.chooseCustomer(QStringLiteral("k1"));
    model.addItem();
    model.addItem();
    // Lines are addressed by key, not by position, and the keys are read only after both lines
    // have been added, so the new ones are included.
    const QList<quint64> keys = model.lineKeys();
    // A delivery note gets the lines without prices, so its unit price is set to 0.
    const OJson lines = documentLines(!model.isDeliveryNote());
    for (int i = 0; i < keys.size() && i < 3; ++i) {
        // Only name, quantity and net price are taken over; discount, tax rate, unit and
        // description from documentLines do not reach the new document.
        model.editLine(keys[i], [&](mervane_shared::AccountingDocumentItem &item) {
            item.name = QString::fromStdString(lines[i]["name"].get<std::string>());
            item.quantity = lines[i]["quantity"].get<double>();
            item.unitPriceNet = lines[i]["unit_price_net"].get<double>();
        });
    }
    // Sent once after all the edits, so that views listening to the model pick up the finished
    // lines.
    Q_EMIT model.linesChanged();
}

// Two cancellations with negative totals. s1 is final, locked and numbered; s2 is an open draft
// that lacks both the number and the currency, which shows how the list fills those columns.
QByteArray stornoList()
{
    OJson rows = OJson::array({{{"id", "s1"}, {"doc_type", "storno"}, {"status", "final"}, {"locked", true},
                                {"number", "ST-2026-000001"}, {"customer_name", "Café Morgenrot"},
                                {"issued_date", "2026-03-02T00:00:00.000"}, {"total_gross", -53.55}, {"currency", "EUR"},
                                {"related_document_id", "i6"}},
                               {{"id", "s2"}, {"doc_type", "storno"}, {"status", "draft"}, {"locked", false},
                                {"customer_name", "Autohaus Krüger KG"}, {"issued_date", "2026-03-19T00:00:00.000"},
                                {"total_gross", -110.08}, {"related_document_id", "i2"}}});
    return QByteArray::fromStdString(OJson{{"documents", rows}, {"next_cursor", nullptr}}.dump());
}

// Clicks the editor's field named `field` once the lookups are in, opening its picker.
void openPicker(QWidget &window, const char *field, const char *search = nullptr, int attempts = 600)
{
    // Each attempt waits 50 ms and then looks again, so 600 attempts give the lookups about 30
    // seconds. field and search are kept as bare pointers until the timers fire, so callers must
    // pass string literals or other text that lives long enough.
    QTimer::singleShot(50, &window, [&window, field, search, attempts] {
        // The field takes a click once the editor's lookups are in; a slow machine takes longer.
        auto *button = window.findChild<QPushButton *>(QString::fromLatin1(field));
        // Clicking a disabled button does nothing in Qt, so a click made too early would be lost
        // without notice. The button is looked up afresh each time, as it may not exist at first.
        if (!button || !button->isEnabled() || !button->isVisible()) {
            // When the attempts run out, the function gives up silently and the screen is taken
            // without a picker.
            if (attempts > 0)
                openPicker(window, field, search, attempts - 1);
            return;
        }
        button->click();
        if (!search)
            return;
        // The click opens the dialog, so its search field can only be found afterwards; the extra
        // 100 ms give it time to appear. If there is no dialog by then, no search is entered.
        QTimer::singleShot(100, &window, [&window, search] {
            if (auto *picker = window.findChild<SalesPickerDialog *>())
                picker->searchField()->setText(QString::fromUtf8(search));
        });
    });
}

} // namespace

// Screens share their build step where only the second step differs: the three invoice editor
// screens all use buildEditor. The empty reference picker searches for zz, which occurs neither in
// the number RE-2026-1002 nor in the buyer's name, so the single invoice drops out.
QList<Screen> invoicesScreens()
{
    return {
        {QStringLiteral("invoices-list"), [](EngineContext &c, QWidget &w) { buildList(c, w, invoiceList()); }, {}},
        {QStringLiteral("invoices-empty"),
         [](EngineContext &c, QWidget &w) { buildList(c, w, QByteArrayLiteral(R"({"invoices": [], "next_cursor": null})")); },
         {}},
        {QStringLiteral("invoices-error"), [](EngineContext &c, QWidget &w) { buildList(c, w, QByteArrayLiteral("FAIL")); }, {}},
        {QStringLiteral("invoice-editor"), &buildEditor, &fillEditorLines},
        {QStringLiteral("invoice-customer-picker"), &buildEditor,
         [](EngineContext &, QWidget &w) { openPicker(w, "customerField"); }},
        {QStringLiteral("invoice-template-picker"), &buildEditor,
         [](EngineContext &, QWidget &w) { openPicker(w, "templateField"); }},
        {QStringLiteral("document-customer-picker"),
         [](EngineContext &c, QWidget &w) { buildDocument(c, w, "offer", std::nullopt); },
         [](EngineContext &, QWidget &w) { openPicker(w, "customerField"); }},
        {QStringLiteral("document-reference-picker"),
         [](EngineContext &c, QWidget &w) { buildDocument(c, w, "credit_note", storedDocument("credit_note", "draft", false, {})); },
         [](EngineContext &, QWidget &w) { openPicker(w, "referenceField"); }},
        {QStringLiteral("document-reference-picker-empty"),
         [](EngineContext &c, QWidget &w) { buildDocument(c, w, "credit_note", storedDocument("credit_note", "draft", false, {})); },
         [](EngineContext &, QWidget &w) { openPicker(w, "referenceField", "zz"); }},
        {QStringLiteral("document-offer"), [](EngineContext &c, QWidget &w) { buildDocument(c, w, "offer", std::nullopt); },
         [](EngineContext &, QWidget &w) { fillNewDocument(w); }},
        {QStringLiteral("document-delivery-note"),
         [](EngineContext &c, QWidget &w) { buildDocument(c, w, "delivery_note", std::nullopt); },
         [](EngineContext &, QWidget &w) { fillNewDocument(w); }},
        {QStringLiteral("document-storno-locked"),
         [](EngineContext &c, QWidget &w) { buildDocument(c, w, "storno", storedDocument("storno", "final", true, "ST-2026-000001")); },
         {}},
        {QStringLiteral("document-credit-note"),
         [](EngineContext &c, QWidget &w) { buildDocument(c, w, "credit_note", storedDocument("credit_note", "draft", false, {})); },
         {}},
        {QStringLiteral("documents-storno-list"),
         [](EngineContext &c, QWidget &w) {
             // This screen lists documents instead of editing one, so it signs in with just the
             // list reply and skips buildDocument and its lookups.
             signIn(c, {{"/api/accounting/documents/list", stornoList()}}, w);
             auto *layout = new QVBoxLayout(&w);
             layout->setContentsMargins(0, 0, 0, 0);
             layout->addWidget(new DesktopDocumentsContent(c, true, QStringLiteral("Stornos"), QStringLiteral("storno")));
         },
         {}},
    };
}

} // namespace palvero::screenshot
