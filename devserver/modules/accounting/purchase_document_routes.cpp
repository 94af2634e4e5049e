// Purchase documents of the seven purchase kinds, kept as JSON documents (document_store.h).
// The client computes the line values and totals; the server keeps what it is sent (unknown
// keys included) and owns id, status, lock and number.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/ledger_postings.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <algorithm>

namespace devserver::accounting_purchases {

using accounting::requireAnyAccountingKey;
using accounting_store::DocumentStore;
using accounting_store::supplierName;

namespace {

// What sets one document type apart from another: kindOf finds the entry, checkSupplier reads
// needsSupplier and numberPurchase reads the series.
struct PurchaseKind {
    const char *docType;
    /// The number series of the kind.
    const char *series;
    // When true, creating or updating a document without a supplier answers 400.
    bool needsSupplier;
};

// An entry here is what makes a doc_type acceptable to createPurchase. The series must differ from
// each other, since the counters are kept by series and two kinds sharing one would share its
// numbers.
constexpr PurchaseKind kPurchaseKinds[] = {
    {"purchase_request", "BA", false},     {"supplier_quote", "LA", true},        {"purchase_order", "BE", true},
    {"goods_receipt", "WE", true},         {"supplier_invoice", "ER", true},      {"supplier_credit_note", "LG", true},
    {"expense", "AU", false},
};

DocumentStore purchaseDocuments(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("purchase-documents"));
}

DocumentStore companySuppliers(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("suppliers"));
}

QString purchaseText(const Json &document, const char *key)
{
    // A missing key and a value that is not text both read as empty, so callers can compare and
    // filter without checking the type first.
    const auto it = document.find(key);
    return it != document.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

const PurchaseKind &kindOf(const QString &docType)
{
    // The reference returned points into the constant table and stays valid. An unknown or empty
    // type ends in the 400 below.
    for (const PurchaseKind &kind : kPurchaseKinds) {
        if (docType == QLatin1String(kind.docType))
            return kind;
    }
    throw ApiFailure(400, "doc_type must be one of the purchase document types");
}

void requireRead(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId,
                            {"accounting.purchases.read", "accounting.purchases.write"});
}

void requireWrite(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.purchases.write"});
}

/// A named supplier must be one of the company's; five kinds must name one.
void checkSupplier(Store &store, const QString &companyId, const PurchaseKind &kind, const Json &document)
{
    // An explicit null counts as no supplier, the same as a missing key.
    const auto it = document.find("supplier_id");
    const bool named = it != document.end() && !it->is_null();
    if (!named) {
        if (kind.needsSupplier)
            throw ApiFailure(400, "supplier_id is required for this document type");
        return;
    }
    // The type is tested first because get<std::string>() throws on anything but a string; a
    // number therefore answers 400 here.
    if (!it->is_string() || !companySuppliers(store).get(companyId, QString::fromStdString(it->get<std::string>())))
        throw ApiFailure(400, "supplier_id names no supplier of this company");
}

// Stripped from whatever a client sends and, on an update, put back from the stored document. A
// new key that the server owns must be added here, or clients could set it.
constexpr const char *kPurchaseServerFields[] = {"id",     "company_id", "doc_type", "status", "locked",
                                                 "number", "series",     "year",     "no",     "created_at"};

Json documentOf(const Json &body)
{
    const auto it = body.find("document");
    if (it == body.end() || !it->is_object())
        badRequest("document", "must be an object");
    // Works on a copy, as the request body is constant. Erasing a key that is not there does
    // nothing.
    Json document = *it;
    for (const char *key : kPurchaseServerFields)
        document.erase(key);
    return document;
}

Json storedPurchase(Store &store, const QString &companyId, const QString &id)
{
    std::optional<Json> document = purchaseDocuments(store).get(companyId, id);
    if (!document)
        throw ApiFailure(404, "Purchase document not found");
    return std::move(*document);
}

bool isUnlockedDraft(const Json &document)
{
    // Both must hold. numberPurchase sets status and lock together, after which updating and
    // finalizing are refused.
    return purchaseText(document, "status") == QLatin1String("draft") && !document.value("locked", false);
}

/// The calendar day of a stored date text ("2026-03-01T00:00:00.000" or "2026-03-01").
QDate dayOf(const QString &text)
{
    return QDate::fromString(text.left(10), Qt::ISODate);
}

Json listPurchases(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireRead(call, companyId);
    const QString docType = call.query("doc_type");
    const QString status = call.query("status").trimmed();
    const QString supplierId = call.query("supplier_id");
    // 0 stands for no limit. A client cannot send it: anything below 1 answers 400.
    int limit = 0;
    if (!call.query("limit").isEmpty()) {
        bool ok = false;
        limit = call.query("limit").toInt(&ok);
        if (!ok || limit < 1)
            badRequest("limit", "must be a positive whole number");
    }
    // The names are read once up front, so that the rows need no supplier lookup of their own.
    QHash<QString, QString> names;
    for (const Json &supplier : companySuppliers(call.store).list(companyId))
        names.insert(purchaseText(supplier, "id"), supplierName(supplier));
    QList<Json> rows;
    for (const Json &document : purchaseDocuments(call.store).list(companyId)) {
        // An empty filter lets everything through, and a document must pass all the filters that
        // are given.
        if (!docType.isEmpty() && purchaseText(document, "doc_type") != docType)
            continue;
        if (!status.isEmpty() && purchaseText(document, "status") != status)
            continue;
        if (!supplierId.isEmpty() && purchaseText(document, "supplier_id") != supplierId)
            continue;
        const QDate issued = dayOf(purchaseText(document, "issued_date"));
        // Id, type and status are read without a default because putNewPurchase writes them into
        // every document; on a constant document, [] requires the key to exist. The keys a client
        // may leave out go through value().
        Json row = {{"id", document["id"]},
                    {"doc_type", document["doc_type"]},
                    {"status", document["status"]},
                    {"locked", document.value("locked", false)},
                    {"number", document.value("number", Json())},
                    {"issued_date", issued.isValid() ? Json(str(issued.toString(Qt::ISODate))) : Json()},
                    {"currency", document.value("currency", Json())},
                    {"total_gross", document.value("total_gross", Json(0))},
                    {"supplier_id", document.value("supplier_id", Json())},
                    {"supplier_name", Json()},
                    {"created_at", document.value("created_at", Json())}};
        const QString supplier = purchaseText(document, "supplier_id");
        // The name stays null when the document has no supplier or its supplier is no longer
        // stored.
        if (names.contains(supplier))
            row["supplier_name"] = str(names.value(supplier));
        rows.append(std::move(row));
    }
    // Newest first: by issue date, then by creation.
    std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
        // The date always takes ten characters, so comparing the joined texts compares the date
        // first and the creation time after it. A row without an issue date is placed by its
        // creation time alone.
        const QString left = purchaseText(a, "issued_date") + purchaseText(a, "created_at");
        const QString right = purchaseText(b, "issued_date") + purchaseText(b, "created_at");
        return left > right;
    });
    Json list = Json::array();
    for (Json &row : rows) {
        // Cut after sorting, so a limit of 10 gives the ten newest matches.
        if (limit > 0 && int(list.size()) >= limit)
            break;
        // Was carried along for the sort only and is not part of the answer.
        row.erase("created_at");
        list.push_back(std::move(row));
    }
    return {{"documents", std::move(list)}};
}

Json getPurchase(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireRead(call, companyId);
    return storedPurchase(call.store, companyId, call.requiredQuery("document_id"));
}

Json putNewPurchase(Store &store, const QString &companyId, const QString &docType, const Json &changes)
{
    const QString id = newId();
    Json document = {{"id", str(id)},
                     {"company_id", str(companyId)},
                     {"doc_type", str(docType)},
                     {"status", "draft"},
                     {"locked", false},
                     {"created_at", str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))}};
    // Keys in `changes` win over the ones set above, so requests must come through documentOf
    // first, which removes the server's keys.
    document.update(changes);
    purchaseDocuments(store).put(companyId, id, document);
    return document;
}

Json createPurchase(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireWrite(call, companyId);
    const auto sent = call.body.find("document");
    // Read from the body as sent, because documentOf drops doc_type. A document that is missing or
    // no object gives an empty type, which kindOf turns into a 400.
    const QString docType = sent != call.body.end() && sent->is_object() ? purchaseText(*sent, "doc_type") : QString();
    const PurchaseKind &kind = kindOf(docType);
    const Json changes = documentOf(call.body);
    // A draft already needs its supplier if the kind demands one; finalizing does not check again.
    checkSupplier(call.store, companyId, kind, changes);
    return putNewPurchase(call.store, companyId, docType, changes);
}

Json updatePurchase(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString id = requiredText(call.body, "document_id");
    requireWrite(call, companyId);
    const Json stored = storedPurchase(call.store, companyId, id);
    if (!isUnlockedDraft(stored))
        throw ApiFailure(409, "Only unlocked drafts can be changed");
    // The kind comes from the stored document, so a doc_type in the request changes nothing.
    const PurchaseKind &kind = kindOf(purchaseText(stored, "doc_type"));
    // The document as sent replaces the stored one; the server's own keys stay.
    Json document = documentOf(call.body);
    checkSupplier(call.store, companyId, kind, document);
    // Keys the stored document lacks are skipped: a draft has no number yet and must not gain an
    // empty one.
    for (const char *key : kPurchaseServerFields) {
        if (stored.contains(key))
            document[key] = stored[key];
    }
    // put() stores the document as a whole, so a client's key that was not sent again is gone
    // afterwards.
    purchaseDocuments(call.store).put(companyId, id, document);
    return document;
}

/// Gives the document the next number of its kind's series in the year of its issue date.
void numberPurchase(Database &db, const QString &companyId, Json &document)
{
    const PurchaseKind &kind = kindOf(purchaseText(document, "doc_type"));
    const QDate issued = dayOf(purchaseText(document, "issued_date"));
    // Without a usable issue date the current year counts. A document issued on 2025-12-31 and
    // finalized in January 2026 still takes its number from 2025.
    const int year = (issued.isValid() ? issued : QDate::currentDate()).year();
    // The first document of a series and year inserts the row with 1, and each later one raises it
    // by one. The select below reads the number back, so no other numbering may come between the
    // two; finalizePurchase holds both in one transaction.
    db.prepare("INSERT INTO accounting_purchase_ranges (company_id, series, year, last_no) VALUES (?, ?, ?, 1) "
               "ON CONFLICT (company_id, series, year) DO UPDATE SET last_no = last_no + 1")
        .bind(1, companyId)
        .bind(2, QString::fromLatin1(kind.series))
        .bind(3, qint64(year))
        .run();
    auto row = db.prepare("SELECT last_no FROM accounting_purchase_ranges WHERE company_id = ? AND series = ? AND year = ?");
    row.bind(1, companyId).bind(2, QString::fromLatin1(kind.series)).bind(3, qint64(year));
    row.step();
    const qint64 no = row.integer(0);
    document["series"] = kind.series;
    document["year"] = year;
    document["no"] = no;
    // Four digits are the least, not the most: 7 in the series ER of 2026 gives ER-2026-0007, and
    // 12345 gives ER-2026-12345.
    document["number"] =
        str(QStringLiteral("%1-%2-%3").arg(QLatin1String(kind.series)).arg(year).arg(no, 4, 10, QLatin1Char('0')));
    // From here on the document counts as final, but only in memory: the caller has to store it.
    document["status"] = "final";
    document["locked"] = true;
}

Json finalizePurchase(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString id = requiredText(call.body, "document_id");
    requireWrite(call, companyId);
    Json document = storedPurchase(call.store, companyId, id);
    if (!isUnlockedDraft(document))
        throw ApiFailure(409, "Only unlocked drafts can be finalized");
    // Replaces the draft's issue date when sent; otherwise the stored one stays. It must be
    // settled before numbering, because its year selects the counter.
    if (const std::optional<QString> issueDate = optionalText(call.body, "issue_date")) {
        // A plain date is tried first, then a full date-time, of which just the day is kept.
        QDate day = QDate::fromString(issueDate->trimmed(), Qt::ISODate);
        if (!day.isValid())
            day = QDateTime::fromString(issueDate->trimmed(), Qt::ISODateWithMs).date();
        if (!day.isValid())
            badRequest("issue_date", "must be a date (yyyy-MM-dd)");
        // Midnight without a time zone, the form the seeded documents use as well; dayOf reads the
        // first ten characters back.
        document["issued_date"] = str(day.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"));
    }
    // The number, the document and its posting change together, or none does.
    call.store.db().transaction([&] {
        // The order matters: numbering fills in number, status and lock, put() stores them, and
        // the posting gets the finished document. If one of the later steps throws, the raised
        // counter is rolled back too and leaves no gap.
        numberPurchase(call.store.db(), companyId, document);
        purchaseDocuments(call.store).put(companyId, id, document);
        accounting_postings::postPurchaseDocument(call.store, companyId, document);
    });
    return document;
}

void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
    // One counter for each company, series and year, so numbers start again at 1 every year. The
    // primary key is what the ON CONFLICT clause in numberPurchase refers to; without it that
    // statement fails.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS accounting_purchase_ranges (
  company_id TEXT NOT NULL,
  series TEXT NOT NULL,
  year INTEGER NOT NULL,
  last_no INTEGER NOT NULL,
  PRIMARY KEY (company_id, series, year)
);
)sql");
}

// ---- demo data

QString supplierIdNamed(Store &store, const QString &companyId, const char *name)
{
    // The first supplier with exactly this company_name wins. No match gives an empty id, and
    // seedDocument then leaves supplier_id out.
    for (const Json &supplier : companySuppliers(store).list(companyId)) {
        if (purchaseText(supplier, "company_name") == QLatin1String(name))
            return purchaseText(supplier, "id");
    }
    return QString();
}

// Figures as written here: the seed adds up nothing in floating point.
Json seedLine(int position, const char *name, double quantity, const char *unit, double price, double vat,
              double net, double tax, double gross)
{
    return {{"position", position}, {"name", name},   {"quantity", quantity},     {"unit", unit},
            {"unit_price_net", price}, {"discount_percent", 0}, {"vat_rate", vat}, {"line_net", net},
            {"line_tax", tax},       {"line_gross", gross}};
}

Json seedDocument(const char *docType, const QString &supplierId, const QDate &issued, const char *title,
                  const Json &lines, double net, double tax, double gross, const char *rateKey)
{
    // The due date lies 14 days after the issue date to agree with payment_terms_days; change both
    // together.
    Json document = {{"doc_type", docType},
                     {"currency", "EUR"},
                     {"language", "de-DE"},
                     {"payment_terms_days", 14},
                     {"issued_date", str(issued.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"))},
                     {"due_date", str(issued.addDays(14).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"))},
                     {"title", title},
                     {"total_net", net},
                     {"total_tax", tax},
                     {"total_gross", gross},
                     {"tax_breakdown", {{rateKey, {{"net", net}, {"tax", tax}}}}},
                     {"items", lines}};
    if (!supplierId.isEmpty())
        document["supplier_id"] = str(supplierId);
    return document;
}

void seedFinal(Store &store, const QString &companyId, const Json &changes)
{
    // Stored first as a draft, then numbered and stored again under the same id. It takes the
    // counters that requests use, so the first number given out later follows the seeded ones, but
    // it makes no call for a ledger posting.
    Json document = putNewPurchase(store, companyId, purchaseText(changes, "doc_type"), changes);
    numberPurchase(store.db(), companyId, document);
    purchaseDocuments(store).put(companyId, purchaseText(document, "id"), document);
}

void seed(Store &store, const DemoCompany &demo)
{
    const QString company = demo.companyId;
    const QDate today = QDate::currentDate();
    // The names must match those of the seeded suppliers, which have to be stored before this
    // runs. The seed does not pass through checkSupplier, so a missing one would go unnoticed.
    const QString steel = supplierIdNamed(store, company, "Stahlhandel Nord GmbH");
    const QString screws = supplierIdNamed(store, company, "Schrauben Meier KG");
    // The totals are the sums of the lines: 1000 + 200 net and 190 + 38 tax make 1200 and 228,
    // together 1428. All lines share one VAT rate, since seedDocument writes the tax breakdown
    // under a single key.
    seedFinal(store, company,
              seedDocument("supplier_invoice", steel, today.addDays(-20), "Stahlträger März",
                           Json::array({seedLine(1, "Stahlträger HEB 200", 4, "Stk", 250, 19, 1000, 190, 1190),
                                        seedLine(2, "Anlieferung", 1, "Pausch", 200, 19, 200, 38, 238)}),
                           1200, 228, 1428, "19.0"));
    // The amounts of a credit note are positive; its type alone tells it from an invoice.
    seedFinal(store, company,
              seedDocument("supplier_credit_note", steel, today.addDays(-12), "Gutschrift Rücksendung",
                           Json::array({seedLine(1, "Rücknahme Stahlträger", 1, "Stk", 250, 19, 250, 47.5, 297.5)}), 250,
                           47.5, 297.5, "19.0"));
    // Left as an unlocked draft without a number, so the demo has a document that can still be
    // changed and finalized.
    putNewPurchase(store, company, QStringLiteral("purchase_order"),
                   seedDocument("purchase_order", screws, today.addDays(-5), "Schrauben Nachbestellung",
                                Json::array({seedLine(1, "Sechskantschrauben M8", 500, "Stk", 0.12, 19, 60, 11.4, 71.4)}), 60,
                                11.4, 71.4, "19.0"));
    // An expense needs no supplier, hence the empty id. Forty days back can fall into the previous
    // year, and the number then comes from that year's counter.
    seedFinal(store, company,
              seedDocument("expense", QString(), today.addDays(-40), "Tankquittung",
                           Json::array({seedLine(1, "Diesel", 50, "l", 1.7, 19, 85, 16.15, 101.15)}), 85, 16.15, 101.15, "19.0"));
}

// The module is registered while the program's static objects are initialized; the constant exists
// to give that call a place to run.
const bool registered = registerDevModule({
    "accounting_purchases_b_documents",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/purchase-documents/list", &listPurchases},
        {"GET", "accounting/purchase-documents/get", &getPurchase},
        {"POST", "accounting/purchase-documents/create", &createPurchase},
        {"PUT", "accounting/purchase-documents/update", &updatePurchase},
        {"POST", "accounting/purchase-documents/finalize", &finalizePurchase},
    },
});

} // namespace

} // namespace devserver::accounting_purchases
