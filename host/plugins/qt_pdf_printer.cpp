#include "host/plugins/qt_pdf_printer.h"

#include "host/engine_view_controller.h"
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

} // namespace

QtPdfPrinter::QtPdfPrinter(EngineViewController &controller) : QObject(&controller), _controller(controller)
{
}

bool QtPdfPrinter::renderPages(QPdfDocument &document, QPrinter &printer)
{
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() <= 0)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect target = painter.viewport();
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0 && !printer.newPage())
            return false;
        const QSizeF points = document.pagePointSize(page);
        const QSize pixels = (points * printer.resolution() / 72.0).toSize().boundedTo(target.size() * 2);
        const QImage image = document.render(page, pixels);
        const QSize fitted = image.size().scaled(target.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(target.topLeft(), fitted), image);
    }
    return painter.end();
}

QCoro::Task<engine::PdfPrinter::Outcome> QtPdfPrinter::printPdf(QByteArray pdf, QString jobName)
{
    LoadedPdf loaded = loadPdf(pdf);
    if (loaded.document->status() != QPdfDocument::Status::Ready)
        co_return Outcome::Failed;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    std::unique_ptr<QPrintDialog, LaterDeleter> dialog(new QPrintDialog(printer.get(), _controller.hostWindow()));
    dialog->open();
    auto finished = qCoro(dialog.get(), &QDialog::finished);
    const int result = co_await finished;
    if (result != QDialog::Accepted)
        co_return Outcome::Cancelled;
    co_return renderPages(*loaded.document, *printer) ? Outcome::Printed : Outcome::Failed;
}

QCoro::Task<engine::PdfPrinter::Outcome> QtPdfPrinter::previewPdf(QByteArray pdf, QString jobName)
{
    LoadedPdf loaded = loadPdf(pdf);
    if (loaded.document->status() != QPdfDocument::Status::Ready)
        co_return Outcome::Failed;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    std::unique_ptr<QPrintPreviewDialog, LaterDeleter> dialog(
        new QPrintPreviewDialog(printer.get(), _controller.hostWindow()));
    QPdfDocument *document = loaded.document.get();
    connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
            [document](QPrinter *target) { renderPages(*document, *target); });
    dialog->open();
    auto finished = qCoro(dialog.get(), &QDialog::finished);
    const int result = co_await finished;
    co_return result == QDialog::Accepted ? Outcome::Printed : Outcome::Cancelled;
}

} // namespace palvero::host
