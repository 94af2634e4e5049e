#pragma once

// General ledger and master data.

#include "views/desktop/accounting/assets/asset_pages.h"
#include "views/desktop/accounting/ledger/journal_entries_desktop.h"
#include "views/desktop/accounting/ledger/journals_desktop.h"
#include "views/desktop/accounting/ledger/ledger_accounts_desktop.h"
#include "views/desktop/accounting/pages/accounting_pending_page.h"

namespace palvero {

PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopJournalLinesContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopOpeningBalancesContent)

} // namespace palvero
