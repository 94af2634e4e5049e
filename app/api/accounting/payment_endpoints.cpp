/*
 * Holds the paths and JSON keys of the payment pages as plain data; no request is made here. The
 * record descriptions are filled by position: list path, list key, id key, record key, then the
 * create, update and delete paths. These are all texts, so the compiler would not notice two
 * swapped entries. An operation a record lacks is an empty text that keeps its place.
 */
#include "api/accounting/payment_endpoints.h"

namespace palvero {

RecordEndpoints paymentAccountEndpoints()
{
    // The last entry, the delete path, is empty because payment accounts are not deleted. They are
    // switched with the set-active path below instead.
    return {QStringLiteral("accounting/payment-accounts/list"),
            QStringLiteral("payment_accounts"),
            QStringLiteral("payment_account_id"),
            QStringLiteral("payment_account"),
            QStringLiteral("accounting/payment-accounts/create"),
            QStringLiteral("accounting/payment-accounts/update"),
            QString()};
}

// The set-active and set-default paths stand apart because the record description has no place for
// them.
QString paymentAccountSetActivePath()
{
    return QStringLiteral("accounting/payment-accounts/set-active");
}

QString paymentAccountSetDefaultPath()
{
    return QStringLiteral("accounting/payment-accounts/set-default");
}

RecordEndpoints paymentTermEndpoints()
{
    // Unlike payment accounts, terms have a delete path as well as the two direct changes.
    return {QStringLiteral("accounting/payment-terms/list"),
            QStringLiteral("payment_terms"),
            QStringLiteral("payment_term_id"),
            QStringLiteral("payment_term"),
            QStringLiteral("accounting/payment-terms/create"),
            QStringLiteral("accounting/payment-terms/update"),
            QStringLiteral("accounting/payment-terms/delete")};
}

QString paymentTermSetActivePath()
{
    return QStringLiteral("accounting/payment-terms/set-active");
}

QString paymentTermSetDefaultPath()
{
    return QStringLiteral("accounting/payment-terms/set-default");
}

RecordEndpoints transferEndpoints()
{
    return {QStringLiteral("accounting/transfers/list"),
            QStringLiteral("transfers"),
            QStringLiteral("transfer_id"),
            QStringLiteral("transfer"),
            QStringLiteral("accounting/transfers/create"),
            QStringLiteral("accounting/transfers/update"),
            QStringLiteral("accounting/transfers/delete")};
}

RecordEndpoints paymentEndpoints()
{
    return {QStringLiteral("accounting/payments/list"),
            QStringLiteral("payments"),
            QStringLiteral("payment_id"),
            QStringLiteral("payment"),
            QStringLiteral("accounting/payments/create"),
            QStringLiteral("accounting/payments/update"),
            QStringLiteral("accounting/payments/delete")};
}

// The extra pair asks for inactive suppliers too, whereas `PurchasingApi::activeSuppliers` reads
// the same path with the flag set to false.
RecordLookupEndpoint suppliersLookup()
{
    return {QStringLiteral("accounting/suppliers/list"),
            QStringLiteral("suppliers"),
            {{QStringLiteral("include_inactive"), QStringLiteral("true")}}};
}

RecordEndpoints bankTransactionEndpoints()
{
    // The empty sixth entry is the update path. It must stay, or the delete path would move into
    // its place and be taken for the update.
    return {QStringLiteral("accounting/bank-transactions/list"),
            QStringLiteral("bank_transactions"),
            QStringLiteral("bank_transaction_id"),
            QStringLiteral("bank_transaction"),
            QStringLiteral("accounting/bank-transactions/create"),
            QString(),
            QStringLiteral("accounting/bank-transactions/delete")};
}

QString supplierAllocationsListPath()
{
    return QStringLiteral("accounting/supplier-payment-allocations/list");
}

// A single upsert path takes the place of a create and update pair, so allocations are given as
// bare paths rather than as a record description.
QString supplierAllocationsUpsertPath()
{
    return QStringLiteral("accounting/supplier-payment-allocations/upsert");
}

QString supplierAllocationsDeletePath()
{
    return QStringLiteral("accounting/supplier-payment-allocations/delete");
}

// The same path `PurchasingApi::listDocuments` uses; here the caller adds the query itself.
QString purchaseDocumentsListPath()
{
    return QStringLiteral("accounting/purchase-documents/list");
}

} // namespace palvero
