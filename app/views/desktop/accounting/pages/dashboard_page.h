#pragma once

// The accounting dashboard.

#include "views/desktop/accounting/dashboard/desktop_accounting_dashboard_content.h"
