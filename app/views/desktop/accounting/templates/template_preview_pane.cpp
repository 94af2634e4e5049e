/*
 * Shows the preview as one of three stack pages and keeps zoom, page width and sideways position
 * in step. Model changes enter through sync(), which picks the page and hands the view a new PDF
 * builder when the preview revision differs from the one last shown. Zoom changes and resizes go
 * through layoutPanel(), which sizes the panel, the box and the view by hand. The scroll bar's
 * range is read after that, partly from zero timers, and applyPanRow() copies it to the pan
 * slider. _hMaxExtent and _hOffset hold the last range and position that were applied.
 */
#include "views/desktop/accounting/templates/template_preview_pane.h"

#include "views/desktop/accounting/templates/template_slider.h"

#include "toolkit/clock.h"
#include "toolkit/spinner.h"
#include "utils/pdf/invoice_pdf.h"
#include "viewmodels/accounting/templates/document_template_rules.h"
#include "viewmodels/accounting/templates/document_templates_view_model.h"
#include "views/desktop/shared/pdf_preview_view.h"

#include <QtCore/QTimer>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace palvero {

namespace {

// The pan slider counts fixed steps instead of pixels, so its range stays the same while the
// scroll extent changes; one step is 0.5% of the extent.
constexpr int kTemplatePanSteps = 200;
// One wheel notch (120 units of angle) counts as 100 logical pixels of scrolling.
constexpr double kTemplateWheelPixelsPerNotch = 100.0;

} // namespace

// Members are initialised in the order the class declares them, so _panelHost must stay declared
// before _panel and _box before _view, which take them as parents.
TemplatePreviewPane::TemplatePreviewPane(DocumentTemplatesViewModel &model, SessionLog &log, QWidget *parent)
    : QFrame(parent), _model(model), _log(log), _stack(new QStackedWidget), _spinner(new Spinner),
      _nothing(new QLabel(QStringLiteral("Select a company and template"))), _panelHost(new QWidget),
      _panel(new QWidget(_panelHost)), _zoomSlider(new TemplateSlider), _zoomText(new QLabel),
      _panRow(new QWidget), _panSlider(new TemplateSlider), _panText(new QLabel), _hScroll(new QScrollArea),
      _box(new QWidget), _view(new PdfPreviewView(log, _box))
{
    setObjectName(QStringLiteral("templatePreviewPane"));
    setProperty("styleRole", QStringLiteral("card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_stack);

    auto *waiting = new QWidget;
    auto *waitingLayout = new QVBoxLayout(waiting);
    _spinner->setObjectName(QStringLiteral("templatePreviewSpinner"));
    waitingLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    // sync() selects pages by number, so the order of these addWidget() calls matters: 0 is the
    // spinner, 1 the notice, 2 the panel.
    _stack->addWidget(waiting);
    _nothing->setObjectName(QStringLiteral("templatePreviewNothing"));
    _nothing->setAlignment(Qt::AlignCenter);
    _nothing->setWordWrap(true);
    _stack->addWidget(_nothing);
    _panelHost->setObjectName(QStringLiteral("templatePreviewHost"));
    _stack->addWidget(_panelHost);

    // _panel sits in no layout of _panelHost; layoutPanel() places it by hand.
    _panel->setObjectName(QStringLiteral("templatePreviewPanel"));
    auto *panel = new QVBoxLayout(_panel);
    panel->setContentsMargins(0, 8, 0, 0);
    panel->setSpacing(4);
    auto *zoomRow = new QHBoxLayout;
    zoomRow->setContentsMargins(12, 0, 12, 0);
    zoomRow->addWidget(new QLabel(QStringLiteral("Zoom")));
    _zoomSlider->setObjectName(QStringLiteral("templatePreviewZoomSlider"));
    // The slider holds tenths: 6 to 30 stands for a zoom of 0.6 to 3.0.
    _zoomSlider->setRange(6, 30);
    _zoomSlider->setPageStep(1);
    _zoomSlider->setValueLabel([](int tenths) { return percentText(tenths / 10.0); });
    zoomRow->addWidget(_zoomSlider, 1);
    _zoomText->setObjectName(QStringLiteral("templatePreviewZoomText"));
    // Reserving room for the widest text keeps the slider beside it from changing width as digits
    // come and go.
    _zoomText->setMinimumWidth(_zoomText->fontMetrics().horizontalAdvance(QStringLiteral("300%")));
    zoomRow->addWidget(_zoomText);
    panel->addLayout(zoomRow);

    _panRow->setObjectName(QStringLiteral("templatePreviewPanRow"));
    auto *panRow = new QHBoxLayout(_panRow);
    panRow->setContentsMargins(12, 0, 12, 0);
    panRow->addWidget(new QLabel(QStringLiteral("Pan")));
    _panSlider->setObjectName(QStringLiteral("templatePreviewPanSlider"));
    _panSlider->setRange(0, kTemplatePanSteps);
    _panSlider->setValueLabel([](int step) { return percentText(double(step) / kTemplatePanSteps); });
    panRow->addWidget(_panSlider, 1);
    _panText->setObjectName(QStringLiteral("templatePreviewPanText"));
    _panText->setMinimumWidth(_panText->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    panRow->addWidget(_panText);
    panel->addWidget(_panRow);
    _panRow->hide(); // shown once the page is wider than the pane
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    panel->addWidget(line);

    _hScroll->setObjectName(QStringLiteral("templatePreviewHScroll"));
    _hScroll->setFrameShape(QFrame::NoFrame);
    // The box keeps the fixed size layoutPanel() gives it; being wider than the viewport is what
    // gives the scroll bar a range.
    _hScroll->setWidgetResizable(false);
    _hScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _hScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _hScroll->setWidget(_box);
    panel->addWidget(_hScroll, 1);

    _hScroll->viewport()->installEventFilter(this);
    _view->pageList()->viewport()->installEventFilter(this);
    _panel->installEventFilter(this);
    _panelHost->installEventFilter(this);

    connect(_zoomSlider, &QSlider::valueChanged, this, [this](int tenths) { setZoom(tenths / 10.0); });
    connect(_panSlider, &QSlider::valueChanged, this, [this](int step) {
        // With an extent of 400, step 50 scrolls to 50 * 400 / 200 = 100. The bar's valueChanged
        // then updates the offset and the pan text through syncHScrollSlider().
        const double target = std::clamp(step * _hMaxExtent / kTemplatePanSteps, 0.0, _hMaxExtent);
        _hScroll->horizontalScrollBar()->setValue(int(std::lround(target)));
    });
    QScrollBar *bar = _hScroll->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &TemplatePreviewPane::syncHScrollSlider);
    connect(bar, &QScrollBar::rangeChanged, this, &TemplatePreviewPane::syncHScrollSlider);
    connect(&_model, &ChangeNotifier::changed, this, &TemplatePreviewPane::sync);
    connect(&_model, &DocumentTemplatesViewModel::previewRevisionChanged, this, &TemplatePreviewPane::sync);
    // sync() comes first to choose the page; setZoom() then fills the zoom slider and its text,
    // which have no content before.
    sync();
    setZoom(1.0);
}

void TemplatePreviewPane::sync()
{
    const bool hasDraft = _model.selected().has_value();
    const bool hasCompany = _model.company().has_value();
    // The spinner is only for a wait without a draft; with a draft selected, a busy model leaves
    // the preview on screen.
    if (_model.busy() && !hasDraft) {
        _stack->setCurrentIndex(0);
        return;
    }
    if (!hasCompany || !hasDraft) {
        _stack->setCurrentIndex(1);
        // Forgetting the revision makes the next draft build its document even if the model's
        // revision has not moved since.
        _shownRevision = -1;
        return;
    }
    _stack->setCurrentIndex(2);
    if (_shownRevision != _model.previewRevision())
        rebuildDocument();
}

void TemplatePreviewPane::rebuildDocument()
{
    _shownRevision = _model.previewRevision();
    const mervane_shared::DocumentTemplate draft = _model.draftTemplateFromFields(true);
    const mervane_shared::Invoice sample = _sampleInvoiceForTemplate(draft, _model.clock().today());
    const std::optional<mervane_shared::Company> company = _model.company();
    const QByteArray logo = _model.logoBytes().value_or(QByteArray());
    const QString payment = samplePaymentText(sample.language);
    ++_builds;
    // The builder captures copies, so running it for a page format doesn't depend on what the
    // model or the form holds by then.
    _view->setDocument([sample, company, logo, payment, draft](PdfPageFormat format) {
        return buildInvoicePdfBytes(sample, company, logo, format, payment, draft);
    });
}

// Clamps the zoom, mirrors it in the slider and text, and lays out again only if it really
// changed.
void TemplatePreviewPane::setZoom(double zoom)
{
    const double clamped = std::clamp(zoom, kPreviewMinZoom, kPreviewMaxZoom);
    const bool changed = std::abs(clamped - _zoom) > 1e-9;
    _zoom = clamped;
    {
        // Without the blocker a wheel zoom of 1.23 would set the slider to 12, whose signal would
        // call setZoom(1.2) and lose the finer value.
        const QSignalBlocker blocker(_zoomSlider);
        _zoomSlider->setValue(int(std::lround(_zoom * 10)));
    }
    _zoomText->setText(percentText(_zoom));
    // The second condition lets a call with an unchanged zoom still lay out while the view has no
    // page width, as the constructor's setZoom(1.0) may need, since _zoom starts at 1.0.
    if (changed || _view->maxPageWidth() <= 0)
        layoutPanel();
}

void TemplatePreviewPane::applyZoomFromWheelDelta(double dy)
{
    if (const std::optional<double> next = zoomAfterWheel(_zoom, dy))
        setZoom(*next);
}

// The event filter tests this flag and not the wheel event's modifiers, so the caller has to
// report both press and release.
void TemplatePreviewPane::setCtrlPressed(bool pressed)
{
    _ctrlPressed = pressed;
    _view->setUserScrollEnabled(!pressed);
}

bool TemplatePreviewPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && _ctrlPressed) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Pixel deltas are used when the device sends them. Qt counts a turn away from the user as
        // positive, hence the minus: an angle of -120 gives dy = 100, which is down.
        const double dy = !wheel->pixelDelta().isNull() ? -wheel->pixelDelta().y()
                                                         : -wheel->angleDelta().y() / 120.0 * kTemplateWheelPixelsPerNotch;
        applyZoomFromWheelDelta(dy);
        // While Ctrl is held the wheel zooms and nothing scrolls.
        return true;
    }
    if (watched == _panelHost && event->type() == QEvent::Resize)
        layoutPanel();
    if (watched == _hScroll->viewport() && event->type() == QEvent::Resize) {
        // The viewport changes height when the pan row appears or goes; box and view follow it
        // here.
        _box->setFixedHeight(_hScroll->viewport()->height());
        _view->setGeometry(0, 0, _box->width(), _box->height());
    }
    if (watched == _panel && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { syncHScrollMetricsPostFrame(); });
    return QFrame::eventFilter(watched, event);
}

void TemplatePreviewPane::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutPanel();
}

void TemplatePreviewPane::layoutPanel()
{
    // Before the host has been given a size, the pane's own size stands in.
    const QSize area = _panelHost->size().isEmpty() ? size() : _panelHost->size();
    const PreviewGeometry g = previewGeometry(area.width(), area.height(), _zoom);
    const int panelWidth = int(std::lround(g.panelWidth));
    const int panelHeight = int(std::lround(g.panelHeight));
    _panel->setGeometry((area.width() - panelWidth) / 2, (area.height() - panelHeight) / 2, panelWidth, panelHeight);
    // Activating the layout now makes the viewport height read next belong to the new panel size.
    _panel->layout()->activate();
    const int viewportHeight = qMax(0, _hScroll->viewport()->height());
    _box->setFixedSize(int(std::lround(g.contentWidth)), viewportHeight);
    _view->setGeometry(0, 0, _box->width(), _box->height());
    _view->setMaxPageWidth(g.pageWidth);
    // The scroll range is read once pending events have run; the timer is dropped if the pane is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { syncHScrollMetricsPostFrame(); });
}

void TemplatePreviewPane::syncHScrollSlider()
{
    const QScrollBar *bar = _hScroll->horizontalScrollBar();
    const double max = bar->maximum();
    const double offset = std::clamp(double(bar->value()), 0.0, max);
    // The bar works in whole pixels, so a threshold of 0.5 lets any real change through and skips
    // repeats.
    if (std::abs(max - _hMaxExtent) >= 0.5 || std::abs(offset - _hOffset) >= 0.5) {
        _hMaxExtent = max;
        _hOffset = offset;
        applyPanRow();
    }
}

void TemplatePreviewPane::syncHScrollMetricsPostFrame()
{
    QScrollBar *bar = _hScroll->horizontalScrollBar();
    const double max = bar->maximum();
    const double raw = bar->value();
    const double clamped = std::clamp(raw, 0.0, max);
    if (std::abs(clamped - raw) > 0.5)
        bar->setValue(int(std::lround(clamped)));
    if (std::abs(max - _hMaxExtent) >= 0.5 || std::abs(clamped - _hOffset) >= 0.5) {
        _hMaxExtent = max;
        _hOffset = clamped;
        applyPanRow();
    }
}

void TemplatePreviewPane::applyPanRow()
{
    // This also protects the divisions below from a zero extent.
    const bool show = _hMaxExtent > 1;
    _panRow->setVisible(show);
    if (!show)
        return;
    // Without the blocker, offset 303 of 1000 would set step 61 (60.6 rounded), and that step's
    // signal would move the page to 305.
    const QSignalBlocker blocker(_panSlider);
    _panSlider->setValue(int(std::lround(std::clamp(_hOffset, 0.0, _hMaxExtent) / _hMaxExtent * kTemplatePanSteps)));
    _panText->setText(percentText(_hOffset / _hMaxExtent));
}

} // namespace palvero
