#include "views/desktop/plantrail/plantrail_gantt_paint.h"

#include <QtCore/QRectF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QWidget>

namespace palvero::plantrail_gantt_ui {

using plantrail_gantt::Tone;

QColor withOpacity(const QColor &color, double opacity)
{
    QColor out = color;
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
    const double r = (diameter - stroke) / 2;
    painter.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -angle * 16, 270 * 16);
    painter.restore();
}

void paintLinkGlyph(QPainter &painter, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.translate(box.center());
    painter.rotate(-45);
    QPen pen(color, 1.6);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double w = box.width() * 0.34;
    const double h = box.height() * 0.22;
    painter.drawRoundedRect(QRectF(-w + 1, -h / 2, w, h), h / 2, h / 2);
    painter.drawRoundedRect(QRectF(-1, -h / 2, w, h), h / 2, h / 2);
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
    if (pos == _pos && _timer.isActive())
        return;
    _pos = pos;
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
    if (!_view || !_view->isVisible())
        return;
    const QString text = _textAt(_pos);
    if (text.trimmed().isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(_view->mapToGlobal(_pos), text, _view);
}

} // namespace palvero::plantrail_gantt_ui
