/*
 * Draws line icons from code: strokes and a few filled shapes laid out in a 24-unit square.
 * plantrailLineIcon() has render() make one pixmap for each pair of pixel scale and button state;
 * render() scales its painter so that 24 units fill the pixmap, and drawGlyph() draws the shape.
 * Since pen widths and the font size are in the same units, they grow with the icon. A new glyph
 * needs its own case in drawGlyph(), as the switch has no default and an unhandled value gives a
 * transparent icon.
 */
#include "views/desktop/plantrail/plantrail_line_icons.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

#include <tuple>

namespace palvero {

namespace {

constexpr int kScale = 2;

// A sheet with a folded corner, inset in a 24-unit square.
QPainterPath sheet()
{
    QPainterPath path;
    path.moveTo(6, 3);
    path.lineTo(14, 3);
    path.lineTo(19, 8);
    path.lineTo(19, 21);
    path.lineTo(6, 21);
    path.closeSubpath();
    // The fold is an open subpath of its own; together with the slanted edge of the outline it
    // forms the corner's triangle.
    path.moveTo(14, 3);
    path.lineTo(14, 8);
    path.lineTo(19, 8);
    return path;
}

// Expects a painter already scaled to 24 units. It leaves pen, brush and font changed, so one
// painter should not be used for a second drawing that relies on them.
void drawGlyph(QPainter &painter, PlantrailGlyph glyph, const QColor &color)
{
    // The width is in units too: an icon of 20 pixels gets lines of 1.8 * 20 / 24 = 1.5 pixels.
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case PlantrailGlyph::file:
        painter.drawPath(sheet());
        painter.drawLine(QPointF(9, 13), QPointF(16, 13));
        painter.drawLine(QPointF(9, 16.5), QPointF(16, 16.5));
        break;
    case PlantrailGlyph::pdf: {
        painter.drawPath(sheet());
        QFont font(QStringLiteral("DejaVu Sans"));
        // A pixel size is scaled by the painter like the lines; a point size would also depend on
        // the screen's resolution.
        font.setPixelSize(6);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(4, 11, 17, 8), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    case PlantrailGlyph::image:
        painter.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        painter.drawEllipse(QPointF(8.5, 9.5), 1.6, 1.6);
        painter.drawPolyline(QPolygonF({QPointF(4, 18), QPointF(10, 12), QPointF(14, 16),
                                        QPointF(16, 14), QPointF(20, 18)}));
        break;
    case PlantrailGlyph::preview: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        // A quadratic curve goes only halfway to its control point: with ends at 12 and controls
        // at 2 and 22, the lids reach y 7 and 17.
        eye.quadTo(12, 2, 21.5, 12);
        eye.quadTo(12, 22, 2.5, 12);
        painter.drawPath(eye);
        // Set after the outline is drawn, so that only the pupil is filled.
        painter.setBrush(color);
        painter.drawEllipse(QPointF(12, 12), 2.6, 2.6);
        break;
    }
    case PlantrailGlyph::download:
        painter.drawLine(QPointF(12, 3.5), QPointF(12, 15));
        painter.drawPolyline(QPolygonF({QPointF(7, 10.5), QPointF(12, 15.5), QPointF(17, 10.5)}));
        painter.drawPolyline(QPolygonF({QPointF(4.5, 16), QPointF(4.5, 20), QPointF(19.5, 20),
                                        QPointF(19.5, 16)}));
        break;
    case PlantrailGlyph::remove:
        painter.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        painter.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5),
                                        QPointF(15, 6.5)}));
        painter.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5),
                                        QPointF(18, 6.5)}));
        painter.drawLine(QPointF(10, 10), QPointF(10, 17));
        painter.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case PlantrailGlyph::attach: {
        QPainterPath clip;
        // One continuous line. Each arcTo() starts exactly where the line before it ends, for
        // example at (15.5, 16) on the right of its rectangle; otherwise Qt would add a joining
        // line. Negative sweeps run clockwise, so the turns go round the bottom, the top and the
        // bottom again.
        clip.moveTo(15.5, 7);
        clip.lineTo(15.5, 16);
        clip.arcTo(QRectF(9.5, 13, 6, 6), 0, -180);
        clip.lineTo(9.5, 5.5);
        clip.arcTo(QRectF(9.5, 2.5, 9, 6), 180, -180);
        clip.lineTo(18.5, 16.5);
        clip.arcTo(QRectF(6.5, 10.5, 12, 12), 0, -180);
        clip.lineTo(6.5, 8);
        painter.drawPath(clip);
        break;
    }
    case PlantrailGlyph::refresh: {
        // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock. The arc
        // runs from 60 to 350 degrees, and the arrowhead covers its start near (15.8, 5.5).
        painter.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(QPolygonF({QPointF(14, 2.5), QPointF(19.5, 5.5), QPointF(14.5, 9.5)}));
        break;
    }
    case PlantrailGlyph::openInNew:
        painter.drawPolyline(QPolygonF({QPointF(11, 4.5), QPointF(4.5, 4.5), QPointF(4.5, 19.5),
                                        QPointF(19.5, 19.5), QPointF(19.5, 13)}));
        painter.drawLine(QPointF(11, 13), QPointF(19.5, 4.5));
        painter.drawPolyline(QPolygonF({QPointF(14, 4.5), QPointF(19.5, 4.5), QPointF(19.5, 10)}));
        break;
    case PlantrailGlyph::calendar:
    case PlantrailGlyph::today:
        painter.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        painter.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        painter.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        painter.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        // Both glyphs share the sheet above; this one marks a single day with a square, and the
        // break leaves the switch before the calendar's dots.
        if (glyph == PlantrailGlyph::today) {
            painter.drawRect(QRectF(7, 12.5, 4.5, 4.5));
            break;
        }
        for (const QPointF &day : {QPointF(8, 13.5), QPointF(12, 13.5), QPointF(16, 13.5),
                                   QPointF(8, 17), QPointF(12, 17)})
            painter.drawEllipse(day, 1.1, 1.1);
        break;
    case PlantrailGlyph::flagOutlined:
    case PlantrailGlyph::flagFilled:
        painter.drawLine(QPointF(6, 3.5), QPointF(6, 20.5));
        // Set after the pole. Both flags keep the same outline, so switching between them does not
        // shift the shape.
        if (glyph == PlantrailGlyph::flagFilled)
            painter.setBrush(color);
        painter.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(14, 4), QPointF(14.6, 6.5),
                                       QPointF(19.5, 6.5), QPointF(19.5, 15), QPointF(13, 15),
                                       QPointF(12.4, 12.5), QPointF(6, 12.5)}));
        break;
    case PlantrailGlyph::fitScreen:
        // dx and dy are signs that point from the corner into the square: the top right one has -1
        // and 1, giving (21, 8.5), (21, 5), (17.5, 5).
        for (const auto &[corner, dx, dy] :
             {std::tuple{QPointF(3, 5), 1, 1}, std::tuple{QPointF(21, 5), -1, 1},
              std::tuple{QPointF(3, 19), 1, -1}, std::tuple{QPointF(21, 19), -1, -1}})
            painter.drawPolyline(QPolygonF({corner + QPointF(0, dy * 3.5), corner,
                                            corner + QPointF(dx * 3.5, 0)}));
        painter.drawRoundedRect(QRectF(7.5, 9, 9, 6), 1, 1);
        break;
    case PlantrailGlyph::addTask:
        // Runs from 65 to 360 degrees and leaves the upper right open for the plus sign.
        painter.drawArc(QRectF(3.5, 5, 16, 16), 65 * 16, 295 * 16);
        painter.drawPolyline(QPolygonF({QPointF(7.8, 12.8), QPointF(10.6, 15.6), QPointF(16, 10.2)}));
        // The painter holds a copy of the pen, so a new width counts only after setPen() is called
        // again.
        pen.setWidthF(2);
        painter.setPen(pen);
        painter.drawLine(QPointF(19, 2.5), QPointF(19, 8.5));
        painter.drawLine(QPointF(16, 5.5), QPointF(22, 5.5));
        break;
    case PlantrailGlyph::tag:
        painter.drawPolygon(QPolygonF({QPointF(3.5, 3.5), QPointF(11.5, 3.5), QPointF(20.5, 12.5),
                                       QPointF(12.5, 20.5), QPointF(3.5, 11.5)}));
        painter.drawEllipse(QPointF(8, 8), 1.5, 1.5);
        break;
    case PlantrailGlyph::add:
        pen.setWidthF(2.2);
        painter.setPen(pen);
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case PlantrailGlyph::search:
        painter.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        pen.setWidthF(2.2);
        painter.setPen(pen);
        // Starts just outside the circle, whose rim crosses the diagonal at about 14.7.
        painter.drawLine(QPointF(15, 15), QPointF(20, 20));
        break;
    case PlantrailGlyph::close:
        pen.setWidthF(2.2);
        painter.setPen(pen);
        painter.drawLine(QPointF(6, 6), QPointF(18, 18));
        painter.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    }
}

// Returns a pixmap of size * scale pixels that still counts as `size` wide in layouts: size 20 at
// scale 2 has 40 pixels and a painter factor of 40 / 24.
QPixmap render(PlantrailGlyph glyph, const QColor &color, int size, int scale)
{
    QPixmap pixmap(size * scale, size * scale);
    // A new pixmap has undefined content, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size * scale / 24.0, size * scale / 24.0);
    drawGlyph(painter, glyph, color);
    painter.end();
    // Set only after painting: a painter opened on a pixmap with ratio 2 would apply that factor
    // itself, on top of the scaling above.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

} // namespace

QIcon plantrailLineIcon(PlantrailGlyph glyph, const QColor &color, int size)
{
    // Drawn for plain and for doubled screens: scaled down, the thin lines would fade.
    QColor faded = color;
    // Replaces the colour's alpha and does not multiply it, so a translucent colour also ends at
    // 0.38.
    faded.setAlphaF(0.38f);
    QIcon icon;
    for (int scale : {1, kScale}) {
        icon.addPixmap(render(glyph, color, size, scale), QIcon::Normal);
        // Disabled buttons show the glyph faded rather than the style's grey wash.
        icon.addPixmap(render(glyph, faded, size, scale), QIcon::Disabled);
    }
    return icon;
}

// The match is exact and case-sensitive: "PDF", an empty string and unknown kinds all get the
// plain file.
PlantrailGlyph plantrailKindGlyph(const QString &kind)
{
    if (kind == u"pdf")
        return PlantrailGlyph::pdf;
    if (kind == u"image")
        return PlantrailGlyph::image;
    return PlantrailGlyph::file;
}

} // namespace palvero
