// Customers and their price lists, kept as JSON documents (document_store.h). The server owns
// a customer's id, number and creation time; an update changes only the keys it is sent.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

namespace devserver::accounting_customers {

using accounting::requireAnyAccountingKey;
using accounting_store::DocumentStore;

namespace {

// This name and the two below select the kind of document. What was stored under one name is found
// again just under the same one, so go through these helpers.
DocumentStore customers(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("customers"));
}

DocumentStore priceLists(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("price-lists"));
}

DocumentStore assignments(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("customer-price-lists"));
}

// A missing key, null and a value of another type all give an empty text, so callers need a single
// test for emptiness.
QString textOf(const Json &document, const char *key)
{
    const auto it = document.find(key);
    return it != document.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The same four keys as kCustomerRead in accounting_rights.cpp. That guard runs first, so widening
// the list here alone would let nobody new in; change both together.
void requireRead(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId,
                            {"accounting.customers.read", "accounting.customers.write", "accounting.invoices.read",
                             "accounting.invoices.write"});
}

// Holds the caller to the same key as kCustomerWrite, for the company the handler really works on.
void requireWrite(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.customers.write"});
}

// Keys only the server sets; a client's values for them are ignored.
constexpr const char *kServerFields[] = {"id", "company_id", "customer_no", "created_at"};

// Returns a copy of the body's customer without the server's fields. Create and update both take
// their input through here, so a sent "id" or "customer_no" cannot reach the stored document.
// Erasing a key that is not there does nothing.
Json customerOf(const Json &body)
{
    const auto it = body.find("customer");
    if (it == body.end() || !it->is_object())
        badRequest("customer", "must be an object");
    Json customer = *it;
    for (const char *key : kServerFields)
        customer.erase(key);
    return customer;
}

/// Every template a customer names must be one of the company's.
void checkTemplates(Store &store, const QString &companyId, const Json &customer)
{
    const auto list = customer.find("document_template_assignments");
    // Absent or null means that the request names no templates, which is allowed.
    if (list == customer.end() || list->is_null())
        return;
    if (!list->is_array())
        badRequest("document_template_assignments", "must be a list");
    const DocumentStore templates(store.db(), QStringLiteral("document-templates"));
    for (const Json &entry : *list) {
        // A doc_type of blanks counts as missing, because the text is trimmed first.
        if (!entry.is_object() || textOf(entry, "doc_type").trimmed().isEmpty())
            badRequest("document_template_assignments", "must hold objects with a doc_type");
        const auto id = entry.find("document_template_id");
        // An entry may name a document type without choosing a template for it, so {"doc_type":
        // "invoice"} passes.
        if (id == entry.end() || id->is_null())
            continue;
        // The type is tested first because get would throw on a number. The lookup is bound to the
        // company, so an id that exists just in another company is refused too.
        if (!id->is_string() || !templates.get(companyId, QString::fromStdString(id->get<std::string>())))
            badRequest("document_template_id", "names no document template of this company");
    }
}

// One above the highest number in use, starting from 10000: an empty company gets 10001, and one
// with 10001 and 10004 gets 10005, so gaps are not filled. Store the customer before asking again,
// or the same number comes back.
qint64 nextCustomerNo(Store &store, const QString &companyId)
{
    qint64 highest = 10000;
    for (const Json &customer : customers(store).list(companyId)) {
        const auto no = customer.find("customer_no");
        // Customers without a whole number as customer_no are passed over and do not stop the
        // count.
        if (no != customer.end() && no->is_number_integer())
            highest = std::max(highest, no->get<qint64>());
    }
    return highest + 1;
}

/// The client cannot read the stored address back and sends its empty field with every edit, so
/// only a text with something in it replaces the stored one.
void keepAddress(const Json &body, Json &customer)
{
    const auto address = body.find("billing_address_extra");
    // The address stands beside the "customer" object in the body, not inside it. Absent or null
    // leaves the customer as it is.
    if (address == body.end() || address->is_null())
        return;
    if (!address->is_string())
        badRequest("billing_address_extra", "must be a text");
    if (QString::fromStdString(address->get<std::string>()).trimmed().isEmpty())
        return;
    // Blanks are trimmed for the test alone; the text is kept exactly as sent.
    customer["billing_address_extra"] = *address;
}

// Checks everything first and stores once at the end, so a refused request leaves no customer
// behind and uses up no number.
Json createCustomer(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireWrite(call, companyId);
    Json changes = customerOf(call.body);
    // Texts of blanks do not count as a name. One of the three names is enough, so a person needs
    // no company name.
    const auto named = [&](const char *key) { return !textOf(changes, key).trimmed().isEmpty(); };
    if (!named("company_name") && !named("first_name") && !named("last_name"))
        badRequest("customer", "needs a company name or a first or last name");
    checkTemplates(call.store, companyId, changes);
    const QString id = newId();
    // Fills the server's fields before the client's values are merged in. The merge cannot
    // overwrite them, since customerOf has removed those keys from changes.
    Json customer = {{"id", str(id)},
                     {"company_id", str(companyId)},
                     {"customer_no", nextCustomerNo(call.store, companyId)},
                     {"created_at", str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))}};
    customer.update(changes);
    // Must follow the merge, so that the address beside the customer wins over one inside it.
    keepAddress(call.body, customer);
    customers(call.store).put(companyId, id, customer);
    return customer;
}

// Merges the sent keys into the stored customer, so a request with just "email" leaves the name
// and the rest alone.
Json updateCustomer(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString customerId = requiredText(call.body, "customer_id");
    requireWrite(call, companyId);
    // Answers 404 for an unknown customer, and makes sure there is a document for the update at
    // the end, whose result is dereferenced without a test.
    if (!customers(call.store).get(companyId, customerId))
        throw ApiFailure(404, "Customer not found");
    Json changes = customerOf(call.body);
    checkTemplates(call.store, companyId, changes);
    // Written into the changes and not into the stored customer, so the address is saved by the
    // same update. An empty address field adds no key and so keeps the old one.
    keepAddress(call.body, changes);
    return *customers(call.store).update(companyId, customerId, changes);
}

// Lists the active price lists, and the others as well when the query asks for them.
Json listPriceLists(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireRead(call, companyId);
    // Exactly "true" switches this on; "1" or "True" counts as no.
    const bool withInactive = call.query("include_inactive") == QLatin1String("true");
    Json list = Json::array();
    for (Json &priceList : priceLists(call.store).list(companyId)) {
        // A price list without an "active" key counts as active.
        if (withInactive || priceList.value("active", true))
            list.push_back(std::move(priceList));
    }
    return {{"price_lists", std::move(list)}};
}

/// The stored assignment of the price list to the customer, if any.
std::optional<Json> findAssignment(Store &store, const QString &companyId, const QString &customerId,
                                   const QString &priceListId)
{
    // Goes through all assignments of the company and compares both ids. The pair acts as the key
    // of an assignment, and assign keeps it single by reusing what is found here.
    for (Json &assignment : assignments(store).list(companyId)) {
        if (textOf(assignment, "customer_id") == customerId && textOf(assignment, "price_list_id") == priceListId)
            return std::move(assignment);
    }
    return std::nullopt;
}

/// Makes `priceListId` the customer's only default.
void makeOnlyDefault(Store &store, const QString &companyId, const QString &customerId, const QString &priceListId)
{
    // Writes all assignments of the customer again, true for the one named and false for the rest.
    // Those of other customers are not touched. If the price list were not assigned, the customer
    // would end up with no default, so callers make sure of the assignment first.
    DocumentStore store_ = assignments(store);
    for (Json &assignment : store_.list(companyId)) {
        if (textOf(assignment, "customer_id") != customerId)
            continue;
        assignment["is_default"] = textOf(assignment, "price_list_id") == priceListId;
        store_.put(companyId, textOf(assignment, "id"), assignment);
    }
}

// For a customer who is the subject of the request, hence 404 and not the 400 that an unknown
// price list gets in assign.
void requireCustomer(Store &store, const QString &companyId, const QString &customerId)
{
    if (!customers(store).get(companyId, customerId))
        throw ApiFailure(404, "Customer not found");
}

// An unknown customer gives an empty list and no 404, since just the assignments are searched.
Json listAssignments(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString customerId = call.requiredQuery("customer_id");
    requireRead(call, companyId);
    Json list = Json::array();
    for (Json &assignment : assignments(call.store).list(companyId)) {
        if (textOf(assignment, "customer_id") == customerId)
            list.push_back(std::move(assignment));
    }
    return {{"assignments", std::move(list)}};
}

/// A date-only text or null; anything else answers 400.
Json dateOrNull(const Json &assignment, const char *key, std::optional<QDate> &date)
{
    // Gives two results: the return value is what gets stored, and date is set for the comparison
    // of both ends. For null or a missing key date stays empty.
    const auto it = assignment.find(key);
    if (it == assignment.end() || it->is_null())
        return nullptr;
    // A value that is no text becomes an invalid date, so one test covers wrong types and days
    // that do not exist, such as "2026-02-30".
    const QDate day = it->is_string() ? QDate::fromString(QString::fromStdString(it->get<std::string>()), Qt::ISODate) : QDate();
    if (!day.isValid())
        badRequest(key, "must be a date (yyyy-MM-dd) or null");
    date = day;
    return str(day.toString(Qt::ISODate));
}

// Creates the assignment of a price list to a customer or changes the existing one, so sending the
// same pair twice leaves one assignment.
Json assign(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireWrite(call, companyId);
    const auto it = call.body.find("assignment");
    if (it == call.body.end() || !it->is_object())
        badRequest("assignment", "must be an object");
    const Json &wanted = *it;
    const QString customerId = requiredText(wanted, "customer_id");
    const QString priceListId = requiredText(wanted, "price_list_id");
    // Both ends of the assignment must exist in this company before anything is written.
    requireCustomer(call.store, companyId, customerId);
    if (!priceLists(call.store).get(companyId, priceListId))
        badRequest("price_list_id", "names no price list of this company");
    std::optional<QDate> from, to;
    const Json validFrom = dateOrNull(wanted, "valid_from", from);
    const Json validTo = dateOrNull(wanted, "valid_to", to);
    // Compares when both ends are given; a missing one leaves that side open. The same day for
    // both is allowed and makes a period of one day.
    if (from && to && *to < *from)
        badRequest("valid_to", "lies before valid_from");
    const bool isDefault = flag(wanted, "is_default");
    // An existing assignment keeps its id and creation time. The new object is built in either
    // case, as value_or evaluates its argument first, and is dropped when one was found.
    Json assignment = findAssignment(call.store, companyId, customerId, priceListId)
                          .value_or(Json{{"id", str(newId())},
                                         {"customer_id", str(customerId)},
                                         {"price_list_id", str(priceListId)},
                                         {"created_at", str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))}});
    // These three are replaced and not merged: leaving out "valid_to" on a second call sets it
    // back to null.
    assignment["is_default"] = isDefault;
    assignment["valid_from"] = validFrom;
    assignment["valid_to"] = validTo;
    // Has to be stored before makeOnlyDefault, which reads the assignments from the store again
    // and would miss a new one.
    assignments(call.store).put(companyId, textOf(assignment, "id"), assignment);
    // Runs just for true. With false the other assignments keep their marks, so the customer may
    // have no default at all.
    if (isDefault)
        makeOnlyDefault(call.store, companyId, customerId, priceListId);
    // Read again so that the answer shows what is stored, including the mark set by
    // makeOnlyDefault. It is there, since it was put just above.
    return *findAssignment(call.store, companyId, customerId, priceListId);
}

// Moves the default to a price list the customer already has; it does not create an assignment.
Json setDefault(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString customerId = requiredText(call.body, "customer_id");
    const QString priceListId = requiredText(call.body, "price_list_id");
    requireWrite(call, companyId);
    // Without this test makeOnlyDefault would take the mark from all the customer's assignments
    // and give it to none.
    if (!findAssignment(call.store, companyId, customerId, priceListId))
        throw ApiFailure(404, "Assignment not found");
    makeOnlyDefault(call.store, companyId, customerId, priceListId);
    return *findAssignment(call.store, companyId, customerId, priceListId);
}

// Removes the link alone; customer and price list stay. If it was the default, no other assignment
// takes its place.
Json unassign(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString customerId = call.requiredQuery("customer_id");
    const QString priceListId = call.requiredQuery("price_list_id");
    requireWrite(call, companyId);
    const std::optional<Json> assignment = findAssignment(call.store, companyId, customerId, priceListId);
    if (!assignment)
        throw ApiFailure(404, "Assignment not found");
    // Removal goes by the assignment's own id, which is why it is looked up by the pair first.
    assignments(call.store).remove(companyId, textOf(*assignment, "id"));
    return {{"ok", true}};
}

// Customers, price lists and assignments have no tables of their own here; the document store sets
// up what they need.
void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
}

// ---- demo data (after the invoices' seed, which brings the customers)

Json priceList(const QString &companyId, const char *name, const char *note, bool active)
{
    // Builds the document without storing it; the seed does that and uses the id for the
    // assignment.
    return {{"id", str(newId())}, {"company_id", str(companyId)}, {"name", name}, {"currency", "EUR"},
            {"note", note},       {"active", active}};
}

// Adds an inactive customer, two active price lists and an ended one, and gives the regulars' list
// to one customer who is already there.
void seed(Store &store, const DemoCompany &demo)
{
    const QString workshop = demo.companyId;
    // The number comes after those of the customers seeded before, so this must not run ahead of
    // them.
    Json inactive = {{"id", str(newId())},
                     {"company_id", str(workshop)},
                     {"customer_no", nextCustomerNo(store, workshop)},
                     {"customer_type", "company"},
                     {"company_name", "Gärtnerei Lindner"},
                     {"email", "post@gaertnerei-lindner.example"},
                     {"phone", "+49 30 9988776"},
                     {"active", false},
                     {"document_template_assignments", Json::array()}};
    customers(store).put(workshop, textOf(inactive, "id"), inactive);

    const Json standard = priceList(workshop, "Standard 2026", "Listenpreise 2026", true);
    const Json regulars = priceList(workshop, "Stammkunden", "5 % unter Liste", true);
    const Json spring = priceList(workshop, "Aktion Frühjahr", "Frühjahrsaktion, beendet", false);
    for (const Json &list : {standard, regulars, spring})
        priceLists(store).put(workshop, textOf(list, "id"), list);

    for (const Json &customer : customers(store).list(workshop)) {
        // The customer is found by name because his id is made anew by the seed that creates him.
        // If the name differs there, no assignment is made and nothing reports it.
        if (textOf(customer, "company_name") != QStringLiteral("Bäckerei Schulze GmbH"))
            continue;
        const QString id = newId();
        // Written directly and not through assign, so the single default is kept by hand: this is
        // the one assignment the seed gives him.
        assignments(store).put(workshop, id,
                               {{"id", str(id)},
                                {"customer_id", customer["id"]},
                                {"price_list_id", regulars["id"]},
                                {"is_default", true},
                                {"valid_from", "2026-01-01"},
                                {"valid_to", nullptr}});
    }
}

// Named to seed after "accounting_invoices".
const bool registered = registerDevModule({
    "accounting_records_customers",
    &createSchema,
    &seed,
    {
        {"POST", "accounting/customers/create", &createCustomer},
        {"PUT", "accounting/customers/update", &updateCustomer},
        {"GET", "accounting/price-lists/list", &listPriceLists},
        {"GET", "accounting/price-lists/customer/list", &listAssignments},
        {"POST", "accounting/price-lists/customer/assign", &assign},
        {"POST", "accounting/price-lists/customer/set-default", &setDefault},
        {"DELETE", "accounting/price-lists/customer/unassign", &unassign},
    },
});

} // namespace

} // namespace devserver::accounting_customers
