#pragma once

// The invoice as a PDF file: the draft invoices and the template page's live preview are
// rendered here; finalised invoices come from the server.

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/document_template.h"
#include "mervane_shared/models/invoice.h"
#include "utils/pdf/pdf_layout.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// Everything a rendering reads. The template's style map is the only part of it used.
struct InvoicePdfInput final {
    mervane_shared::Invoice invoice;
    std::optional<mervane_shared::Company> company;
    /// Empty: no logo.
    QByteArray logoBytes;
    PdfPageFormat pageFormat = PdfPageFormat::a4();
    /// One or more lines; blank counts as none.
    std::optional<QString> paymentDetails;
    std::optional<mervane_shared::DocumentTemplate> documentTemplate;
};

/// The pages as they will be painted, measured with `setter`. Throws `PdfBuildError` for a logo
/// that cannot be read (with the image reader's text) and for a block or table row taller than
/// the page's content area; `mervane_shared::DecimalError` for an amount with no decimal value.
PdfDocumentLayout layoutInvoicePdf(const InvoicePdfInput &input, const PdfTextSetter &setter);

/// The whole PDF file of the invoice. Each call builds a new document; nothing is kept between
/// calls. Fails with the errors of `layoutInvoicePdf`, which the caller reports.
QCoro::Task<QByteArray> buildInvoicePdfBytes(mervane_shared::Invoice invoice,
                                             std::optional<mervane_shared::Company> company,
                                             QByteArray logoBytes, PdfPageFormat pageFormat,
                                             std::optional<QString> paymentDetails,
                                             std::optional<mervane_shared::DocumentTemplate> documentTemplate);

} // namespace palvero
