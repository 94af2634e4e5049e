#pragma once

#include "mervane_shared/models/decimal.h"
#include "mervane_shared/models/invoice.h"

#include <QtCore/QList>

#include <optional>

namespace palvero {

/// Net, tax and gross of an invoice's lines, each rounded to cents from the unrounded sums.
struct InvoiceTotals {
    mervane_shared::Decimal net;
    mervane_shared::Decimal tax;
    mervane_shared::Decimal gross;
};

/// Line net = quantity × unit price × (1 − discount / 100), line tax = VAT / 100 × line net, in
/// exact decimals from each value's shortest text; no rounding per line, none of the stored line
/// totals read. None when a value has no decimal form or a sum leaves the range.
std::optional<InvoiceTotals> computeInvoiceTotals(const QList<mervane_shared::InvoiceItem> &items);

/// Two decimals, a point, no grouping; "—" for totals that could not be computed.
QString moneyText(const std::optional<mervane_shared::Decimal> &amount);

} // namespace palvero
