#include "views/common/chat/attachment_preview_dialog.h"

#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "views/common/chat/chat_message_rules.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QWheelEvent>
#include <QtPdf/QPdfDocument>
#include <QtPdfWidgets/QPdfView>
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
    double zoom() const { return transform().m11(); }
    void zoomBy(double factor)
    {
        const double target = std::clamp(zoom() * factor, AttachmentPreviewDialog::kMinZoom,
                                         AttachmentPreviewDialog::kMaxZoom);
        const double applied = target / zoom();
        scale(applied, applied);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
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
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("chatPreviewClose"));
    close->setIcon(lineIcon(LineIcon::close, themeColorsOf(parent ? parent : this).onSurface, 20));
    close->setIconSize(QSize(20, 20));
    close->setToolTip(texts.close);
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    bar->addWidget(close);
    auto *heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("chatPreviewTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setText(heading->fontMetrics().elidedText(title, Qt::ElideRight, 600));
    bar->addWidget(heading, 1);
    auto *download = new QPushButton(texts.download, this);
    download->setObjectName(QStringLiteral("chatPreviewDownload"));
    download->setToolTip(texts.download);
    download->setFlat(true);
    connect(download, &QPushButton::clicked, this, [onDownload = std::move(onDownload)] {
        if (onDownload)
            onDownload();
    });
    bar->addWidget(download);
    layout->addLayout(bar);

    QWidget *content = nullptr;
    switch (chat::previewKindFor(contentType)) {
    case chat::PreviewKind::image: {
        const QImage image = QImage::fromData(bytes);
        content = image.isNull() ? static_cast<QWidget *>(previewNotice(texts.imageFailed, this))
                                 : new PreviewImageView(image, this);
        break;
    }
    case chat::PreviewKind::pdf: {
        auto *buffer = new QBuffer(this);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        auto *document = new QPdfDocument(this);
        document->load(buffer);
        auto *view = new QPdfView(this);
        view->setObjectName(QStringLiteral("chatPreviewPdf"));
        view->setPageMode(QPdfView::PageMode::MultiPage);
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        view->setDocument(document);
        content = view;
        break;
    }
    case chat::PreviewKind::none:
        content = previewNotice(texts.noPreview, this);
        break;
    }
    layout->addWidget(content, 1);
}

} // namespace palvero
