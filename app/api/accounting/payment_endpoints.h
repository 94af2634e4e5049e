#pragma once

#include "api/accounting/record_endpoints.h"

namespace palvero {

/// Payment accounts: listed, created and updated; never deleted.
RecordEndpoints paymentAccountEndpoints();
QString paymentAccountSetActivePath();
QString paymentAccountSetDefaultPath();

/// Payment terms, with their two direct changes.
RecordEndpoints paymentTermEndpoints();
QString paymentTermSetActivePath();
QString paymentTermSetDefaultPath();

/// Transfers between two payment accounts.
RecordEndpoints transferEndpoints();

/// Payments in and out; deleted with "payment_id" in the query.
RecordEndpoints paymentEndpoints();
/// The company's suppliers, inactive ones included.
RecordLookupEndpoint suppliersLookup();
/// Bank statement lines: listed, created and deleted; never updated.
RecordEndpoints bankTransactionEndpoints();
/// A supplier payment's allocations to purchase documents.
QString supplierAllocationsListPath();
QString supplierAllocationsUpsertPath();
QString supplierAllocationsDeletePath();
/// The supplier's purchase documents the allocations dialog offers.
QString purchaseDocumentsListPath();

} // namespace palvero
