#pragma once

// General ledger and master data.

#include "views/desktop/accounting/pages/accounting_pending_page.h"

namespace palvero {

PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopLedgerAccountsContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopJournalsContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopJournalEntriesContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopJournalLinesContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopOpeningBalancesContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopFixedAssetsContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopDepreciationSchedulesContent)

} // namespace palvero
