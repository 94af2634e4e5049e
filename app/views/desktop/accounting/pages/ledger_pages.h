#pragma once

// General ledger and master data.

#include "views/desktop/accounting/assets/asset_pages.h"
#include "views/desktop/accounting/journal_lines/journal_lines_desktop.h"
#include "views/desktop/accounting/ledger/journal_entries_desktop.h"
#include "views/desktop/accounting/ledger/journals_desktop.h"
#include "views/desktop/accounting/ledger/ledger_accounts_desktop.h"
#include "views/desktop/accounting/opening_balances/opening_balances_desktop.h"
