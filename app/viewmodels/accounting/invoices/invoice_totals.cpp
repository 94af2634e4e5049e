#include "viewmodels/accounting/invoices/invoice_totals.h"

namespace palvero {

using mervane_shared::Decimal;

std::optional<InvoiceTotals> computeInvoiceTotals(const QList<mervane_shared::InvoiceItem> &items)
{
    try {
        const Decimal one(1);
        Decimal net;
        Decimal tax;
        for (const mervane_shared::InvoiceItem &item : items) {
            const Decimal lineNet = Decimal::fromDouble(item.quantity) * Decimal::fromDouble(item.unitPriceNet) *
                                    (one - Decimal::fromDouble(item.discountPercent).shiftedRight(2));
            net += lineNet;
            tax += Decimal::fromDouble(item.vatRate).shiftedRight(2) * lineNet;
        }
        return InvoiceTotals{net.rounded(2), tax.rounded(2), (net + tax).rounded(2)};
    } catch (const mervane_shared::DecimalError &) { // shown as "—": no figure is better than a wrong one
        return std::nullopt;
    }
}

QString moneyText(const std::optional<mervane_shared::Decimal> &amount)
{
    return amount ? amount->toFixed(2) : QStringLiteral("—");
}

} // namespace palvero
