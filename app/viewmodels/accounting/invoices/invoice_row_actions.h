#pragma once

#include "mervane_shared/models/invoice.h"

#include <QtCore/QList>

namespace palvero {

/// The buttons of an invoice row, in their order on screen.
enum class InvoiceRowAction { preview, save, openStorno, markPaid, finalizeMenu, stornoMenu, edit, remove };

struct InvoiceRowButton {
    InvoiceRowAction action;
    bool enabled;
    bool operator==(const InvoiceRowButton &) const = default;
};

/// The buttons a row shows, by the invoice's own status (not the chip's), its lock, id and storno.
QList<InvoiceRowButton> invoiceRowButtons(const mervane_shared::Invoice &invoice);

/// The status the chip of a row shows: canceled for an invoice with a storno.
mervane_shared::AccountingDocumentStatus invoiceChipStatus(const mervane_shared::Invoice &invoice);

} // namespace palvero
