#pragma once

// VAT, taxes and the financial reports.

#include "views/desktop/accounting/reports/report_pages.h"
#include "views/desktop/accounting/taxes/desktop_vat_taxes_content.h"

