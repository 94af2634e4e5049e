/*
 * Runs the invoice actions that take several steps: preview, PDF download, marking as paid,
 * deletion, finalizing and cancelling by a storno document. The flows are coroutines that put
 * questions through the UI, call the backend and then report, as a passing message for the list
 * page or as the editor's error text. Page or editor may vanish during a wait, so flows check for
 * them before going on. The list flows with a bool result answer true only while the page is still
 * there. Finalizing from the list and from the editor share the question, the request and the
 * closing notice.
 */
#include "viewmodels/accounting/invoices/invoice_action_flows.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/documents_api.h"
#include "api/accounting/invoices_api.h"
#include "global/session_state.h"
#include "toolkit/clock.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/invoices/invoice_editor_view_model.h"
#include "viewmodels/accounting/invoices/invoice_storno.h"
#include "viewmodels/accounting/invoices/invoice_template_choice.h"
#include "viewmodels/accounting/invoices/sales_lookups.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

namespace palvero {

using mervane_shared::AccountingDocument;
using mervane_shared::Company;
using mervane_shared::DocumentTemplate;
using mervane_shared::Invoice;

namespace {

/// A progress dialog of one flow, closed by its own handle when the flow is done with it or
/// leaves by any path.
class FlowProgress final {
public:
    // _handle is built from the member _ui, as the parameter has been moved from by then; this
    // needs _ui to stay declared before _handle.
    FlowProgress(std::shared_ptr<AccountingUi> ui, const QString &message)
        : _ui(std::move(ui)), _handle(_ui->showProgress(message))
    {
    }
    ~FlowProgress() { close(); }
    // A copy would close the same handle a second time.
    FlowProgress(const FlowProgress &) = delete;
    FlowProgress &operator=(const FlowProgress &) = delete;

    void close()
    {
        // Flows close early so that a message does not appear beneath the dialog; the destructor's
        // later call then does nothing.
        if (!_open)
            return;
        _open = false;
        _ui->closeProgress(_handle);
    }

private:
    // Shared ownership keeps the UI alive until the dialog has been closed, even when the flow
    // ends late.
    std::shared_ptr<AccountingUi> _ui;
    AccountingUi::ProgressHandle _handle;
    bool _open = true;
};

QList<engine::FileTypeGroup> pdfFileType()
{
    return {engine::FileTypeGroup{QStringLiteral("PDF"), {QStringLiteral("pdf")}, {QStringLiteral("application/pdf")}}};
}

QString invoiceLabel(const QString &invoiceId, const QString &number)
{
    // A number of blanks counts as none: "  " with the id "A1" is shown as "A1", and " 17 " as
    // "17".
    const QString trimmed = number.trimmed();
    return trimmed.isEmpty() ? invoiceId : trimmed;
}

std::optional<QString> numberOrNone(const QString &number)
{
    // The flows carry a missing number as an empty string, while the preview and the file name
    // take an optional.
    return number.isEmpty() ? std::nullopt : std::optional<QString>(number);
}

} // namespace

// _logos takes the API from _env because the parameter has been moved from; _env must be declared
// before it in the class.
InvoiceActionFlows::InvoiceActionFlows(InvoiceFlowEnvironment environment, QObject *page)
    : _env(std::move(environment)), _page(page), _logos(_env.api)
{
}

InvoiceActionFlows::~InvoiceActionFlows() = default;

QString InvoiceActionFlows::pick(const char *german, const char *english) const
{
    // The literals hold umlauts as UTF-8 bytes, hence the explicit decoding. The language is asked
    // on each call, so a switch during a flow shows in its next text.
    return QString::fromUtf8(this->german() ? german : english);
}

void InvoiceActionFlows::snack(const QString &text) const
{
    // Messages are dropped once the page is gone, which lets the catch blocks report without a
    // check of their own.
    if (pageAlive())
        _env.ui->snack(text);
}

std::optional<QString> InvoiceActionFlows::companyIdOrSay() const
{
    std::optional<QString> companyId = selectedCompanyIdOf(_env.session);
    // The message is given here, so callers only have to stop when they get none.
    if (!companyId)
        snack(pick("Keine Firma ausgewählt", "No company selected"));
    return companyId;
}

QCoro::Task<bool> InvoiceActionFlows::confirmFinalize() const
{
    auto asking = _env.ui->confirm(pick("Rechnung finalisieren?", "Finalize invoice?"),
                                   pick("Nach dem Finalisieren kann die Rechnung nicht mehr geändert oder gelöscht werden.",
                                        "After finalizing, the invoice can no longer be edited or deleted."),
                                   pick("Finalisieren", "Finalize"), pick("Abbrechen", "Cancel"));
    co_return co_await std::move(asking);
}

QCoro::Task<> InvoiceActionFlows::showFinalizedNotice() const
{
    // A choice with a single button serves as a notice; the flow goes on only after it has been
    // answered, and the answer itself is not used.
    auto showing = _env.ui->choose(
        pick("Rechnung finalisiert", "Invoice finalized"),
        pick("Die Rechnung ist jetzt finalisiert und kann nicht mehr geändert oder gelöscht werden.",
             "The invoice is now finalized and can no longer be edited or deleted."),
        {QStringLiteral("OK")});
    co_await std::move(showing);
}

QCoro::Task<Invoice> InvoiceActionFlows::finalizeInvoiceViaApi(QString companyId, QString invoiceId) const
{
    auto request = InvoicesApi(_env.api).finalize(companyId, invoiceId);
    const ApiReply reply = co_await expectStatus(std::move(request));
    // A reply that was accepted but holds no readable invoice gives a blank Invoice instead of an
    // error, so callers must cope with a missing number.
    co_return Invoice::fromJson(salesReplyObject(reply)).value_or(Invoice{});
}

std::optional<DocumentTemplate> InvoiceActionFlows::resolveTemplateForPreview(const InvoiceEditorViewModel &editor)
{
    std::optional<QString> id = editor.selectedTemplateId();
    // The automatic choice is a marker and no real template id, so it is replaced by the id the
    // editor has worked out before the lookup.
    if (id == kAutoTemplateId)
        id = editor.autoTemplateId();
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    const DocumentTemplate *found = findTemplate(editor.templates(), *id);
    // The template is copied out, so the result does not depend on the editor's list staying as it
    // is.
    return found ? std::optional(*found) : std::nullopt;
}

// ---- preview and download

QCoro::Task<> InvoiceActionFlows::previewPdf(QString invoiceId, QString number)
{
    const std::optional<Company> company = _env.session.selectedCompany();
    // The preview hook may be unset, in which case the flow ends without a message; only a missing
    // company is reported.
    if (!company || !_env.openPreview) {
        if (!company)
            snack(pick("Keine Firma ausgewählt", "No company selected"));
        co_return;
    }
    auto showing = _env.openPreview(invoiceId, *company, numberOrNone(number));
    co_await std::move(showing);
}

QCoro::Task<> InvoiceActionFlows::downloadPdf(QString invoiceId, QString number)
{
    const std::optional<Company> company = _env.session.selectedCompany();
    const std::optional<QString> companyId = selectedCompanyIdOf(_env.session);
    // Both forms are needed: the id for the request and the company record for building the PDF.
    if (!company || !companyId) {
        snack(pick("Keine Firma ausgewählt", "No company selected"));
        co_return;
    }
    const QString fileName = invoicePdfFileName(numberOrNone(number));
    FlowProgress progress(_env.ui, QStringLiteral("Lade..."));
    std::exception_ptr failure;
    try {
        // The loader's calls are coroutines: it must live in this frame, not as a temporary.
        const InvoicePdfLoader loader(_env.api, german());
        auto loading = loader.load(*companyId, invoiceId);
        InvoicePreviewData data = co_await std::move(loading);
        auto building = invoicePdfBytes(std::move(data), company);
        QByteArray bytes = co_await std::move(building);
        // The progress dialog is still open while the place to save is being asked for; it closes
        // after the try block.
        auto saving = _env.ui->saveFile(std::move(bytes), fileName, pdfFileType());
        const std::optional<QString> path = co_await std::move(saving);
        // Leaving here skips the explicit close below, and the destructor of progress closes the
        // dialog instead.
        if (!pageAlive())
            co_return;
        // No path means that nothing was saved, so no message follows.
        if (path)
            snack(pick("Gespeichert", "Saved"));
    } catch (...) { // shown below, while the page is there
        failure = std::current_exception();
    }
    // Closed before the failure is shown, so that the message does not compete with the dialog.
    progress.close();
    if (failure)
        snack(pick("Dokument kann nicht angezeigt werden", "Unable to display the document") + QStringLiteral("\n\n") +
              accountingFailureText(failure));
}

// ---- mark paid and delete

QCoro::Task<bool> InvoiceActionFlows::markPaid(QString invoiceId, QString number)
{
    // The company is fixed before the question, so a switch while the dialog is open does not
    // redirect the request.
    const std::optional<QString> companyId = companyIdOrSay();
    if (!companyId)
        co_return false;
    const QString label = invoiceLabel(invoiceId, number);
    const QString message =
        german() ? QStringLiteral("Möchtest du die Rechnung %1 als bezahlt markieren?\n\n"
                                  "Das kann bei Bedarf später wieder angepasst werden (z. B. über Zahlungen).").arg(label)
                 : QStringLiteral("Do you want to mark invoice %1 as paid?\n\n"
                                  "This can be adjusted later if needed (e.g. via payments).").arg(label);
    auto asking = _env.ui->confirm(pick("Als bezahlt markieren?", "Mark as paid?"), message,
                                   pick("Als bezahlt markieren", "Mark as paid"), pick("Abbrechen", "Cancel"));
    const bool yes = co_await std::move(asking);
    // A page that went away during the question counts as a no, and nothing is sent.
    if (!yes || !pageAlive())
        co_return false;
    try {
        auto request = InvoicesApi(_env.api).markPaid(*companyId, invoiceId);
        co_await expectStatus(std::move(request));
    } catch (...) { // the row stays as it was
        snack(pick("Konnte nicht als bezahlt markieren: ", "Failed to mark as paid: ") +
              accountingFailureText(std::current_exception()));
        co_return false;
    }
    // The backend has accepted the change by now; the result only tells whether a page is left to
    // show it.
    co_return pageAlive();
}

QCoro::Task<bool> InvoiceActionFlows::deleteInvoice(QString invoiceId, QString number)
{
    const std::optional<QString> companyId = companyIdOrSay();
    if (!companyId)
        co_return false;
    const QString label = invoiceLabel(invoiceId, number);
    auto asking = _env.ui->confirmRemoval(pick("Rechnung löschen?", "Delete invoice?"),
                                   (german() ? QStringLiteral("Rechnung %1 löschen?") : QStringLiteral("Delete invoice %1?")).arg(label),
                                   pick("Löschen", "Delete"), pick("Abbrechen", "Cancel"));
    const bool yes = co_await std::move(asking);
    if (!yes || !pageAlive())
        co_return false;
    bool deleted = false;
    try {
        auto request = InvoicesApi(_env.api).remove(*companyId, invoiceId);
        const ApiReply reply = co_await expectStatus(std::move(request));
        const Json body = salesReplyObject(reply);
        // The type is tested first because reading a non-boolean as bool throws. A body of
        // {"deleted": "yes"} or {} thus counts as not deleted, and only a true boolean counts as
        // done.
        deleted = body.value("deleted", Json()).is_boolean() && body.value("deleted", false);
    } catch (...) { // the row stays as it was
        snack(pick("Löschen fehlgeschlagen: ", "Delete failed: ") + accountingFailureText(std::current_exception()));
        co_return false;
    }
    co_return deleted && pageAlive();
}

// ---- finalize from the list

QCoro::Task<bool> InvoiceActionFlows::finalizeFromList(QString invoiceId, InvoiceFinalizeAction action)
{
    const std::optional<Company> company = _env.session.selectedCompany();
    const std::optional<QString> companyId = selectedCompanyIdOf(_env.session);
    if (!company || !companyId) {
        snack(pick("Keine Firma ausgewählt", "No company selected"));
        co_return false;
    }
    auto asking = confirmFinalize();
    const bool yes = co_await std::move(asking);
    if (!yes || !pageAlive())
        co_return false;

    // Declared outside the block because its number is needed after the progress dialog has gone.
    Invoice finalized;
    {
        // The block ends the dialog's life before the notice opens.
        FlowProgress progress(_env.ui, pick("Finalisiere Rechnung...", "Finalizing invoice..."));
        try {
            auto finalizing = finalizeInvoiceViaApi(*companyId, invoiceId);
            finalized = co_await std::move(finalizing);
        } catch (...) { // the list stays as it was
            // Closed by hand, since the destructor would run only after the message.
            progress.close();
            snack(QStringLiteral("Finalisieren fehlgeschlagen: ") + accountingFailureText(std::current_exception()));
            co_return false;
        }
    }
    if (!pageAlive())
        co_return false;
    auto notice = showFinalizedNotice();
    co_await std::move(notice);
    if (!pageAlive())
        co_return false;

    // Mailing and downloading come after the point of no return, so a failure here is reported but
    // does not change the result. downloadPdf reports its load, build and save failures itself,
    // and those do not reach this catch.
    try {
        if (action == InvoiceFinalizeAction::email) {
            FlowProgress progress(_env.ui, pick("Sende Rechnung per E-Mail...", "Sending invoice by email..."));
            const InvoicePdfLoader loader(_env.api, german());
            auto sending = loader.sendEmail(*company, *companyId, invoiceId, finalized.number);
            co_await std::move(sending);
            progress.close();
            snack(QStringLiteral("Rechnung wurde per E-Mail verschickt."));
        } else if (action == InvoiceFinalizeAction::download) {
            // The number comes from the finalize reply and not from the row, so the file is named
            // after the invoice as finalized.
            auto downloading = downloadPdf(invoiceId, finalized.number.value_or(QString()));
            co_await std::move(downloading);
        }
    } catch (...) { // the invoice is final all the same: the list shows it
        snack(QStringLiteral("Fehler: ") + accountingFailureText(std::current_exception()));
    }
    co_return pageAlive();
}

// ---- storno

QCoro::Task<AccountingDocument> InvoiceActionFlows::createStorno(QString companyId, AccountingDocument storno) const
{
    // The reply is awaited without expectStatus because a 409 has to be read here and not turned
    // into an error at once.
    auto request = DocumentsApi(_env.api).create(companyId, storno.toJson());
    std::optional<ApiReply> reply;
    try {
        reply = co_await std::move(request);
    } catch (...) {
        // Both forms of silence, a thrown one and the empty reply below, end as the same error;
        // other exceptions pass unchanged.
        if (isNoResponse(std::current_exception()))
            throw AccountingRequestError::noResponse();
        throw;
    }
    if (!reply)
        throw AccountingRequestError::noResponse();
    const Json body = salesReplyObject(*reply);
    // Only 200 counts as created; a 201, for example, runs on and ends as an unexpected status.
    if (reply->statusCode == 200)
        co_return AccountingDocument::fromJson(body).value_or(AccountingDocument{});
    const auto existing = body.find("existing_document_id");
    // The id must be text and not blank. A 409 naming " D7 " leads to the document D7, while a 409
    // with a blank id is thrown as an error.
    const bool named = existing != body.end() && existing->is_string() &&
                       !QString::fromStdString(existing->get<std::string>()).trimmed().isEmpty();
    if (reply->statusCode != 409 || !named)
        throw AccountingRequestError::unexpectedStatus(*reply);
    const QString existingId = QString::fromStdString(existing->get<std::string>()).trimmed();
    auto fetching = DocumentsApi(_env.api).get(companyId, existingId);
    const ApiReply found = co_await expectStatus(std::move(fetching));
    const AccountingDocument document = AccountingDocument::fromJson(salesReplyObject(found)).value_or(AccountingDocument{});
    // The caller gets the existing document just like a new one, so this message is the only sign
    // of the difference.
    snack(pick("Storno existiert bereits – öffne vorhandenes Dokument.",
               "Storno already exists — opening existing document."));
    co_return document;
}

QCoro::Task<bool> InvoiceActionFlows::storno(QString invoiceId, InvoiceStornoAction action)
{
    const std::optional<QString> companyId = companyIdOrSay();
    if (!companyId)
        co_return false;
    // Loaded once and used for both the copy and the storno, so the two are built from the same
    // state of the invoice.
    InvoicePreviewData data;
    {
        FlowProgress progress(_env.ui, pick("Lade Rechnung...", "Loading invoice..."));
        try {
            const InvoicePdfLoader loader(_env.api, german());
            auto loading = loader.load(*companyId, invoiceId);
            data = co_await std::move(loading);
        } catch (...) { // nothing was sent
            progress.close();
            snack((german() ? QStringLiteral("Fehler: ") : QStringLiteral("Error: ")) +
                  accountingFailureText(std::current_exception()));
            co_return false;
        }
    }
    if (!pageAlive())
        co_return false;

    if (action == InvoiceStornoAction::stornoAndDuplicateDraft) {
        // The copy goes first; whatever becomes of it, the storno follows.
        try {
            // The draft copy is a separate invoice: if the storno fails afterwards, the copy
            // stays.
            auto request = InvoicesApi(_env.api).create(*companyId, buildDraftDuplicateFromInvoice(data.invoice).toJson());
            co_await expectStatus(std::move(request));
            snack(pick("Rechnung als Draft dupliziert.", "Invoice duplicated as draft."));
        } catch (...) { // reported, then the storno
            snack(pick("Draft-Duplikat fehlgeschlagen: ", "Draft duplication failed: ") +
                  accountingFailureText(std::current_exception()));
        }
        // A page closed during the copy ends the flow before any storno is sent.
        if (!pageAlive())
            co_return false;
    }

    // The date comes from the injected clock, not from the system directly.
    const AccountingDocument draft = buildStornoDocumentFromInvoice(data.invoice, _env.clock.today(), german());
    AccountingDocument created;
    {
        FlowProgress progress(_env.ui, pick("Erstelle Storno...", "Creating storno..."));
        try {
            auto creating = createStorno(*companyId, draft);
            created = co_await std::move(creating);
        } catch (...) { // nothing to open
            progress.close();
            snack(pick("Storno fehlgeschlagen: ", "Storno failed: ") + accountingFailureText(std::current_exception()));
            co_return false;
        }
    }
    // The storno exists by now; what remains is opening it, which needs the page and an editor
    // factory.
    if (!pageAlive() || !_env.documentEditor)
        co_return false;
    // Factory and id are copied into the callback, so it does not reach back into this object when
    // it runs.
    const auto makeEditor = _env.documentEditor;
    const QString documentId = created.id.value_or(QString());
    auto pushing = _env.ui->push([makeEditor, documentId] {
        return makeEditor(QStringLiteral("Storno"), QStringLiteral("storno"), documentId);
    });
    co_await std::move(pushing);
    co_return pageAlive();
}

// ---- finalize from the editor

QCoro::Task<> InvoiceActionFlows::finalizeFromEditor(InvoiceEditorViewModel &editorModel, InvoiceFinalizeAction action)
{
    // The QPointer turns null when the editor is destroyed, so it is tested after the waits in
    // place of the raw reference.
    QPointer<InvoiceEditorViewModel> editor(&editorModel);
    const std::optional<QString> companyId = selectedCompanyIdOf(_env.session);
    if (!companyId) {
        editor->setError(pick("Keine Firma ausgewählt", "No company selected"));
        co_return;
    }
    // Checked before the question, so the user does not confirm something that cannot go ahead.
    if (!editor->customerId()) {
        editor->setError(pick("Kunde ist erforderlich", "Customer is required"));
        co_return;
    }
    auto asking = confirmFinalize();
    const bool yes = co_await std::move(asking);
    if (!yes || !editor)
        co_return;

    // The save ends its own busy state; the flow's stays on until the flow is done.
    editor->holdBusy(true);
    editor->setError(std::nullopt);
    Invoice finalized;
    QString savedId;
    try {
        // The finalize request carries only ids, so the edits on screen must be stored first to
        // become part of the final invoice.
        auto saving = editor->save(false);
        const std::optional<Invoice> saved = co_await std::move(saving);
        if (!editor)
            co_return;
        if (saved)
            savedId = saved->id.value_or(QString()).trimmed();
        // A save without a result or with a blank id is thrown into the catch below, which gives
        // it the same treatment as a failed request.
        if (savedId.isEmpty())
            throw AccountingRequestError(QStringLiteral("Invoice not saved"));
        auto finalizing = finalizeInvoiceViaApi(*companyId, savedId);
        finalized = co_await std::move(finalizing);
    } catch (...) { // nothing is final yet: the editor stays open with the reason
        if (editor) {
            editor->setError(accountingFailureText(std::current_exception()));
            // Pairs with holdBusy(true) above: each way out with a living editor has to release
            // it, or the editor would stay busy.
            editor->holdBusy(false);
        }
        co_return;
    }
    if (!editor)
        co_return;

    Invoice closing;
    // A separate try, because the invoice is already final: an error from here on concerns only
    // the mail or the file.
    try {
        auto following = afterEditorFinalize(editor, finalized, *companyId, savedId, action);
        closing = co_await std::move(following);
    } catch (...) { // final on the backend, yet the PDF or e-mail failed: the editor keeps the reason
        if (editor) {
            editor->setError(accountingFailureText(std::current_exception()));
            editor->holdBusy(false);
        }
        co_return;
    }
    if (!editor)
        co_return;
    // Released before the signal, and nothing touches the editor afterwards, since a receiver may
    // close and destroy it.
    editor->holdBusy(false);
    Q_EMIT editor->closeRequested(closing);
}

// The arguments are taken by value because they must last through the waits; the QPointer copy
// notices the editor's end by itself.
QCoro::Task<Invoice> InvoiceActionFlows::afterEditorFinalize(QPointer<InvoiceEditorViewModel> editor, Invoice finalized,
                                                             QString companyId, QString savedId,
                                                             InvoiceFinalizeAction action)
{
    auto notice = showFinalizedNotice();
    co_await std::move(notice);
    // With confirmClose the notice was the last step, so the finalized invoice goes straight back.
    if (!editor || action == InvoiceFinalizeAction::confirmClose)
        co_return finalized;

    // A final invoice has one PDF, the backend's, made from the invoice and its template when it
    // was finalized: the mail attaches it and the download is that file, as from the list.
    const QString fileName = invoicePdfFileName(finalized.number);
    if (action == InvoiceFinalizeAction::email) {
        Json body = Json::object();
        body["company_id"] = companyId.toStdString();
        body["invoice_id"] = savedId.toStdString();
        body["filename"] = fileName.toStdString();
        auto request = InvoicesApi(_env.api).sendEmail(std::move(body));
        const ApiReply reply = co_await expectStatus(std::move(request));
        // The mail reply brings its own invoice, and that one is handed to the closing editor in
        // place of the finalize result.
        co_return invoiceOfEmailReply(salesReplyObject(reply));
    }
    const InvoicePdfLoader loader(_env.api, german());
    auto fetching = loader.fetchCanonicalPdf(companyId, savedId);
    const QByteArray pdf = co_await std::move(fetching);
    // With the editor gone, the file dialog is not opened any more.
    if (!editor)
        co_return finalized;
    auto saving = _env.ui->saveFile(pdf, fileName, pdfFileType());
    const std::optional<QString> path = co_await std::move(saving);
    // Tied to the editor and not to the page, hence the direct call. Declining to save shows
    // nothing, and the editor still closes with the finalized invoice.
    if (editor && path)
        _env.ui->snack(pick("Gespeichert", "Saved"));
    co_return finalized;
}

} // namespace palvero
