#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QWidget;

namespace palvero {

class EngineContext;
class InvoiceEditorViewModel;

/// What follows a successful finalize; the menu lists confirmClose, download, email.
enum class InvoiceFinalizeAction { download = 0, confirmClose = 1, email = 2 };
/// The storno menu's entries.
enum class InvoiceStornoAction { storno, stornoAndDuplicateDraft };

/// What the invoice list's row buttons and the editor's finalize menu do. Each operation asks,
/// performs and reports by itself; the booleans say whether the list should reload. The
/// default does nothing and answers false.
class InvoiceActions {
public:
    virtual ~InvoiceActions() = default;

    virtual QCoro::Task<> previewPdf(QString invoiceId, QString number);
    virtual QCoro::Task<> downloadPdf(QString invoiceId, QString number);
    virtual QCoro::Task<bool> markPaid(QString invoiceId, QString number);
    virtual QCoro::Task<bool> deleteInvoice(QString invoiceId, QString number);
    /// The list row's finalize flow.
    virtual QCoro::Task<bool> finalizeFromList(QString invoiceId, InvoiceFinalizeAction action);
    /// The storno flow; true once the storno document's page it opened was closed.
    virtual QCoro::Task<bool> storno(QString invoiceId, InvoiceStornoAction action);
    /// The editor's finalize flow (it saves first, then closes the editor itself).
    virtual QCoro::Task<> finalizeFromEditor(InvoiceEditorViewModel &editor, InvoiceFinalizeAction action);
};

/// The maker of the sales document editor page, as its module installs it; until then no
/// document page opens.
struct InvoicePageHooks {
    /// The sales document editor for (title, doc type, document id); none while not installed.
    std::function<QWidget *(QString title, QString docType, QString documentId)> documentEditor;
};

/// The engine's hooks, made on first use.
InvoicePageHooks &invoicePageHooks(EngineContext &context);

} // namespace palvero
