#pragma once

// The one rule for the totals of a sales document's lines, so that every figure the editor, the
// list and the PDF print adds up to the totals printed beside it.

#include "mervane_shared/models/decimal.h"
#include "mervane_shared/models/invoice.h"

#include <QtCore/QList>

namespace mervane_shared {

/// One line's figures: net = quantity × unit price × (1 − discount / 100) rounded to the cent,
/// tax = VAT rate / 100 × that net rounded to the cent, gross their sum.
struct SalesLineTotals {
    Decimal net;
    Decimal tax;
    Decimal gross;
};

/// The lines of one VAT rate: net the sum of their nets, tax the rate of that net rounded to the
/// cent, gross their sum.
struct SalesRateTotals {
    Decimal rate;
    Decimal net;
    Decimal tax;
    Decimal gross;
};

/// Net the sum of the line nets, tax the sum of the rates' taxes, gross net plus tax. `byRate`
/// in order of each rate's first line; `lines` in the order of the lines given.
struct SalesTotals {
    Decimal net;
    Decimal tax;
    Decimal gross;
    QList<SalesRateTotals> byRate;
    QList<SalesLineTotals> lines;
};

/// Every value read exactly from its shortest text; halves round away from zero. Throws
/// `DecimalError` for a value with no decimal form or a figure out of range.
SalesTotals computeSalesTotals(const QList<InvoiceItem> &items);

} // namespace mervane_shared
