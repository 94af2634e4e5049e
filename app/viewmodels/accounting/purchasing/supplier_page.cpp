/*
 * Supplies what the shared record page needs to list suppliers, and the texts shown and searched
 * for each of them. Both texts start from the same reduced contact, so they draw on the same four
 * values.
 */
#include "viewmodels/accounting/purchasing/supplier_page.h"

#include "api/accounting/accounting_request.h"
#include "viewmodels/accounting/records/record_contact_entry.h"
#include "viewmodels/accounting/records/record_page_controller.h"

namespace palvero {

using mervane_shared::Supplier;

RecordPageParams supplierPageParams(RecordLanguage language)
{
    RecordPageParams params;
    params.endpoints.listPath = QStringLiteral("accounting/suppliers/list");
    params.endpoints.listKey = QStringLiteral("suppliers");
    params.endpoints.idKey = QStringLiteral("supplier_id");
    params.endpoints.recordKey = QStringLiteral("supplier");
    params.language = std::move(language);
    // Asks the backend to leave out inactive suppliers; nothing is filtered on this side.
    params.listQuery = [] { return QueryEncoder::Params{{QStringLiteral("include_inactive"), QStringLiteral("false")}}; };
    // The parsed supplier is discarded, as only its readability matters here. A record that does
    // not read raises an error instead of passing unnoticed.
    params.checkRecord = [](const Json &record) {
        if (!Supplier::fromJson(record))
            throw AccountingJsonError(QStringLiteral("A supplier could not be read"));
    };
    return params;
}

namespace {

// Filled by position, so the order must match the members of RecordContact: name, number, e-mail,
// phone.
RecordContact contactOf(const Supplier &supplier)
{
    return {supplier.displayName(), supplier.supplierNo, supplier.email, supplier.phone};
}

} // namespace

QString supplierSearchText(const Supplier &supplier)
{
    return contactSearchText(contactOf(supplier));
}

RecordListEntry supplierListEntry(const Supplier &supplier, const RecordLanguage &language)
{
    return contactListEntry(contactOf(supplier), language);
}

} // namespace palvero
