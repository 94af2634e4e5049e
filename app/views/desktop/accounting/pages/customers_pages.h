#pragma once

// Customers, price lists and recurring invoices.

#include "views/desktop/accounting/customers/desktop_customers_content.h"
#include "views/desktop/accounting/pages/accounting_pending_page.h"
#include "views/desktop/accounting/pricelists/desktop_price_lists_content.h"
#include "views/desktop/accounting/recurring/desktop_recurring_invoices_content.h"

namespace palvero {


} // namespace palvero
