#pragma once

// The document templates.

#include "viewmodels/accounting/document_templates_controller.h"
#include "views/desktop/accounting/pages/accounting_pending_page.h"

namespace palvero {

/// Binds its dirty test and leave question into the screen's controller while it is shown
/// (nothing to bind until the page is built).
class DesktopDocumentTemplatesContent final : public AccountingPendingPage {
public:
    DesktopDocumentTemplatesContent(EngineContext &context, bool embedded, DocumentTemplatesController &controller,
                                    QWidget *parent = nullptr)
        : AccountingPendingPage(context, QStringLiteral("DesktopDocumentTemplatesContent"), embedded, parent),
          _controller(controller)
    {
    }

    DocumentTemplatesController &controller() const { return _controller; }

private:
    DocumentTemplatesController &_controller;
};

} // namespace palvero
