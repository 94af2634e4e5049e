/*
 * Supplies the colours, small glyphs and delayed tooltip that the painted chart views share. The
 * colour helpers derive from the theme, with a fallback for roles it leaves unset. The glyph
 * functions save and restore the painter, so callers keep their own pen and transform. DelayedTip
 * is fed by pointer moves: moved() restarts a timer, and show() asks the view for the text when it
 * fires.
 */
#include "views/desktop/plantrail/plantrail_gantt_paint.h"

#include <QtCore/QRectF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace palvero::plantrail_gantt_ui {

using plantrail_gantt::Tone;

QColor withOpacity(const QColor &color, double opacity)
{
    QColor out = color;
    // Multiplies rather than replaces the alpha: a colour at 0.5 with opacity 0.4 ends at 0.2.
    out.setAlphaF(float(color.alphaF() * opacity));
    return out;
}

QColor tertiaryOf(const ThemeColors &theme)
{
    return theme.tertiary.isValid() ? theme.tertiary : theme.secondary;
}

QColor mutedOf(const ThemeColors &theme)
{
    return theme.onSurfaceVariant.isValid() ? theme.onSurfaceVariant : theme.onSurface;
}

QColor highestSurfaceOf(const ThemeColors &theme)
{
    return theme.surfaceContainerHighest.isValid() ? theme.surfaceContainerHighest : theme.surface;
}

BarColors barColors(const ThemeColors &theme, const plantrail_gantt::Deviation &deviation,
                    bool pending, bool critical)
{
    QColor base;
    double opacity = 0.85;
    switch (plantrail_gantt::deviationTone(deviation)) {
    case Tone::primary:
        base = theme.primary;
        break;
    case Tone::error:
        base = theme.error;
        opacity = 0.82;
        break;
    case Tone::orange:
        base = QColor(0xFF, 0x98, 0x00);
        opacity = 0.8;
        break;
    case Tone::green:
        base = QColor(0x4C, 0xAF, 0x50);
        opacity = 0.78;
        break;
    case Tone::tertiary:
        base = tertiaryOf(theme);
        opacity = 0.78;
        break;
    }
    // A pending bar keeps the hue of its deviation and is only fainter, whereas a critical one
    // drops that hue for the error colour.
    if (pending)
        return {withOpacity(base, 0.3), withOpacity(base, 0.25)};
    if (critical)
        return {withOpacity(theme.error, 0.78), withOpacity(theme.error, 0.55)};
    return {withOpacity(base, opacity),
            withOpacity(base, plantrail_gantt::strongDeviationBorder(deviation) ? 0.55 : 0.35)};
}

void paintSpinner(QPainter &painter, const QPointF &centre, double diameter, double stroke,
                  const QColor &color, int angle)
{
    painter.save();
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half the stroke lies outside the arc's path, so the radius is reduced to fit: diameter 20
    // and stroke 2 give 9, and the ring's outer edge lands on 10.
    const double r = (diameter - stroke) / 2;
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the minus makes a growing
    // angle turn clockwise. The 270 degree span leaves a quarter open.
    painter.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -angle * 16, 270 * 16);
    painter.restore();
}

void paintLinkGlyph(QPainter &painter, const QRectF &box, const QColor &color)
{
    // Two chain links side by side with a bar through them, on a 24-unit grid 18 px across.
    painter.save();
    // A 28 px box gives 18, hence a scale of 0.75, and the pen of 2 units is drawn 1.5 px wide.
    const double size = std::min({box.width(), box.height(), 18.0});
    painter.translate(box.center() - QPointF(size / 2, size / 2));
    painter.scale(size / 24, size / 24);
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath links;
    links.moveTo(10.5, 7);
    links.lineTo(7, 7);
    // Starts at the top of the circle and sweeps through its left side; the right link sweeps the
    // other way.
    links.arcTo(QRectF(2, 7, 10, 10), 90, 180);
    links.lineTo(10.5, 17);
    links.moveTo(13.5, 7);
    links.lineTo(17, 7);
    links.arcTo(QRectF(12, 7, 10, 10), 90, -180);
    links.lineTo(13.5, 17);
    links.moveTo(8, 12);
    links.lineTo(16, 12);
    painter.drawPath(links);
    painter.restore();
}

void paintChevron(QPainter &painter, const QRectF &box, bool up, const QColor &color)
{
    painter.save();
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF c = box.center();
    const double s = box.width() * 0.18;
    // y grows downwards, so -1 puts the tip above the ends. A 32 px box gives s = 5.76, with the
    // tip 2.88 px above the centre.
    const double dir = up ? -1 : 1;
    painter.drawPolyline(QList<QPointF>{{c.x() - s, c.y() - dir * s / 2},
                                        {c.x(), c.y() + dir * s / 2},
                                        {c.x() + s, c.y() - dir * s / 2}});
    painter.restore();
}

DelayedTip::DelayedTip(QWidget *view, std::function<QString(const QPoint &)> textAt)
    : QObject(view), _view(view), _textAt(std::move(textAt))
{
    _timer.setSingleShot(true);
    _timer.setInterval(kDelayMs);
    connect(&_timer, &QTimer::timeout, this, &DelayedTip::show);
}

void DelayedTip::moved(const QPoint &pos)
{
    // A repeated event at the same point must not restart the delay, or the tip might not appear.
    if (pos == _pos && _timer.isActive())
        return;
    _pos = pos;
    // Moving within the same cell keeps its tip on screen instead of making it flicker.
    if (QToolTip::isVisible() && _view && _textAt(pos) == QToolTip::text())
        return;
    QToolTip::hideText();
    _timer.start();
}

void DelayedTip::hide()
{
    _timer.stop();
    QToolTip::hideText();
}

void DelayedTip::show()
{
    // The view may have been hidden or destroyed while the timer ran.
    if (!_view || !_view->isVisible())
        return;
    const QString text = _textAt(_pos);
    if (text.trimmed().isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(_view->mapToGlobal(_pos), text, _view);
}

} // namespace palvero::plantrail_gantt_ui
