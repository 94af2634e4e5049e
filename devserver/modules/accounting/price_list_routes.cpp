// Price lists with their items, and the products the items may name, kept as JSON documents
// (document_store.h). The server owns the ids and creation times; the lists themselves are
// listed by the customers' routes, which also keep their assignments to customers.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

namespace devserver::accounting_price_lists {

using accounting::requireAnyAccountingKey;
using accounting_store::DocumentStore;
using accounting_store::textOf;

namespace {

// The collection name keeps lists, items and products apart in the one database. Stored documents
// are found by these names, so changing one leaves the existing documents behind.
DocumentStore priceLists(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("price-lists"));
}

DocumentStore items(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("price-list-items"));
}

DocumentStore products(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("products"));
}

void requireRead(const ApiCall &call, const QString &companyId)
{
    // Reading is open to the invoice keys as well as the customer keys, while requireWrite names
    // the customers' write key alone.
    requireAnyAccountingKey(call.store, call.callerId, companyId,
                            {"accounting.customers.read", "accounting.customers.write", "accounting.invoices.read",
                             "accounting.invoices.write"});
}

void requireWrite(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.customers.write"});
}

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The reference points into `body`, which must outlive it; the callers pass call.body. Going on to
// `*it` relies on badRequest not returning.
const Json &objectIn(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_object())
        badRequest(key, "must be an object");
    return *it;
}

/// The list's own fields from a client's record; a blank name answers 400.
Json priceListFields(const Json &record)
{
    const QString name = requiredText(record, "name").trimmed();
    if (name.isEmpty())
        badRequest("name", "must not be blank");
    const QString currency = optionalText(record, "currency").value_or(QString()).trimmed();
    // A missing or blank currency becomes EUR. Other text is trimmed and stored as sent, without a
    // look at whether it is a currency code.
    Json fields = {{"name", str(name)}, {"currency", str(currency.isEmpty() ? QStringLiteral("EUR") : currency)}};
    const std::optional<QString> note = optionalText(record, "note");
    // Blank notes become null, but a note with text keeps its outer spaces, unlike name and
    // currency.
    fields["note"] = note && !note->trimmed().isEmpty() ? Json(str(*note)) : Json(nullptr);
    const auto active = record.find("active");
    if (active != record.end() && !active->is_null() && !active->is_boolean())
        badRequest("active", "must be true or false");
    // Missing and null both count as active; the order of the tests keeps get<bool>() away from
    // them. updateList uses these fields too, so a record sent without `active` switches the list
    // on.
    fields["active"] = active == record.end() || active->is_null() || active->get<bool>();
    return fields;
}

Json requireList(Store &store, const QString &companyId, const QString &listId)
{
    // The lookup goes by company and id together, so a list of another company answers 404 like
    // one that does not exist.
    std::optional<Json> list = priceLists(store).get(companyId, listId);
    if (!list)
        throw ApiFailure(404, "Price list not found");
    return *list;
}

Json createList(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireWrite(call, companyId);
    Json list = {{"id", str(newId())}, {"company_id", str(companyId)}};
    // priceListFields builds its result from four known keys, so an id, company_id or created_at
    // in the client's record never reaches the stored list.
    list.update(priceListFields(objectIn(call.body, "price_list")));
    list["created_at"] = str(nowText());
    priceLists(call.store).put(companyId, textOf(list, "id"), list);
    return list;
}

Json updateList(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString listId = requiredText(call.body, "price_list_id");
    requireWrite(call, companyId);
    // Answers 404 for an unknown list before anything is written; the result of update() below is
    // dereferenced without a test and counts on this check.
    requireList(call.store, companyId, listId);
    // All four fields are written on each update: a note or currency the client leaves out goes
    // back to null or EUR instead of keeping its stored value.
    return *priceLists(call.store).update(companyId, listId, priceListFields(objectIn(call.body, "price_list")));
}

Json setActive(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString listId = requiredText(call.body, "price_list_id");
    requireWrite(call, companyId);
    const auto active = call.body.find("active");
    // Stricter than priceListFields: here a missing or null `active` is refused, as it is the one
    // thing this route changes.
    if (active == call.body.end() || !active->is_boolean())
        badRequest("active", "must be true or false");
    requireList(call.store, companyId, listId);
    return *priceLists(call.store).update(companyId, listId, {{"active", active->get<bool>()}});
}

Json deleteList(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString listId = call.requiredQuery("price_list_id");
    requireWrite(call, companyId);
    requireList(call.store, companyId, listId);
    // Items, assignments and the list go in one transaction, so that a failure halfway leaves no
    // item or assignment naming a list that is gone.
    call.store.db().transaction([&] {
        DocumentStore itemStore = items(call.store);
        // The store lists by company, so the items of all its lists are read and those of this
        // list picked out here.
        for (const Json &item : itemStore.list(companyId)) {
            if (textOf(item, "price_list_id") == listId)
                itemStore.remove(companyId, textOf(item, "id"));
        }
        // These documents tie customers to price lists and are otherwise kept by the customers'
        // routes; the collection name must match the one used there.
        DocumentStore assignments(call.store.db(), QStringLiteral("customer-price-lists"));
        for (const Json &assignment : assignments.list(companyId)) {
            if (textOf(assignment, "price_list_id") == listId)
                assignments.remove(companyId, textOf(assignment, "id"));
        }
        priceLists(call.store).remove(companyId, listId);
    });
    return {{"ok", true}};
}

/// A number, or null when it is missing; any other value answers 400.
Json numberOrNull(const Json &record, const char *key)
{
    const auto it = record.find(key);
    // Missing and null give the same answer, so the caller alone decides on a default.
    if (it == record.end() || it->is_null())
        return nullptr;
    if (!it->is_number())
        badRequest(key, "must be a number");
    return *it;
}

/// The calendar day of an ISO-8601 date or date-time text, or null.
Json dayOrNull(const Json &record, const char *key, QDate &day)
{
    const auto it = record.find(key);
    // `day` is left untouched here. itemFields passes in fresh, invalid dates and reads an invalid
    // one afterwards as an open end of the period.
    if (it == record.end() || it->is_null())
        return nullptr;
    // A value that is not text turns into an empty string, which fails as a date below and so
    // answers 400 as well.
    const QString text = it->is_string() ? QString::fromStdString(it->get<std::string>()).trimmed() : QString();
    // The first ten characters decide: "2026-03-01T10:00:00" gives 2026-03-01, and nothing after
    // them is checked or kept.
    day = QDate::fromString(text.left(10), Qt::ISODate);
    if (!day.isValid())
        badRequest(key, "must be a date (yyyy-MM-dd) or a date-time");
    return str(day.toString(Qt::ISODate));
}

/// The item's own fields from a client's record: a product of the company or a name, numbers
/// where numbers belong and a period that does not end before it starts.
Json itemFields(Store &store, const QString &companyId, const Json &record)
{
    Json fields = Json::object();
    const std::optional<QString> productId = optionalText(record, "product_id");
    // The product is looked up within the company, so an item cannot refer to a product of another
    // one.
    if (productId && !products(store).get(companyId, *productId))
        badRequest("product_id", "names no product of this company");
    fields["product_id"] = productId ? Json(str(*productId)) : Json(nullptr);
    // Blank text is stored as null. Nothing is filled in from the product: an item that names a
    // product but no name of its own keeps a null name.
    for (const char *key : {"sku", "name", "unit_code"}) {
        const std::optional<QString> text = optionalText(record, key);
        fields[key] = text && !text->trimmed().isEmpty() ? Json(str(text->trimmed())) : Json(nullptr);
    }
    if (!productId && fields["name"].is_null())
        badRequest("name", "an item without a product needs a name");
    // A missing price becomes 0 and a missing minimum quantity 1, while a missing VAT rate stays
    // null and so differs from a rate of 0.
    const Json price = numberOrNull(record, "unit_price_net");
    fields["unit_price_net"] = price.is_null() ? Json(0) : price;
    fields["vat_rate"] = numberOrNull(record, "vat_rate");
    const Json quantity = numberOrNull(record, "min_quantity");
    fields["min_quantity"] = quantity.is_null() ? Json(1) : quantity;
    QDate from, to;
    fields["valid_from"] = dayOrNull(record, "valid_from", from);
    fields["valid_to"] = dayOrNull(record, "valid_to", to);
    // Compared only when both ends are given. Equal days pass, which makes a period of a single
    // day.
    if (from.isValid() && to.isValid() && to < from)
        badRequest("valid_to", "lies before valid_from");
    return fields;
}

/// The item, which must belong to the list (404 for an item of another list).
Json requireItem(Store &store, const QString &companyId, const QString &listId, const QString &itemId)
{
    std::optional<Json> item = items(store).get(companyId, itemId);
    // The item is found by company and id alone, so its list has to be compared here; without
    // that, an item could be changed or deleted through the wrong list.
    if (!item || textOf(*item, "price_list_id") != listId)
        throw ApiFailure(404, "Price list item not found");
    return *item;
}

Json listItems(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString listId = call.requiredQuery("price_list_id");
    requireRead(call, companyId);
    // Without this check an unknown list would answer with an empty array, just like a list that
    // has no items yet.
    requireList(call.store, companyId, listId);
    Json list = Json::array();
    for (Json &item : items(call.store).list(companyId)) {
        // The id is compared before the item is moved into the answer; after the move it must not
        // be read.
        if (textOf(item, "price_list_id") == listId)
            list.push_back(std::move(item));
    }
    return {{"items", std::move(list)}};
}

Json createItem(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString listId = requiredText(call.body, "price_list_id");
    requireWrite(call, companyId);
    requireList(call.store, companyId, listId);
    // The list's id comes from the checked request field. itemFields returns no price_list_id, so
    // neither creating nor updating can put an item under a list other than the checked one.
    Json item = {{"id", str(newId())}, {"price_list_id", str(listId)}};
    item.update(itemFields(call.store, companyId, objectIn(call.body, "item")));
    item["created_at"] = str(nowText());
    items(call.store).put(companyId, textOf(item, "id"), item);
    return item;
}

Json updateItem(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString listId = requiredText(call.body, "price_list_id");
    const QString itemId = requiredText(call.body, "item_id");
    requireWrite(call, companyId);
    // Guards the dereference below as well: update() is expected to find the item that was just
    // read.
    requireItem(call.store, companyId, listId, itemId);
    // Every field of the item is written again, so one that is left out falls back to null or its
    // default.
    return *items(call.store).update(companyId, itemId, itemFields(call.store, companyId, objectIn(call.body, "item")));
}

Json deleteItem(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString listId = call.requiredQuery("price_list_id");
    const QString itemId = call.requiredQuery("item_id");
    requireWrite(call, companyId);
    requireItem(call.store, companyId, listId, itemId);
    items(call.store).remove(companyId, itemId);
    return {{"ok", true}};
}

Json listProducts(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireRead(call, companyId);
    // Nothing but the exact text "true" includes inactive products; "1" or "TRUE" counts as no.
    const bool withInactive = call.query("include_inactive") == QLatin1String("true");
    Json list = Json::array();
    for (Json &product : products(call.store).list(companyId)) {
        // A product stored without `active` counts as active.
        if (withInactive || product.value("active", true))
            list.push_back(std::move(product));
    }
    return {{"products", std::move(list)}};
}

void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
}

// ---- demo data (after the customers' seed, which brings the price lists)

struct SeedProduct {
    const char *sku;
    const char *name;
    const char *unit;
    double price;
    double vat;
};

void seed(Store &store, const DemoCompany &demo)
{
    const QString workshop = demo.companyId;
    // The items below pick products by their position in this array, so a new product belongs at
    // the end.
    const SeedProduct seeds[] = {{"MON-H", "Montagestunde", "h", 65.00, 19},
                                 {"ANF-P", "Anfahrtspauschale", "pauschal", 35.00, 19},
                                 {"SCHR-M8", "Edelstahlschraube M8", "Stk", 0.45, 19},
                                 {"BUCH-MB", "Fachbuch Metallbau", "Stk", 49.90, 7}};
    // Keeps the stored documents with their new ids, which the items need for product_id.
    QList<Json> seeded;
    for (const SeedProduct &product : seeds) {
        Json doc = {{"id", str(newId())},    {"company_id", str(workshop)},  {"sku", product.sku},
                    {"name", product.name},  {"unit_code", product.unit},    {"unit_price_net", product.price},
                    {"vat_rate", product.vat}, {"active", true},              {"created_at", str(nowText())}};
        products(store).put(workshop, textOf(doc, "id"), doc);
        seeded.append(doc);
    }
    // Copies number, name, unit and VAT rate from the product, while price, minimum quantity and
    // start are given per list. It writes straight to the store, so the keys and value forms must
    // match what itemFields produces.
    const auto addItem = [&](const Json &list, const Json &product, double price, double minQuantity,
                             const char *validFrom) {
        Json item = {{"id", str(newId())},
                     {"price_list_id", list["id"]},
                     {"product_id", product["id"]},
                     {"sku", product["sku"]},
                     {"name", product["name"]},
                     {"unit_code", product["unit_code"]},
                     {"unit_price_net", price},
                     {"vat_rate", product["vat_rate"]},
                     {"min_quantity", minQuantity},
                     {"valid_from", validFrom ? Json(validFrom) : Json(nullptr)},
                     {"valid_to", nullptr},
                     {"created_at", str(nowText())}};
        items(store).put(workshop, textOf(item, "id"), item);
    };
    // The lists are found by name. A list called anything else stays empty, so a rename in the
    // customers' seed has to be repeated here.
    for (const Json &list : priceLists(store).list(workshop)) {
        const QString name = textOf(list, "name");
        if (name == QStringLiteral("Standard 2026")) {
            addItem(list, seeded[0], 65.00, 1, "2026-01-01");
            addItem(list, seeded[1], 35.00, 1, "2026-01-01");
            addItem(list, seeded[2], 0.45, 1, nullptr);
            addItem(list, seeded[3], 49.90, 1, nullptr);
        } else if (name == QStringLiteral("Stammkunden")) {
            // Regular customers pay 5 percent less for labour and travel: 65.00 becomes 61.75 and
            // 35.00 becomes 33.25. The screws cost 0.40 instead of 0.45 from 100 pieces on, and
            // the book has no price in this list.
            addItem(list, seeded[0], 61.75, 1, "2026-01-01");
            addItem(list, seeded[1], 33.25, 1, "2026-01-01");
            addItem(list, seeded[2], 0.40, 100, nullptr);
        }
    }
}

// Named to seed after "accounting_records_customers", whose price lists it fills.
const bool registered = registerDevModule({
    "accounting_records_price_lists",
    &createSchema,
    &seed,
    {
        {"POST", "accounting/price-lists/create", &createList},
        {"PUT", "accounting/price-lists/update", &updateList},
        {"POST", "accounting/price-lists/set-active", &setActive},
        {"DELETE", "accounting/price-lists/delete", &deleteList},
        {"GET", "accounting/price-lists/items/list", &listItems},
        {"POST", "accounting/price-lists/items/create", &createItem},
        {"PUT", "accounting/price-lists/items/update", &updateItem},
        {"DELETE", "accounting/price-lists/items/delete", &deleteItem},
        {"GET", "accounting/products/list", &listProducts},
    },
});

} // namespace

} // namespace devserver::accounting_price_lists
