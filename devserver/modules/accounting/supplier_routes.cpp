// The company's suppliers, kept as JSON documents (document_store.h). The server owns a
// supplier's id, number and creation time; an update changes only the keys it is sent.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/store.h"

#include <QtCore/QDateTime>

namespace devserver::accounting_suppliers {

using accounting::requireAnyAccountingKey;
using accounting_store::DocumentStore;

namespace {

DocumentStore suppliers(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("suppliers"));
}

// A missing key and a value that is not text both read as empty, and blanks are trimmed, so a name
// made of spaces counts as no name in requireName.
QString supplierText(const Json &supplier, const char *key)
{
    const auto it = supplier.find(key);
    return it != supplier.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()).trimmed() : QString();
}

// Holding either key is enough, so a caller who may write suppliers can list them without the read
// key.
void requireRead(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId,
                            {"accounting.purchases.read", "accounting.purchases.write"});
}

void requireWrite(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.purchases.write"});
}

// Keys only the server sets; a client's values for them are ignored.
constexpr const char *kSupplierServerFields[] = {"id", "company_id", "supplier_no", "created_at"};

// Works on a copy of the body's supplier object and drops the server's keys from it, so a client
// may send a whole stored supplier back and its id or number still stays as it was.
Json supplierChanges(const Json &body)
{
    const auto it = body.find("supplier");
    if (it == body.end() || !it->is_object())
        badRequest("supplier", "must be an object");
    Json supplier = *it;
    for (const char *key : kSupplierServerFields)
        supplier.erase(key);
    return supplier;
}

// One non-blank name of the three is enough. Creation passes the sent keys, while an update passes
// the merged supplier, because the sent keys alone may hold no name at all.
void requireName(const Json &supplier)
{
    if (supplierText(supplier, "company_name").isEmpty() && supplierText(supplier, "first_name").isEmpty() &&
        supplierText(supplier, "last_name").isEmpty())
        badRequest("supplier", "needs a company name, a first name or a last name");
}

// Takes the highest number in use plus one: 1, 2 and 5 give 6, so the gap is not filled, and a
// company without suppliers starts at 1. Values that are not whole numbers are skipped.
qint64 nextSupplierNo(Store &store, const QString &companyId)
{
    qint64 highest = 0;
    for (const Json &supplier : suppliers(store).list(companyId)) {
        const auto no = supplier.find("supplier_no");
        if (no != supplier.end() && no->is_number_integer())
            highest = std::max(highest, no->get<qint64>());
    }
    return highest + 1;
}

Json listSuppliers(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireRead(call, companyId);
    const bool withInactive = call.query("include_inactive") == QLatin1String("true");
    Json list = Json::array();
    for (Json &supplier : suppliers(call.store).list(companyId)) {
        // A supplier without an active key is listed as active.
        if (withInactive || supplier.value("active", true))
            list.push_back(std::move(supplier));
    }
    return {{"suppliers", std::move(list)}};
}

Json newSupplier(Store &store, const QString &companyId, const Json &changes)
{
    const QString id = newId();
    Json supplier = {{"id", str(id)},
                     {"company_id", str(companyId)},
                     {"supplier_no", nextSupplierNo(store, companyId)},
                     {"created_at", str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))},
                     {"active", true}};
    // The sent keys go over the defaults, so an active of false replaces the true set above.
    // Callers must pass changes without the server's keys, as supplierChanges returns them, or id
    // and number would be overwritten here.
    supplier.update(changes);
    suppliers(store).put(companyId, id, supplier);
    return supplier;
}

Json createSupplier(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireWrite(call, companyId);
    const Json changes = supplierChanges(call.body);
    requireName(changes);
    return newSupplier(call.store, companyId, changes);
}

Json updateSupplier(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString supplierId = requiredText(call.body, "supplier_id");
    requireWrite(call, companyId);
    // Looked up before the write, because the last line dereferences the result of the update
    // without testing it.
    std::optional<Json> stored = suppliers(call.store).get(companyId, supplierId);
    if (!stored)
        throw ApiFailure(404, "Supplier not found");
    const Json changes = supplierChanges(call.body);
    // The merge serves the name check alone: blanking company_name is refused when the stored
    // supplier has no first or last name either. The store is then given just the changes.
    Json merged = *stored;
    merged.update(changes);
    requireName(merged);
    return *suppliers(call.store).update(companyId, supplierId, changes);
}

void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
}

void seed(Store &store, const DemoCompany &demo)
{
    const QString company = demo.companyId;
    // Demo suppliers take the same path as created ones, so in an empty collection they get the
    // numbers 1 to 4 in this order.
    newSupplier(store, company,
                {{"company_name", "Stahlhandel Nord GmbH"}, {"email", "einkauf@stahlhandel-nord.example"},
                 {"phone", "+49 40 5566770"}, {"vat_id", "DE811223344"}, {"payment_terms_days", 30}});
    newSupplier(store, company,
                {{"company_name", "Schrauben Meier KG"}, {"email", "info@schrauben-meier.example"},
                 {"phone", "+49 89 1234560"}, {"payment_terms_days", 14}});
    newSupplier(store, company, {{"first_name", "Petra"}, {"last_name", "Lange"}, {"phone", "+49 171 2233445"}});
    // Inactive, so the list shows it just when include_inactive is true.
    newSupplier(store, company, {{"company_name", "Altlieferant Schmitt"}, {"active", false}});
}

// Seeds before the purchase documents, which name these suppliers.
const bool registered = registerDevModule({
    "accounting_purchases_a_suppliers",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/suppliers/list", &listSuppliers},
        {"POST", "accounting/suppliers/create", &createSupplier},
        {"PUT", "accounting/suppliers/update", &updateSupplier},
    },
});

} // namespace

} // namespace devserver::accounting_suppliers
