#pragma once

// The master-data pages on the ledger list pattern. The cost centers page, with its two tabs,
// has a header of its own.

#include "views/desktop/accounting/masterdata/desktop_cost_centers_content.h"
#include "views/desktop/accounting/masterdata/master_data_list_page.h"

namespace palvero {

/// Currencies: code, symbol, decimals, the default star and the active switch. English only.
class DesktopCurrenciesContent final : public MasterDataListPage {
    Q_OBJECT
public:
    DesktopCurrenciesContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
};

/// Document number ranges, one default per document type. English only.
class DesktopNumberRangesContent final : public MasterDataListPage {
    Q_OBJECT
public:
    DesktopNumberRangesContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
};

/// Units of measure with one default. English only.
class DesktopUnitsContent final : public MasterDataListPage {
    Q_OBJECT
public:
    DesktopUnitsContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
};

/// Product master data, German and English; it loads after its first frame.
class DesktopWarehouseStockContent final : public MasterDataListPage {
    Q_OBJECT
public:
    DesktopWarehouseStockContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
};

} // namespace palvero
