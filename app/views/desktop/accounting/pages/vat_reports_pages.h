#pragma once

// VAT, taxes and the financial reports.

#include "views/desktop/accounting/pages/accounting_pending_page.h"
#include "views/desktop/accounting/taxes/desktop_vat_taxes_content.h"

namespace palvero {

PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopProfitLossContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopBalanceSheetContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopTrialBalanceContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopGeneralLedgerContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopAgedReceivablesContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopCashFlowContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopEcSalesListContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopIntrastatContent)

} // namespace palvero
