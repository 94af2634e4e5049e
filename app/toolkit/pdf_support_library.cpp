// The PDF support library (palvero_pdf.so): Qt PDF behind the interface of pdf_support.h.

#include "toolkit/pdf_support.h"
#include "toolkit/next_signal.h"

#include <QtCore/QBuffer>
#include <QtPdfWidgets/QPdfView>

namespace palvero {

namespace {

class QtPdfSupport final : public PdfSupport {
public:
    QPdfDocument *open(const QByteArray &bytes, QObject *parent) override
    {
        auto *document = new QPdfDocument(parent);
        // The buffer belongs to the document, so it outlives the document's loading thread.
        auto *buffer = new QBuffer(document);
        // QBuffer ignores setData() while it is open, so the bytes go in before open().
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        // May return while the document is still loading; loaded() waits for the end, and status()
        // and error() then tell how it went.
        document->load(buffer);
        return document;
    }

    QCoro::Task<> loaded(QPointer<QObject> object) override
    {
        // Null or an object of another type casts to null, which ends the coroutine at once. The
        // status is asked again after each change, and the QPointer turns null if the document
        // goes during the wait.
        QPointer<QPdfDocument> document(qobject_cast<QPdfDocument *>(object.data()));
        while (document && document->status() == QPdfDocument::Status::Loading)
            co_await NextSignal(document.data(), &QPdfDocument::statusChanged);
    }

    QPdfDocument::Status status(const QPdfDocument &document) const override { return document.status(); }
    QPdfDocument::Error error(const QPdfDocument &document) const override { return document.error(); }
    int pageCount(const QPdfDocument &document) const override { return document.pageCount(); }
    QSizeF pagePointSize(const QPdfDocument &document, int page) const override
    {
        return document.pagePointSize(page);
    }
    QImage render(QPdfDocument &document, int page, QSize size) override { return document.render(page, size); }

    QWidget *createView(QPdfDocument *document, bool fitToWidth, QWidget *parent) override
    {
        auto *view = new QPdfView(parent);
        view->setPageMode(QPdfView::PageMode::MultiPage);
        if (fitToWidth)
            view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        view->setDocument(document);
        return view;
    }

    void setViewDocument(QWidget *view, QPdfDocument *document) override
    {
        // Null or a widget that is no QPdfView is left alone.
        if (auto *pdfView = qobject_cast<QPdfView *>(view))
            pdfView->setDocument(document);
    }
};

} // namespace

} // namespace palvero

// C linkage keeps the name unmangled: it must equal PALVERO_PDF_SUPPORT_SYMBOL, which
// loadSupport() looks up as a string.
extern "C" Q_DECL_EXPORT palvero::PdfSupport *palvero_pdf_support()
{
    // Built on the first call and the same object on later ones; callers must not delete it.
    static palvero::QtPdfSupport support;
    return &support;
}
