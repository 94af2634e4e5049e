#pragma once

// The fixed asset pages of the accounting page map.

#include "views/desktop/accounting/assets/desktop_depreciation_schedules_content.h"
#include "views/desktop/accounting/pages/accounting_pending_page.h"

namespace palvero {

PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopFixedAssetsContent)

} // namespace palvero
