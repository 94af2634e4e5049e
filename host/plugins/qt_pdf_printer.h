#pragma once

#include "engine/pdf_printer.h"

#include <QtCore/QObject>

#include <memory>

namespace palvero::host {

class EngineViewController;
class PdfPrintBackend;

/// Prints PDF documents through the toolkit's print dialog and preview, page by page as images
/// at the printer's resolution, through the PDF print backend library, which it loads at the
/// first print.
class QtPdfPrinter final : public QObject, public engine::PdfPrinter {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::PdfPrinter)
public:
    explicit QtPdfPrinter(EngineViewController &controller);
    ~QtPdfPrinter() override;

    QCoro::Task<Outcome> printPdf(QByteArray pdf, QString jobName) override;
    QCoro::Task<Outcome> previewPdf(QByteArray pdf, QString jobName) override;

private:
    /// The backend, loaded on first use; none when its library cannot be loaded.
    PdfPrintBackend *backend();

    EngineViewController &_controller;
    QString _backendPath;
    std::unique_ptr<PdfPrintBackend> _backend;
    bool _backendTried = false;
};

} // namespace palvero::host
