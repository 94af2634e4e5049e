/*
 * Backs the list page of one sales document type: it supplies the request, row storage, row
 * buttons, texts and draft deletion, while the base controller decides when to load. The base
 * calls the fetch callback set up here, passes the decoded body to readRows, and has commitRows
 * publish the result between its append signals. Rows wait in _pending until then, so the visible
 * _rows change only inside an announced reset or append.
 */
#include "viewmodels/accounting/documents/document_list_view_model.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/documents_api.h"
#include "mervane_shared/models/decimal.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

namespace palvero {

using mervane_shared::AccountingDocumentListRow;

DocumentListViewModel::DocumentListViewModel(SessionState &session, const Clock &clock, SessionLog &log, Api &api,
                                             QString docType, std::function<bool()> german,
                                             std::chrono::milliseconds debounce, QObject *parent)
    : CursorListController(
          session, clock, log,
          // The type is read when a batch starts, so a switched page asks for its new type.
          [this](QueryEncoder::Params params) {
              // Index 1 puts the type directly behind company_id, which query() places first.
              params.insert(1, {QStringLiteral("doc_type"), _docType});
              return DocumentsApi(_api).list(std::move(params));
          },
          {InvoiceListViewModel::statusWireTexts(), QStringLiteral("issued_date"), QStringLiteral("desc"), debounce,
           issued,
           // In the order of `Column`.
           {QStringLiteral("doc_no_text"), QStringLiteral("customer_name"), QStringLiteral("issued_date"),
            QStringLiteral("total_gross"), QStringLiteral("status")}},
          parent),
      _api(api),
      _docType(std::move(docType)),
      _german(std::move(german))
{
}

void DocumentListViewModel::setDocType(const QString &docType)
{
    if (docType == _docType)
        return;
    _docType = docType;
    // resetQuery only restores the defaults and stops a pending search timer, so the reload below
    // is the single load, already with the new type.
    resetQuery();
    reload();
}

QList<DocumentRowAction> DocumentListViewModel::rowActions(const AccountingDocumentListRow &row) const
{
    QList<DocumentRowAction> buttons;
    if (row.docType == u"storno" && !row.relatedDocumentId.value_or(QString()).trimmed().isEmpty())
        buttons << DocumentRowAction::toCancelledInvoice;
    buttons << DocumentRowAction::open;
    // An unlocked draft storno that names its invoice gets all three buttons here:
    // toCancelledInvoice, open, remove.
    if (isStornoList() && !row.locked && row.status == u"draft")
        buttons << DocumentRowAction::remove;
    return buttons;
}

bool DocumentListViewModel::opensAsPreview(const AccountingDocumentListRow &row) const
{
    return isStornoList() && row.status != u"draft";
}

QString DocumentListViewModel::numberText(const AccountingDocumentListRow &row)
{
    if (row.number && !row.number->isEmpty())
        return *row.number;
    return row.id.isEmpty() ? QStringLiteral("—") : row.id;
}

QString DocumentListViewModel::totalText(const AccountingDocumentListRow &row)
{
    QString amount;
    try {
        amount = mervane_shared::Decimal::fromDouble(row.totalGross).toFixed(2);
    } catch (const mervane_shared::DecimalError &) { // a total without decimal form shows as none
        amount = QStringLiteral("—");
    }
    // Trimming drops the blank left by a missing currency: 12.5 gives "12.50 EUR" with one and
    // "12.50" without.
    return (amount + u' ' + row.currency.value_or(QString())).trimmed();
}

// The row is taken by value because the coroutine outlives the call; ui is a reference and must
// live until the coroutine ends.
QCoro::Task<> DocumentListViewModel::deleteDraft(AccountingDocumentListRow row, AccountingUi &ui)
{
    if (row.locked || row.status != u"draft")
        co_return;
    const bool german = _german();
    QString label = row.number.value_or(QString()).trimmed();
    if (label.isEmpty())
        label = row.id;
    const QString quoted = u'"' + label + u'"';
    const QString title = german ? QStringLiteral("Löschen") : QStringLiteral("Delete");
    const QString question = german ? quoted + QStringLiteral(" löschen?") : QStringLiteral("Delete ") + quoted + u'?';
    const QString cancel = german ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel");
    // The page can be destroyed while a wait is pending, so members are touched after each wait
    // only once this guard has been checked.
    Mounted mounted(this);
    auto asking = ui.confirm(title, question, title, cancel);
    const bool yes = co_await std::move(asking);
    if (!mounted || !yes)
        co_return;
    const std::optional<QString> company = selectedCompanyIdOf(session());
    if (!company)
        co_return;
    // The failure is kept so that one mounted check covers both outcomes before the message or the
    // reload.
    std::exception_ptr failure;
    try {
        auto request = DocumentsApi(_api).remove(*company, row.id, _docType);
        co_await expectStatus(std::move(request));
    } catch (...) { // shown as a transient message below
        failure = std::current_exception();
    }
    if (!mounted)
        co_return;
    if (failure)
        ui.snack(accountingFailureText(failure));
    else
        reload();
}

void DocumentListViewModel::clearRows()
{
    _rows.clear();
}

int DocumentListViewModel::readRows(Json &body)
{
    // Drops rows left over if an earlier read threw halfway.
    _pending.clear();
    const auto list = body.find("documents");
    if (list == body.end() || !list->is_array())
        return 0;
    for (const Json &element : *list) {
        if (!element.is_object())
            continue;
        if (std::optional<AccountingDocumentListRow> row = AccountingDocumentListRow::fromJson(element))
            _pending.append(std::move(*row));
    }
    // The base announces exactly this many rows, so it must match what commitRows appends: 50
    // elements with 2 unreadable ones answer 48.
    return int(_pending.size());
}

void DocumentListViewModel::commitRows()
{
    _rows.append(std::move(_pending));
    _pending.clear();
}

} // namespace palvero
