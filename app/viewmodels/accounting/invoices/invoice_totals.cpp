#include "viewmodels/accounting/invoices/invoice_totals.h"

namespace palvero {

std::optional<InvoiceTotals> computeInvoiceTotals(const QList<mervane_shared::InvoiceItem> &items)
{
    try {
        return mervane_shared::computeSalesTotals(items);
    } catch (const mervane_shared::DecimalError &) { // shown as "—": no figure is better than a wrong one
        return std::nullopt;
    }
}

QString moneyText(const std::optional<mervane_shared::Decimal> &amount)
{
    return amount ? amount->toFixed(2) : QStringLiteral("—");
}

} // namespace palvero
