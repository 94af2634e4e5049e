#pragma once

#include "mervane_shared/models/invoice.h"
#include "mervane_shared/models/sales_totals.h"

#include <QtCore/QList>

#include <optional>

namespace palvero {

/// Net, tax and gross of an invoice's lines, with the figures of each line and VAT rate.
using InvoiceTotals = mervane_shared::SalesTotals;

/// The totals of `mervane_shared::computeSalesTotals`; none of the lines' stored totals are read.
/// None when a value has no decimal form or a sum leaves the range.
std::optional<InvoiceTotals> computeInvoiceTotals(const QList<mervane_shared::InvoiceItem> &items);

/// Two decimals, a point, no grouping; "—" for totals that could not be computed.
QString moneyText(const std::optional<mervane_shared::Decimal> &amount);

} // namespace palvero
