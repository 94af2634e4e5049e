/*
 * Paints a rounded, hatched box from stacked widgets. HatchedBox fills its own background, a child
 * widget above it draws the stripes, the content follows, and a border widget lies on top. The
 * constructor fixes this stacking order, resizeEvent gives the layers the same rectangle, and
 * setLook passes new colours on to them.
 */
#include "views/desktop/vacation/hatched_box.h"

#include "toolkit/hatch_lines.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QResizeEvent>

namespace palvero {

namespace {

QPainterPath roundedBox(const QRectF &box, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

} // namespace

HatchedStripesPainter::HatchedStripesPainter(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hatchedStripes"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HatchedStripesPainter::setStripes(const QColor &colour, qreal radius)
{
    // The comparison is relative and too strict near 0, so 1 is added to both sides to keep it
    // usable for a radius of 0.
    if (colour == _colour && qFuzzyCompare(radius + 1, _radius + 1))
        return;
    _colour = colour;
    _radius = radius;
    update();
}

void HatchedStripesPainter::paintStripes(QPainter &painter, const QSizeF &size, const QColor &colour, qreal radius)
{
    const qreal w = size.width();
    const qreal h = size.height();
    // The clip, pen and render hint set below would otherwise stay on the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(roundedBox(QRectF(0, 0, w, h), radius));
    painter.setPen(QPen(colour, kStrokeWidth));
    drawFallingHatch(painter, QRectF(0, 0, w, h), kSpacing);
    painter.restore();
}

void HatchedStripesPainter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintStripes(painter, size(), _colour, _radius);
}

/// The border drawn over the child.
class HatchedBox::Border final : public QWidget {
public:
    explicit Border(HatchedBox *box) : QWidget(box), _box(box) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Look &look = _box->_look;
        if (look.borderWidth <= 0 || !look.border.isValid() || look.border.alpha() == 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A stroke is centred on its path, so the path moves inwards by half the width: with width
        // 2 and radius 10 it is inset by 1 with radius 9, and the outer edge keeps radius 10.
        const qreal half = look.borderWidth / 2;
        painter.setPen(QPen(look.border, look.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedBox(QRectF(rect()).adjusted(half, half, -half, -half), std::max<qreal>(0, look.radius - half)));
    }

private:
    HatchedBox *_box;
};

HatchedBox::HatchedBox(const Look &look, QWidget *child, QWidget *parent)
    : QWidget(parent), _look(look), _stripes(new HatchedStripesPainter(this)), _child(child), _border(new Border(this))
{
    setObjectName(QStringLiteral("hatchedBox"));
    _stripes->setStripes(look.stripes, look.radius);
    if (_child)
        _child->setParent(this);
    // setParent puts the child above the siblings created before it, so the border has to be
    // raised after that to stay visible.
    _stripes->lower();
    _border->raise();
}

void HatchedBox::setLook(const Look &look)
{
    _look = look;
    _stripes->setStripes(look.stripes, look.radius);
    update();
    _border->update();
}

void HatchedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(roundedBox(QRectF(rect()), _look.radius));
    painter.fillRect(rect(), _look.background);
}

void HatchedBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect all(QPoint(), event->size());
    _stripes->setGeometry(all);
    if (_child)
        _child->setGeometry(all);
    _border->setGeometry(all);
}

} // namespace palvero
