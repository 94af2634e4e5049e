#pragma once

// The documents the storno flow sends: the storno of an invoice and its draft copy.

#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_document.h"
#include "mervane_shared/models/invoice.h"

#include <QtCore/QDate>

namespace palvero {

/// The same keys in the same order; numbers negated (integers stay integers, an unsigned value
/// becomes a negative signed one), maps negated at any depth, everything else copied.
Json negateTaxBreakdown(const Json &breakdown);

/// A new draft storno document cancelling `invoice`, issued and due `today`, with quantities and
/// totals negated and positions 1..n; `german` picks the language of its reference text.
mervane_shared::AccountingDocument buildStornoDocumentFromInvoice(const mervane_shared::Invoice &invoice,
                                                                  const QDate &today, bool german);

/// A new unlocked draft copy of `invoice` without id, number or storno, positions 1..n; its
/// dates and totals stay as they were.
mervane_shared::Invoice buildDraftDuplicateFromInvoice(const mervane_shared::Invoice &invoice);

} // namespace palvero
