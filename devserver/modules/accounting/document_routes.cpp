// The sales documents other than invoices (offers, estimates, sales orders, delivery notes,
// credit notes, storno documents, pro-forma invoices) and the company's currencies, kept as JSON
// documents (document_store.h). The server owns ids, status, lock, number and every total.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_numbering.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/invoice_document_rows.h"
#include "devserver/modules/accounting/ledger_postings.h"
#include "devserver/modules/accounting/list_query.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QStringList>

#include <algorithm>
#include <map>

namespace devserver::accounting_documents {

using accounting::ListQuery;
using accounting::listPage;
using accounting::readListQuery;
using accounting::requireAnyAccountingKey;
using accounting_store::computeTotals;
using accounting_store::customerName;
using accounting_store::DocumentStore;
using accounting_store::textOf;

namespace {

struct DocType {
    const char *type;
    /// The permission domain of the type.
    const char *domain;
    /// The number series of the type's range.
    const char *series;
};

// Adding a row makes the routes accept the type. "invoice" is absent, so docTypeOf refuses it and
// the routes that serve invoices must branch off before calling it. The series is only a fallback:
// a stored number range of the type takes precedence.
constexpr DocType kDocTypes[] = {
    {"offer", "offers", "AN"},           {"estimate", "estimates", "KV"},
    {"sales_order", "sales_orders", "AB"}, {"delivery_note", "delivery_notes", "LS"},
    {"credit_note", "credit_notes", "GS"}, {"storno", "stornos", "ST"},
    {"proforma_invoice", "proforma_invoices", "PR"},
};

// The reference points into the constant table and stays valid. An unknown or empty type ends as a
// bad request on doc_type.
const DocType &docTypeOf(const QString &type)
{
    for (const DocType &entry : kDocTypes) {
        if (type == QLatin1String(entry.type))
            return entry;
    }
    badRequest("doc_type", "names no sales document type");
}

// Every type in kDocTypes shares this collection; only doc_type tells the documents apart.
DocumentStore documents(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("documents"));
}

DocumentStore invoices(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("invoices"));
}

DocumentStore customers(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("customers"));
}

// The write key also opens reading, but the read key does not open writing. For offers the keys
// are accounting.offers.read and accounting.offers.write.
void requireDomain(const ApiCall &call, const QString &companyId, const char *domain, bool write)
{
    const std::string writeKey = std::string("accounting.") + domain + ".write";
    const std::string readKey = std::string("accounting.") + domain + ".read";
    if (write)
        requireAnyAccountingKey(call.store, call.callerId, companyId, {writeKey.c_str()});
    else
        requireAnyAccountingKey(call.store, call.callerId, companyId, {readKey.c_str(), writeKey.c_str()});
}

/// A second storno of one invoice.
struct StornoExists {
    // The storno that already holds the invoice; createAnswer sends it back as
    // existing_document_id.
    QString documentId;
};

// The gate for changing, finalizing and deleting. A missing "locked" counts as unlocked, but the
// status must say draft.
bool isUnlockedDraft(const Json &document)
{
    return textOf(document, "status") == QLatin1String("draft") && !document.value("locked", false);
}

// A document may be saved without a customer; an id that is given must belong to the same company.
void requireCustomer(Store &store, const QString &companyId, const Json &document)
{
    const QString customerId = textOf(document, "customer_id");
    if (!customerId.isEmpty() && !customers(store).get(companyId, customerId))
        badRequest("customer_id", "names no customer of this company");
}

/// A storno names an issued invoice of the company that has no storno yet (or has this one).
Json stornoInvoice(Store &store, const QString &companyId, const Json &document, const QString &ownId)
{
    const QString invoiceId = textOf(document, "related_document_id");
    if (invoiceId.isEmpty())
        badRequest("related_document_id", "a storno names the invoice it cancels");
    // The lookup is bound to the company, so another company's invoice gets the same answer as one
    // that does not exist.
    std::optional<Json> invoice = invoices(store).get(companyId, invoiceId);
    if (!invoice)
        badRequest("related_document_id", "names no invoice of this company");
    // A draft is deleted, not cancelled: a storno of it could be finalized into an invoice
    // that already has one.
    if (textOf(*invoice, "status") == QLatin1String("draft"))
        throw ApiFailure(409, "Only an issued invoice can be cancelled");
    // The claim stands only if the flag is set and an id is named. The caller's own id passes;
    // create hands in a fresh one, so there an existing claim stops the call.
    const QString existing = textOf(*invoice, "storno_document_id");
    if (invoice->value("has_storno", false) && !existing.isEmpty() && existing != ownId)
        throw StornoExists{existing};
    return *invoice;
}

// Sets or lifts an invoice's claim, keeping the flag and the id in step. An empty stornoId lifts
// it. The invoice comes by value, so the caller's copy stays as it was.
void markStorno(Store &store, const QString &companyId, Json invoice, const QString &stornoId)
{
    if (stornoId.isEmpty()) {
        invoice["has_storno"] = false;
        invoice.erase("storno_document_id");
    } else {
        invoice["has_storno"] = true;
        invoice["storno_document_id"] = str(stornoId);
    }
    invoices(store).put(companyId, textOf(invoice, "id"), invoice);
}

// Answers a copy, which the callers strip of server fields. Arrays and plain values are refused
// too, as the later erase and update need an object.
Json documentOf(const Json &body)
{
    const auto it = body.find("document");
    if (it == body.end() || !it->is_object())
        badRequest("document", "must be an object");
    return *it;
}

// The fields only the server sets; a client's values for them are ignored.
constexpr const char *kServerFields[] = {"id", "company_id", "doc_type", "status", "locked", "number", "series", "year", "no"};

Json create(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    Json document = documentOf(call.body);
    // Read before the server fields are erased, because doc_type is one of them.
    const QString type = textOf(document, "doc_type").trimmed();
    const DocType &entry = docTypeOf(type);
    requireDomain(call, companyId, entry.domain, true);
    // Cancelling an invoice is a right over invoices as well.
    if (type == QLatin1String("storno"))
        requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.invoices.storno"});
    for (const char *key : kServerFields)
        document.erase(key);
    const QString id = newId();
    // The server's values go in first and the client's are laid over them. That order is right
    // only because kServerFields were erased from the client's document; otherwise a client could
    // set its own status or id.
    Json stored = {{"id", str(id)}, {"company_id", str(companyId)}, {"doc_type", entry.type}, {"status", "draft"},
                   {"locked", false}};
    stored.update(document);
    requireCustomer(call.store, companyId, stored);
    // Has to follow the merge, as it works on the document in the form in which it is stored.
    computeTotals(stored);
    // The invoice's claim and the storno are written together, so neither is left pointing at
    // nothing. stornoInvoice runs before the first write, so a refused storno has changed nothing
    // when its exception leaves the block.
    call.store.db().transaction([&] {
        if (type == QLatin1String("storno"))
            markStorno(call.store, companyId, stornoInvoice(call.store, companyId, stored, id), id);
        documents(call.store).put(companyId, id, stored);
    });
    return stored;
}

// Exists because the refusal of a second storno carries an extra field in its body. Other failures
// pass through untouched.
ApiAnswer createAnswer(const ApiCall &call)
{
    try {
        return {200, create(call)};
    } catch (const StornoExists &existing) {
        return {409, {{"error", "The invoice already has a storno document"}, {"existing_document_id", str(existing.documentId)}}};
    }
}

/// The stored document of the company, or 404.
Json storedDocument(Store &store, const QString &companyId, const QString &id)
{
    std::optional<Json> document = documents(store).get(companyId, id);
    if (!document)
        throw ApiFailure(404, "Document not found");
    return *document;
}

Json update(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString id = requiredText(call.body, "document_id");
    const Json current = storedDocument(call.store, companyId, id);
    // The type comes from the stored document, not from the request, so the permission checked is
    // that of the document being changed.
    const DocType &entry = docTypeOf(textOf(current, "doc_type"));
    requireDomain(call, companyId, entry.domain, true);
    if (!isUnlockedDraft(current))
        throw ApiFailure(409, "Only unlocked drafts can be changed");
    Json changes = documentOf(call.body);
    for (const char *key : kServerFields)
        changes.erase(key);
    // The merge is shallow: keys that are not sent keep their value, while a sent list replaces
    // the old one whole. Sending only "title" leaves the items alone; sending "items" with one
    // line drops the others.
    Json merged = current;
    merged.update(changes);
    requireCustomer(call.store, companyId, merged);
    computeTotals(merged);
    // create marked the invoice with this storno's id. Moving the storno to another invoice would
    // leave that mark behind and the new invoice without one. Leaving the field out or sending the
    // same id passes.
    if (QLatin1String(entry.type) == QLatin1String("storno")
        && textOf(merged, "related_document_id") != textOf(current, "related_document_id"))
        badRequest("related_document_id", "a storno keeps the invoice it cancels");
    documents(call.store).put(companyId, id, merged);
    return merged;
}

/// The next number of the type's range, then final and locked.
void makeFinal(Database &db, const QString &companyId, Json &document)
{
    // Only the counter is written to the database here; the document is changed in memory and the
    // caller has to store it.
    const DocType &entry = docTypeOf(textOf(document, "doc_type"));
    // The first ten characters are the date part, so "2025-03-07T00:00:00.000" reads as
    // 2025-03-07.
    const QDate issued = QDate::fromString(textOf(document, "issued_date").left(10), Qt::ISODate);
    // The year of issue decides, not the day of finalizing: a draft dated December 2024 and
    // finalized in January 2025 takes a 2024 number. Without a valid date the current year is
    // used.
    const int year = (issued.isValid() ? issued : QDate::currentDate()).year();
    const accounting_numbering::DocumentNumber next = accounting_numbering::nextDocumentNumber(
        db, companyId, QString::fromLatin1(entry.type), QString::fromLatin1(entry.series), year);
    // Taken from the answer rather than from the type's entry, since a stored range may use
    // another series.
    document["series"] = str(next.series);
    document["year"] = year;
    document["no"] = next.no;
    document["number"] = str(next.number);
    document["status"] = "final";
    document["locked"] = true;
}

Json finalize(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString id = requiredText(call.body, "document_id");
    Json document = storedDocument(call.store, companyId, id);
    requireDomain(call, companyId, docTypeOf(textOf(document, "doc_type")).domain, true);
    if (!isUnlockedDraft(document))
        throw ApiFailure(409, "Only unlocked drafts can be finalized");
    const QString type = textOf(document, "doc_type");
    // Filled only for a storno, so below it also tells whether there is an invoice to cancel.
    std::optional<Json> cancelled;
    if (type == QLatin1String("storno")) {
        // The invoice must still name this very storno. If it is gone or claimed by another,
        // finalizing would cancel something this document no longer stands for.
        cancelled = invoices(call.store).get(companyId, textOf(document, "related_document_id"));
        if (!cancelled || textOf(*cancelled, "storno_document_id") != id)
            throw ApiFailure(409, "The storno no longer names an invoice it cancels");
    }
    // The number, the document, its posting and the cancelled invoice change together, or none does.
    call.store.db().transaction([&] {
        // Goes first, as the stored document and the postings below are to carry the number and
        // the final status.
        makeFinal(call.store.db(), companyId, document);
        documents(call.store).put(companyId, id, document);
        if (cancelled) {
            (*cancelled)["status"] = "canceled";
            // Only the status changes; the storno mark set by create stays on the invoice.
            invoices(call.store).put(companyId, textOf(*cancelled, "id"), *cancelled);
            accounting_postings::postStorno(call.store, companyId, document);
        } else if (type == QLatin1String("credit_note")) {
            // Among the types that cancel nothing, only the credit note is posted here. An offer
            // or a delivery note just gets its number and its lock.
            accounting_postings::postCreditNote(call.store, companyId, document);
        }
    });
    return document;
}

Json remove(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString id = call.requiredQuery("document_id");
    const QString type = call.requiredQuery("doc_type");
    const Json document = storedDocument(call.store, companyId, id);
    // A wrong type is answered like a missing document, so a delete meant for one type cannot hit
    // another.
    if (textOf(document, "doc_type") != type)
        throw ApiFailure(404, "Document not found");
    requireDomain(call, companyId, docTypeOf(type).domain, true);
    if (!isUnlockedDraft(document))
        throw ApiFailure(409, "Only unlocked drafts can be deleted");
    // Lifting the claim and deleting the storno belong together: a claim left behind would keep
    // the invoice from getting a new storno.
    call.store.db().transaction([&] {
        if (type == QLatin1String("storno")) {
            const std::optional<Json> invoice = invoices(call.store).get(companyId, textOf(document, "related_document_id"));
            // The claim is lifted only if it is this storno's; an invoice that is gone or names
            // another one is left alone.
            if (invoice && textOf(*invoice, "storno_document_id") == id)
                markStorno(call.store, companyId, *invoice, QString());
        }
        documents(call.store).remove(companyId, id);
    });
    return {{"deleted", true}};
}

Json getOne(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString id = call.requiredQuery("document_id");
    // Sales documents are tried first, and the stored type then decides which permission is
    // needed.
    if (std::optional<Json> document = documents(call.store).get(companyId, id)) {
        requireDomain(call, companyId, docTypeOf(textOf(*document, "doc_type")).domain, false);
        return *document;
    }
    // A storno's page opens the invoice it cancels through the same path.
    if (std::optional<Json> invoice = invoices(call.store).get(companyId, id)) {
        requireDomain(call, companyId, "invoices", false);
        (*invoice)["doc_type"] = "invoice";
        // The added doc_type is on the answered copy only; the stored invoice is not written.
        return *invoice;
    }
    throw ApiFailure(404, "Document not found");
}

// Orders two list rows: negative, zero or positive, as listPage is handed it for sorting.
int compareBy(const Json &a, const Json &b, const std::string &field)
{
    // Amounts are compared as numbers, since as text "1000" would come before "980". A missing
    // total counts as 0.
    if (field == "total_gross") {
        const double x = a.value(field, 0.0), y = b.value(field, 0.0);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // doc_no_text is the name clients sort by; the rows hold the value under "number".
    const std::string key = field == "doc_no_text" ? "number" : field;
    return textOf(a, key.c_str()).compare(textOf(b, key.c_str()), Qt::CaseInsensitive);
}

Json list(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString type = call.requiredQuery("doc_type");
    // Has to come before docTypeOf, whose table has no invoice.
    if (type == QLatin1String("invoice"))
        return accounting_recurring::invoiceDocumentRows(call);
    requireDomain(call, companyId, docTypeOf(type).domain, false);
    // The columns a client may sort by; compareBy must be able to read each of them from a row, so
    // a new one has to be copied into the row below as well.
    static const QStringList sortable{QStringLiteral("doc_no_text"), QStringLiteral("customer_name"),
                                      QStringLiteral("issued_date"), QStringLiteral("total_gross"), QStringLiteral("status")};
    const ListQuery query = readListQuery(call, sortable);
    const QString q = call.query("q").trimmed();
    // "draft,final" keeps both states. Empty parts are dropped, so an empty value means no filter.
    const QStringList statuses = call.query("status").split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Built once per request, so that a row finds its customer's name without a query of its own.
    std::map<QString, QString> names;
    for (const Json &customer : customers(call.store).list(companyId))
        names[textOf(customer, "id")] = customerName(customer);
    QList<Json> rows;
    for (const Json &document : documents(call.store).list(companyId)) {
        if (textOf(document, "doc_type") != type)
            continue;
        if (!statuses.isEmpty() && !statuses.contains(textOf(document, "status")))
            continue;
        const auto name = names.find(textOf(document, "customer_id"));
        Json row = Json::object();
        // A row carries only these fields, so the items do not travel with the list. The contains
        // check is needed: reading a missing key of a const JSON object with [] is undefined.
        for (const char *key : {"id", "doc_type", "status", "locked", "related_document_id", "number", "issued_date",
                                "customer_id", "currency", "total_gross"}) {
            if (document.contains(key))
                row[key] = document[key];
        }
        if (name != names.end())
            row["customer_name"] = str(name->second);
        // The line break keeps a search from matching across the seam: "1A" does not find a number
        // ending in 1 followed by a name starting with A.
        if (!q.isEmpty() && !(textOf(row, "number") + QLatin1Char('\n') + textOf(row, "customer_name")).contains(q, Qt::CaseInsensitive))
            continue;
        rows.append(std::move(row));
    }
    // The filters have run by now, so paging works on the matching rows alone.
    return listPage(std::move(rows), query, "documents", compareBy);
}

Json currencies(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    // Membership of the company is enough here; no accounting key is asked for.
    requireMembership(call.store, call.callerId, companyId);
    const bool withInactive = call.query("include_inactive") == QLatin1String("true");
    Json list = Json::array();
    // list answers a list of its own, so its entries can be moved out without touching the store.
    for (Json &currency : DocumentStore(call.store.db(), QStringLiteral("currencies")).list(companyId)) {
        if (withInactive || currency.value("active", true))
            list.push_back(std::move(currency));
    }
    return {{"currencies", std::move(list)}};
}

void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
    // One row per company, series and year, with last_no as the last counter given and year 0 for
    // ranges that never reset. The key holds no document type, so types with the same series share
    // one counter. nextDocumentNumber's upsert relies on this primary key.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS accounting_document_ranges (
  company_id TEXT NOT NULL REFERENCES companies(id),
  series TEXT NOT NULL,
  year INTEGER NOT NULL,
  last_no INTEGER NOT NULL,
  PRIMARY KEY (company_id, series, year)
);
)sql");
}

// ---- demo data

struct SeedLine {
    // Each line becomes one item in seedDocument, which adds a discount of 0.
    const char *name;
    double quantity;
    const char *unit;
    double price;
    double vat;
};

// Builds an unlocked draft in memory with a fresh id. It has no number and no totals yet:
// makeFinal gives the one where wanted, the last loop of seed the other.
Json seedDocument(const QString &companyId, const char *type, const Json &customer, int issuedDaysAgo,
                  const std::vector<SeedLine> &lines, const char *currency = "EUR")
{
    const QDate issued = QDate::currentDate().addDays(-issuedDaysAgo);
    Json items = Json::array();
    for (const SeedLine &line : lines)
        items.push_back({{"name", line.name}, {"quantity", line.quantity}, {"unit", line.unit},
                         {"unit_price_net", line.price}, {"discount_percent", 0}, {"vat_rate", line.vat}});
    Json document = {{"id", str(newId())},
                     {"company_id", str(companyId)},
                     {"doc_type", type},
                     {"status", "draft"},
                     {"locked", false},
                     {"customer_id", customer["id"]},
                     {"currency", currency},
                     {"language", "de-DE"},
                     {"payment_terms_days", 14},
                     {"issued_date", str(issued.startOfDay().toString(Qt::ISODateWithMs))},
                     {"items", std::move(items)}};
    // A delivery note asks for no payment, so it gets no due date. For the others, a document
    // issued 3 days ago falls due in 11 days.
    if (QLatin1String(type) != QLatin1String("delivery_note"))
        document["due_date"] = str(issued.addDays(14).startOfDay().toString(Qt::ISODateWithMs));
    return document;
}

// The id comes from the document itself, so a document with a known id replaces the stored one.
void put(Store &store, const char *collection, const QString &companyId, const Json &document)
{
    DocumentStore(store.db(), QString::fromLatin1(collection)).put(companyId, textOf(document, "id"), document);
}

void seed(Store &store, const DemoCompany &demo)
{
    for (const QString &companyId : {demo.companyId, demo.secondCompanyId}) {
        const bool workshop = companyId == demo.companyId;
        put(store, "currencies", companyId,
            {{"id", str(newId())}, {"code", "EUR"}, {"symbol", "€"}, {"decimals", 2}, {"active", true}, {"is_default", true}});
        // The second company gets the euro and nothing more.
        if (!workshop)
            continue;
        put(store, "currencies", companyId,
            {{"id", str(newId())}, {"code", "CHF"}, {"symbol", "Fr."}, {"decimals", 2}, {"active", true}, {"is_default", false}});
        put(store, "currencies", companyId,
            {{"id", str(newId())}, {"code", "USD"}, {"symbol", "$"}, {"decimals", 2}, {"active", true}, {"is_default", false}});
        // Inactive, so the currency list shows it only with include_inactive=true.
        put(store, "currencies", companyId,
            {{"id", str(newId())}, {"code", "GBP"}, {"symbol", "£"}, {"decimals", 2}, {"active", false}, {"is_default", false}});
    }

    const QString workshop = demo.companyId;
    const QList<Json> buyers = customers(store).list(workshop);
    // The documents below use buyers 0 to 3, so fewer than four would read past the end of the
    // list.
    if (buyers.size() < 4)
        return;
    Database &db = store.db();
    const SeedLine service{"Wartung Backofen", 2, "h", 85, 19};
    const SeedLine part{"Ersatzteil Dichtung", 3, "Stk", 12.49, 19};
    const SeedLine flat{"Anfahrtspauschale", 1, "pauschal", 45, 19};

    std::vector<Json> seeded;
    seeded.push_back(seedDocument(workshop, "offer", buyers[0], 3, {service, part}));
    seeded.push_back(seedDocument(workshop, "offer", buyers[1], 9, {flat}));
    Json finalOffer = seedDocument(workshop, "offer", buyers[2], 21, {service, flat});
    // Raises the counter now, although the offer itself is stored only in the last loop.
    makeFinal(db, workshop, finalOffer);
    seeded.push_back(finalOffer);
    seeded.push_back(seedDocument(workshop, "estimate", buyers[3], 6, {{"Kaffeemaschine Austausch", 1, "pauschal", 420, 19}}));
    seeded.push_back(seedDocument(workshop, "sales_order", buyers[0], 4, {service, part, flat}));
    seeded.push_back(seedDocument(workshop, "delivery_note", buyers[2], 2, {{"Ersatzteil Dichtung", 3, "Stk", 0, 0}}));
    seeded.push_back(seedDocument(workshop, "proforma_invoice", buyers[1], 1, {{"Laborkühlschrank", 1, "Stk", 980, 19}}, "CHF"));

    // A credit note on a final invoice, and the storno of the cancelled invoice made a whole one.
    for (const Json &invoice : invoices(store).list(workshop)) {
        const QString status = textOf(invoice, "status");
        // Points into buyers, which stays unchanged while the pointer is in use.
        const Json *buyer = nullptr;
        for (const Json &candidate : buyers) {
            if (textOf(candidate, "id") == textOf(invoice, "customer_id"))
                buyer = &candidate;
        }
        if (!buyer)
            continue;
        // Seven documents were added above, so the size is 7 only until the first addition in this
        // loop. That limits the credit notes to one.
        if (status == QLatin1String("final") && seeded.size() == 7) {
            Json credit = seedDocument(workshop, "credit_note", *buyer, 1, {{"Gutschrift Anfahrt", 1, "pauschal", 45, 19}});
            credit["related_document_id"] = invoice["id"];
            seeded.push_back(credit);
        }
        if (invoice.value("has_storno", false)) {
            // The invoice already names a storno document; without it there is no id to take over.
            std::optional<Json> storno = documents(store).get(workshop, textOf(invoice, "storno_document_id"));
            if (!storno)
                continue;
            Json whole = seedDocument(workshop, "storno", *buyer, 0, {{"Storno Anfahrtspauschale", -1, "pauschal", 45, 19}});
            // Keeping the id makes the final put overwrite the existing storno, so the invoice's
            // storno_document_id stays right.
            whole["id"] = (*storno)["id"];
            whole["related_document_id"] = invoice["id"];
            whole["title"] = "Storno";
            makeFinal(db, workshop, whole);
            seeded.push_back(whole);
        }
    }
    for (Json &document : seeded) {
        // Totals are worked out here for drafts and final documents alike, as neither seedDocument
        // nor makeFinal sets them.
        computeTotals(document);
        put(store, "documents", workshop, document);
    }
}

// The initializer does the registering as the program starts. The create route leaves its plain
// handler null and passes createAnswer instead, which sets the status itself.
const bool registered = registerDevModule({
    // Seeds after the invoices, whose credit note and storno it completes.
    "accounting_sales_documents",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/documents/list", &list},
        {"GET", "accounting/documents/get", &getOne},
        {"POST", "accounting/documents/create", nullptr, &createAnswer},
        {"PUT", "accounting/documents/update", &update},
        {"POST", "accounting/documents/finalize", &finalize},
        {"DELETE", "accounting/documents/delete", &remove},
        {"GET", "accounting/currencies/list", &currencies},
    },
});

} // namespace

} // namespace devserver::accounting_documents
