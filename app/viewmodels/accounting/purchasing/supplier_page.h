#pragma once

#include "mervane_shared/models/supplier.h"
#include "viewmodels/accounting/records/record_list_model.h"
#include "viewmodels/accounting/records/record_texts.h"

namespace palvero {

struct RecordPageParams;

/// The suppliers page's record parameters: the active suppliers on "accounting/suppliers/list",
/// read with the supplier reader.
RecordPageParams supplierPageParams(RecordLanguage language);

/// Title, subtitle ("Nr. 3 · mail · phone") and search text of a listed supplier.
RecordListEntry supplierListEntry(const mervane_shared::Supplier &supplier, const RecordLanguage &language);
/// The display name, then the e-mail, the phone and the number when set, joined by single
/// blanks, lower-cased.
QString supplierSearchText(const mervane_shared::Supplier &supplier);

} // namespace palvero
