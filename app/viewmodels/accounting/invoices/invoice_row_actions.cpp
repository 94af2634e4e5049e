/*
 * Derives what an invoice row shows from the invoice alone: its buttons, whether each can be
 * pressed, and the status on its chip. Buttons follow the stored status while the chip lets a
 * storno win, so a sent invoice with a storno reads as canceled yet still offers markPaid.
 */
#include "viewmodels/accounting/invoices/invoice_row_actions.h"

namespace palvero {

using mervane_shared::AccountingDocumentStatus;

QList<InvoiceRowButton> invoiceRowButtons(const mervane_shared::Invoice &invoice)
{
    const bool hasId = invoice.id && !invoice.id->isEmpty();
    const bool openDraft = hasId && invoice.status == AccountingDocumentStatus::draft && !invoice.locked;
    QList<InvoiceRowButton> buttons{{InvoiceRowAction::preview, hasId}, {InvoiceRowAction::save, hasId}};
    // Shown for every invoice with a storno, but disabled while the storno's id is blank, as there
    // is then nothing to open.
    if (invoice.hasStorno)
        buttons.append({InvoiceRowAction::openStorno, !invoice.stornoDocumentId.value_or(QString()).trimmed().isEmpty()});
    if (hasId && invoice.status == AccountingDocumentStatus::sent)
        buttons.append({InvoiceRowAction::markPaid, true});
    if (openDraft)
        buttons.append({InvoiceRowAction::finalizeMenu, true});
    if (hasId && invoice.status != AccountingDocumentStatus::draft && !invoice.hasStorno)
        buttons.append({InvoiceRowAction::stornoMenu, true});
    if (openDraft) {
        buttons.append({InvoiceRowAction::edit, true});
        buttons.append({InvoiceRowAction::remove, true});
    }
    return buttons;
}

AccountingDocumentStatus invoiceChipStatus(const mervane_shared::Invoice &invoice)
{
    return invoice.hasStorno ? AccountingDocumentStatus::canceled : invoice.status;
}

} // namespace palvero
