#pragma once

#include "views/desktop/accounting/masterdata/master_data_list_page.h"

namespace palvero {

/// The company's journals, in the compact ledger list layout: code, name, the default mark
/// (a star, not a button), the active switch, edit and delete. English only.
class DesktopJournalsContent final : public MasterDataListPage {
    Q_OBJECT
public:
    DesktopJournalsContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
};

} // namespace palvero
