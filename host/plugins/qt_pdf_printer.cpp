/*
 * Hands print and preview requests to a backend library expected in the application library's
 * folder. The first request loads it through backend(), and later ones share the same result, even
 * a failed one. Without a backend both tasks complete as failed, with no dialog shown; otherwise
 * they await the backend's task and pass on its outcome.
 */
#include "host/plugins/qt_pdf_printer.h"

#include "host/engine_view_controller.h"
#include "host/plugins/qt_pdf_print_backend.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>

#include <cstdio>

namespace palvero::host {

QtPdfPrinter::QtPdfPrinter(EngineViewController &controller)
    : QObject(&controller),
      _controller(controller),
      _backendPath(QFileInfo(controller.project().appLibraryPath()).dir().filePath(
          QStringLiteral(PALVERO_PDF_PRINT_BACKEND_LIBRARY)))
{
}

QtPdfPrinter::~QtPdfPrinter() = default;

PdfPrintBackend *QtPdfPrinter::backend()
{
    if (_backendTried)
        return _backend.get();
    // Set before loading, so that a failure is reported on stderr once and not tried again.
    _backendTried = true;
    // Stays loaded until the process ends, like the application library.
    QLibrary library(_backendPath);
    const auto create = reinterpret_cast<PdfPrintBackendFactory>(library.resolve(PALVERO_PDF_PRINT_BACKEND_SYMBOL));
    if (create)
        _backend.reset(create());
    if (!_backend)
        std::fprintf(stderr, "No PDF printing: %s\n", qPrintable(library.errorString()));
    return _backend.get();
}

QCoro::Task<engine::PdfPrinter::Outcome> QtPdfPrinter::printPdf(QByteArray pdf, QString jobName)
{
    PdfPrintBackend *printing = backend();
    if (!printing)
        co_return Outcome::Failed;
    // The host window is asked for at each request, so the dialog opens over the one the
    // controller has at that time.
    auto printed = printing->printPdf(std::move(pdf), std::move(jobName), _controller.hostWindow());
    co_return co_await printed;
}

QCoro::Task<engine::PdfPrinter::Outcome> QtPdfPrinter::previewPdf(QByteArray pdf, QString jobName)
{
    PdfPrintBackend *printing = backend();
    if (!printing)
        co_return Outcome::Failed;
    auto shown = printing->previewPdf(std::move(pdf), std::move(jobName), _controller.hostWindow());
    co_return co_await shown;
}

} // namespace palvero::host
