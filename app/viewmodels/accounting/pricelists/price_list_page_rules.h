#pragma once

// What the price list page shows and sends, apart from its widgets.

#include "mervane_shared/models/accounting_price_list.h"
#include "viewmodels/accounting/records/record_page_controller.h"

#include <functional>

namespace palvero {

/// The lookups of the price list page, in the order they load.
enum PriceListLookup { kPriceListProducts = 0, kPriceListUnits = 1 };

/// Price lists with their items as details, and the products and units (inactive ones too) as
/// lookups; `includeInactive` is read at each list load.
RecordPageParams priceListPageParams(RecordLanguage language, std::function<bool()> includeInactive);

/// Money of an item: two decimals, "." and no grouping (12.5 gives 12.50).
QString priceListMoneyText(double value);
/// A quantity or rate: three decimals at most, trailing zeros and a bare point dropped (2.5,
/// 1.0004 gives 1); a negative value that rounds to zero keeps its sign ("-0").
QString priceListNumberText(double value);

/// The "Product / Name" cell: SKU " — " name for a product item with a SKU, else the name
/// (a free item falls back to its SKU); "(ohne Namen)"/"(unnamed)" when nothing is left.
QString priceListItemNameCell(const mervane_shared::AccountingPriceListItem &item, const RecordLanguage &language);
/// "<from>", "→ <to>" or both joined by a blank; empty without dates.
QString priceListItemValidityCell(const mervane_shared::AccountingPriceListItem &item);

/// The tile's subtitle: the currency, with " • Inaktiv"/" • Inactive" for an inactive list.
QString priceListTileSubtitle(const mervane_shared::AccountingPriceList &list, const RecordLanguage &language);
/// A name in quotation marks: „…“ in German, "…" in English.
QString priceListQuoted(const QString &name, const RecordLanguage &language);
/// The question before a price list is deleted.
QString priceListDeleteQuestion(const mervane_shared::AccountingPriceList &list, const RecordLanguage &language);
/// The question before an item is deleted, naming its SKU or name ("Position"/"Item" without).
QString priceListItemDeleteQuestion(const mervane_shared::AccountingPriceListItem &item,
                                    const RecordLanguage &language);

} // namespace palvero
