/*
 * Draws the chat's icons from coordinates in code rather than from image files. chatIcon hands the
 * enum value to drawingOf, which fills a LineDrawing, and passes the result to the toolkit's
 * lineIcon with the colour and size. The shapes are laid out around the point (12, 12) with y
 * growing downwards; outlines go into lines and small dots into solid. No state is kept between
 * calls, so the same arguments build the same drawing anew.
 */
#include "views/common/chat/chat_icons.h"

#include "toolkit/line_icon.h"

#include <QtGui/QTransform>

namespace palvero::chat {

namespace {

QPainterPath head(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// One cubic curve from the left foot to the right one, with both control points at the height of
// rise. Such a curve climbs only three quarters of the way: shoulders(6.5, 17.5, 19.5, 5.5) has
// its top at 19.5 - 0.75 * 5.5 = 15.375, not at 14.
QPainterPath shoulders(qreal left, qreal right, qreal bottom, qreal rise)
{
    QPainterPath path;
    path.moveTo(left, bottom);
    path.cubicTo(left, bottom - rise, right, bottom - rise, right, bottom);
    return path;
}

LineDrawing drawingOf(ChatIcon icon)
{
    LineDrawing d;
    switch (icon) {
    case ChatIcon::groups:
        d.lines.addPath(head({12, 8.5}, 3));
        d.lines.addPath(shoulders(6.5, 17.5, 19.5, 5.5));
        d.lines.addPath(head({5, 10}, 2));
        d.lines.addPath(head({19, 10}, 2));
        // moveTo starts a new subpath, so the side strokes are not joined to the circles added
        // before. The two sides mirror each other about x = 12 (1.5 and 22.5, 4.5 and 19.5); move
        // one and the other must follow.
        d.lines.moveTo(1.5, 18.5);
        d.lines.lineTo(1.5, 17);
        d.lines.quadTo(1.5, 14.8, 4.5, 14.8);
        d.lines.moveTo(22.5, 18.5);
        d.lines.lineTo(22.5, 17);
        d.lines.quadTo(22.5, 14.8, 19.5, 14.8);
        break;
    case ChatIcon::people:
        d.lines.addPath(head({9, 8}, 3.2));
        d.lines.addPath(shoulders(2.5, 15.5, 19.5, 6.5));
        d.lines.addPath(head({16.5, 8.5}, 2.5));
        d.lines.moveTo(17, 13.8);
        d.lines.cubicTo(19.8, 14.2, 21.5, 16.2, 21.5, 19.5);
        break;
    case ChatIcon::groupAdd:
        d.lines.addPath(head({9, 8}, 3.2));
        d.lines.addPath(shoulders(2.5, 15.5, 19.5, 6.5));
        d.lines.addPath(linePolyline({{19, 7}, {19, 13}}));
        d.lines.addPath(linePolyline({{16, 10}, {22, 10}}));
        break;
    case ChatIcon::chatBubble: {
        QPainterPath bubble;
        bubble.moveTo(6, 4);
        bubble.lineTo(18, 4);
        bubble.quadTo(20.5, 4, 20.5, 6.5);
        bubble.lineTo(20.5, 14);
        bubble.quadTo(20.5, 16.5, 18, 16.5);
        bubble.lineTo(11.5, 16.5);
        // The tail: out to its tip at (7, 20.5), then straight back up to the bottom edge, which
        // goes on to the left corner.
        bubble.lineTo(7, 20.5);
        bubble.lineTo(7, 16.5);
        bubble.lineTo(6, 16.5);
        bubble.quadTo(3.5, 16.5, 3.5, 14);
        bubble.lineTo(3.5, 6.5);
        bubble.quadTo(3.5, 4, 6, 4);
        bubble.closeSubpath();
        d.lines.addPath(bubble);
        break;
    }
    case ChatIcon::arrowBack:
        d.lines.addPath(linePolyline({{20, 12}, {4.5, 12}}));
        d.lines.addPath(linePolyline({{11, 5.5}, {4.5, 12}, {11, 18.5}}));
        break;
    case ChatIcon::arrowForward:
        d.lines.addPath(linePolyline({{4, 12}, {19.5, 12}}));
        d.lines.addPath(linePolyline({{13, 5.5}, {19.5, 12}, {13, 18.5}}));
        break;
    case ChatIcon::expandMore:
        d.lines.addPath(linePolyline({{6.5, 9.5}, {12, 15}, {17.5, 9.5}}));
        break;
    case ChatIcon::check:
        d.lines.addPath(linePolyline({{4.5, 12.5}, {9.5, 17.5}, {19.5, 7}}));
        break;
    case ChatIcon::link: {
        QPainterPath left;
        left.moveTo(10.5, 16.5);
        left.lineTo(7, 16.5);
        // Angles run counter-clockwise from three o'clock, so 270 is the bottom of the circle and
        // -180 sweeps clockwise over the left side to the top. The rectangle's bottom middle is
        // (7, 16.5), exactly where the line before ends; otherwise arcTo would add a joining line.
        left.arcTo(QRectF(2.5, 7.5, 9, 9), 270, -180);
        left.lineTo(10.5, 7.5);
        QPainterPath right;
        right.moveTo(13.5, 7.5);
        right.lineTo(17, 7.5);
        right.arcTo(QRectF(12.5, 7.5, 9, 9), 90, -180);
        right.lineTo(13.5, 16.5);
        d.lines.addPath(left);
        d.lines.addPath(right);
        d.lines.addPath(linePolyline({{8.5, 12}, {15.5, 12}}));
        break;
    }
    case ChatIcon::openInBrowser:
        // The window's outline is left open between x = 9 and x = 15 at the bottom, where the
        // arrow's shaft passes at x = 12.
        d.lines.addPath(linePolyline({{9, 20}, {5, 20}, {3.5, 18.5}, {3.5, 5.5}, {5, 4}, {19, 4}, {20.5, 5.5},
                                      {20.5, 18.5}, {19, 20}, {15, 20}}));
        d.lines.addPath(linePolyline({{3.5, 8}, {20.5, 8}}));
        d.lines.addPath(linePolyline({{12, 20.5}, {12, 11.5}}));
        d.lines.addPath(linePolyline({{8.8, 14.7}, {12, 11.5}, {15.2, 14.7}}));
        break;
    case ChatIcon::attachFile: {
        QPainterPath clip;
        clip.moveTo(15.5, 7);
        clip.lineTo(15.5, 16);
        clip.cubicTo(15.5, 20.7, 8.5, 20.7, 8.5, 16);
        clip.lineTo(8.5, 5.5);
        clip.cubicTo(8.5, 2.2, 13.5, 2.2, 13.5, 5.5);
        clip.lineTo(13.5, 15.5);
        clip.cubicTo(13.5, 17.3, 10.5, 17.3, 10.5, 15.5);
        clip.lineTo(10.5, 7);
        // The clip is drawn upright and then turned by 40 degrees. QTransform applies the last
        // call first: the centre moves to the origin, the shape turns, and the centre moves back,
        // so (12, 12) stays in place.
        d.lines.addPath(QTransform().translate(12, 12).rotate(40).translate(-12, -12).map(clip));
        break;
    }
    case ChatIcon::insertDriveFile:
        // A single stroke: it runs round the sheet back to (14, 3), then down and across to draw
        // the folded corner.
        d.lines.addPath(linePolyline({{14, 3}, {6, 3}, {6, 21}, {19, 21}, {19, 8}, {14, 3}, {14, 8}, {19, 8}}));
        break;
    case ChatIcon::mood:
        d.lines.addPath(head({12, 12}, 9));
        d.solid.addPath(head({9, 10}, 1.3));
        d.solid.addPath(head({15, 10}, 1.3));
        d.lines.moveTo(8, 14.5);
        d.lines.quadTo(12, 18.5, 16, 14.5);
        break;
    case ChatIcon::error:
        d.lines.addPath(head({12, 12}, 9));
        d.lines.addPath(linePolyline({{12, 7.5}, {12, 13}}));
        d.solid.addPath(head({12, 16.5}, 1.3));
        break;
    }
    return d;
}

} // namespace

QIcon chatIcon(ChatIcon icon, const QColor &color, int size)
{
    return lineIcon(drawingOf(icon), color, size);
}

} // namespace palvero::chat
