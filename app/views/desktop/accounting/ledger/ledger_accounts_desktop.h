#pragma once

#include "views/desktop/accounting/masterdata/master_data_list_page.h"

namespace palvero {

/// The chart of accounts, in the compact ledger list layout: number, name, type, the active
/// switch, edit and delete. English only.
class DesktopLedgerAccountsContent final : public MasterDataListPage {
    Q_OBJECT
public:
    DesktopLedgerAccountsContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
};

} // namespace palvero
