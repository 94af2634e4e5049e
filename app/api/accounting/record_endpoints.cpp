/*
 * Builds the path and key tables for customers and payment accounts, a fresh value on each call.
 */
#include "api/accounting/record_endpoints.h"

namespace palvero {

RecordEndpoints customerEndpoints()
{
    // Filled by position, so the order must follow the struct's declaration; deletePath, the last,
    // stays empty.
    return {QStringLiteral("accounting/customers/list"),
            QStringLiteral("customers"),
            QStringLiteral("customer_id"),
            QStringLiteral("customer"),
            QStringLiteral("accounting/customers/create"),
            QStringLiteral("accounting/customers/update"),
            QString()};
}

RecordLookupEndpoint paymentAccountsLookup()
{
    return {QStringLiteral("accounting/payment-accounts/list"),
            QStringLiteral("payment_accounts"),
            {{QStringLiteral("include_inactive"), QStringLiteral("true")}}};
}

} // namespace palvero
