/*
 * Builds the preview once, in the constructor: a bar with close button, title and download button,
 * and below it one content widget picked by content type. Pictures go into a graphics view whose
 * wheel zoom stays within the dialog's limits, PDFs into a view made by the PDF support if there
 * is one, and what can't be shown becomes a centred notice. The close icon is drawn later, when
 * the dialog is shown and at palette or style changes, since its colour is read from the polished
 * title.
 */
#include "views/common/chat/attachment_preview_dialog.h"

#include "toolkit/line_icon.h"
#include "toolkit/pdf_support.h"
#include "views/common/chat/chat_message_rules.h"

#include <QtGui/QImage>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QGraphicsPixmapItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace palvero {

namespace {

constexpr int kCloseIconSize = 20;

class PreviewImageView final : public QGraphicsView {
public:
    explicit PreviewImageView(const QImage &image, QWidget *parent) : QGraphicsView(parent)
    {
        setObjectName(QStringLiteral("chatPreviewImage"));
        setScene(new QGraphicsScene(this));
        scene()->addPixmap(QPixmap::fromImage(image))->setTransformationMode(Qt::SmoothTransformation);
        setDragMode(QGraphicsView::ScrollHandDrag);
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setFrameShape(QFrame::NoFrame);
        setAlignment(Qt::AlignCenter);
    }
    // The view is only scaled, by the same factor both ways, so the horizontal scale is the zoom.
    double zoom() const { return transform().m11(); }
    void zoomBy(double factor)
    {
        // Clamps the resulting zoom, not the factor, then scales by the ratio still needed: at
        // zoom 4 a factor of 1.5 asks for 6, gets 5, and `applied` becomes 1.25. A further step
        // beyond a limit gives a ratio of 1.
        const double target = std::clamp(zoom() * factor, AttachmentPreviewDialog::kMinZoom,
                                         AttachmentPreviewDialog::kMaxZoom);
        const double applied = target / zoom();
        scale(applied, applied);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        // The power makes opposite turns cancel out: a delta of 120 multiplies the zoom by about
        // 1.20, and -120 divides it by the same. A delta of 0 gives 1.
        zoomBy(std::pow(1.0015, event->angleDelta().y()));
        event->accept();
    }
};

QLabel *previewNotice(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("chatPreviewMessage"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

AttachmentPreviewDialog::AttachmentPreviewDialog(const QString &title, const QByteArray &bytes,
                                                 const QString &contentType, const AttachmentPreviewTexts &texts,
                                                 std::function<void()> onDownload, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("chatAttachmentPreview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *bar = new QHBoxLayout;
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("chatPreviewClose"));
    _close->setIconSize(QSize(kCloseIconSize, kCloseIconSize));
    _close->setToolTip(texts.close);
    _close->setAutoRaise(true);
    connect(_close, &QToolButton::clicked, this, &QDialog::reject);
    bar->addWidget(_close);
    auto *heading = new QLabel(this);
    _heading = heading;
    heading->setObjectName(QStringLiteral("chatPreviewTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // Measured after the bold font is set, as bold text runs wider; a title over 600 pixels ends
    // in an ellipsis.
    heading->setText(heading->fontMetrics().elidedText(title, Qt::ElideRight, 600));
    bar->addWidget(heading, 1);
    auto *download = new QPushButton(texts.download, this);
    download->setObjectName(QStringLiteral("chatPreviewDownload"));
    download->setToolTip(texts.download);
    download->setFlat(true);
    connect(download, &QPushButton::clicked, this, [onDownload = std::move(onDownload)] {
        // Calling an empty std::function throws, so without a download action the click does
        // nothing.
        if (onDownload)
            onDownload();
    });
    bar->addWidget(download);
    layout->addLayout(bar);

    QWidget *content = nullptr;
    switch (chat::previewKindFor(contentType)) {
    case chat::PreviewKind::image: {
        const QImage image = QImage::fromData(bytes);
        // Bytes that don't decode, empty ones included, give a null image and end in the notice
        // instead of a blank view.
        content = image.isNull() ? static_cast<QWidget *>(previewNotice(texts.imageFailed, this))
                                 : new PreviewImageView(image, this);
        break;
    }
    case chat::PreviewKind::pdf: {
        PdfSupport *support = pdfSupport();
        if (!support) {
            content = previewNotice(texts.noPreview, this);
            break;
        }
        QWidget *view = support->createView(support->open(bytes, this), true, this);
        view->setObjectName(QStringLiteral("chatPreviewPdf"));
        content = view;
        break;
    }
    case chat::PreviewKind::none:
        content = previewNotice(texts.noPreview, this);
        break;
    }
    layout->addWidget(content, 1);
}

void AttachmentPreviewDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    paintCloseIcon();
}

void AttachmentPreviewDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The icon is drawn in a fixed colour and doesn't follow the palette or style sheet by itself.
    if (_close && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        paintCloseIcon();
}

void AttachmentPreviewDialog::paintCloseIcon()
{
    // In the colour of the title beside it, as the sheet gave it.
    _heading->ensurePolished();
    _close->setIcon(lineIcon(LineIcon::close, _heading->palette().color(_heading->foregroundRole()), kCloseIconSize));
}

} // namespace palvero
