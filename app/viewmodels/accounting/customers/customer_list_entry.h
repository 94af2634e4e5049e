#pragma once

#include "mervane_shared/models/customer.h"
#include "viewmodels/accounting/records/record_list_model.h"
#include "viewmodels/accounting/records/record_texts.h"

namespace palvero {

/// The customers page's record parameters: the list on "accounting/customers/list", read with
/// the customer reader.
struct RecordPageParams;
RecordPageParams customerPageParams(RecordLanguage language);

/// Title, subtitle ("Nr. 100 · mail · phone") and search text of a listed customer.
RecordListEntry customerListEntry(const mervane_shared::Customer &customer, const RecordLanguage &language);
/// The search text: display name, then the e-mail when set (an empty one too), the phone when
/// set and the number when set, joined by single blanks, lower-cased.
QString customerSearchText(const mervane_shared::Customer &customer);

} // namespace palvero
