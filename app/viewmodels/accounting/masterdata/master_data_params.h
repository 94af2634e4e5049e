#pragma once

// The master-data pages as parameter sets of the ledger list pattern: their endpoints, layout,
// language and table columns.

#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"

#include <QtCore/QList>

namespace palvero {

enum class MasterDataPage { currencies, costCenters, costUnits, numberRanges, units, products };

LedgerListEndpoints masterDataEndpoints(MasterDataPage page);
/// Products speak German and English by `language`; every other page is English only.
LedgerListParams masterDataParams(MasterDataPage page, RecordLanguage language);
/// The table's columns in their order, the last one "Actions".
QList<LedgerColumn> masterDataColumns(MasterDataPage page, const RecordLanguage &language);

} // namespace palvero
