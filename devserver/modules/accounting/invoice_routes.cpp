// Invoices of the accounting module and the lookups of the invoice editor, kept as JSON
// documents (document_store.h). The server owns ids, status, lock, number and every total.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/list_query.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QStringList>

#include <algorithm>
#include <map>

namespace devserver::accounting_invoices {

using accounting::ListQuery;
using accounting::listPage;
using accounting::readListQuery;
using accounting::requireAnyAccountingKey;
using accounting_store::DocumentStore;
using accounting_store::computeTotals;
using accounting_store::customerName;
using accounting_store::textOf;

namespace {

// Collections are told apart by this name alone, and the seeding code writes demo invoices through
// put() with the same literal. If one spelling changes without the other, the handlers no longer
// find those documents.
DocumentStore invoices(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("invoices"));
}

DocumentStore customers(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("customers"));
}

// The write key is listed here too, so a caller who may change invoices can also read them without
// holding a separate read key.
void requireRead(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.invoices.read", "accounting.invoices.write"});
}

// Names the write key alone; a caller with just "accounting.invoices.read" is covered by
// requireRead but not by this check.
void requireWrite(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.invoices.write"});
}

/// The customer of the invoice must be one of the company's; its name becomes the buyer name.
void applyCustomer(Store &store, const QString &companyId, Json &invoice)
{
    // Reads the invoice as it will be stored, not the client's changes. In an update that leaves
    // out "customer_id", the stored customer is therefore looked up again, and the write is
    // refused if that customer is gone.
    const QString customerId = textOf(invoice, "customer_id");
    if (customerId.isEmpty())
        badRequest("customer_id", "must name a customer");
    // Looked up under the company of the request, so the id of another company's customer counts
    // as unknown. The dereference further down relies on badRequest not returning.
    const std::optional<Json> customer = customers(store).get(companyId, customerId);
    if (!customer)
        badRequest("customer_id", "names no customer of this company");
    // A copy taken at the time of the write. Renaming the customer later leaves this text as it is
    // until the invoice is next updated; list() makes up for that by also searching the current
    // name.
    invoice["buyer_name"] = str(customerName(*customer));
}

/// The template chosen for the invoice: one of the company's that fits invoices. A write without
/// one (or with null) leaves the choice to the customer's and the company's defaults.
void applyTemplate(Store &store, const QString &companyId, const Json &changes, Json &invoice)
{
    // Looks in the client's changes, not in the merged invoice, which makes this field differ from
    // the others in an update: a body holding just a new "title" keeps the stored items but drops
    // the stored template. A client that wants to keep its choice has to send the id with each
    // write.
    const auto id = changes.find("document_template_id");
    // The end() test must come first, since the later ones dereference the iterator. A text of
    // blanks counts as no choice, just like null or a missing key.
    if (id == changes.end() || id->is_null() ||
        (id->is_string() && QString::fromStdString(id->get<std::string>()).trimmed().isEmpty())) {
        invoice.erase("document_template_id");
        return;
    }
    // By now missing, null and blank values are dealt with, so this catches other JSON types, such
    // as a number or an object, before get<std::string>() would throw on them.
    if (!id->is_string())
        badRequest("document_template_id", "must be a text");
    const QString templateId = QString::fromStdString(id->get<std::string>()).trimmed();
    const std::optional<Json> found =
        DocumentStore(store.db(), QStringLiteral("document-templates")).get(companyId, templateId);
    const QString docType = found ? textOf(*found, "doc_type").trimmed() : QString();
    // A template without a "doc_type" fits every kind of document and passes. Of the demo
    // templates, the two with "invoice" pass while "Angebot", with "offer", is refused with the
    // same message as an unknown id.
    if (!found || (!docType.isEmpty() && docType != QLatin1String("invoice")))
        badRequest("document_template_id", "names no invoice template of this company");
    invoice["document_template_id"] = str(templateId);
}

// Returns a copy, because the request body is const and both callers go on to erase the server's
// fields from what they get.
Json invoiceOf(const Json &body)
{
    const auto it = body.find("invoice");
    if (it == body.end() || !it->is_object())
        badRequest("invoice", "must be an object");
    return *it;
}

// The fields only the server sets; a client's values for them are ignored.
constexpr const char *kServerFields[] = {"id", "company_id", "status", "locked", "number", "series", "year", "no",
                                         "has_storno", "storno_document_id", "buyer_name", "paid_amount", "paid_at",
                                         "unpaid_status", "paid_by_bank_transaction_id"};

Json create(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireWrite(call, companyId);
    // Reached after the permission check, so a caller without the key learns nothing about whether
    // the rest of the body is valid.
    Json invoice = invoiceOf(call.body);
    for (const char *key : kServerFields)
        invoice.erase(key);
    const QString id = newId();
    // These defaults survive the update() below because the same keys were erased from the
    // client's invoice first. Without that erasing, a client could create an invoice that is
    // already locked or belongs to another company.
    Json stored = {{"id", str(id)}, {"company_id", str(companyId)}, {"status", "draft"}, {"locked", false}};
    stored.update(invoice);
    applyCustomer(call.store, companyId, stored);
    applyTemplate(call.store, companyId, invoice, stored);
    // Totals come from the merged document, after the client's fields are in, and the put is last.
    // A refused customer or template throws before it, so nothing half-checked is stored.
    computeTotals(stored);
    invoices(call.store).put(companyId, id, stored);
    return stored;
}

Json update(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString invoiceId = requiredText(call.body, "invoice_id");
    requireWrite(call, companyId);
    // Fetched by company and id together: an invoice of another company gives the same 404 as one
    // that does not exist.
    const std::optional<Json> current = invoices(call.store).get(companyId, invoiceId);
    if (!current)
        throw ApiFailure(404, "Invoice not found");
    // Both conditions must hold for a change: the status is "draft" and the lock is off. A
    // document without a "locked" field counts as unlocked.
    if (textOf(*current, "status") != QLatin1String("draft") || current->value("locked", false))
        throw ApiFailure(409, "Only unlocked drafts can be changed");
    Json changes = invoiceOf(call.body);
    for (const char *key : kServerFields)
        changes.erase(key);
    Json merged = *current;
    // A shallow merge: each top-level key sent replaces the stored one whole, and keys left out
    // stay. Sending "items" with one line therefore replaces all stored lines, and sending null
    // stores null instead of removing the key.
    merged.update(changes);
    applyCustomer(call.store, companyId, merged);
    applyTemplate(call.store, companyId, changes, merged);
    computeTotals(merged);
    // The id and company in the merged document are still the stored ones, since both keys were
    // erased from the changes, so they keep matching the key it is stored under.
    invoices(call.store).put(companyId, invoiceId, merged);
    return merged;
}

Json getOne(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireRead(call, companyId);
    const std::optional<Json> invoice = invoices(call.store).get(companyId, call.requiredQuery("invoice_id"));
    if (!invoice)
        throw ApiFailure(404, "Invoice not found");
    return *invoice;
}

/// The value an invoice sorts by: numbers as numbers, everything else as text.
int compareBy(const Json &a, const Json &b, const std::string &field)
{
    // Text order would put 1000 before 90, so this field is compared as a number; an invoice
    // without a total counts as 0.
    if (field == "total_gross") {
        const double x = a.value(field, 0.0), y = b.value(field, 0.0);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // "doc_no_text" is the name the client sorts by, while the document holds "number". Text order
    // suits the padded numbers seeded below: RE-2025-000002 comes before RE-2025-000010. ISO dates
    // sort correctly as text as well.
    const std::string key = field == "doc_no_text" ? "number" : field;
    const QString x = textOf(a, key.c_str()), y = textOf(b, key.c_str());
    return x.compare(y, Qt::CaseInsensitive);
}

Json list(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireRead(call, companyId);
    // Each name here needs its source among the fields passed to listFields below, with
    // "doc_no_text" served by "number". A sortable field missing there would compare as absent in
    // all rows.
    static const QStringList sortable{QStringLiteral("doc_no_text"), QStringLiteral("buyer_name"),
                                      QStringLiteral("issued_date"), QStringLiteral("due_date"),
                                      QStringLiteral("total_gross"), QStringLiteral("status")};
    const ListQuery query = readListQuery(call, sortable);
    const QString q = call.query("q").trimmed();
    // "draft,sent" keeps invoices of either status, and empty parts are skipped, so "draft,,"
    // means the same as "draft". With no status given, the filter is off. The comparison is exact,
    // including case and blanks.
    const QStringList statuses = call.query("status").split(QLatin1Char(','), Qt::SkipEmptyParts);

    // Current customer names by id, read once up front so that the search does not fetch a
    // customer for each invoice.
    std::map<QString, QString> names;
    for (const Json &customer : customers(call.store).list(companyId))
        names[textOf(customer, "id")] = customerName(customer);
    // Filtered and sorted on the fields that decide it; only the page is read whole.
    QList<Json> rows;
    // "id" is not filtered or sorted on, but the re-read of the page needs it, and "customer_id"
    // is there for the name lookup.
    for (Json &invoice : invoices(call.store).listFields(
             companyId, {"id", "number", "buyer_name", "customer_id", "status", "issued_date", "due_date", "total_gross"})) {
        if (!statuses.isEmpty() && !statuses.contains(textOf(invoice, "status")))
            continue;
        if (!q.isEmpty()) {
            // The line breaks keep the fields apart, so a search text cannot match across the end
            // of one and the start of the next. Both the stored buyer name and the customer's
            // current name are searched, so a renamed customer is found under either.
            const QString haystack = textOf(invoice, "number") + QLatin1Char('\n') + textOf(invoice, "buyer_name") +
                                     QLatin1Char('\n') + names[textOf(invoice, "customer_id")];
            if (!haystack.contains(q, Qt::CaseInsensitive))
                continue;
        }
        rows.append(std::move(invoice));
    }
    // Sorting and paging come after all filtering, so the page is cut from the matching invoices
    // alone.
    Json page = listPage(std::move(rows), query, "invoices", compareBy);
    // Swaps each reduced row for its full document in place, which keeps the sorted order. A row
    // whose document can no longer be found becomes an empty object, so the page keeps its length.
    for (Json &row : page["invoices"])
        row = invoices(call.store).get(companyId, textOf(row, "id")).value_or(Json::object());
    return page;
}

/// A lookup list of the editor: GET "accounting/<collection>/list" answers {key: [...]},
/// inactive documents only with "include_inactive" true.
Json lookup(const ApiCall &call, const char *collection, const char *key, std::initializer_list<const char *> keys)
{
    const QString companyId = call.requiredQuery("company_id");
    requireAnyAccountingKey(call.store, call.callerId, companyId, keys);
    // Just the exact text "true" switches this on; "1" or "TRUE" leaves inactive documents out.
    const bool withInactive = call.query("include_inactive") == QLatin1String("true");
    Json list = Json::array();
    for (Json &document : DocumentStore(call.store.db(), QString::fromLatin1(collection)).list(companyId)) {
        // A document without an "active" field counts as active, so it is listed in both cases.
        if (withInactive || document.value("active", true))
            list.push_back(std::move(document));
    }
    return {{key, std::move(list)}};
}

void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
}

// ---- demo data

struct SeedLine {
    // The seeds fill these fields by position, so their order matters: {"Reifenwechsel", 4, "Stk",
    // 25, 19, 10} is a quantity of 4 at 25 net, 19 percent VAT and 10 percent discount.
    const char *name;
    double quantity;
    const char *unit;
    double price;
    double vat;
    // In percent; left out in most seeds, which then get 0.
    double discount = 0;
};

// A null company makes a private customer. The name parts may be null, but email and phone may
// not, as they are assigned unchecked.
Json customer(const QString &companyId, int number, const char *company, const char *first, const char *last,
              const char *email, const char *phone)
{
    Json doc = {{"id", str(newId())}, {"company_id", str(companyId)}, {"customer_no", number},
                {"customer_type", company ? "company" : "private"}};
    // Null names are skipped rather than stored, because building a JSON string from a null
    // pointer is undefined behaviour.
    if (company)
        doc["company_name"] = company;
    if (first)
        doc["first_name"] = first;
    if (last)
        doc["last_name"] = last;
    doc["email"] = email;
    doc["phone"] = phone;
    doc["active"] = true;
    doc["document_template_assignments"] = Json::array();
    return doc;
}

// Takes the storage key from the document's own "id", so each seeded document must carry one.
void put(Store &store, const char *collection, const QString &companyId, const Json &document)
{
    DocumentStore(store.db(), QString::fromLatin1(collection)).put(companyId, textOf(document, "id"), document);
}

// The "customer" field is a position in the buyers list handed to seedInvoices, not a customer
// number. Dates are given as days before today, which keeps the demo data recent whenever it is
// seeded.
struct SeedInvoice {
    const char *status;
    int issuedDaysAgo;
    int terms;
    int customer;
    std::vector<SeedLine> lines;
    bool storno = false;
};

void seedInvoices(Store &store, const QString &companyId, const char *prefix, const QList<Json> &buyers,
                  const std::vector<SeedInvoice> &seeds)
{
    const QDate today = QDate::currentDate();
    // Counts the numbered invoices in seed order, across years and without gaps for drafts. In the
    // workshop's list two drafts come first, so the third seed gets 000001.
    int sequence = 0;
    for (const SeedInvoice &seed : seeds) {
        const QDate issued = today.addDays(-seed.issuedDaysAgo);
        // The position must lie within the list, and the buyer must have an "id", which customer()
        // sets.
        const Json &buyer = buyers.at(seed.customer);
        Json items = Json::array();
        for (const SeedLine &line : seed.lines)
            items.push_back({{"name", line.name}, {"quantity", line.quantity}, {"unit", line.unit},
                             {"unit_price_net", line.price}, {"discount_percent", line.discount}, {"vat_rate", line.vat}});
        // Drafts stay unlocked and without a number, which is the state update() accepts; every
        // other seeded status is locked.
        const bool draft = QLatin1String(seed.status) == QLatin1String("draft");
        Json invoice = {{"id", str(newId())},
                        {"company_id", str(companyId)},
                        {"customer_id", buyer["id"]},
                        {"buyer_name", str(customerName(buyer))},
                        {"status", seed.status},
                        {"locked", !draft},
                        {"currency", "EUR"},
                        {"language", "de-DE"},
                        {"payment_terms_days", seed.terms},
                        {"issued_date", str(issued.toString(Qt::ISODate))},
                        {"due_date", str(issued.addDays(seed.terms).toString(Qt::ISODate))},
                        {"title", "Rechnung"},
                        {"items", std::move(items)}};
        if (!draft) {
            ++sequence;
            invoice["series"] = prefix;
            invoice["year"] = issued.year();
            invoice["no"] = sequence;
            // Pads the sequence to six digits: prefix RE, year 2025 and sequence 3 give
            // RE-2025-000003.
            invoice["number"] = str(QStringLiteral("%1-%2-%3").arg(QLatin1String(prefix)).arg(issued.year()).arg(sequence, 6, 10, QLatin1Char('0')));
        }
        // Links both ways: the invoice names the cancelling document, and that document names the
        // invoice as its related one. Its id is made first so that both sides can hold it.
        if (seed.storno) {
            const QString stornoId = newId();
            invoice["has_storno"] = true;
            invoice["storno_document_id"] = str(stornoId);
            put(store, "documents", companyId,
                {{"id", str(stornoId)}, {"company_id", str(companyId)}, {"doc_type", "storno"}, {"status", "final"},
                 {"locked", true}, {"customer_id", buyer["id"]}, {"related_document_id", invoice["id"]}});
        }
        // Has to run before the paid branch, which copies "total_gross" into "paid_amount";
        // earlier there would be no total to copy.
        computeTotals(invoice);
        if (QLatin1String(seed.status) == QLatin1String("paid")) {
            // Paid on its due day, or today when that lies ahead.
            invoice["unpaid_status"] = "sent";
            invoice["paid_amount"] = invoice["total_gross"];
            // Issued 41 days ago with 14 days to pay gives a payment 27 days ago. Issued 25 days
            // ago with 30 days to pay would fall 5 days ahead, so today is used.
            invoice["paid_at"] = str(std::min(issued.addDays(seed.terms), today).toString(Qt::ISODate));
        }
        put(store, "invoices", companyId, invoice);
    }
}

void seed(Store &store, const DemoCompany &demo)
{
    const QString workshop = demo.companyId;
    put(store, "units", workshop, {{"id", str(newId())}, {"code", "Stk"}, {"name", "Stück"}, {"active", true}, {"is_default", true}});
    put(store, "units", workshop, {{"id", str(newId())}, {"code", "h"}, {"name", "Stunde"}, {"active", true}, {"is_default", false}});
    put(store, "units", workshop, {{"id", str(newId())}, {"code", "pauschal"}, {"name", "Pauschal"}, {"active", true}, {"is_default", false}});
    put(store, "payment-accounts", workshop,
        {{"id", str(newId())}, {"method", "bank_transfer"}, {"name", "Geschäftskonto"}, {"account_holder", "Hoffmann Werkstatt GmbH"},
         {"bank_name", "Sparkasse Musterstadt"}, {"iban", "DE02120300000000202051"}, {"bic", "BYLADEM1001"},
         {"currency", "EUR"}, {"is_default", true}, {"active", true}});
    put(store, "payment-accounts", workshop,
        {{"id", str(newId())}, {"method", "cash"}, {"name", "Kasse"}, {"currency", "EUR"}, {"is_default", false}, {"active", true}});
    const QString standardDe = newId();
    put(store, "document-templates", workshop,
        {{"id", str(standardDe)}, {"name", "Standard Rechnung"}, {"doc_type", "invoice"}, {"language", "de-DE"},
         {"title", "Rechnung"}, {"subject", "Ihre Rechnung"}, {"header_text", "Vielen Dank für Ihren Auftrag."},
         {"footer_text", "Zahlbar ohne Abzug innerhalb der Zahlungsfrist."}, {"is_default", true}, {"active", true}});
    // Marked as default like the German one; the two differ in language, so the default can follow
    // the language of the invoice. The id is kept for the customer assignment below.
    const QString standardEn = newId();
    put(store, "document-templates", workshop,
        {{"id", str(standardEn)}, {"name", "Standard Invoice"}, {"doc_type", "invoice"}, {"language", "en-US"},
         {"title", "Invoice"}, {"subject", "Your invoice"}, {"header_text", "Thank you for your order."},
         {"footer_text", "Payable without deduction within the payment terms."}, {"is_default", true}, {"active", true}});
    put(store, "document-templates", workshop,
        {{"id", str(newId())}, {"name", "Angebot"}, {"doc_type", "offer"}, {"language", "de-DE"}, {"title", "Angebot"},
         {"is_default", true}, {"active", true}});

    // The invoice seeds refer to these buyers by position, as do the assignments after the list.
    // Add new ones at the end, or the existing references shift to other customers.
    QList<Json> buyers{
        customer(workshop, 10001, "Bäckerei Schulze GmbH", nullptr, nullptr, "info@baeckerei-schulze.example", "+49 30 4455660"),
        customer(workshop, 10002, "Praxis Dr. Weber", nullptr, nullptr, "praxis@dr-weber.example", "+49 30 7788990"),
        customer(workshop, 10003, "Autohaus Krüger KG", nullptr, nullptr, "service@autohaus-krueger.example", "+49 30 1122334"),
        customer(workshop, 10004, "Café Morgenrot", nullptr, nullptr, "hallo@cafe-morgenrot.example", "+49 30 5566778"),
        customer(workshop, 10005, nullptr, "Lena", "Fischer", "lena.fischer@mail.example", "+49 151 2345678"),
        // Business customers in other member states: their invoices are tax-free deliveries.
        customer(workshop, 10006, "Alpenland Gastrotechnik GmbH", nullptr, nullptr, "office@alpenland-gastro.example", "+43 1 5123456"),
        customer(workshop, 10007, "Van Dijk Bakkerijtechniek B.V.", nullptr, nullptr, "info@vandijk-bakkerij.example", "+31 20 6123456"),
    };
    buyers[5]["country"] = "AT";
    buyers[5]["vat_id"] = "ATU12345678";
    buyers[6]["country"] = "NL";
    buyers[6]["vat_id"] = "NL123456789B01";
    buyers[2]["vat_id"] = "DE811234567";
    // Gives this buyer the English template although the seeded invoices are "de-DE", so the demo
    // data has a case where the customer's assignment differs from the default by language.
    buyers[2]["document_template_assignments"] =
        Json::array({{{"doc_type", "invoice"}, {"document_template_id", str(standardEn)}}});
    // Stored after the edits above, since put() writes the document as it is at that moment.
    for (const Json &buyer : buyers)
        put(store, "customers", workshop, buyer);

    const SeedLine service{"Wartung Backofen", 2, "h", 85, 19};
    const SeedLine part{"Ersatzteil Dichtung", 3, "Stk", 12.49, 19};
    const SeedLine flat{"Anfahrtspauschale", 1, "pauschal", 45, 19};
    // Statuses are taken as written, not worked out from the dates, so a changed day count may
    // need a changed status. The "Hebebühne" invoice mixes 19 and 7 percent, giving one document
    // with two tax rates.
    seedInvoices(store, workshop, "RE", buyers,
                 {{"draft", 2, 14, 0, {service, part}},
                  {"draft", 5, 30, 4, {flat}},
                  {"final", 8, 14, 1, {service, flat}},
                  {"sent", 12, 14, 2, {part, {"Reifenwechsel", 4, "Stk", 25, 19, 10}}},
                  {"sent", 20, 30, 3, {{"Kaffeemaschine entkalken", 1, "pauschal", 79.9, 19}}},
                  {"paid", 30, 14, 0, {service}},
                  {"paid", 41, 14, 1, {{"Laborkühlschrank prüfen", 1.5, "h", 85, 19}}},
                  {"overdue", 50, 14, 2, {service, part, flat}},
                  {"overdue", 62, 14, 3, {{"Spülmaschine Reparatur", 2.5, "h", 85, 19}}},
                  {"canceled", 70, 14, 4, {flat}, true},
                  {"paid", 80, 14, 0, {{"Brötchenautomat Wartung", 1, "pauschal", 149, 19}}},
                  {"final", 88, 14, 2, {{"Hebebühne Inspektion", 3, "h", 92.5, 19}, {"Prüfplakette", 1, "Stk", 8.4, 7}}},
                  {"sent", 10, 30, 5, {{"Ersatzteilsatz Backofen", 12, "Stk", 38.5, 0}, {"Montage vor Ort", 3, "h", 85, 0}}},
                  {"paid", 25, 30, 6, {{"Dichtungssatz Industrie", 40, "Stk", 6.75, 0}, {"Edelstahlrohr", 7.5, "m", 18.4, 0}}}});

    const QString assembly = demo.secondCompanyId;
    QList<Json> assemblyBuyers{
        customer(assembly, 20001, "Tischlerei Brandt", nullptr, nullptr, "kontakt@tischlerei-brandt.example", "+49 40 2233445"),
        customer(assembly, 20002, nullptr, "Paul", "Neumann", "paul.neumann@mail.example", "+49 160 9876543"),
    };
    for (const Json &buyer : assemblyBuyers)
        put(store, "customers", assembly, buyer);
    put(store, "units", assembly, {{"id", str(newId())}, {"code", "Stk"}, {"name", "Stück"}, {"active", true}, {"is_default", true}});
    // Positions here refer to assemblyBuyers, and the count starts anew with its own prefix, so
    // the one numbered invoice ends in 000001.
    seedInvoices(store, assembly, "KM", assemblyBuyers,
                 {{"draft", 3, 14, 0, {{"Küchenmontage", 6, "Stk", 55, 19}}},
                  {"sent", 15, 14, 1, {{"Regal aufbauen", 1, "Stk", 120, 19}}}});
}

// Set during static initialisation, so linking this code in is what registers the schema, the demo
// data and the routes; no function here has to be called for it.
const bool registered = registerDevModule({
    "accounting_invoices",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/invoices/list", &list},
        {"GET", "accounting/invoices/get", &getOne},
        {"POST", "accounting/invoices/create", &create},
        {"PUT", "accounting/invoices/update", &update},
        {"GET", "accounting/customers/list",
         [](const ApiCall &call) {
             // Takes one more key than the other lookups: a caller with just the customer read key
             // can list customers but not units or templates.
             return lookup(call, "customers", "customers",
                           {"accounting.invoices.read", "accounting.invoices.write", "accounting.customers.read"});
         }},
        {"GET", "accounting/units/list",
         [](const ApiCall &call) {
             return lookup(call, "units", "units", {"accounting.invoices.read", "accounting.invoices.write"});
         }},
        {"GET", "accounting/document-templates/list",
         [](const ApiCall &call) {
             // The collection is spelled with a hyphen and the key of the answer with an
             // underscore; the first must match the seeding and applyTemplate, the second is what
             // clients read.
             return lookup(call, "document-templates", "document_templates",
                           {"accounting.invoices.read", "accounting.invoices.write"});
         }},
    },
});

} // namespace

} // namespace devserver::accounting_invoices
