// Master data of the ledger pages: currencies, cost centers, cost units, number ranges, units and
// products, kept as JSON documents (document_store.h) beside the collections the invoice and
// price-list routes already read. Codes are unique per company (409); each company has at most
// one default, number ranges one per document type.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/store.h"

#include <QtCore/QDateTime>

#include <cmath>
#include <list>
#include <string>

namespace devserver::accounting_master_data {

using accounting_store::DocumentStore;
using accounting_store::textOf;

namespace {

// One row of kKinds. The handlers below are shared by the kinds and read here what sets a kind
// apart, so a new kind needs a row and its functions, not new handlers.
struct MasterKind {
    // Path segment between "accounting/" and the operation.
    const char *area;
    const char *collection;
    // Key of the array in the list answer; read by listRecords alone.
    const char *listKey;
    // Key of the record both in the request body and in the answer.
    const char *recordKey;
    // Read from the body by update, set-active and set-default, from the query string by delete.
    const char *idKey;
    // Adds the set-default route and lets create and update clear the former default.
    bool hasDefault;
    /// Served here; the invoice, document and price-list routes list the others already.
    bool servesList;
    /// The record's own fields from a client's record; bad input answers 400.
    Json (*fields)(const Json &record);
    /// What must be unique per company (empty: nothing).
    QString (*uniqueKey)(const Json &document);
    /// Records sharing one default.
    QString (*defaultScope)(const Json &document);
};

// UTC with a fixed number of digits, so the stored texts sort in the order of time.
QString masterNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A missing text and one of spaces alone both come out empty, so callers need a single isEmpty
// test.
QString masterTrimmed(const Json &record, const char *key)
{
    return optionalText(record, key).value_or(QString()).trimmed();
}

// The trimmed text is what gets stored: " KST-1 " becomes "KST-1".
QString masterRequired(const Json &record, const char *key)
{
    const QString text = masterTrimmed(record, key);
    if (text.isEmpty())
        badRequest(key, "is required");
    return text;
}

// An explicit null counts as absent and takes the fallback. The text "true" or the number 1 is not
// converted but answers 400.
bool masterFlag(const Json &record, const char *key, bool fallback)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return fallback;
    if (!it->is_boolean())
        badRequest(key, "must be true or false");
    return it->get<bool>();
}

// The fallback is returned without being held against the minimum, so a caller must pass one that
// fits. A fraction answers 400, and so does a value below the minimum, such as padding 0 where 1
// is the least.
qint64 masterWhole(const Json &record, const char *key, qint64 fallback, qint64 minimum)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return fallback;
    if (!it->is_number_integer())
        badRequest(key, "must be a whole number");
    const qint64 value = it->get<qint64>();
    if (value < minimum)
        badRequest(key, "is too small");
    return value;
}

// Whole numbers are taken as well, so 19 reads as 19.0; a number sent as text answers 400.
double masterNumber(const Json &record, const char *key, double fallback)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return fallback;
    if (!it->is_number())
        badRequest(key, "must be a number");
    const double value = it->get<double>();
    if (!std::isfinite(value))
        badRequest(key, "must be finite");
    return value;
}

// Blank input turns into null, not an empty text, so sending "" on an update clears the field.
Json masterOptional(const Json &record, const char *key)
{
    const QString text = masterTrimmed(record, key);
    return text.isEmpty() ? Json(nullptr) : Json(str(text));
}

// Like the other field functions, this builds a new object from the keys it knows. Unknown keys of
// the client are dropped, and a key left out gets its default.
Json currencyFields(const Json &record)
{
    const QString code = masterRequired(record, "code").toUpper();
    // The length is taken after trimming and upper-casing, so " eur " passes as "EUR".
    if (code.size() != 3)
        badRequest("code", "must be three characters");
    Json fields = {{"code", str(code)}, {"symbol", nullptr}};
    // The symbol keeps its surrounding spaces, unlike the code; a missing or empty one stays null.
    const std::optional<QString> symbol = optionalText(record, "symbol");
    if (symbol && !symbol->isEmpty())
        fields["symbol"] = str(*symbol);
    // Two decimals when none are sent; 0 is allowed for currencies without a smaller unit.
    fields["decimals"] = masterWhole(record, "decimals", 2, 0);
    fields["active"] = masterFlag(record, "active", true);
    fields["is_default"] = masterFlag(record, "is_default", false);
    return fields;
}

// Shared by cost centers and cost units. Both have hasDefault false in kKinds, which is why no
// is_default is written here.
Json codeNameFields(const Json &record)
{
    return {{"code", str(masterRequired(record, "code"))},
            {"name", str(masterRequired(record, "name"))},
            {"active", masterFlag(record, "active", true)}};
}

Json numberRangeFields(const Json &record)
{
    // Just "never", in upper or lower case, switches the yearly reset off. A missing or different
    // text is stored as "yearly" without an error.
    const QString policy = masterTrimmed(record, "reset_policy").toLower();
    // A blank format falls back to the pattern below; otherwise the client's text is stored as
    // sent, apart from trimming.
    const QString format = masterTrimmed(record, "format");
    return {{"doc_type", str(masterRequired(record, "doc_type"))},
            {"series", str(masterRequired(record, "series"))},
            {"reset_policy", policy == QLatin1String("never") ? "never" : "yearly"},
            {"format", str(format.isEmpty() ? QStringLiteral("{SERIES}-{YYYY}-{NNNNNN}") : format)},
            {"padding", masterWhole(record, "padding", 6, 1)},
            {"start_value", masterWhole(record, "start_value", 1, 1)},
            {"is_default", masterFlag(record, "is_default", false)},
            {"active", masterFlag(record, "active", true)}};
}

// The code keeps its upper and lower case here, but byCode compares in lower case: "Stk" and "stk"
// cannot both exist in one company.
Json unitFields(const Json &record)
{
    return {{"code", str(masterRequired(record, "code"))},
            {"name", str(masterRequired(record, "name"))},
            {"active", masterFlag(record, "active", true)},
            {"is_default", masterFlag(record, "is_default", false)}};
}

// Only the name is required. Without further input a product costs 0 net, carries 19 as its VAT
// rate and is active, while sku, unit and revenue account are null.
Json productFields(const Json &record)
{
    Json fields = {{"sku", masterOptional(record, "sku")},
                   {"name", str(masterRequired(record, "name"))},
                   {"description", nullptr},
                   {"unit_code", masterOptional(record, "unit_code")},
                   {"unit_price_net", masterNumber(record, "unit_price_net", 0)},
                   {"vat_rate", masterNumber(record, "vat_rate", 19)},
                   {"revenue_account", masterOptional(record, "revenue_account")},
                   {"active", masterFlag(record, "active", true)}};
    // Trimming serves the test alone: a description of spaces becomes null, any other is stored
    // with its spacing.
    const std::optional<QString> description = optionalText(record, "description");
    if (description && !description->trimmed().isEmpty())
        fields["description"] = str(*description);
    return fields;
}

// Lower case makes the comparison in requireUnique blind to case; the stored code is not changed.
QString byCode(const Json &document)
{
    return textOf(document, "code").toLower();
}

// An empty result exempts the product from the uniqueness check, so several products may go
// without a sku.
QString bySku(const Json &document)
{
    return textOf(document, "sku").toLower();
}

// The line break keeps the two parts apart: "a" with "bc" and "ab" with "c" would otherwise give
// the same key. When both parts are empty the key is a lone line break, which requireUnique knows
// as empty. Case counts here.
QString byDocTypeAndSeries(const Json &document)
{
    return textOf(document, "doc_type") + QLatin1Char('\n') + textOf(document, "series");
}

// The same empty scope for every document, so a company has one default across the whole
// collection.
QString oneScope(const Json &)
{
    return {};
}

// The default range for invoices and the one for offers can stand side by side, as their scopes
// differ.
QString byDocType(const Json &document)
{
    return textOf(document, "doc_type");
}

// The values follow the field order of MasterKind; the two booleans are hasDefault and servesList,
// in that order. The routes keep pointers to these rows, so the table must live as long as the
// server.
const MasterKind kKinds[] = {
    {"currencies", "currencies", "currencies", "currency", "currency_id", true, false, &currencyFields, &byCode,
     &oneScope},
    {"cost-centers", "cost-centers", "cost_centers", "cost_center", "cost_center_id", false, true, &codeNameFields,
     &byCode, &oneScope},
    {"cost-units", "cost-units", "cost_units", "cost_unit", "cost_unit_id", false, true, &codeNameFields, &byCode,
     &oneScope},
    {"number-ranges", "number-ranges", "number_ranges", "number_range", "number_range_id", true, true,
     &numberRangeFields, &byDocTypeAndSeries, &byDocType},
    {"units", "units", "units", "unit", "unit_id", true, false, &unitFields, &byCode, &oneScope},
    {"products", "products", "products", "product", "product_id", false, false, &productFields, &bySku, &oneScope},
};

// Built anew for each call from the request's store; the kind decides nothing but the collection's
// name.
DocumentStore collectionOf(Store &store, const MasterKind &kind)
{
    return DocumentStore(store.db(), QString::fromLatin1(kind.collection));
}

// For the operations that send the company in the query string, list and delete. Membership is
// checked before the id is handed out, so handlers call this first, ahead of any access to
// records.
QString companyOfQuery(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

// The same check for the operations that send a body: create, update, set-active and set-default.
QString companyOfBody(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

// The lookup takes the company as well as the id, and a miss ends the request with 404, so callers
// go on with an existing record.
Json stored(const ApiCall &call, const MasterKind &kind, const QString &companyId, const QString &id)
{
    std::optional<Json> document = collectionOf(call.store, kind).get(companyId, id);
    if (!document)
        throw ApiFailure(404, "Record not found");
    return *document;
}

/// 409 when another record of the company has the same code.
void requireUnique(const ApiCall &call, const MasterKind &kind, const QString &companyId, const Json &document,
                   const QString &exceptId)
{
    // No key means nothing to compare: without this exit, two products lacking a sku would
    // collide.
    const QString key = kind.uniqueKey(document);
    if (key.isEmpty() || key == QLatin1String("\n"))
        return;
    // Walks all records of the company, inactive ones too, so a deactivated record still holds its
    // code.
    for (const Json &other : collectionOf(call.store, kind).list(companyId)) {
        // The record itself is passed over, otherwise an update that keeps its code would answer
        // 409 against its own stored copy.
        if (textOf(other, "id") != exceptId && kind.uniqueKey(other) == key)
            throw ApiFailure(409, "The code is already in use");
    }
}

/// Leaves `id` the only default of its scope.
void clearOtherDefaults(const ApiCall &call, const MasterKind &kind, const QString &companyId, const Json &document)
{
    // Taken from the document as it was just written: a number range moved from "offer" to
    // "invoice" clears the default among the invoice ranges.
    const QString scope = kind.defaultScope(document);
    const QString id = textOf(document, "id");
    DocumentStore collection = collectionOf(call.store, kind);
    for (const Json &other : collection.list(companyId)) {
        // Writes just those records that lose the flag; the others are left untouched.
        if (textOf(other, "id") != id && other.value("is_default", false) && kind.defaultScope(other) == scope)
            collection.update(companyId, textOf(other, "id"), {{"is_default", false}});
    }
}

// The reference points into call.body and is valid no longer than the call.
const Json &recordIn(const ApiCall &call, const MasterKind &kind)
{
    const auto it = call.body.find(kind.recordKey);
    if (it == call.body.end() || !it->is_object())
        badRequest(kind.recordKey, "must be an object");
    return *it;
}

Json listRecords(const ApiCall &call, const MasterKind &kind)
{
    const QString companyId = companyOfQuery(call);
    // Exactly "true" is accepted; "1" or "TRUE" lists the active records alone.
    const bool withInactive = call.query("include_inactive") == QLatin1String("true");
    Json list = Json::array();
    for (Json &document : collectionOf(call.store, kind).list(companyId)) {
        // A document without the "active" key counts as active.
        if (withInactive || document.value("active", true))
            list.push_back(std::move(document));
    }
    return {{kind.listKey, std::move(list)}};
}

// Nothing is stored until the fields and the key have passed their checks, so a refused record
// leaves no trace.
Json createRecord(const ApiCall &call, const MasterKind &kind)
{
    const QString companyId = companyOfBody(call);
    // The id, company and time are set after this on an object that holds just the kind's fields,
    // so values the client sends for them have no effect.
    Json document = kind.fields(recordIn(call, kind));
    const QString id = newId();
    document["id"] = str(id);
    document["company_id"] = str(companyId);
    document["created_at"] = str(masterNow());
    requireUnique(call, kind, companyId, document, id);
    collectionOf(call.store, kind).put(companyId, id, document);
    // Follows the put, so the former default gives way only once the new record is stored.
    if (kind.hasDefault && document.value("is_default", false))
        clearOtherDefaults(call, kind, companyId, document);
    return {{kind.recordKey, document}};
}

// Reads the stored record, lays the checked fields over it and writes the whole document back
// under the same id.
Json updateRecord(const ApiCall &call, const MasterKind &kind)
{
    const QString companyId = companyOfBody(call);
    const QString id = requiredText(call.body, kind.idKey);
    Json document = stored(call, kind, companyId, id);
    // Keys that the field function does not return, such as id and created_at, survive the merge.
    // The fields it returns are complete, so a client must send the full record: a currency sent
    // without "decimals" goes back to 2, and one without "active" becomes active again.
    document.update(kind.fields(recordIn(call, kind)));
    requireUnique(call, kind, companyId, document, id);
    collectionOf(call.store, kind).put(companyId, id, document);
    if (kind.hasDefault && document.value("is_default", false))
        clearOtherDefaults(call, kind, companyId, document);
    return {{kind.recordKey, document}};
}

Json setActive(const ApiCall &call, const MasterKind &kind)
{
    const QString companyId = companyOfBody(call);
    const QString id = requiredText(call.body, kind.idKey);
    // Called for its 404 alone. The update below is dereferenced without a test and relies on the
    // record being there.
    stored(call, kind, companyId, id);
    // The flag stands beside the id in the body, not inside a record object, and has no default:
    // leaving it out answers 400.
    const auto active = call.body.find("active");
    if (active == call.body.end() || !active->is_boolean())
        badRequest("active", "must be true or false");
    return {{kind.recordKey, *collectionOf(call.store, kind).update(companyId, id, {{"active", active->get<bool>()}})}};
}

Json setDefault(const ApiCall &call, const MasterKind &kind)
{
    const QString companyId = companyOfBody(call);
    const QString id = requiredText(call.body, kind.idKey);
    stored(call, kind, companyId, id);
    // The new default is set first and the others are cleared after it, with the scope read from
    // the updated document. Calling this again for the same record changes nothing more.
    const Json document = *collectionOf(call.store, kind).update(companyId, id, {{"is_default", true}});
    clearOtherDefaults(call, kind, companyId, document);
    return {{kind.recordKey, document}};
}

// Deletes for good, unlike set-active. An id that is not found answers 404, so deleting the same
// record twice fails the second time.
Json removeRecord(const ApiCall &call, const MasterKind &kind)
{
    const QString companyId = companyOfQuery(call);
    const QString id = call.requiredQuery(kind.idKey);
    if (!collectionOf(call.store, kind).remove(companyId, id))
        throw ApiFailure(404, "Record not found");
    return {{"ok", true}};
}

// Builds the routes from kKinds: each kind gets create, update, set-active and delete, while list
// and set-default depend on its flags.
std::vector<DevRoute> masterRoutes()
{
    // DevRoute keeps its path as a pointer: the texts live as long as the server.
    static std::list<std::string> paths;
    // A std::list leaves its elements in place when it grows. In a vector, the strings could move
    // and the pointers already handed out would dangle.
    const auto path = [](const MasterKind &kind, const char *operation) {
        paths.push_back(std::string("accounting/") + kind.area + "/" + operation);
        return paths.back().c_str();
    };
    std::vector<DevRoute> routes;
    for (const MasterKind &kind : kKinds) {
        // The handlers capture this pointer by value and run long after the loop; it stays valid
        // because kKinds has static storage.
        const MasterKind *k = &kind;
        if (kind.servesList)
            routes.push_back({"GET", path(kind, "list"), [k](const ApiCall &call) { return listRecords(call, *k); }});
        routes.push_back({"POST", path(kind, "create"), [k](const ApiCall &call) { return createRecord(call, *k); }});
        routes.push_back({"PUT", path(kind, "update"), [k](const ApiCall &call) { return updateRecord(call, *k); }});
        routes.push_back({"POST", path(kind, "set-active"), [k](const ApiCall &call) { return setActive(call, *k); }});
        // Currencies, number ranges and units get this route.
        if (kind.hasDefault)
            routes.push_back(
                {"POST", path(kind, "set-default"), [k](const ApiCall &call) { return setDefault(call, *k); }});
        routes.push_back(
            {"DELETE", path(kind, "delete"), [k](const ApiCall &call) { return removeRecord(call, *k); }});
    }
    return routes;
}

// The kinds share the document store's schema, so a new kind needs no table of its own.
void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
}

// ---- demo data

void putMaster(Store &store, const char *collection, const QString &companyId, Json document)
{
    // Demo documents go straight to the store, past the field functions and the uniqueness check,
    // so the callers must supply proper fields and codes that do not collide.
    const QString id = newId();
    document["id"] = str(id);
    document["company_id"] = str(companyId);
    document["created_at"] = str(masterNow());
    DocumentStore(store.db(), QString::fromLatin1(collection)).put(companyId, id, document);
}

void seed(Store &store, const DemoCompany &demo)
{
    const QString workshop = demo.companyId;
    for (const char *name : {"Werkstatt", "Montage", "Verwaltung"}) {
        // The first three letters in upper case: "Werkstatt" gives "KST-WER", "Montage" "KST-MON".
        // The opening balance module's demo data assigns bookings to these codes as plain text, so
        // renaming a center here means changing it there.
        const QString code = QStringLiteral("KST-%1").arg(QString::fromUtf8(name).left(3).toUpper());
        putMaster(store, "cost-centers", workshop, {{"code", str(code)}, {"name", name}, {"active", true}});
    }
    // The codes of both cost units are also repeated in that module's demo data.
    putMaster(store, "cost-units", workshop,
              {{"code", "P-2024-01"}, {"name", "Projekt Hallenumbau Autohaus Krüger"}, {"active", true}});
    putMaster(store, "cost-units", workshop,
              {{"code", "P-2024-02"}, {"name", "Projekt Küchenlinie Bäckerei Schulze"}, {"active", true}});

    struct SeedRange {
        const char *docType;
        const char *series;
    };
    // The series the invoices and sales documents are numbered with.
    for (const SeedRange range : {SeedRange{"invoice", "RE"}, SeedRange{"offer", "AN"}, SeedRange{"credit_note", "GS"},
                                  SeedRange{"storno", "ST"}, SeedRange{"delivery_note", "LS"}}) {
        // Each range can be a default because each has a document type of its own, hence its own
        // scope.
        putMaster(store, "number-ranges", workshop,
                  {{"doc_type", range.docType}, {"series", range.series}, {"reset_policy", "yearly"},
                   {"format", "{SERIES}-{YYYY}-{NNNNNN}"}, {"padding", 6}, {"start_value", 1}, {"is_default", true},
                   {"active", true}});
    }

    // Beside the price lists' four products: material at 19 %.
    struct SeedProduct {
        const char *sku;
        const char *name;
        const char *unit;
        double price;
    };
    for (const SeedProduct product : {SeedProduct{"BL-ST2", "Stahlblech 2 mm", "Stk", 38.50},
                                      SeedProduct{"VA-R30", "Edelstahlrohr 30 mm", "Stk", 24.90},
                                      SeedProduct{"SCHW-D1", "Schweißdraht 1,0 mm", "Stk", 17.80},
                                      SeedProduct{"SCHL-115", "Schleifscheibe 115 mm", "Stk", 3.20}}) {
        // Description and revenue account are left out here, whereas a product created through the
        // route carries them as null.
        putMaster(store, "products", workshop,
                  {{"sku", product.sku}, {"name", product.name}, {"unit_code", product.unit},
                   {"unit_price_net", product.price}, {"vat_rate", 19}, {"active", true}});
    }
}

// The initializer runs at program start and builds the routes at that moment; the constant itself
// serves to trigger the call.
const bool registered = registerDevModule({
    "accounting_master_data",
    &createSchema,
    &seed,
    masterRoutes(),
});

} // namespace

} // namespace devserver::accounting_master_data
