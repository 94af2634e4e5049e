#pragma once

// Customers, price lists and recurring invoices.

#include "views/desktop/accounting/customers/desktop_customers_content.h"
#include "views/desktop/accounting/pages/accounting_pending_page.h"

namespace palvero {

PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopPriceListsContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopRecurringInvoicesContent)

} // namespace palvero
