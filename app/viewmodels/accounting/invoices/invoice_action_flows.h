#pragma once

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/document_template.h"
#include "viewmodels/accounting/invoices/invoice_actions.h"
#include "viewmodels/accounting/invoices/invoice_pdf_source.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class AccountingUi;
class Api;
class Clock;
class SessionLog;
class SessionState;

/// What the invoice actions need of the engine and of the page that runs them.
struct InvoiceFlowEnvironment {
    SessionState &session;
    Api &api;
    const Clock &clock;
    SessionLog &log;
    /// Held for the whole of each flow, so its progress dialogs can always be closed.
    std::shared_ptr<AccountingUi> ui;
    /// Tells the app's active language at the moment of asking.
    std::function<bool()> german;
    /// Opens the preview of (invoice id, company, number) and completes when it is closed.
    std::function<QCoro::Task<>(QString invoiceId, mervane_shared::Company company, std::optional<QString> number)>
        openPreview;
    /// The sales document editor page for (title, doc type, document id).
    std::function<QWidget *(QString title, QString docType, QString documentId)> documentEditor;
};

/// The invoice list's row actions and the editor's finalize flow. Every step after a wait goes
/// on only while `page` exists; every progress dialog a flow opens is closed on each of its
/// paths, also when the page has gone.
class InvoiceActionFlows final : public QObject, public InvoiceActions {
    Q_OBJECT
public:
    InvoiceActionFlows(InvoiceFlowEnvironment environment, QObject *page);
    ~InvoiceActionFlows() override;

    QCoro::Task<> previewPdf(QString invoiceId, QString number) override;
    QCoro::Task<> downloadPdf(QString invoiceId, QString number) override;
    QCoro::Task<bool> markPaid(QString invoiceId, QString number) override;
    QCoro::Task<bool> deleteInvoice(QString invoiceId, QString number) override;
    QCoro::Task<bool> finalizeFromList(QString invoiceId, InvoiceFinalizeAction action) override;
    QCoro::Task<bool> storno(QString invoiceId, InvoiceStornoAction action) override;
    QCoro::Task<> finalizeFromEditor(InvoiceEditorViewModel &editor, InvoiceFinalizeAction action) override;

    /// POST "accounting/invoices/finalize": the finalized invoice, or "No response" /
    /// "HTTP <status>: <body>".
    QCoro::Task<mervane_shared::Invoice> finalizeInvoiceViaApi(QString companyId, QString invoiceId) const;

    /// The editor's template for its PDF: the automatic one's id or the chosen id, looked up.
    static std::optional<mervane_shared::DocumentTemplate> resolveTemplateForPreview(const InvoiceEditorViewModel &editor);

    TemplateLogoCache &logoCache() { return _logos; }

private:
    bool german() const { return _env.german(); }
    QString pick(const char *german, const char *english) const;
    bool pageAlive() const { return !_page.isNull(); }
    void snack(const QString &text) const;
    /// The selected company's id; without one, says so and answers none.
    std::optional<QString> companyIdOrSay() const;
    QCoro::Task<bool> confirmFinalize() const;
    QCoro::Task<> showFinalizedNotice() const;
    /// Steps after a successful finalize in the editor; closes it with the invoice they end on.
    QCoro::Task<mervane_shared::Invoice> afterEditorFinalize(QPointer<InvoiceEditorViewModel> editor,
                                                             mervane_shared::Invoice finalized, QString companyId,
                                                             QString savedId, InvoiceFinalizeAction action);
    /// The storno document the backend created, or the existing one it named.
    QCoro::Task<mervane_shared::AccountingDocument> createStorno(QString companyId,
                                                                 mervane_shared::AccountingDocument storno) const;

    InvoiceFlowEnvironment _env;
    QPointer<QObject> _page;
    TemplateLogoCache _logos;
};

} // namespace palvero
