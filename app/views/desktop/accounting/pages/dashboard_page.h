#pragma once

// The accounting dashboard.

#include "viewmodels/accounting/accounting_nav.h"
#include "views/desktop/accounting/pages/accounting_pending_page.h"

#include <functional>

namespace palvero {

/// Moves to other pages only through the screen's callbacks.
struct AccountingDashboardLinks {
    std::function<void(AccountingNavItem)> onOpenItem;
    std::function<void(const QString &text)> onOpenInvoicesWithSearch;
    std::function<void(const QString &docType, const QString &documentNumber)> onOpenPurchaseDocWithSearch;
};

class DesktopAccountingDashboardContent final : public AccountingPendingPage {
public:
    DesktopAccountingDashboardContent(EngineContext &context, AccountingDashboardLinks links, QWidget *parent = nullptr)
        : AccountingPendingPage(context, QStringLiteral("DesktopAccountingDashboardContent"), true, parent),
          _links(std::move(links))
    {
    }

    const AccountingDashboardLinks &links() const { return _links; }

private:
    AccountingDashboardLinks _links;
};

} // namespace palvero
