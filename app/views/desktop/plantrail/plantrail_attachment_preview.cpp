/*
 * Downloads one attachment and shows it in a dialog as a zoomable image, a PDF or a message. The
 * constructor builds the header and a spinner, then starts load(), which awaits the view model and
 * passes the bytes, or nothing after a failure, to showBytes(). That method clears the content
 * area and fills it with one view or with a text from showMessage(). The dialog may be closed
 * during the download, so load() checks its Mounted guard before touching any widget.
 */
#include "views/desktop/plantrail/plantrail_attachment_preview.h"

#include "toolkit/elided_label.h"
#include "toolkit/mounted.h"
#include "toolkit/pdf_support.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_line_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsPixmapItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

namespace {

// Pans by dragging and zooms with the wheel within the preview's limits.
class ZoomingImageView final : public QGraphicsView {
public:
    explicit ZoomingImageView(QWidget *parent) : QGraphicsView(parent)
    {
        setObjectName(QStringLiteral("previewImage"));
        setDragMode(QGraphicsView::ScrollHandDrag);
        // Keeps the picture point under the cursor in place while scale() changes the zoom.
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setBackgroundRole(QPalette::Base);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        // The two factors are inverses, so one step in and one step out restore the old zoom
        // unless a limit cut one of them short.
        const double factor = event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15;
        // The horizontal scale stands for the whole zoom, because this view scales both axes alike
        // and never rotates.
        const double current = transform().m11();
        const double next = std::clamp(current * factor, PlantrailAttachmentPreview::kMinZoom,
                                       PlantrailAttachmentPreview::kMaxZoom);
        // scale() multiplies the present transform, so it gets the ratio and not the target. At
        // 7.5 a step in would reach 8.625; it is clamped to 8, and the ratio is 8 / 7.5, about
        // 1.067. Going out from 1, the twelfth step would give about 0.187 and stops at 0.2.
        scale(next / current, next / current);
        // The base class isn't called, so the wheel zooms without also scrolling the view.
        event->accept();
    }
};

} // namespace

PlantrailAttachmentPreview::PlantrailAttachmentPreview(PlantrailViewModel &viewModel, SessionLog &log,
                                                       QString attachmentId, QString fileName,
                                                       bool image, bool pdf, Texts texts,
                                                       QWidget *parent)
    : QDialog(parent), _viewModel(viewModel), _attachmentId(std::move(attachmentId)),
      _image(image), _pdf(pdf), _texts(std::move(texts)), _content(new QWidget(this)), _close(nullptr)
{
    setObjectName(QStringLiteral("PlantrailAttachmentPreview"));
    // The maximum equals the opening size, so the dialog can be made smaller but not larger.
    setMaximumSize(980, 760);
    resize(980, 760);
    auto *title = new ElidedLabel(this);
    title->setFullText(fileName.isEmpty() ? _texts.title : fileName);
    title->setObjectName(QStringLiteral("previewTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setTextInteractionFlags(Qt::NoTextInteraction);
    title->setMinimumWidth(0);
    // With its width hint ignored, a long file name is shortened in the label instead of forcing
    // the dialog wider.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("previewClose"));
    _close->setToolTip(_texts.close);
    // Drawn in the text colour of the dialog's panel: the title bar's own glyph is meant for a
    // window frame and all but vanishes on the panel.
    _close->setIcon(plantrailLineIcon(PlantrailGlyph::close, themeColorsOf(this).onSurface));
    _close->setIconSize(QSize(20, 20));
    _close->setAutoRaise(true);
    _close->setFocusPolicy(Qt::StrongFocus);
    connect(_close, &QToolButton::clicked, this, &QDialog::reject);
    auto *header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(_close);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(divider);
    layout->addWidget(_content, 1);
    auto *contentLayout = new QVBoxLayout(_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(new Spinner(_content), 0, Qt::AlignCenter);
    // Comes last because a QCoro task runs at once up to its first suspension. If the download
    // finishes without suspending, showBytes() runs inside this call and already needs the layout
    // of _content.
    fireAndForget(load(), log, QStringLiteral("Plantrail preview failed"));
}

void PlantrailAttachmentPreview::changeEvent(QEvent *event)
{
    // _close is null until the constructor has made the button, hence the test below. The icon is
    // a drawn picture with a fixed colour, so a new palette needs a new icon.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && _close)
        _close->setIcon(plantrailLineIcon(PlantrailGlyph::close, themeColorsOf(this).onSurface));
}

// A download that throws and one that returns no file both leave bytes unset, so showBytes() has a
// single failure case. Catching here also keeps a failed download from ending the coroutine before
// the spinner is replaced.
QCoro::Task<> PlantrailAttachmentPreview::load()
{
    Mounted mounted(this);
    std::optional<QByteArray> bytes;
    try {
        const std::optional<PlantrailDownloadedAttachment> file =
            co_await _viewModel.downloadTaskAttachment(_attachmentId);
        if (file)
            bytes = file->bytes;
    } catch (...) {
        // A failed download shows as the preview's own message.
        bytes.reset();
    }
    if (mounted)
        showBytes(bytes);
}

// Adds to the layout without clearing it; showBytes() has removed the spinner or earlier content
// beforehand.
void PlantrailAttachmentPreview::showMessage(const QString &text)
{
    auto *label = new QLabel(text, _content);
    label->setObjectName(QStringLiteral("previewMessage"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    _content->layout()->addWidget(label);
}

// Checks from the general to the particular: no bytes, no content, no supported kind, then an
// unreadable image. The first that applies decides the message, so an empty file of an unsupported
// kind is reported as empty.
void PlantrailAttachmentPreview::showBytes(const std::optional<QByteArray> &bytes)
{
    QLayout *layout = _content->layout();
    plantrail_ui::clearLayout(layout);
    if (!bytes)
        return showMessage(_texts.failed);
    if (bytes->isEmpty())
        return showMessage(_texts.empty);
    if (!_image && !_pdf)
        return showMessage(_texts.unsupported);
    if (_image) {
        QImage picture;
        if (!picture.loadFromData(*bytes))
            return showMessage(_texts.badImage);
        auto *view = new ZoomingImageView(_content);
        // The view doesn't take ownership of a scene set on it, so the scene gets the view as
        // parent and goes with it. The scene owns the pixmap item.
        auto *scene = new QGraphicsScene(view);
        scene->addPixmap(QPixmap::fromImage(picture));
        view->setScene(scene);
        layout->addWidget(view);
        return;
    }
    PdfSupport *support = pdfSupport();
    // Without PDF support the user sees the same text as for a failed download.
    if (!support)
        return showMessage(_texts.failed);
    QPdfDocument *document = support->open(*bytes, _content);
    QWidget *view = support->createView(document, false, _content);
    view->setObjectName(QStringLiteral("previewPdf"));
    layout->addWidget(view);
}

} // namespace palvero
