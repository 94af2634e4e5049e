#include "mervane_shared/models/sales_totals.h"

#include <algorithm>

namespace mervane_shared {

SalesTotals computeSalesTotals(const QList<InvoiceItem> &items)
{
    const Decimal one(1);
    SalesTotals totals;
    for (const InvoiceItem &item : items) {
        const Decimal rate = Decimal::fromDouble(item.vatRate);
        SalesLineTotals line;
        // Rounded per line: the line nets are printed, and the net printed under them is their sum.
        line.net = (Decimal::fromDouble(item.quantity) * Decimal::fromDouble(item.unitPriceNet) *
                    (one - Decimal::fromDouble(item.discountPercent).shiftedRight(2)))
                       .rounded(2);
        line.tax = (rate.shiftedRight(2) * line.net).rounded(2);
        line.gross = line.net + line.tax;
        totals.lines.append(line);
        auto group = std::find_if(totals.byRate.begin(), totals.byRate.end(),
                                  [&rate](const SalesRateTotals &entry) { return entry.rate == rate; });
        if (group == totals.byRate.end()) {
            totals.byRate.append({rate, Decimal(), Decimal(), Decimal()});
            group = totals.byRate.end() - 1;
        }
        group->net += line.net;
    }
    for (SalesRateTotals &group : totals.byRate) {
        // The tax of a rate is taken from its printed net, once, not summed from rounded line taxes.
        group.tax = (group.rate.shiftedRight(2) * group.net).rounded(2);
        group.gross = group.net + group.tax;
        totals.net += group.net;
        totals.tax += group.tax;
    }
    totals.gross = totals.net + totals.tax;
    return totals;
}

} // namespace mervane_shared
