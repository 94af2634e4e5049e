/*
 * Ties customers to the shared record code. The list parameters carry the customer endpoints and a
 * per-record check, while the list entry and its search text are both built from the same contact
 * value, so the two cannot drift onto different customer fields.
 */
#include "viewmodels/accounting/customers/customer_list_entry.h"

#include "api/accounting/accounting_request.h"
#include "viewmodels/accounting/records/record_contact_entry.h"
#include "viewmodels/accounting/records/record_page_controller.h"

namespace palvero {

using mervane_shared::Customer;

RecordPageParams customerPageParams(RecordLanguage language)
{
    RecordPageParams params;
    params.endpoints = customerEndpoints();
    params.language = std::move(language);
    // The parsed customer is dropped here; the check only turns a record that Customer::fromJson
    // rejects into an error.
    params.checkRecord = [](const Json &record) {
        if (!Customer::fromJson(record))
            throw AccountingJsonError(QStringLiteral("A customer could not be read"));
    };
    return params;
}

namespace {

RecordContact contactOf(const Customer &customer)
{
    return {customer.displayName(), customer.customerNo, customer.email, customer.phone};
}

} // namespace

QString customerSearchText(const Customer &customer)
{
    return contactSearchText(contactOf(customer));
}

RecordListEntry customerListEntry(const Customer &customer, const RecordLanguage &language)
{
    return contactListEntry(contactOf(customer), language);
}

} // namespace palvero
