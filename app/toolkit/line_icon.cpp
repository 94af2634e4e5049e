/*
 * Draws the toolkit's icons from vector strokes and fills laid out on a square grid of 24 units, y
 * pointing down. An icon value becomes a drawing with two paths, one stroked and one filled, which
 * is then scaled into whatever box is asked for. Painting straight into a painter builds the paths
 * anew on each call, while icons requested as `QIcon` by value go through the global pixmap cache.
 * Callers with a drawing of their own use the same painting code but get no caching.
 */
#include "toolkit/line_icon.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QPixmap>
#include <QtGui/QPixmapCache>
#include <QtGui/QPolygonF>

#include <cmath>
#include <numbers>
#include <utility>

namespace palvero {

// The first point starts the path and the others extend it; an empty list gives an empty path. The
// path is not closed, so outlines below repeat their first point or call `closeSubpath`. With the
// round caps and joins used for painting, both ways look alike.
QPainterPath linePolyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

QPainterPath lineCircle(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

namespace {

// The coordinates below are in this unit, and painting divides the box's side by it. Another value
// would rescale every icon without moving any of its points.
constexpr qreal kGrid = 24;
// Stroke width in grid units, so it scales with the icon: 2 at 24 pixels, 1.33 at 16. Shapes reach
// half of it beyond their coordinates.
constexpr qreal kStroke = 2;

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    return linePolyline(points);
}

QPainterPath circlePath(QPointF centre, qreal radius)
{
    return lineCircle(centre, radius);
}

/// A shield, pointed at the bottom.
QPainterPath shieldOutline()
{
    // Left and right mirror each other about x = 12, for example 19.5 against 4.5 and 16.4 against
    // 7.6. A point changed on one side needs its partner changed as well.
    QPainterPath shield;
    shield.moveTo(12, 3);
    shield.lineTo(19.5, 6);
    shield.lineTo(19.5, 11.5);
    shield.cubicTo(19.5, 16, 16.4, 19.6, 12, 21);
    shield.cubicTo(7.6, 19.6, 4.5, 16, 4.5, 11.5);
    shield.lineTo(4.5, 6);
    shield.closeSubpath();
    return shield;
}

/// A map pin, its point at the bottom.
QPainterPath pinOutline()
{
    // The head is widest, from 5 to 19, at y = 9.5. The icons built on the pin centre their marks
    // at that height, so moving it means moving them too.
    QPainterPath pin;
    pin.moveTo(12, 21);
    pin.cubicTo(8, 16.5, 5, 13, 5, 9.5);
    pin.cubicTo(5, 5.6, 8.1, 3, 12, 3);
    pin.cubicTo(15.9, 3, 19, 5.6, 19, 9.5);
    pin.cubicTo(19, 13, 16, 16.5, 12, 21);
    pin.closeSubpath();
    return pin;
}

/// A calendar sheet with its two rings and the line under its header.
QPainterPath calendarSheet()
{
    QPainterPath path;
    // The sheet spans 3.5 to 20.5 across and its header line lies at y = 10. Day marks added by
    // the calendar icons have to stay between that line and the bottom edge at 20.5.
    path.addRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
    path.addPath(polyline({{3.5, 10}, {20.5, 10}}));
    path.addPath(polyline({{8, 3}, {8, 6.5}}));
    path.addPath(polyline({{16, 3}, {16, 6.5}}));
    return path;
}

using Drawing = LineDrawing;

/// A five-pointed star with its points `outer` from the centre.
/// A padlock's body with its keyhole; its shackle ends at the body's top edge or, open, above it
/// on the right.
void padlock(Drawing &d, bool open)
{
    d.lines.addRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
    // Height at which the bow begins. Closed, it rises to y = 3.5 and its right leg comes down to
    // the body at 10.5; open, the bow sits 2 higher and the leg stops at 7, leaving a gap of 3.5.
    const qreal top = open ? 5.5 : 7.5;
    QPainterPath shackle = polyline({{8, 10.5}, {8, top}});
    // Angles count anticlockwise from three o'clock, so starting at 180 and sweeping by -180 goes
    // from the left leg over the top to the right one.
    shackle.arcTo(QRectF(8, top - 4, 8, 8), 180, -180);
    shackle.lineTo(16, open ? 7 : 10.5);
    d.lines.addPath(shackle);
    d.solid.addEllipse(QPointF(12, 15.5), 1.5, 1.5);
}

// Walks ten corners in steps of 36 degrees, alternating between the outer radius and an inner one
// of 4.2. The first angle points straight up, since y grows downwards.
QPainterPath starPath(qreal outer)
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 ? 4.2 : outer;
        const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        // The centre lies below the grid's middle because a star reaches further up than down:
        // with radius 9.5 it runs from y = 3.3 to about 20.5, which is nearly centred on 12.
        const QPointF point(12 + radius * std::cos(angle), 12.8 + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    return star;
}

// Builds the two paths for one icon. There is no default branch, so a value without a case yields
// an empty drawing, which paints nothing. Cases may assign a path or add to it; an assignment has
// to come first, as it replaces what was there.
Drawing drawingOf(LineIcon icon)
{
    Drawing d;
    switch (icon) {
    case LineIcon::add:
        d.lines.addPath(polyline({{12, 5}, {12, 19}}));
        d.lines.addPath(polyline({{5, 12}, {19, 12}}));
        break;
    // This shield is drawn half a unit taller at top and bottom than `shieldOutline`, from 2.5 to
    // 21.5, and holds a head and shoulders. Changes to the shared outline do not reach it.
    case LineIcon::adminPanelSettings: {
        QPainterPath shield;
        shield.moveTo(12, 2.5);
        shield.lineTo(19.5, 5.5);
        shield.lineTo(19.5, 11);
        shield.cubicTo(19.5, 15.5, 16.5, 19.5, 12, 21.5);
        shield.cubicTo(7.5, 19.5, 4.5, 15.5, 4.5, 11);
        shield.lineTo(4.5, 5.5);
        shield.closeSubpath();
        d.lines.addPath(shield);
        d.lines.addPath(circlePath({12, 10}, 2.2));
        QPainterPath shoulders;
        shoulders.moveTo(8.2, 16.5);
        shoulders.cubicTo(9, 14.2, 15, 14.2, 15.8, 16.5);
        d.lines.addPath(shoulders);
        break;
    }
    case LineIcon::autoAwesome: {
        // One large four-pointed spark and two small ones.
        const auto spark = [](QPointF c, qreal r) {
            // Four curves join the tips, each pulled towards the centre by a control point only
            // 0.15 of the radius away from it on both axes. That makes the sides hollow: with
            // radius 7.5 the control points sit 1.125 from the centre lines.
            QPainterPath path;
            path.moveTo(c.x(), c.y() - r);
            path.quadTo(c.x() + r * 0.15, c.y() - r * 0.15, c.x() + r, c.y());
            path.quadTo(c.x() + r * 0.15, c.y() + r * 0.15, c.x(), c.y() + r);
            path.quadTo(c.x() - r * 0.15, c.y() + r * 0.15, c.x() - r, c.y());
            path.quadTo(c.x() - r * 0.15, c.y() - r * 0.15, c.x(), c.y() - r);
            return path;
        };
        d.solid.addPath(spark({10, 13}, 7.5));
        d.solid.addPath(spark({18.5, 5.5}, 3.5));
        d.solid.addPath(spark({19, 18.5}, 2.5));
        break;
    }
    // The canopy's arc runs over the top from (3, 12) to (21, 12), and three scallops of width 6
    // lead back. Each scallop rises to y = 10.75 in its middle, so the pole starting at 10.5 meets
    // the central one.
    case LineIcon::beachAccess: {
        QPainterPath canopy;
        canopy.moveTo(3, 12);
        canopy.arcTo(QRectF(3, 3, 18, 18), 180, -180);
        canopy.quadTo(18, 9.5, 15, 12);
        canopy.quadTo(12, 9.5, 9, 12);
        canopy.quadTo(6, 9.5, 3, 12);
        d.lines.addPath(canopy);
        QPainterPath pole = polyline({{12, 10.5}, {12, 19}});
        pole.quadTo(12, 21, 10, 21);
        pole.quadTo(8.5, 21, 8.5, 19.5);
        d.lines.addPath(pole);
        break;
    }
    // The filled day is at the lower left, x from 7 to 11. `event` puts the same square at 13 to
    // 17, its mirror image about the middle, and that is the sole difference between the two.
    case LineIcon::calendarToday:
        d.lines = calendarSheet();
        d.solid.addRect(QRectF(7, 13, 4, 4));
        break;
    // The check is turned into an outline as wide as a normal stroke and cut out of the disc, so
    // the background shows through it. Painting it on top would need a second colour, which a
    // drawing does not have.
    case LineIcon::checkCircle: {
        QPainterPathStroker stroker;
        stroker.setWidth(kStroke);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        const QPainterPath check = stroker.createStroke(polyline({{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}}));
        d.solid = circlePath({12, 12}, 10).subtracted(check);
        break;
    }
    // Mirror image of `chevronRight` about x = 12: the tip lies at 9 here and at 15 there, so a
    // pair of them looks balanced.
    case LineIcon::chevronLeft:
        d.lines = polyline({{15, 6}, {9, 12}, {15, 18}});
        break;
    case LineIcon::chevronRight:
        d.lines = polyline({{9, 6}, {15, 12}, {9, 18}});
        break;
    case LineIcon::circle:
        d.lines = circlePath({12, 12}, 9);
        break;
    case LineIcon::close:
        d.lines.addPath(polyline({{6, 6}, {18, 18}}));
        d.lines.addPath(polyline({{18, 6}, {6, 18}}));
        break;
    // The rear sheet is left open where the front one overlaps it. Strokes have no fill behind
    // them, so a complete rear outline would show through the front sheet.
    case LineIcon::contentCopy:
        d.lines.addRoundedRect(QRectF(8.5, 8.5, 11.5, 12.5), 1.5, 1.5);
        d.lines.addPath(polyline({{5, 16.5}, {4.5, 16.5}, {4.5, 4.5}, {15.5, 4.5}, {15.5, 5}}));
        break;
    // `deleteOutline` repeats these five strokes with the same coordinates; the two look alike
    // only as long as both are changed together.
    case LineIcon::deleteBin:
        d.lines.addPath(polyline({{4, 6.5}, {20, 6.5}}));
        d.lines.addPath(polyline({{9.5, 6.5}, {9.5, 4}, {14.5, 4}, {14.5, 6.5}}));
        d.lines.addPath(polyline({{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}}));
        d.lines.addPath(polyline({{10, 10.5}, {10, 16.5}}));
        d.lines.addPath(polyline({{14, 10.5}, {14, 16.5}}));
        break;
    case LineIcon::description: {
        // One stroke goes round the sheet, across the cut corner, back to (14, 3) and then down
        // and right to draw the fold. The fold is 4 by 4 units.
        QPainterPath sheet = polyline({{14, 3}, {6, 3}, {6, 21}, {18, 21}, {18, 7}, {14, 3}, {14, 7}, {18, 7}});
        d.lines.addPath(sheet);
        d.lines.addPath(polyline({{9, 12}, {15, 12}}));
        d.lines.addPath(polyline({{9, 16}, {15, 16}}));
        break;
    }
    // The arrow's shaft ends at the tip of its head, (12, 15), and the tray lies at y = 20.
    // `upload` keeps the tray and turns the arrow round, with its tip at y = 4.
    case LineIcon::download:
        d.lines.addPath(polyline({{12, 4}, {12, 15}}));
        d.lines.addPath(polyline({{7, 10}, {12, 15}, {17, 10}}));
        d.lines.addPath(polyline({{5, 20}, {19, 20}}));
        break;
    case LineIcon::event:
        d.lines = calendarSheet();
        d.solid.addRect(QRectF(13, 13, 4, 4));
        break;
    // The check stays inside the sheet's lower part: it lies between y = 13 and 17.5, clear of the
    // header line at 10 and the bottom edge at 20.5.
    case LineIcon::eventAvailable:
        d.lines = calendarSheet();
        d.lines.addPath(polyline({{8.5, 15}, {11, 17.5}, {15.5, 13}}));
        break;
    case LineIcon::eventBusy:
        d.lines = calendarSheet();
        d.lines.addPath(polyline({{9.5, 13}, {14.5, 18}}));
        d.lines.addPath(polyline({{14.5, 13}, {9.5, 18}}));
        break;
    case LineIcon::lock:
        padlock(d, false);
        break;
    case LineIcon::lockOpen:
        padlock(d, true);
        break;
    case LineIcon::mail:
        d.lines.addRoundedRect(QRectF(3, 5.5, 18, 13), 1.5, 1.5);
        d.lines.addPath(polyline({{3.5, 6.5}, {12, 13}, {20.5, 6.5}}));
        break;
    // The head is centred on x = 10 rather than 12 to leave room for the plus, whose centre is
    // (19.5, 9) with arms of 3. The arms end at 22.5, and the stroke's round cap at 23.5.
    case LineIcon::personAdd: {
        d.lines.addPath(circlePath({10, 8}, 3.6));
        QPainterPath shoulders;
        shoulders.moveTo(3, 20);
        shoulders.cubicTo(4, 14, 16, 14, 17, 20);
        shoulders.closeSubpath();
        d.lines.addPath(shoulders);
        d.lines.addPath(polyline({{19.5, 6}, {19.5, 12}}));
        d.lines.addPath(polyline({{16.5, 9}, {22.5, 9}}));
        break;
    }
    case LineIcon::person: {
        d.lines.addPath(circlePath({12, 8}, 3.8));
        QPainterPath shoulders;
        shoulders.moveTo(4.5, 20);
        // A cubic curve does not reach its control points. With ends at y = 20 and controls at 14,
        // the shoulders peak at 15.5, below the head, which ends at 11.8.
        shoulders.cubicTo(5.5, 14, 18.5, 14, 19.5, 20);
        shoulders.closeSubpath();
        d.lines.addPath(shoulders);
        break;
    }
    // The triangle's box is centred on 13.5, to the right of the middle, but its centre of gravity
    // is near 11.7. This makes it look centred beside symmetrical icons.
    case LineIcon::play: {
        QPainterPath triangle = polyline({{8, 5}, {19, 12}, {8, 19}});
        triangle.closeSubpath();
        d.solid = triangle;
        break;
    }
    case LineIcon::playlistAddCheck:
        // Three list lines, the last one short beside a check.
        d.lines.addPath(polyline({{3.5, 6}, {15.5, 6}}));
        d.lines.addPath(polyline({{3.5, 11}, {15.5, 11}}));
        d.lines.addPath(polyline({{3.5, 16}, {9.5, 16}}));
        d.lines.addPath(polyline({{12.5, 16}, {15.5, 19}, {21, 13}}));
        break;
    case LineIcon::save:
        d.lines.addPath(polyline({{4, 4}, {16.5, 4}, {20, 7.5}, {20, 20}, {4, 20}, {4, 4}}));
        d.lines.addPath(polyline({{7.5, 4}, {7.5, 8.5}, {14.5, 8.5}, {14.5, 4}}));
        d.lines.addPath(circlePath({12, 14.5}, 2.5));
        break;
    case LineIcon::schedule:
        d.lines.addPath(circlePath({12, 12}, 9));
        d.lines.addPath(polyline({{12, 7}, {12, 12}, {15.5, 14}}));
        break;
    // The handle starts about 6.4 from the lens's centre, where the lens has radius 6. It lies
    // within the ring's stroke, so the two join without a line inside the lens.
    case LineIcon::search:
        d.lines.addPath(circlePath({10, 10}, 6));
        d.lines.addPath(polyline({{14.5, 14.5}, {20, 20}}));
        break;
    case LineIcon::star:
        d.solid = starPath(9.5);
        break;
    case LineIcon::starOutline:
        // A little smaller, so that the stroke keeps the outline within the filled star's size.
        d.lines = starPath(9.2);
        break;
    case LineIcon::stop:
        d.solid.addRoundedRect(QRectF(6, 6, 12, 12), 1, 1);
        break;
    // Arrowhead and bend share the point (4.5, 9.5), so the shaft leaves from the tip. The bend
    // runs right, turns down through two curves that meet at (20, 15), and comes back along y =
    // 20.
    case LineIcon::undo: {
        QPainterPath arrow = polyline({{9, 5}, {4.5, 9.5}, {9, 14}});
        d.lines.addPath(arrow);
        QPainterPath bend = polyline({{4.5, 9.5}, {14, 9.5}});
        bend.cubicTo(17.5, 9.5, 20, 12, 20, 15);
        bend.cubicTo(20, 18, 17.5, 20, 14, 20);
        bend.lineTo(11, 20);
        d.lines.addPath(bend);
        break;
    }
    // The inner lines at 9 and 15 divide the frame from 3 to 21 into three columns of 6.
    case LineIcon::viewWeek:
        d.lines.addRoundedRect(QRectF(3, 5, 18, 14), 1.5, 1.5);
        d.lines.addPath(polyline({{9, 5}, {9, 19}}));
        d.lines.addPath(polyline({{15, 5}, {15, 19}}));
        break;
    case LineIcon::pdfDocument:
        d.lines.addPath(polyline({{14, 3}, {6, 3}, {6, 21}, {19, 21}, {19, 8}, {14, 3}, {14, 8}, {19, 8}}));
        d.lines.addPath(polyline({{9, 13}, {16, 13}}));
        d.lines.addPath(polyline({{9, 17}, {14, 17}}));
        break;
    case LineIcon::checkBadge: {
        // A seal: sixteen points alternately on two radii around the check.
        QPolygonF seal;
        for (int i = 0; i < 16; ++i) {
            // Steps of 22.5 degrees, clockwise from the top because of the sine for x and the
            // negative cosine for y. The first point is (12, 2.5), on the outer radius; the next,
            // on the inner one, is about (15.1, 4.6).
            const qreal angle = M_PI * i / 8;
            const qreal radius = i % 2 == 0 ? 9.5 : 8;
            seal << QPointF(12 + radius * std::sin(angle), 12 - radius * std::cos(angle));
        }
        // Adding a polygon to a path does not close it, so the first corner is repeated to draw
        // the last edge.
        seal << seal.first();
        d.lines.addPolygon(seal);
        d.lines.addPath(polyline({{8.5, 12}, {11, 14.5}, {15.5, 9.5}}));
        break;
    }
    case LineIcon::moreVertical:
        for (const qreal y : {5.0, 12.0, 19.0})
            d.solid.addPath(circlePath({12, y}, 2));
        break;
    // The outline returns to the pencil's point at (4, 20). The short stroke runs parallel to the
    // blunt end, both 3.5 across and 3.5 down, and so marks off the end piece squarely.
    case LineIcon::edit:
        d.lines.addPath(polyline({{4, 20}, {4.5, 16}, {15.5, 5}, {19, 8.5}, {8, 19.5}, {4, 20}}));
        d.lines.addPath(polyline({{13, 7.5}, {16.5, 11}}));
        break;
    case LineIcon::deleteOutline:
        d.lines.addPath(polyline({{4, 6.5}, {20, 6.5}}));
        d.lines.addPath(polyline({{9.5, 6.5}, {9.5, 4}, {14.5, 4}, {14.5, 6.5}}));
        d.lines.addPath(polyline({{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}}));
        d.lines.addPath(polyline({{10, 10.5}, {10, 16.5}}));
        d.lines.addPath(polyline({{14, 10.5}, {14, 16.5}}));
        break;
    // Both states share the eye and pupil and differ by the slash alone, so switching between them
    // does not shift the picture.
    case LineIcon::visibility:
    case LineIcon::visibilityOff: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        eye.cubicTo(5, 7.5, 8.5, 5.5, 12, 5.5);
        eye.cubicTo(15.5, 5.5, 19, 7.5, 21.5, 12);
        eye.cubicTo(19, 16.5, 15.5, 18.5, 12, 18.5);
        eye.cubicTo(8.5, 18.5, 5, 16.5, 2.5, 12);
        d.lines.addPath(eye);
        d.lines.addPath(circlePath({12, 12}, 3));
        if (icon == LineIcon::visibilityOff)
            d.lines.addPath(polyline({{4, 3.5}, {20, 20.5}}));
        break;
    }
    case LineIcon::receipt:
        // The torn lower edge alternates between y = 21 and 19.5 on its way from right to left.
        // The last point repeats the first to close the outline.
        d.lines.addPath(polyline({{5, 3}, {19, 3}, {19, 21}, {16.5, 19.5}, {14, 21}, {12, 19.5}, {10, 21},
                                  {7.5, 19.5}, {5, 21}, {5, 3}}));
        d.lines.addPath(polyline({{8.5, 8}, {15.5, 8}}));
        d.lines.addPath(polyline({{8.5, 12}, {15.5, 12}}));
        break;
    case LineIcon::refresh: {
        QPainterPath arc;
        // An arc drawn on an empty path would first draw a line from the origin, so the path is
        // moved to the arc's start. This applies wherever a path here begins with an arc.
        arc.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 45);
        // From 45 degrees, 300 anticlockwise, which leaves a gap of 60 at the right. The start
        // point is about (17.3, 6.7), exactly where the arrowhead's corner is drawn; changing
        // circle or angle means moving the arrowhead.
        arc.arcTo(QRectF(4.5, 4.5, 15, 15), 45, 300);
        d.lines.addPath(arc);
        d.lines.addPath(polyline({{17.3, 2.5}, {17.3, 6.7}, {13.1, 6.7}}));
        break;
    }
    // `trendingDown` is the same picture mirrored about y = 12: heights of matching points add up
    // to 24, such as 17.5 and 6.5. Changing one breaks the pair.
    case LineIcon::trendingUp:
        d.lines.addPath(polyline({{3, 17.5}, {9, 11.5}, {13, 15.5}, {21, 7.5}}));
        d.lines.addPath(polyline({{15, 7.5}, {21, 7.5}, {21, 13.5}}));
        break;
    case LineIcon::trendingDown:
        d.lines.addPath(polyline({{3, 6.5}, {9, 12.5}, {13, 8.5}, {21, 16.5}}));
        d.lines.addPath(polyline({{15, 16.5}, {21, 16.5}, {21, 10.5}}));
        break;
    case LineIcon::showChart:
        d.lines.addPath(polyline({{3, 18}, {8.5, 11}, {13, 15}, {21, 5}}));
        d.lines.addPath(polyline({{3, 21}, {21, 21}}));
        break;
    // The clasp runs from x = 14 to 21 and so shares its right edge with the wallet's body. The
    // flap rises from the top edge at y = 6 and returns to it.
    case LineIcon::wallet:
        d.lines.addRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
        d.lines.addPath(polyline({{5, 6}, {16, 3}, {17, 6}}));
        d.lines.addRoundedRect(QRectF(14, 11, 7, 4.5), 1.5, 1.5);
        break;
    case LineIcon::receiptLong:
        d.lines.addPath(polyline({{6, 2.5}, {18, 2.5}, {18, 21.5}, {16, 20}, {14, 21.5}, {12, 20}, {10, 21.5},
                                  {8, 20}, {6, 21.5}, {6, 2.5}}));
        for (const qreal y : {7.0, 10.5, 14.0})
            d.lines.addPath(polyline({{9, y}, {15, y}}));
        break;
    case LineIcon::requestQuote:
        d.lines.addPath(polyline({{14, 3}, {5, 3}, {5, 21}, {19, 21}, {19, 8}, {14, 3}, {14, 8}, {19, 8}}));
        d.lines.addPath(polyline({{12, 10}, {12, 18}}));
        d.lines.addPath(polyline({{14, 11.5}, {10.5, 11.5}, {10.5, 14}, {13.5, 14}, {13.5, 16.5}, {10, 16.5}}));
        break;
    case LineIcon::factCheck:
        d.lines.addRoundedRect(QRectF(2.5, 4, 19, 16), 2, 2);
        d.lines.addPath(polyline({{6, 9}, {11, 9}}));
        d.lines.addPath(polyline({{6, 14}, {11, 14}}));
        d.lines.addPath(polyline({{13.5, 12}, {15.5, 14}, {19, 9.5}}));
        break;
    // The gable's outline ends where it began, at (3, 9). Four columns stand 4 apart, symmetrical
    // about the middle, and stop short of both gable and base line so that the round caps do not
    // merge with them.
    case LineIcon::accountBalance:
        d.lines.addPath(polyline({{3, 9}, {12, 3.5}, {21, 9}, {3, 9}}));
        for (const qreal x : {6.0, 10.0, 14.0, 18.0})
            d.lines.addPath(polyline({{x, 11.5}, {x, 17.5}}));
        d.lines.addPath(polyline({{3, 20.5}, {21, 20.5}}));
        break;
    case LineIcon::donutLarge: {
        QPainterPath ring;
        ring.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 90);
        // The ring sweeps 280 degrees anticlockwise from the top and ends at 10 degrees, leaving
        // the upper right open. The short line drawn below links its start at (12, 3.5) with the
        // top of the inner circle at (12, 8.5).
        ring.arcTo(QRectF(3.5, 3.5, 17, 17), 90, 280);
        d.lines.addPath(ring);
        d.lines.addPath(circlePath({12, 12}, 3.5));
        d.lines.addPath(polyline({{12, 3.5}, {12, 8.5}}));
        break;
    }
    case LineIcon::category:
        d.lines.addPath(polyline({{12, 3}, {17, 11}, {7, 11}, {12, 3}}));
        d.lines.addPath(circlePath({16.5, 17}, 3.5));
        d.lines.addRect(QRectF(4, 14, 6.5, 6.5));
        break;
    // The stroke of the mark ends at y = 14, or 15 with its round cap, and the dot begins at 15.8.
    // The gap is small, so a thicker stroke would close it.
    case LineIcon::warning:
        d.lines.addPath(polyline({{12, 3}, {21.5, 20}, {2.5, 20}, {12, 3}}));
        d.lines.addPath(polyline({{12, 9.5}, {12, 14}}));
        d.solid.addPath(circlePath({12, 17}, 1.2));
        break;
    // The bolt looks the same after half a turn about (12, 12): each corner has a partner, such as
    // (5.5, 13.5) and (18.5, 10.5).
    case LineIcon::bolt:
        d.lines.addPath(polyline({{13.5, 2.5}, {5.5, 13.5}, {11.5, 13.5}, {10.5, 21.5}, {18.5, 10.5}, {12.5, 10.5},
                                  {13.5, 2.5}}));
        break;
    // The wheels are filled because an outline of radius 1.6 would leave almost no hole under a
    // stroke of 2. The arrow sits inside the basket, between its sides.
    case LineIcon::shoppingCartCheckout:
        d.lines.addPath(polyline({{2.5, 4}, {5, 4}, {7.5, 15.5}, {18, 15.5}, {20.5, 7.5}, {6, 7.5}}));
        d.solid.addPath(circlePath({8.5, 19.5}, 1.6));
        d.solid.addPath(circlePath({17, 19.5}, 1.6));
        d.lines.addPath(polyline({{11, 11.5}, {16, 11.5}}));
        d.lines.addPath(polyline({{14, 9.5}, {16, 11.5}, {14, 13.5}}));
        break;
    case LineIcon::assessment:
        d.lines.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
        d.lines.addPath(polyline({{8, 16.5}, {8, 12}}));
        d.lines.addPath(polyline({{12, 16.5}, {12, 7.5}}));
        d.lines.addPath(polyline({{16, 16.5}, {16, 10}}));
        break;
    // Each step begins at the height where the one before ended: 18 to 13, 13 to 8, 8 to 4. The
    // last bar covers the whole way from 18 to 4, the total of the three.
    case LineIcon::waterfallChart:
        d.lines.addPath(polyline({{3, 21}, {21, 21}}));
        d.lines.addRect(QRectF(4, 13, 3, 5));
        d.lines.addRect(QRectF(9, 8, 3, 5));
        d.lines.addRect(QRectF(14, 4, 3, 4));
        d.lines.addRect(QRectF(18.5, 4, 2, 14));
        break;
    case LineIcon::upload:
        d.lines.addPath(polyline({{12, 16}, {12, 4}}));
        d.lines.addPath(polyline({{7, 9}, {12, 4}, {17, 9}}));
        d.lines.addPath(polyline({{5, 20}, {19, 20}}));
        break;
    // The two arrows turn into each other by half a turn about (12, 12), so the tips at (19, 8)
    // and (5, 16) balance.
    case LineIcon::swapHoriz:
        d.lines.addPath(polyline({{4, 8}, {19, 8}}));
        d.lines.addPath(polyline({{15.5, 4.5}, {19, 8}, {15.5, 11.5}}));
        d.lines.addPath(polyline({{20, 16}, {5, 16}}));
        d.lines.addPath(polyline({{8.5, 12.5}, {5, 16}, {8.5, 19.5}}));
        break;
    // The board's outline stops at (18.5, 10) on the right and (11, 21) at the bottom. The clock,
    // which spans 12.5 to 21.5 both ways, fills the open corner without lines running through it.
    case LineIcon::pendingActions:
        d.lines.addPath(polyline({{15, 4.5}, {18.5, 4.5}, {18.5, 10}}));
        d.lines.addPath(polyline({{9, 4.5}, {5.5, 4.5}, {5.5, 21}, {11, 21}}));
        d.lines.addRoundedRect(QRectF(9, 3, 6, 3), 1, 1);
        d.lines.addPath(circlePath({17, 17}, 4.5));
        d.lines.addPath(polyline({{17, 14.5}, {17, 17}, {18.8, 18.2}}));
        break;
    // Lines of 16, 10 and 4 units, each centred on x = 12.
    case LineIcon::filterList:
        d.lines.addPath(polyline({{4, 7}, {20, 7}}));
        d.lines.addPath(polyline({{7, 12}, {17, 12}}));
        d.lines.addPath(polyline({{10, 17}, {14, 17}}));
        break;
    case LineIcon::group: {
        d.lines.addPath(circlePath({9, 8.5}, 3.2));
        QPainterPath front;
        front.moveTo(3, 19.5);
        front.cubicTo(3.8, 14.5, 14.2, 14.5, 15, 19.5);
        front.closeSubpath();
        d.lines.addPath(front);
        QPainterPath back;
        back.arcMoveTo(QRectF(13, 5.3, 6.4, 6.4), 120);
        // Starts at the upper left and sweeps 240 degrees clockwise, leaving out the third that
        // faces the person in front. This head has the front head's radius of 3.2 and height, so
        // the rear person appears level with the front one.
        back.arcTo(QRectF(13, 5.3, 6.4, 6.4), 120, -240);
        d.lines.addPath(back);
        d.lines.addPath(polyline({{17.5, 14.6}, {19.8, 15.6}, {21, 19.5}}));
        break;
    }
    case LineIcon::repeat:
        d.lines.addPath(polyline({{4, 11}, {4, 7.5}, {18.5, 7.5}}));
        d.lines.addPath(polyline({{15.5, 4.5}, {18.5, 7.5}, {15.5, 10.5}}));
        d.lines.addPath(polyline({{20, 13}, {20, 16.5}, {5.5, 16.5}}));
        d.lines.addPath(polyline({{8.5, 13.5}, {5.5, 16.5}, {8.5, 19.5}}));
        break;
    case LineIcon::badge:
        d.lines.addRoundedRect(QRectF(3, 7, 18, 13.5), 2, 2);
        d.lines.addRoundedRect(QRectF(9.5, 3.5, 5, 5), 1, 1);
        d.lines.addPath(circlePath({8.5, 13}, 2));
        d.lines.addPath(polyline({{5.5, 18}, {6.5, 16.5}, {10.5, 16.5}, {11.5, 18}}));
        d.lines.addPath(polyline({{14, 12.5}, {18, 12.5}}));
        d.lines.addPath(polyline({{14, 16}, {17, 16}}));
        break;
    // The sheet is drawn here instead of with `calendarSheet` because its lower right corner must
    // stay open for the circling arrow. The right edge ends at y = 10 and the bottom edge at x =
    // 11.
    case LineIcon::eventRepeat: {
        d.lines.addPath(polyline({{20.5, 10}, {20.5, 7}, {19, 5}, {5, 5}, {3.5, 7}, {3.5, 19}, {5, 20.5}, {11, 20.5}}));
        d.lines.addPath(polyline({{3.5, 10}, {20.5, 10}}));
        d.lines.addPath(polyline({{8, 3}, {8, 6.5}}));
        d.lines.addPath(polyline({{16, 3}, {16, 6.5}}));
        QPainterPath circling;
        circling.arcMoveTo(QRectF(13, 13, 8, 8), 90);
        // Three quarters of a circle anticlockwise from the top, leaving the upper right quarter
        // open. The arrowhead's tip is the arc's start, (17, 13).
        circling.arcTo(QRectF(13, 13, 8, 8), 90, 270);
        d.lines.addPath(circling);
        d.lines.addPath(polyline({{15, 11.5}, {17, 13}, {15, 14.5}}));
        break;
    }
    // Bar above, dot below; `info` has the dot above the bar. The dot is filled, since at this
    // size a stroked circle would come out larger than intended.
    case LineIcon::errorOutline:
        d.lines.addPath(circlePath({12, 12}, 9));
        d.lines.addPath(polyline({{12, 7.5}, {12, 13}}));
        d.solid.addPath(circlePath({12, 16.5}, 1.2));
        break;
    case LineIcon::history: {
        d.lines.addPath(polyline({{4.2, 9}, {4.2, 13}, {8, 13}}));
        QPainterPath arc;
        arc.arcMoveTo(QRectF(4, 3.5, 17, 17), 200);
        // A negative sweep goes clockwise: from 200 degrees on the left, over the top, to 230. The
        // remaining gap of 30 degrees lies at the lower left, just below the arrowhead.
        arc.arcTo(QRectF(4, 3.5, 17, 17), 200, -330);
        d.lines.addPath(arc);
        d.lines.addPath(polyline({{12.5, 8}, {12.5, 12}, {15.5, 14}}));
        break;
    }
    case LineIcon::check:
        d.lines = polyline({{5, 12.5}, {9.5, 17}, {19, 7.5}});
        break;
    case LineIcon::send: {
        // The fourth point, (5.5, 12), notches the tail, and the centre line starts from that
        // notch.
        QPainterPath plane = polyline({{3.5, 4.5}, {21, 12}, {3.5, 19.5}, {5.5, 12}, {3.5, 4.5}});
        d.lines.addPath(plane);
        d.lines.addPath(polyline({{5.5, 12}, {12, 12}}));
        break;
    }
    case LineIcon::sick:
        // A face with closed eyes and a thermometer in the corner of its mouth.
        d.lines.addPath(circlePath({11, 11}, 8));
        d.lines.addPath(polyline({{7.5, 9.5}, {9.5, 9.5}}));
        d.lines.addPath(polyline({{12.5, 9.5}, {14.5, 9.5}}));
        d.lines.addPath(polyline({{8.5, 14.5}, {12.5, 14.5}}));
        d.lines.addPath(polyline({{13.5, 15}, {20, 20.5}}));
        d.solid.addPath(circlePath({20, 20.5}, 1.5));
        break;
    case LineIcon::menu:
        for (const qreal y : {6.5, 12.0, 17.5})
            d.lines.addPath(polyline({{4, y}, {20, y}}));
        break;
    // The outline runs anticlockwise from the top, and the curves at the lower right dent it
    // inwards. The four dabs of paint are filled separately and keep clear of that dent.
    case LineIcon::palette: {
        QPainterPath board;
        board.moveTo(12, 3.5);
        board.cubicTo(6.8, 3.5, 3.5, 7.3, 3.5, 12);
        board.cubicTo(3.5, 16.7, 7.3, 20.5, 12, 20.5);
        board.cubicTo(13.4, 20.5, 14, 19.6, 13.4, 18.4);
        board.cubicTo(12.6, 16.8, 13.6, 15.5, 15.3, 15.5);
        board.lineTo(17, 15.5);
        board.cubicTo(19, 15.5, 20.5, 14, 20.5, 11.8);
        board.cubicTo(20.5, 7.2, 16.7, 3.5, 12, 3.5);
        d.lines.addPath(board);
        d.solid.addPath(circlePath({7.8, 11.5}, 1.4));
        d.solid.addPath(circlePath({10.2, 7.6}, 1.4));
        d.solid.addPath(circlePath({14.6, 7.6}, 1.4));
        d.solid.addPath(circlePath({17, 11}, 1.4));
        break;
    }
    // The lines at y = 7.5 and 16.5 are chords of the globe. At 4.5 from the centre its half width
    // is about 7.2, so strokes from 5 to 19 end on the circle rather than beyond it.
    case LineIcon::language: {
        d.lines.addPath(circlePath({12, 12}, 8.5));
        d.lines.addEllipse(QPointF(12, 12), 3.6, 8.5);
        d.lines.addPath(polyline({{3.5, 12}, {20.5, 12}}));
        d.lines.addPath(polyline({{5, 7.5}, {19, 7.5}}));
        d.lines.addPath(polyline({{5, 16.5}, {19, 16.5}}));
        break;
    }
    case LineIcon::keyboard:
        d.lines.addRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        for (const qreal x : {6.0, 9.33, 12.67, 16.0}) {
            d.solid.addRect(QRectF(x - 0.9, 8.6, 1.8, 1.8));
            d.solid.addRect(QRectF(x - 0.9, 11.6, 1.8, 1.8));
        }
        // Continues the loop's columns: they are 3.33 apart, so the fifth is centred near 19.33
        // and its left side lies at about 18.4.
        d.solid.addRect(QRectF(18.4, 8.6, 1.8, 1.8));
        d.solid.addRect(QRectF(18.4, 11.6, 1.8, 1.8));
        d.lines.addPath(polyline({{8, 15.5}, {16, 15.5}}));
        break;
    case LineIcon::notifications: {
        QPainterPath bell;
        bell.moveTo(5, 17.5);
        bell.lineTo(6.5, 15.5);
        bell.lineTo(6.5, 11);
        bell.cubicTo(6.5, 7.6, 8.8, 5, 12, 5);
        bell.cubicTo(15.2, 5, 17.5, 7.6, 17.5, 11);
        bell.lineTo(17.5, 15.5);
        bell.lineTo(19, 17.5);
        bell.closeSubpath();
        d.lines.addPath(bell);
        d.lines.addPath(polyline({{12, 3}, {12, 5}}));
        QPainterPath clapper;
        clapper.moveTo(10, 19.5);
        clapper.cubicTo(10.3, 21, 13.7, 21, 14, 19.5);
        d.lines.addPath(clapper);
        break;
    }
    case LineIcon::shield:
        d.lines.addPath(shieldOutline());
        break;
    // The plain shield with an information mark in it: the dot at y = 8 stands above the bar,
    // which starts at 11.
    case LineIcon::privacyTip:
        d.lines.addPath(shieldOutline());
        d.lines.addPath(polyline({{12, 11}, {12, 16}}));
        d.solid.addPath(circlePath({12, 8}, 1.2));
        break;
    case LineIcon::info:
        d.lines.addPath(circlePath({12, 12}, 8.5));
        d.lines.addPath(polyline({{12, 11}, {12, 16.5}}));
        d.solid.addPath(circlePath({12, 7.8}, 1.2));
        break;
    case LineIcon::logout:
        d.lines.addPath(polyline({{10, 4}, {5, 4}, {5, 20}, {10, 20}}));
        d.lines.addPath(polyline({{9.5, 12}, {20, 12}}));
        d.lines.addPath(polyline({{16, 8}, {20, 12}, {16, 16}}));
        break;
    // The two blocks share the wall at x = 11. Windows are 1.8 squares: two columns centred on
    // 14.5 and 17 in the tall block, one centred on 8 in the low block, halfway between its walls.
    case LineIcon::apartment:
        d.lines.addPath(polyline({{3.5, 20.5}, {20.5, 20.5}}));
        d.lines.addPath(polyline({{5, 20.5}, {5, 8}, {11, 8}, {11, 20.5}}));
        d.lines.addPath(polyline({{11, 20.5}, {11, 3.5}, {19, 3.5}, {19, 20.5}}));
        for (const qreal y : {7.5, 11.0, 14.5}) {
            d.solid.addRect(QRectF(13.6, y - 0.9, 1.8, 1.8));
            d.solid.addRect(QRectF(16.1, y - 0.9, 1.8, 1.8));
        }
        d.solid.addRect(QRectF(7.1, 11.1, 1.8, 1.8));
        d.solid.addRect(QRectF(7.1, 14.6, 1.8, 1.8));
        break;
    case LineIcon::supportAgent: {
        d.lines.addPath(circlePath({12, 11}, 4));
        QPainterPath band;
        band.arcMoveTo(QRectF(4.5, 3.5, 15, 15), 180);
        // The headband goes clockwise over the top from (4.5, 11) to (19.5, 11). Both ends lie
        // inside the ear pads drawn next, which keeps band and pads connected.
        band.arcTo(QRectF(4.5, 3.5, 15, 15), 180, -180);
        d.lines.addPath(band);
        d.lines.addRoundedRect(QRectF(3.5, 10, 2.5, 4.5), 1, 1);
        d.lines.addRoundedRect(QRectF(18, 10, 2.5, 4.5), 1, 1);
        d.lines.addPath(polyline({{19.2, 14.5}, {19.2, 16}, {16, 18.5}, {13, 18.5}}));
        QPainterPath shoulders;
        shoulders.moveTo(5, 21.5);
        shoulders.cubicTo(5.8, 18.5, 8, 17, 10, 16.8);
        d.lines.addPath(shoulders);
        break;
    }
    // The plus is centred on (12, 9.5) with arms of 2.7, the middle of the pin's head. `place`
    // puts its circle at the same point.
    case LineIcon::addLocation:
        d.lines.addPath(pinOutline());
        d.lines.addPath(polyline({{12, 6.8}, {12, 12.2}}));
        d.lines.addPath(polyline({{9.3, 9.5}, {14.7, 9.5}}));
        break;
    case LineIcon::addBusiness:
        d.lines.addPath(polyline({{3.5, 9}, {4.5, 4}, {17.5, 4}, {18.5, 9}}));
        d.lines.addPath(polyline({{3.5, 9}, {18.5, 9}}));
        d.lines.addPath(polyline({{5, 9}, {5, 20}, {13, 20}}));
        d.lines.addPath(polyline({{5, 14.5}, {12, 14.5}, {12, 9}}));
        d.lines.addPath(polyline({{18, 13}, {18, 21}}));
        d.lines.addPath(polyline({{14, 17}, {22, 17}}));
        break;
    // Two rows of three filled squares, 1.8 wide and centred on x = 8, 12 and 16. The rows run
    // from 12.6 to 14.4 and from 16.1 to 17.9, below the header line.
    case LineIcon::calendarMonth:
        d.lines.addPath(calendarSheet());
        for (const qreal x : {8.0, 12.0, 16.0}) {
            d.solid.addRect(QRectF(x - 0.9, 12.6, 1.8, 1.8));
            d.solid.addRect(QRectF(x - 0.9, 16.1, 1.8, 1.8));
        }
        break;
    // The frame is open at its upper right, between (10.5, 5) and (19, 13.5), so that the arrow
    // can leave through the corner at (19, 5).
    case LineIcon::openInNew:
        d.lines.addPath(polyline({{10.5, 5}, {5, 5}, {5, 19}, {19, 19}, {19, 13.5}}));
        d.lines.addPath(polyline({{11, 13}, {19, 5}}));
        d.lines.addPath(polyline({{13.5, 5}, {19, 5}, {19, 10.5}}));
        break;
    case LineIcon::place:
        d.lines.addPath(pinOutline());
        d.lines.addPath(circlePath({12, 9.5}, 2.4));
        break;
    case LineIcon::arrowBack:
        d.lines.addPath(polyline({{20, 12}, {4.5, 12}}));
        d.lines.addPath(polyline({{11, 5.5}, {4.5, 12}, {11, 18.5}}));
        break;
    case LineIcon::settings: {
        // Eight teeth on a ring, the hub left open.
        QPainterPath gear;
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * std::numbers::pi / 4;
            const QPointF dir(std::cos(a), std::sin(a));
            // Each tooth starts on the ring of radius 6.2 and ends at 9. Moving the path for each
            // keeps them separate strokes; drawing on would connect neighbouring teeth.
            gear.moveTo(QPointF(12, 12) + dir * 6.2);
            gear.lineTo(QPointF(12, 12) + dir * 9);
        }
        d.lines.addPath(gear);
        d.lines.addPath(circlePath({12, 12}, 6.2));
        d.lines.addPath(circlePath({12, 12}, 2.6));
        break;
    }
    // The links end about 2.56 from the centres of the dots, whose radius is 2.5. They touch the
    // rims without showing inside the hollow circles.
    case LineIcon::share:
        d.lines.addPath(circlePath({17.5, 5.5}, 2.5));
        d.lines.addPath(circlePath({6.5, 12}, 2.5));
        d.lines.addPath(circlePath({17.5, 18.5}, 2.5));
        d.lines.addPath(polyline({{8.7, 10.7}, {15.3, 6.8}}));
        d.lines.addPath(polyline({{8.7, 13.3}, {15.3, 17.2}}));
        break;
    // The shoulders start and end about 8.7 from the centre, within the stroke of the ring of
    // radius 9, so they seem to grow out of it.
    case LineIcon::accountCircle: {
        d.lines.addPath(circlePath({12, 12}, 9));
        d.lines.addPath(circlePath({12, 10}, 3));
        QPainterPath shoulders;
        shoulders.moveTo(6.3, 18.6);
        shoulders.cubicTo(8, 14.8, 16, 14.8, 17.7, 18.6);
        d.lines.addPath(shoulders);
        break;
    }
    // Mirror image of `expandLess` about y = 12, so a toggle between the two keeps its size and
    // place.
    case LineIcon::expandMore:
        d.lines.addPath(polyline({{7, 10}, {12, 15}, {17, 10}}));
        break;
    case LineIcon::timer:
        // A stopwatch: the dial, its crown and the hand.
        d.lines.addPath(circlePath({12, 13.5}, 7.5));
        d.lines.addPath(polyline({{9.5, 2.5}, {14.5, 2.5}}));
        d.lines.addPath(polyline({{12, 13.5}, {12, 9}}));
        d.lines.addPath(polyline({{18, 6.5}, {19.5, 5}}));
        break;
    case LineIcon::assignmentInd: {
        // A clipboard with a person on it.
        d.lines.addRoundedRect(QRectF(4.5, 4.5, 15, 17), 2, 2);
        d.lines.addRoundedRect(QRectF(9, 2.5, 6, 3.5), 1, 1);
        d.lines.addPath(circlePath({12, 11}, 2.3));
        QPainterPath shoulders;
        shoulders.moveTo(7.8, 18);
        shoulders.cubicTo(8.6, 15, 15.4, 15, 16.2, 18);
        d.lines.addPath(shoulders);
        break;
    }
    case LineIcon::documentScanner:
        // A page between the scanner's four corner marks.
        d.lines.addPath(polyline({{3, 7}, {3, 3}, {7, 3}}));
        d.lines.addPath(polyline({{17, 3}, {21, 3}, {21, 7}}));
        d.lines.addPath(polyline({{21, 17}, {21, 21}, {17, 21}}));
        d.lines.addPath(polyline({{7, 21}, {3, 21}, {3, 17}}));
        d.lines.addRoundedRect(QRectF(7, 6.5, 10, 11), 1, 1);
        d.lines.addPath(polyline({{9.5, 10}, {14.5, 10}}));
        d.lines.addPath(polyline({{9.5, 13.5}, {14.5, 13.5}}));
        break;
    case LineIcon::wavingHand: {
        // An open hand, raised and tilted, with two motion strokes beside it.
        QPainterPath hand;
        hand.moveTo(8, 20);
        hand.cubicTo(5, 17.5, 4.5, 14, 6.5, 11.5);
        hand.lineTo(5, 8.5);
        // Each finger is a separate stroke that begins at the palm, so the pen is lifted between
        // them. The last one returns to (13, 13) and runs down the side to (8, 20), where the
        // outline began.
        hand.moveTo(6.5, 11.5);
        hand.lineTo(7.5, 5);
        hand.moveTo(9, 11);
        hand.lineTo(11, 4);
        hand.moveTo(11.5, 11.5);
        hand.lineTo(14, 5.5);
        hand.moveTo(13, 13);
        hand.lineTo(16.5, 9.5);
        hand.moveTo(13, 13);
        hand.cubicTo(14, 17.5, 12, 20.5, 8, 20);
        d.lines.addPath(hand);
        d.lines.addPath(polyline({{17.5, 3}, {20, 5.5}}));
        d.lines.addPath(polyline({{18, 14.5}, {20.5, 17}}));
        break;
    }
    case LineIcon::lightbulb: {
        QPainterPath bulb;
        bulb.moveTo(9, 17);
        bulb.lineTo(9, 15);
        bulb.cubicTo(6.5, 13.7, 5.5, 11.5, 5.5, 9.5);
        bulb.cubicTo(5.5, 5.9, 8.4, 3, 12, 3);
        bulb.cubicTo(15.6, 3, 18.5, 5.9, 18.5, 9.5);
        bulb.cubicTo(18.5, 11.5, 17.5, 13.7, 15, 15);
        bulb.lineTo(15, 17);
        // Draws the bottom edge from (15, 17) back to (9, 17); the stroke at y = 20.5 forms the
        // base below it.
        bulb.closeSubpath();
        d.lines.addPath(bulb);
        d.lines.addPath(polyline({{9.5, 20.5}, {14.5, 20.5}}));
        break;
    }
    case LineIcon::manageAccounts: {
        // A person with a small gear at the lower right.
        d.lines.addPath(circlePath({9.5, 8}, 3.8));
        QPainterPath shoulders;
        shoulders.moveTo(2.5, 20);
        // The shoulders stay open and end at x = 12, because the gear's teeth reach left to 14 and
        // a full outline would cross them.
        shoulders.cubicTo(3, 15.5, 8, 14, 12, 14.8);
        d.lines.addPath(shoulders);
        QPainterPath teeth;
        for (int i = 0; i < 6; ++i) {
            const qreal a = i * std::numbers::pi / 3;
            const QPointF dir(std::cos(a), std::sin(a));
            teeth.moveTo(QPointF(18, 17.5) + dir * 2.6);
            teeth.lineTo(QPointF(18, 17.5) + dir * 4);
        }
        d.lines.addPath(teeth);
        d.lines.addPath(circlePath({18, 17.5}, 2.6));
        break;
    }
    case LineIcon::dragIndicator:
        for (const qreal x : {9.0, 15.0}) {
            for (const qreal y : {6.0, 12.0, 18.0})
                d.solid.addEllipse(QPointF(x, y), 1.7, 1.7);
        }
        break;
    case LineIcon::tune:
        for (const auto &[y, knob] : {std::pair{6.0, 15.0}, std::pair{12.0, 8.0}, std::pair{18.0, 13.0}}) {
            // The track is interrupted 2.2 on either side of the knob, its radius, since a hollow
            // circle would not hide a line beneath it. For the knob at 15 it runs from 3.5 to 12.8
            // and from 17.2 to 20.5.
            d.lines.addPath(polyline({{3.5, y}, {knob - 2.2, y}}));
            d.lines.addPath(polyline({{knob + 2.2, y}, {20.5, y}}));
            d.lines.addPath(circlePath({knob, y}, 2.2));
        }
        break;
    // Has the same ring as `circle`, with a filled dot of half its radius added, so checking a
    // choice does not move its outline.
    case LineIcon::radioChecked:
        d.lines = circlePath({12, 12}, 9);
        d.solid.addEllipse(QPointF(12, 12), 4.5, 4.5);
        break;
    case LineIcon::backspace: {
        QPainterPath tag = polyline({{8, 5}, {20.5, 5}, {20.5, 19}, {8, 19}, {2.5, 12}});
        tag.closeSubpath();
        d.lines.addPath(tag);
        d.lines.addPath(polyline({{11, 9}, {17, 15}}));
        d.lines.addPath(polyline({{17, 9}, {11, 15}}));
        break;
    }
    // Four squares of 6.5 with gaps of 3, together spanning 4 to 20 both ways.
    case LineIcon::gridView:
        d.lines.addRoundedRect(QRectF(4, 4, 6.5, 6.5), 1, 1);
        d.lines.addRoundedRect(QRectF(13.5, 4, 6.5, 6.5), 1, 1);
        d.lines.addRoundedRect(QRectF(4, 13.5, 6.5, 6.5), 1, 1);
        d.lines.addRoundedRect(QRectF(13.5, 13.5, 6.5, 6.5), 1, 1);
        break;
    case LineIcon::sentimentSatisfied: {
        d.lines.addPath(circlePath({12, 12}, 9));
        d.solid.addEllipse(QPointF(9, 10), 1.3, 1.3);
        d.solid.addEllipse(QPointF(15, 10), 1.3, 1.3);
        QPainterPath smile;
        smile.moveTo(8.2, 14.2);
        smile.cubicTo(9.5, 17, 14.5, 17, 15.8, 14.2);
        d.lines.addPath(smile);
        break;
    }
    // The rear part stops at (18.5, 10.5), where the tilted front flap begins to cover it. The
    // flap is a closed outline and shares the lower left corner.
    case LineIcon::folderOpen:
        d.lines.addPath(polyline({{3.5, 18.5}, {3.5, 5.5}, {9, 5.5}, {11, 7.5}, {18.5, 7.5}, {18.5, 10.5}}));
        d.lines.addPath(polyline({{3.5, 18.5}, {6.5, 10.5}, {21, 10.5}, {18, 18.5}, {3.5, 18.5}}));
        break;
    case LineIcon::expandLess:
        d.lines.addPath(polyline({{7, 14}, {12, 9}, {17, 14}}));
        break;
    }
    return d;
}

} // namespace

// Fits the 24-unit grid into the largest square the box can hold, centred, so an icon is never
// stretched. An empty box paints nothing. The painter's state is put back at the end, including
// pen, brush and transform.
void paintLineDrawing(QPainter &painter, const LineDrawing &drawing, const QRectF &box,
                      const QColor &color)
{
    const qreal side = qMin(box.width(), box.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the grid's origin to the square's corner before scaling. In a box of 48 by 24 the side
    // is 24 and the square starts 12 from the left.
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / kGrid, side / kGrid);
    if (!drawing.lines.isEmpty()) {
        // The pen's width goes through the scaling as well, so strokes keep their proportion to
        // the shape.
        QPen pen(color, kStroke);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(drawing.lines);
    }
    // Fills come after strokes and without a pen, which would otherwise make each of them larger
    // by half a stroke all round.
    if (!drawing.solid.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(drawing.solid);
    }
    painter.restore();
}

namespace {

QPixmap linePixmap(const LineDrawing &drawing, const QColor &color, int size)
{
    // Twice the size in pixels, matched by the device pixel ratio set below: size 24 gives 48 by
    // 48 pixels that still count as 24 by 24. High-density screens then get real detail.
    QImage image(size * 2, size * 2, QImage::Format_ARGB32_Premultiplied);
    // A new image holds undefined pixels, and the drawing covers only some of them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintLineDrawing(painter, drawing, QRectF(image.rect()), color);
    // Painting has to be finished before the image's pixels are taken.
    painter.end();
    // An image keeps the paint engine it was drawn with for as long as it lives: the pixmap
    // takes a copy of the pixels only.
    QPixmap pixmap = QPixmap::fromImage(image.copy());
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

} // namespace

// Not cached: a caller's drawing has no value that could serve as a key, so each call renders
// again. Callers that need the icon often should keep the result.
QIcon lineIcon(const LineDrawing &drawing, const QColor &color, int size)
{
    return QIcon(linePixmap(drawing, color, size));
}

// Paints vectors directly at the painter's own resolution, with no pixmap in between, and
// therefore bypasses the cache.
void paintLineIcon(QPainter &painter, LineIcon icon, const QRectF &box, const QColor &color)
{
    paintLineDrawing(painter, drawingOf(icon), box, color);
}

QIcon lineIcon(LineIcon icon, const QColor &color, int size)
{
    // Every row of every list asks for the same few icons: they share one pixmap, and through
    // it the copies the icon engine scales from it.
    const QString key = QStringLiteral("palvero.lineIcon:%1:%2:%3")
                            .arg(int(icon))
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(size);
    QPixmap pixmap;
    // The key holds everything the pixels depend on: icon, colour with its alpha, and size. Icon 0
    // in opaque red at 24 gives `palvero.lineIcon:0:ffff0000:24`. A new parameter that alters the
    // picture must go into the key, or callers would get each other's icons.
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = linePixmap(drawingOf(icon), color, size);
        // The cache may drop entries at any time. The local pixmap is used for the icon either
        // way, and a dropped one is rendered again on the next request.
        QPixmapCache::insert(key, pixmap);
    }
    return QIcon(pixmap);
}

} // namespace palvero
