/*
 * Feeds a cursor-paged invoice table and turns each row's JSON into an invoice only when that row
 * is read. A page arrives in two steps: readRows() parks its objects in a pending list, and
 * commitRows() appends them to the visible rows. Raw JSON and decoded invoices sit in two lists of
 * equal length, so one row index serves both.
 */
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"

#include "api/accounting/invoices_api.h"

namespace palvero {

using mervane_shared::AccountingDocumentStatus;
using mervane_shared::Invoice;

InvoiceListViewModel::InvoiceListViewModel(SessionState &session, const Clock &clock, SessionLog &log, Api &api,
                                           std::chrono::milliseconds debounce, QObject *parent)
    : CursorListController(session, clock, log,
                           [invoices = InvoicesApi(api)](QueryEncoder::Params params) { return invoices.list(params); },
                           {statusWireTexts(), QStringLiteral("issued_date"), QStringLiteral("desc"), debounce, issued,
                            // In the order of `Column`.
                            {QStringLiteral("doc_no_text"), QStringLiteral("buyer_name"), QStringLiteral("issued_date"),
                             QStringLiteral("due_date"), QStringLiteral("total_gross"), QStringLiteral("status")}},
                           parent)
{
}

QStringList InvoiceListViewModel::statusWireTexts()
{
    QStringList texts;
    for (AccountingDocumentStatus status :
         {AccountingDocumentStatus::draft, AccountingDocumentStatus::finalized, AccountingDocumentStatus::sent,
          AccountingDocumentStatus::paid, AccountingDocumentStatus::overdue, AccountingDocumentStatus::canceled})
        texts << mervane_shared::toDbString(status);
    return texts;
}

void InvoiceListViewModel::clearRows()
{
    _raw.clear();
    _decoded.clear();
}

// Elements that are not objects are dropped and not counted: [{…}, null, {…}] gives 2. A missing
// or non-array "invoices" gives 0 and leaves nothing pending.
int InvoiceListViewModel::readRows(Json &body)
{
    _pending.clear();
    const auto list = body.find("invoices");
    if (list == body.end() || !list->is_array())
        return 0;
    _pending.reserve(qsizetype(list->size()));
    for (Json &element : *list) {
        if (element.is_object())
            _pending.append(std::move(element));
    }
    return int(_pending.size());
}

void InvoiceListViewModel::commitRows()
{
    // Must come before the move below, which empties the pending list whose size is read here.
    _decoded.resize(_decoded.size() + _pending.size());
    _raw.append(std::move(_pending));
    _pending.clear();
}

// The row must lie in 0 to count() - 1. Do not keep the reference across clearRows() or
// commitRows(), which can free or move the storage.
const Invoice &InvoiceListViewModel::at(int row) const
{
    std::optional<Invoice> &decoded = _decoded[row];
    if (!decoded) {
        // A row the record cannot read (its lines malformed) shows the record's defaults.
        decoded = Invoice::fromJson(_raw.at(row)).value_or(Invoice{});
        // Frees the JSON but keeps its slot, because count() is the length of this list.
        _raw[row] = Json();
    }
    return *decoded;
}

QList<Invoice> InvoiceListViewModel::items() const
{
    QList<Invoice> all;
    all.reserve(count());
    for (int row = 0; row < count(); ++row)
        all.append(at(row));
    return all;
}

} // namespace palvero
