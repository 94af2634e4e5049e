#pragma once

// Purchasing, payments and banking.

#include "mervane_shared/models/accounting_payment.h"
#include "mervane_shared/models/payment_account.h"
#include "views/desktop/accounting/pages/accounting_pending_page.h"
#include "views/desktop/accounting/purchasing/desktop_purchase_documents_content.h"
#include "views/desktop/accounting/purchasing/desktop_suppliers_content.h"

#include <QtCore/QStringList>

#include <optional>

namespace palvero {

/// Payment accounts, limited to some methods (none: all) and with or without a free method choice.
class DesktopPaymentAccountsContent final : public AccountingPendingPage {
public:
    DesktopPaymentAccountsContent(EngineContext &context, bool embedded, const QString &title,
                                  std::optional<QList<mervane_shared::PaymentMethodType>> allowedMethods,
                                  bool freeMethodChoice, QWidget *parent = nullptr)
        : AccountingPendingPage(context, QStringLiteral("DesktopPaymentAccountsContent"), embedded, parent)
    {
        setProperty("title", title);
        QVariant methods;
        if (allowedMethods) {
            QStringList names;
            for (mervane_shared::PaymentMethodType method : *allowedMethods)
                names.append(mervane_shared::valueName(method));
            methods = names;
        }
        setProperty("allowedMethods", methods);
        setProperty("freeMethodChoice", freeMethodChoice);
    }
};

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

PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopTransfersContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopBankTransactionsContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopBankReconciliationContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopSepaBatchesContent)
PALVERO_PLAIN_ACCOUNTING_PAGE(DesktopPaymentTermsContent)

} // namespace palvero
