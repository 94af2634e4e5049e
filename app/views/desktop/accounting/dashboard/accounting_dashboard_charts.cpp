#include "views/desktop/accounting/dashboard/accounting_dashboard_charts.h"

#include "toolkit/theme_colors_of.h"

#include <QtGui/QPainter>
#include <QtGui/QPolygonF>

#include <algorithm>
#include <cmath>

namespace palvero {

namespace {

constexpr double kSparkInset = 10;
// Outer edge of the ring over the shorter side of its drawing area: 0.45 × (1 + 0.35 / 2).
constexpr double kDonutReach = 0.45 * (1 + 0.35 / 2);

// The union of bars standing on `bottom` (a column and its top each, columns ascending) as
// rectangles, at most one per bar: a translucent fill costs per rectangle and row rather than per
// pixel, so these few cost less than a bar per column or a layer of the chart's size blended once.
QList<QRect> barSlabs(const QList<QPoint> &barTops, int bottom)
{
    struct Open {
        int start;
        int top;
    };
    QList<QRect> slabs;
    slabs.reserve(barTops.size());
    QList<Open> open; // each taller than the one below it
    open.reserve(barTops.size());
    const auto standAt = [&](int column, int top) {
        int start = column;
        while (!open.isEmpty() && open.last().top < top) {
            const Open taller = open.takeLast();
            const int below = open.isEmpty() ? top : std::min(top, open.last().top);
            slabs.append(QRect(taller.start, taller.top, column - taller.start, below - taller.top));
            start = taller.start;
        }
        if (top < bottom && (open.isEmpty() || open.last().top > top))
            open.append({start, top});
    };
    for (qsizetype i = 0; i < barTops.size(); ++i) {
        if (i > 0 && barTops[i].x() != barTops[i - 1].x() + 1)
            standAt(barTops[i - 1].x() + 1, bottom);
        standAt(barTops[i].x(), std::min(barTops[i].y(), bottom));
    }
    if (!barTops.isEmpty())
        standAt(barTops.last().x() + 1, bottom);
    return slabs;
}

// More points than pixel columns: each column is drawn as the band its points cover (the
// curve) and a bar from the band's top down (the area). On screen this is the polyline at pixel
// resolution, and it costs what the chart's width costs rather than what the series' length costs.
void paintDenseSparkline(QPainter &painter, const QSizeF &size, const QList<QPointF> &points, const QColor &color)
{
    const int bottom = qRound(size.height() - kSparkInset);
    const double halfPen = 1.25;
    // Fresh memory is dear on a first paint: the lists are sized once, one entry per column.
    const qsizetype columns = qsizetype(std::ceil(size.width())) + 1;
    QList<QRectF> bands;
    bands.reserve(columns);
    QList<QPoint> barTops;
    barTops.reserve(columns);
    qsizetype i = 0;
    double previous = points.first().y();
    while (i < points.size()) {
        const double column = std::floor(points[i].x());
        double low = std::min(previous, points[i].y());
        double high = std::max(previous, points[i].y());
        double top = points[i].y();
        while (i + 1 < points.size() && std::floor(points[i + 1].x()) == column) {
            ++i;
            low = std::min(low, points[i].y());
            high = std::max(high, points[i].y());
            top = std::min(top, points[i].y());
        }
        previous = points[i].y();
        barTops.append(QPoint(int(column), qRound(top)));
        bands.append(QRectF(column, low - halfPen, 1, high - low + 2 * halfPen));
        ++i;
    }
    const QList<QRect> area = barSlabs(barTops, bottom);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal opacity = painter.opacity();
    painter.setOpacity(opacity * 0.12);
    painter.drawRects(area.constData(), int(area.size()));
    painter.setOpacity(opacity);
    painter.drawRects(bands.constData(), int(bands.size()));
}

} // namespace

QList<DonutArc> donutArcs(const QList<DonutSegment> &segments)
{
    double sum = 0;
    for (const DonutSegment &segment : segments)
        sum += segment.amount;
    QList<DonutArc> arcs;
    if (!(sum > 0))
        return arcs;
    double start = 0;
    for (const DonutSegment &segment : segments) {
        const double sweep = segment.amount / sum * 360.0;
        arcs.append(DonutArc{segment.color, start, sweep});
        start += sweep;
    }
    return arcs;
}

DonutGeometry donutGeometry(const QRectF &area)
{
    const double radius = std::min(area.width(), area.height()) / 2 * 0.9;
    return {area.center(), radius, radius * 0.35};
}

QRectF donutAreaWithin(const QRectF &bounds)
{
    const double side = std::min(bounds.width(), bounds.height()) / (2 * kDonutReach);
    QRectF area(0, 0, side, side);
    area.moveCenter(bounds.center());
    return area;
}

void paintDonut(QPainter &painter, const QRectF &area, const QList<DonutSegment> &segments)
{
    const QList<DonutArc> arcs = donutArcs(segments);
    if (arcs.isEmpty())
        return;
    const DonutGeometry ring = donutGeometry(area);
    const QRectF circle(ring.centre.x() - ring.radius, ring.centre.y() - ring.radius, 2 * ring.radius,
                        2 * ring.radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const DonutArc &arc : arcs) {
        QPen pen(arc.color, ring.stroke, Qt::SolidLine, Qt::FlatCap);
        painter.setPen(pen);
        // Qt counts from three o'clock, anticlockwise, in sixteenths of a degree.
        painter.drawArc(circle, qRound((90.0 - arc.start) * 16), -qRound(arc.sweep * 16));
    }
    painter.restore();
}

SparklineGeometry sparklineGeometry(const QList<double> &values, const QSizeF &size)
{
    SparklineGeometry geometry;
    if (values.size() < 2)
        return geometry;
    const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
    double min = *low;
    double max = *high;
    if (min == max) {
        max += 1;
        min -= 1;
    }
    const double width = size.width() - 2 * kSparkInset;
    const double height = size.height() - 2 * kSparkInset;
    const qsizetype last = values.size() - 1;
    geometry.points.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        geometry.points.append(QPointF(kSparkInset + double(i) * width / double(last),
                                kSparkInset + (1 - (values[i] - min) / (max - min)) * height));
    geometry.zeroY = kSparkInset + max / (max - min) * height;
    geometry.min = min;
    geometry.max = max;
    return geometry;
}

void paintSparkline(QPainter &painter, const QSizeF &size, const QList<double> &values, const QColor &color)
{
    const SparklineGeometry geometry = sparklineGeometry(values, size);
    if (geometry.points.isEmpty())
        return;
    painter.save();
    // A zero line outside the range would fall beyond the chart: it is cut at the chart's edge.
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 31), 1));
    painter.drawLine(QPointF(kSparkInset, geometry.zeroY), QPointF(size.width() - kSparkInset, geometry.zeroY));

    if (double(geometry.points.size()) > size.width() - 2 * kSparkInset) {
        paintDenseSparkline(painter, size, geometry.points, color);
        painter.restore();
        return;
    }
    const QPolygonF curve(geometry.points);
    QPolygonF area = curve;
    area << QPointF(size.width() - kSparkInset, size.height() - kSparkInset)
         << QPointF(kSparkInset, size.height() - kSparkInset);
    QColor fill = color;
    fill.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // The curve's stroke covers the area's upper edge, so the fill needs no smoothing of its own.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawPolygon(area);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(curve);
    painter.restore();
}

AccountingDonutRing::AccountingDonutRing(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("donutRing"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AccountingDonutRing::setSegments(QList<DonutSegment> segments, QString centreText)
{
    _segments = std::move(segments);
    _centreText = std::move(centreText);
    update();
}

void AccountingDonutRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintDonut(painter, donutAreaWithin(QRectF(rect())), _segments);
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 1.15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(themeColorsOf(this).onSurface);
    painter.drawText(rect(), Qt::AlignCenter, _centreText);
}

AccountingSparkline::AccountingSparkline(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sparkline"));
}

void AccountingSparkline::setSeries(QList<double> values, QColor color)
{
    if (values == _values && color == _color)
        return;
    _values = std::move(values);
    _color = std::move(color);
    _drawn = QPixmap();
    ++_repaintRequests;
    update();
}

void AccountingSparkline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_values.size() < 2) {
        painter.setPen(themeColorsOf(this).onSurfaceVariant);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No data"));
        return;
    }
    // Drawn once per series, colour and size; repaints (scrolling, the busy layer) copy it.
    const qreal ratio = devicePixelRatioF();
    if (_drawn.isNull() || _drawn.deviceIndependentSize() != QSizeF(size()) || _drawn.devicePixelRatio() != ratio) {
        _drawn = QPixmap((QSizeF(size()) * ratio).toSize());
        _drawn.setDevicePixelRatio(ratio);
        _drawn.fill(Qt::transparent);
        QPainter chart(&_drawn);
        paintSparkline(chart, QSizeF(size()), _values, _color);
    }
    painter.drawPixmap(0, 0, _drawn);
}

} // namespace palvero
