#pragma once

// VAT, taxes and the financial reports.

#include "views/desktop/accounting/pages/accounting_pending_page.h"

namespace palvero {

/// `view`: 0 tax rates, 1 tax codes, 2 tax periods, 3 VAT returns, 4 OSS report.
class DesktopVatTaxesContent final : public AccountingPendingPage {
public:
    DesktopVatTaxesContent(EngineContext &context, bool embedded, int view, QWidget *parent = nullptr)
        : AccountingPendingPage(context, QStringLiteral("DesktopVatTaxesContent"), embedded, parent)
    {
        setProperty("view", view);
    }
};

PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopProfitLossContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopBalanceSheetContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopTrialBalanceContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopGeneralLedgerContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopAgedReceivablesContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopCashFlowContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopEcSalesListContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopIntrastatContent)

} // namespace palvero
