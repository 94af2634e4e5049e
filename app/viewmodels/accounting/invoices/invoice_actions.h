#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QWidget;

namespace palvero {

class EngineContext;
class InvoiceEditorViewModel;

/// The finalize menu's entries.
enum class InvoiceFinalizeAction { confirmClose, download, email };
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

/// The engine's invoice actions and the maker of the sales document editor page, as the modules
/// that build them install them; until then the actions do nothing and no document page opens.
struct InvoicePageHooks {
    std::shared_ptr<InvoiceActions> actions = std::make_shared<InvoiceActions>();
    /// The sales document editor for (title, doc type, document id); none while not installed.
    std::function<QWidget *(QString title, QString docType, QString documentId)> documentEditor;
};

/// The engine's hooks, made on first use.
InvoicePageHooks &invoicePageHooks(EngineContext &context);

} // namespace palvero
