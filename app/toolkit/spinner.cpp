/*
 * Paints a turning arc whose angle a timer advances. Showing or painting the widget starts the
 * timer; hiding it, or a tick that finds nothing visible, stops it.
 */
#include "toolkit/spinner.h"

#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {
constexpr int kFrameMs = 16;
// At 6 degrees every 16 ms, a full turn takes 60 frames, or about 0.96 seconds.
constexpr int kDegreesPerFrame = 6;
constexpr int kArcDegrees = 270;
} // namespace

Spinner::Spinner(QWidget *parent, int diameter) : QWidget(parent), _diameter(diameter)
{
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _timer.setInterval(kFrameMs);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // Covered by an opaque page (a full-screen dialog above): no frame would show, so stop
        // until the next paint, which comes with being uncovered.
        if (visibleRegion().isEmpty()) {
            _timer.stop();
            return;
        }
        // Wraps at a full turn: 354 + 6 gives 0.
        _angle = (_angle + kDegreesPerFrame) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent *)
{
    // Picks the animation up again after a tick stopped it for being covered.
    if (!_timer.isActive())
        _timer.start();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A diameter of 36 gives a stroke of 4; below 18 the minimum of 2 holds.
    const qreal stroke = qMax(2.0, _diameter / 9.0);
    QPen pen(themeColorsOf(this).primary, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on the outline, so the ring moves in by half a stroke to keep its outer
    // edge from being cut off.
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Qt counts arcs in 1/16 degree, counter-clockwise; turn clockwise.
    painter.drawArc(ring, -_angle * 16, kArcDegrees * 16);
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _timer.start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _timer.stop();
}

// `host` must not have a layout yet, as a widget takes just one.
QLabel *centerSpinnerAndText(QWidget *host, const QString &textObjectName, const QString &text)
{
    auto *label = new QLabel(text, host);
    label->setObjectName(textObjectName);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(host);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addWidget(new Spinner(host), 0, Qt::AlignHCenter);
    layout->addWidget(label);
    layout->addStretch();
    return label;
}

} // namespace palvero
