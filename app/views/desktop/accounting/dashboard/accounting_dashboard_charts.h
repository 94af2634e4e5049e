#pragma once

// The dashboard's two charts, drawn directly from the given values. The geometry is kept in
// pure functions so that it can be checked without pixels.

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class QPainter;

namespace palvero {

struct DonutSegment {
    QString label;
    double amount = 0;
    QColor color;
};

/// One segment's arc in degrees, clockwise from twelve o'clock.
struct DonutArc {
    QColor color;
    double start = 0;
    double sweep = 0;
};

/// Centre, radius and stroke of the ring in a drawing area: the radius is 0.45 of the shorter
/// side, the stroke 0.35 of the radius, so the outer edge lies 0.52875 of the side from the
/// centre.
struct DonutGeometry {
    QPointF centre;
    double radius = 0;
    double stroke = 0;
};

/// The arcs of the segments over their sum; none when the sum is not above 0.
QList<DonutArc> donutArcs(const QList<DonutSegment> &segments);
DonutGeometry donutGeometry(const QRectF &area);
/// The drawing area inside `bounds` whose ring just fits the bounds (the ring reaches beyond a
/// square drawing area).
QRectF donutAreaWithin(const QRectF &bounds);
void paintDonut(QPainter &painter, const QRectF &area, const QList<DonutSegment> &segments);

/// The sparkline's points and zero line in a chart of `size`, inset by 10 on every side.
struct SparklineGeometry {
    QList<QPointF> points;
    double zeroY = 0;
    double min = 0;
    double max = 0;
};

SparklineGeometry sparklineGeometry(const QList<double> &values, const QSizeF &size);
/// Zero line, area and curve, clipped to the chart's own area; nothing below two values.
void paintSparkline(QPainter &painter, const QSizeF &size, const QList<double> &values, const QColor &color);

/// The aging ring with the total in its centre; repaints whenever it is given a segment list.
class AccountingDonutRing final : public QWidget {
    Q_OBJECT
public:
    explicit AccountingDonutRing(QWidget *parent = nullptr);
    void setSegments(QList<DonutSegment> segments, QString centreText);
    const QList<DonutSegment> &segments() const { return _segments; }
    const QString &centreText() const { return _centreText; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<DonutSegment> _segments;
    QString _centreText;
};

/// The cash-flow sparkline: "No data" below two points; repaints only when the values or the
/// colour change.
class AccountingSparkline final : public QWidget {
    Q_OBJECT
public:
    explicit AccountingSparkline(QWidget *parent = nullptr);
    void setSeries(QList<double> values, QColor color);
    const QList<double> &values() const { return _values; }
    int repaintRequests() const { return _repaintRequests; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> _values;
    QColor _color;
    int _repaintRequests = 0;
    QPixmap _drawn;
};

} // namespace palvero
