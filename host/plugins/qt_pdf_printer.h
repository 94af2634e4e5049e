#pragma once

#include "engine/pdf_printer.h"

#include <QtCore/QObject>

class QPrinter;
class QPdfDocument;

namespace palvero::host {

class EngineViewController;

/// Prints PDF documents through the toolkit's print dialog and preview, page by page as images
/// at the printer's resolution.
class QtPdfPrinter final : public QObject, public engine::PdfPrinter {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::PdfPrinter)
public:
    explicit QtPdfPrinter(EngineViewController &controller);

    QCoro::Task<Outcome> printPdf(QByteArray pdf, QString jobName) override;
    QCoro::Task<Outcome> previewPdf(QByteArray pdf, QString jobName) override;

    /// Draws every page of `document` onto `printer`; false when nothing could be drawn.
    static bool renderPages(QPdfDocument &document, QPrinter &printer);

private:
    EngineViewController &_controller;
};

} // namespace palvero::host
