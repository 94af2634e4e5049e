#pragma once

// The invoice list and the list of the other sales documents.

#include "views/desktop/accounting/invoices/desktop_invoices_content.h"
#include "views/desktop/accounting/pages/accounting_pending_page.h"

namespace palvero {

/// One list per doc type ("offer", "estimate", "sales_order", ...).
class DesktopDocumentsContent final : public AccountingPendingPage {
public:
    DesktopDocumentsContent(EngineContext &context, bool embedded, const QString &title, const QString &docType,
                            QWidget *parent = nullptr)
        : AccountingPendingPage(context, QStringLiteral("DesktopDocumentsContent"), embedded, parent)
    {
        setProperty("title", title);
        setProperty("docType", docType);
    }
};

} // namespace palvero
