#pragma once

// Qt's PDF renderer and viewer, reached through a library of their own (palvero_pdf.so beside
// the application library), loaded the first time a PDF is shown. Linked into the application,
// they and the image codecs beneath them were loaded and relocated at every start, before the
// login window, which shows no PDF. Only types and enums of Qt PDF are used outside that
// library: no call into Qt PDF may appear elsewhere (the application library links without it).

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtCore/QSizeF>
#include <QtGui/QImage>
#include <QtPdf/QPdfDocument>

class QWidget;

namespace palvero {

class PdfSupport {
public:
    virtual ~PdfSupport() = default;
    /// A document, child of `parent`, reading a copy of `bytes`; its loading may still run.
    virtual QPdfDocument *open(const QByteArray &bytes, QObject *parent) = 0;
    /// Completes once `document` has left its loading state (at once when it has), or has gone.
    virtual QCoro::Task<> loaded(QPointer<QObject> document) = 0;
    virtual QPdfDocument::Status status(const QPdfDocument &document) const = 0;
    virtual QPdfDocument::Error error(const QPdfDocument &document) const = 0;
    virtual int pageCount(const QPdfDocument &document) const = 0;
    virtual QSizeF pagePointSize(const QPdfDocument &document, int page) const = 0;
    virtual QImage render(QPdfDocument &document, int page, QSize size) = 0;
    /// A scrolling view of every page of `document` (none yet when null), fitted to its width
    /// when `fitToWidth`.
    virtual QWidget *createView(QPdfDocument *document, bool fitToWidth, QWidget *parent) = 0;
    /// Shows `document` in a view made by `createView`.
    virtual void setViewDocument(QWidget *view, QPdfDocument *document) = 0;
};

/// The library's entry: the process's one support object, owned by the library.
using PdfSupportEntry = PdfSupport *(*)();

/// The support, loaded on first use; none when its library cannot be loaded, which the caller
/// shows as a document that cannot be read.
PdfSupport *pdfSupport();

} // namespace palvero

#define PALVERO_PDF_SUPPORT_SYMBOL "palvero_pdf_support"
#define PALVERO_PDF_SUPPORT_LIBRARY "palvero_pdf.so"
