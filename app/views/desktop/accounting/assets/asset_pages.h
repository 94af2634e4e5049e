#pragma once

// The fixed asset pages of the accounting page map.

#include "views/desktop/accounting/assets/desktop_depreciation_schedules_content.h"
#include "views/desktop/accounting/assets/fixed_assets_desktop.h"
