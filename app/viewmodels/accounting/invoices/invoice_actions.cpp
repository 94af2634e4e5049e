/*
 * Lets callers await any invoice action without a real implementation: the base operations finish
 * at once, the yes/no ones with false so that the list is not reloaded. The engine's page hooks
 * are handed out here too.
 */
#include "viewmodels/accounting/invoices/invoice_actions.h"

#include "global/engine_context.h"

namespace palvero {

QCoro::Task<> InvoiceActions::previewPdf(QString, QString)
{
    // This statement makes the body a coroutine; without it there would be no task to return.
    co_return;
}

QCoro::Task<> InvoiceActions::downloadPdf(QString, QString)
{
    co_return;
}

QCoro::Task<bool> InvoiceActions::markPaid(QString, QString)
{
    co_return false;
}

QCoro::Task<bool> InvoiceActions::deleteInvoice(QString, QString)
{
    co_return false;
}

QCoro::Task<bool> InvoiceActions::finalizeFromList(QString, InvoiceFinalizeAction)
{
    co_return false;
}

QCoro::Task<bool> InvoiceActions::storno(QString, InvoiceStornoAction)
{
    co_return false;
}

QCoro::Task<> InvoiceActions::finalizeFromEditor(InvoiceEditorViewModel &, InvoiceFinalizeAction)
{
    co_return;
}

InvoicePageHooks &invoicePageHooks(EngineContext &context)
{
    return context.engineObject<InvoicePageHooks>([] { return new InvoicePageHooks; });
}

} // namespace palvero
