/*
 * Draws a pie from values that need not add up to anything in particular, since each is taken as a
 * share of their sum. Callers pick colours with the static helpers and hand finished slices to
 * setSlices(), which asks for a repaint; paintEvent() then draws through paintChart().
 */
#include "views/desktop/plantrail/plantrail_pie_chart.h"

#include "toolkit/theme_roles.h"

#include <QtGui/QPainter>

#include <cmath>

namespace palvero {

PlantrailPieChart::PlantrailPieChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plantrailPieChart"));
    setFixedSize(180, 180);
}

void PlantrailPieChart::setSlices(const QList<Slice> &slices, const QColor &background)
{
    // Labels are compared too, so a new label alone also counts as a change.
    if (slices == _slices && background == _background)
        return;
    _slices = slices;
    _background = background;
    ++_repaintRequests;
    update();
}

QColor PlantrailPieChart::sliceColor(const plantrail_screen::PieSlice &slice,
                                     const ThemeColors &colors)
{
    if (slice.outline)
        return colors.outline;
    // The palette repeats after eight colours: index 8 gets the primary colour again, index 9 that
    // of index 1.
    switch (slice.paletteIndex % 8) {
    case 0:
        return colors.primary;
    case 1:
        return colors.tertiary.isValid() ? colors.tertiary : colors.secondary;
    case 2:
        return QColor(0x00, 0x96, 0x88);
    case 3:
        return QColor(0xFF, 0x98, 0x00);
    case 4:
        return QColor(0x9C, 0x27, 0xB0);
    case 5:
        return QColor(0x21, 0x96, 0xF3);
    case 6:
        return QColor(0x4C, 0xAF, 0x50);
    default:
        return QColor(0xF4, 0x43, 0x36);
    }
}

QColor PlantrailPieChart::backgroundColor(const ThemeColors &colors)
{
    return colors.surfaceContainerHighest.isValid() ? colors.surfaceContainerHighest
                                                    : colors.surface;
}

void PlantrailPieChart::paintChart(QPainter &painter, const QSize &size) const
{
    const double radius = std::min(size.width(), size.height()) / 2.0 - 2;
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    double sum = 0;
    for (const Slice &slice : _slices)
        sum += slice.value;
    if (sum <= 0) {
        painter.setBrush(_background);
        painter.drawEllipse(box);
        return;
    }
    // Angles in 1/16 degree from twelve o'clock, clockwise (negative); each wedge starts where
    // the rounded end of the previous one lies, so the wedges leave no gap.
    constexpr int kTop = 90 * 16;
    double swept = 0;
    int start = kTop;
    // Each end is rounded from the running total, so rounding errors do not add up. Values 1, 1
    // and 2 end at 0, -1440 and -4320, spans of 90, 90 and 180 degrees.
    for (const Slice &slice : _slices) {
        swept += slice.value / sum;
        const int end = kTop - int(std::lround(swept * 360 * 16));
        // A slice too thin for a sixteenth of a degree has no span and is skipped.
        if (end != start) {
            painter.setBrush(slice.color);
            painter.drawPie(box, start, end - start);
        }
        start = end;
    }
}

void PlantrailPieChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintChart(painter, size());
}

} // namespace palvero
