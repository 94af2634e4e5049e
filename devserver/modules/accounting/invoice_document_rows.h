#pragma once

#include "devserver/api_kit.h"

namespace devserver::accounting_recurring {

/// "accounting/documents/list" for the doc type "invoice": the company's invoices as document
/// list rows, filtered by "status" (comma-separated), at most "limit" of them (200 at most), in
/// stored order and without a cursor.
Json invoiceDocumentRows(const ApiCall &call);

} // namespace devserver::accounting_recurring
