/*
 * Builds a PDF through an asynchronous builder and shows its pages as images in a scrolling list.
 * `setDocument` starts `build`, which awaits the bytes, has them opened and loaded, and ends in
 * `renderPages` or `showFailure`. Each start raises `_generation`; a build that resumes with an
 * older number drops its result. The finished document is kept, so `setMaxPageWidth` can render it
 * again without building.
 */
#include "views/desktop/shared/pdf_preview_view.h"

#include "toolkit/mounted.h"
#include "toolkit/pdf_support.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"

#include <QtGui/QPixmap>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace palvero {

namespace {

constexpr int kPdfPreviewPageGap = 12;
constexpr int kPdfPreviewListPadding = 12;

} // namespace

// The order in which pages join the stack matters, as the other methods switch by number: 0 is the
// spinner, 1 the error text, 2 the page list.
PdfPreviewView::PdfPreviewView(SessionLog &log, QWidget *parent)
    : QWidget(parent), _log(log), _stack(new QStackedWidget(this)), _spinner(new Spinner), _error(new QLabel),
      _scroll(new QScrollArea), _pages(new QWidget), _pagesLayout(new QVBoxLayout(_pages))
{
    setObjectName(QStringLiteral("pdfPreviewView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_stack);

    auto *waiting = new QWidget;
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _spinner->setObjectName(QStringLiteral("pdfPreviewSpinner"));
    _stack->addWidget(waiting);

    _error->setObjectName(QStringLiteral("pdfPreviewError"));
    _error->setWordWrap(true);
    _error->setAlignment(Qt::AlignCenter);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _stack->addWidget(_error);

    _scroll->setObjectName(QStringLiteral("pdfPreviewPages"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _pagesLayout->setContentsMargins(kPdfPreviewListPadding, kPdfPreviewListPadding, kPdfPreviewListPadding, kPdfPreviewListPadding);
    _pagesLayout->setSpacing(kPdfPreviewPageGap);
    // This stretch stays the last item for good: it holds short documents at the top, and
    // `renderPages` leaves it in place when it clears the list.
    _pagesLayout->addStretch();
    _scroll->setWidget(_pages);
    // The wheel is delivered to the viewport and not to the scroll area, so the filter has to sit
    // there.
    _scroll->viewport()->installEventFilter(this);
    _stack->addWidget(_scroll);
    _stack->setCurrentIndex(0);
}

PdfPreviewView::~PdfPreviewView() = default;

// Gives 0 until a document has loaded. While a new one is being built the previous document is
// still held, so its count is returned.
int PdfPreviewView::pageCount() const
{
    PdfSupport *support = pdfSupport();
    return _document && support && support->status(*_document) == QPdfDocument::Status::Ready
               ? support->pageCount(*_document)
               : 0;
}

// A second call does not stop the first build: it raises `_generation` from 1 to 2, and the first
// one, still carrying 1, finds the mismatch when it resumes.
void PdfPreviewView::setDocument(Builder builder, PdfPageFormat format)
{
    const int generation = ++_generation;
    _building = true;
    _errorText.clear();
    _stack->setCurrentIndex(0);
    fireAndForget(build(generation, std::move(builder), format), _log, QStringLiteral("PDF preview"));
}

// After every `co_await` the view may be gone or a newer build may have started, so both are
// checked before members are touched. `builder` is a parameter by value and lives in the
// coroutine's frame, which keeps a lambda's captures alive while its task is suspended.
QCoro::Task<> PdfPreviewView::build(int generation, Builder builder, PdfPageFormat format)
{
    Mounted mounted(this);
    QByteArray bytes;
    try {
        auto building = builder(format);
        bytes = co_await building;
    } catch (const std::exception &failure) {
        // A replaced build fails silently; its error must not cover the newer one's spinner or
        // pages.
        if (mounted && generation == _generation)
            showFailure(QString::fromUtf8(failure.what()));
        co_return;
    }
    if (!mounted || generation != _generation)
        co_return;
    PdfSupport *support = pdfSupport();
    if (!support) {
        showFailure(QStringLiteral("The PDF could not be read"));
        co_return;
    }
    QPdfDocument *document = support->open(bytes, this);
    // Turns null if the document is destroyed during loading, in which case there is nothing left
    // to delete.
    QPointer<QObject> loading(document);
    co_await support->loaded(loading);
    if (!mounted || !loading)
        co_return;
    if (generation != _generation) {
        document->deleteLater();
        co_return;
    }
    if (support->status(*document) != QPdfDocument::Status::Ready) {
        document->deleteLater();
        showFailure(QStringLiteral("The PDF could not be read"));
        co_return;
    }
    // The old document is held until its successor is ready, so a failed build does not destroy
    // it.
    if (_document)
        _document->deleteLater();
    _document = document;
    // Cleared before `renderPages`, whose signal lets listeners ask `isBuilding`.
    _building = false;
    renderPages();
    _stack->setCurrentIndex(2);
}

// The state is complete before the signal goes out, so a listener may read `errorText` or start
// the next build at once.
void PdfPreviewView::showFailure(const QString &text)
{
    _building = false;
    _errorText = text;
    _error->setText(text);
    _stack->setCurrentIndex(1);
    Q_EMIT buildFailed(text);
}

void PdfPreviewView::setMaxPageWidth(double width)
{
    // A skipped width is not stored, so small steps add up: from 400, a change to 400.4 does
    // nothing, but 400.8 after it is measured against 400 and renders. This spares costly renders
    // during tiny resizes.
    if (std::abs(width - _maxPageWidth) < 0.5)
        return;
    _maxPageWidth = width;
    // Without a loaded document the width is just remembered; the build under way renders with it.
    if (pageCount() > 0)
        renderPages();
}

void PdfPreviewView::setUserScrollEnabled(bool enabled)
{
    _userScroll = enabled;
}

void PdfPreviewView::renderPages()
{
    // Stops at one item, the stretch at the end.
    while (_pagesLayout->count() > 1) {
        QLayoutItem *item = _pagesLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    const int pages = pageCount();
    const qreal ratio = devicePixelRatioF();
    PdfSupport *support = pdfSupport();
    for (int page = 0; page < pages; ++page) {
        const QSizeF points = support->pagePointSize(*_document, page);
        if (points.width() <= 0)
            continue;
        // The height follows the page's own proportions. An A4 page of 595 by 842 points at width
        // 400 becomes 400 by 566; on a screen with ratio 2 it is rendered at 800 by 1132 pixels to
        // stay sharp.
        const QSizeF logical(_maxPageWidth, _maxPageWidth * points.height() / points.width());
        const QSize pixels = (logical * ratio).toSize();
        QImage image = support->render(*_document, page, pixels);
        // Without the ratio the image would count as twice its size on such a screen and be cut by
        // the fixed label size.
        image.setDevicePixelRatio(ratio);
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("pdfPreviewPage_%1").arg(page));
        label->setPixmap(QPixmap::fromImage(image));
        label->setFixedSize(logical.toSize());
        label->setStyleSheet(QStringLiteral("background: white; border: 1px solid rgba(0,0,0,40);"));
        _pagesLayout->insertWidget(page, label, 0, Qt::AlignHCenter);
    }
    ++_renders;
    Q_EMIT pagesShown();
}

bool PdfPreviewView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Wheel && !_userScroll) {
        // Leave the wheel to whoever zooms; the list itself does not move.
        event->ignore();
        // True keeps the list from scrolling. As the event is also marked ignored, Qt offers it to
        // the parent widgets next.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace palvero
