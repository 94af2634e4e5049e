#pragma once

// A plain PDF of text lines on A4 pages: the server's own stored copy of a finalized invoice.

#include "devserver/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

namespace devserver::accounting_pdf {

/// A valid PDF holding `lines` in Helvetica, as many A4 pages as they need.
QByteArray textPdf(const QStringList &lines);

/// The invoice's number, dates, buyer, lines and totals as a PDF.
QByteArray invoicePdf(const Json &invoice);

} // namespace devserver::accounting_pdf
