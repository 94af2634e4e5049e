#pragma once

// Purchasing, payments and banking.

#include "mervane_shared/models/accounting_payment.h"
#include "mervane_shared/models/payment_account.h"
#include "views/desktop/accounting/pages/accounting_pending_page.h"
#include "views/desktop/accounting/payments/desktop_payment_accounts_content.h"
#include "views/desktop/accounting/payments/desktop_payment_terms_content.h"
#include "views/desktop/accounting/payments/desktop_transfers_content.h"
#include "views/desktop/accounting/purchasing/desktop_purchase_documents_content.h"
#include "views/desktop/accounting/purchasing/desktop_suppliers_content.h"

#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class DesktopPaymentsContent final : public AccountingPendingPage {
public:
    DesktopPaymentsContent(EngineContext &context, bool embedded, const QString &title,
                           mervane_shared::AccountingPaymentDirection direction, QWidget *parent = nullptr)
        : AccountingPendingPage(context, QStringLiteral("DesktopPaymentsContent"), embedded, parent)
    {
        setProperty("title", title);
        setProperty("direction", mervane_shared::toDbString(direction));
    }
};

PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopBankTransactionsContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopBankReconciliationContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopSepaBatchesContent)

} // namespace palvero
