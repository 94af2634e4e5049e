/*
 * Prints or previews a PDF held in memory by rendering its pages to images and painting them on a
 * printer. Both tasks load the document first and fail before showing a dialog if it is not ready.
 * They then suspend until the dialog finishes, with document, printer and dialog kept in the
 * coroutine's frame. Printing draws after the dialog is accepted, whereas the preview draws
 * whenever its dialog asks for pages.
 */
#include "host/plugins/qt_pdf_print_backend.h"

#include "host/plugins/later_deleter.h"

#include <QCoro/QCoroSignal>

#include <QtCore/QBuffer>
#include <QtGui/QPainter>
#include <QtPdf/QPdfDocument>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>

#include <memory>

namespace palvero::host {

namespace {

struct LoadedPdf {
    std::unique_ptr<QBuffer> buffer;
    // Declared after the buffer so that it is destroyed first: the document reads from the buffer
    // and must not outlive it.
    std::unique_ptr<QPdfDocument> document;
};

LoadedPdf loadPdf(const QByteArray &pdf)
{
    LoadedPdf loaded{std::make_unique<QBuffer>(), std::make_unique<QPdfDocument>()};
    loaded.buffer->setData(pdf);
    loaded.buffer->open(QIODevice::ReadOnly);
    loaded.document->load(loaded.buffer.get());
    return loaded;
}

/// Draws every page of `document` onto `printer` as an image at the printer's resolution;
/// false when nothing could be drawn.
bool renderPages(QPdfDocument &document, QPrinter &printer)
{
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() <= 0)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect target = painter.viewport();
    for (int page = 0; page < document.pageCount(); ++page) {
        // The printer already stands on its first page after begin(), so a new one is requested
        // from the second page on.
        if (page > 0 && !printer.newPage())
            return false;
        const QSizeF points = document.pagePointSize(page);
        // A PDF point is 1/72 inch: 612 by 792 points at 600 dpi give 5100 by 6600 pixels. Each
        // side is capped at twice the printable area, which limits the image of an oversized page.
        const QSize pixels = (points * printer.resolution() / 72.0).toSize().boundedTo(target.size() * 2);
        const QImage image = document.render(page, pixels);
        // Scaled to fit the printable area in proportion: 5100 by 6600 in an area of 4800 by 6400
        // becomes 4800 by 6211, drawn from the top left corner.
        const QSize fitted = image.size().scaled(target.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(target.topLeft(), fitted), image);
    }
    return painter.end();
}

class QtPdfPrintBackend final : public PdfPrintBackend {
public:
    QCoro::Task<Outcome> printPdf(QByteArray pdf, QString jobName, QWidget *parent) override
    {
        LoadedPdf loaded = loadPdf(pdf);
        if (loaded.document->status() != QPdfDocument::Status::Ready)
            co_return Outcome::Failed;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(jobName);
        std::unique_ptr<QPrintDialog, LaterDeleter> dialog(new QPrintDialog(printer.get(), parent));
        dialog->open();
        auto finished = qCoro(dialog.get(), &QDialog::finished);
        const int result = co_await finished;
        if (result != QDialog::Accepted)
            co_return Outcome::Cancelled;
        co_return renderPages(*loaded.document, *printer) ? Outcome::Printed : Outcome::Failed;
    }

    QCoro::Task<Outcome> previewPdf(QByteArray pdf, QString jobName, QWidget *parent) override
    {
        LoadedPdf loaded = loadPdf(pdf);
        if (loaded.document->status() != QPdfDocument::Status::Ready)
            co_return Outcome::Failed;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(jobName);
        std::unique_ptr<QPrintPreviewDialog, LaterDeleter> dialog(new QPrintPreviewDialog(printer.get(), parent));
        QPdfDocument *document = loaded.document.get();
        // The signal can come several times while the preview is open; the plain pointer stays
        // valid because the suspended coroutine still holds the document.
        QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                         [document](QPrinter *target) { renderPages(*document, *target); });
        dialog->open();
        auto finished = qCoro(dialog.get(), &QDialog::finished);
        const int result = co_await finished;
        co_return result == QDialog::Accepted ? Outcome::Printed : Outcome::Cancelled;
    }
};

} // namespace

} // namespace palvero::host

// C linkage keeps the name unmangled, so that it can be found by the symbol string in the header.
extern "C" Q_DECL_EXPORT palvero::host::PdfPrintBackend *palvero_pdf_print_backend_create()
{
    return new palvero::host::QtPdfPrintBackend;
}
