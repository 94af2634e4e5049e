#pragma once

#include "engine/pdf_printer.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

class QWidget;

namespace palvero::host {

/// What prints PDF documents for `QtPdfPrinter`. It lives in a library of its own beside the
/// application library and is loaded at the first print: the PDF renderer and the print
/// support beneath it cost start-up time and memory that a session without printing never uses.
class PdfPrintBackend {
public:
    using Outcome = engine::PdfPrinter::Outcome;
    virtual ~PdfPrintBackend() = default;
    /// Lets the user pick a printer and prints every page of `pdf`; dialogs open over `parent`.
    virtual QCoro::Task<Outcome> printPdf(QByteArray pdf, QString jobName, QWidget *parent) = 0;
    /// Shows the print preview of `pdf`; completes when the preview closes.
    virtual QCoro::Task<Outcome> previewPdf(QByteArray pdf, QString jobName, QWidget *parent) = 0;
};

/// The library's entry: a new backend, owned by the caller.
using PdfPrintBackendFactory = PdfPrintBackend *(*)();

} // namespace palvero::host

#define PALVERO_PDF_PRINT_BACKEND_SYMBOL "palvero_pdf_print_backend_create"
#define PALVERO_PDF_PRINT_BACKEND_LIBRARY "palvero_pdf_print.so"
