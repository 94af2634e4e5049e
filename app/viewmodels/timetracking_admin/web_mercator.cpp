/*
 * Converts between geographic points, pixels of the whole world at a zoom, and pixels of a widget
 * showing a turned map. Conversions go through world pixels: an offset from the centre's world
 * pixel is turned by the bearing and shifted by half the widget. Drags, zooms and turns return a
 * changed copy and leave the view itself as it was.
 */
#include "viewmodels/timetracking_admin/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace palvero {

namespace {

double worldSize(double zoom)
{
    return WebMercatorView::kTileSize * std::exp2(zoom);
}

QPointF halfSize(const QSizeF &size)
{
    return {size.width() / 2, size.height() / 2};
}

} // namespace

QPointF WebMercatorView::worldPixel(const GeoPoint &point, double zoom)
{
    const double world = worldSize(zoom);
    // The clamp keeps y finite, since the tangent and 1/cos grow without bound towards the poles.
    const double lat = std::clamp(point.latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180;
    const double x = (point.longitude + 180) / 360 * world;
    // At zoom 0 the world is 256 pixels wide, so latitude 0 and longitude 0 give log(1) = 0 and
    // the pixel (128, 128).
    const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / std::numbers::pi) / 2 * world;
    return {x, y};
}

GeoPoint WebMercatorView::fromWorldPixel(const QPointF &pixel, double zoom)
{
    const double world = worldSize(zoom);
    const double longitude = pixel.x() / world * 360 - 180;
    const double n = std::numbers::pi * (1 - 2 * pixel.y() / world);
    const double latitude = std::atan(std::sinh(n)) * 180 / std::numbers::pi;
    return {std::clamp(latitude, -kMaxLatitude, kMaxLatitude), longitude};
}

QPointF WebMercatorView::turned(const QPointF &offset, double degrees)
{
    if (degrees == 0)
        return offset;
    const double angle = degrees * std::numbers::pi / 180;
    const double c = std::cos(angle);
    // With 90 degrees the offset (10, 0) becomes (0, 10): right turns to down.
    const double s = std::sin(angle);
    // Screen y points down, so this turns clockwise as seen.
    return {offset.x() * c - offset.y() * s, offset.x() * s + offset.y() * c};
}

QPointF WebMercatorView::toUnturned(const GeoPoint &point) const
{
    return worldPixel(point, zoom) - worldPixel(center, zoom) + halfSize(size);
}

QPointF WebMercatorView::toScreen(const GeoPoint &point) const
{
    return turned(worldPixel(point, zoom) - worldPixel(center, zoom), bearing) + halfSize(size);
}

GeoPoint WebMercatorView::fromScreen(const QPointF &pixel) const
{
    // Undoes toScreen in reverse order: first the shift by half the widget, then the turn.
    return fromWorldPixel(worldPixel(center, zoom) + turned(pixel - halfSize(size), -bearing), zoom);
}

QRectF WebMercatorView::unturnedCover() const
{
    const double angle = bearing * std::numbers::pi / 180;
    const double c = std::abs(std::cos(angle));
    const double s = std::abs(std::sin(angle));
    // A 400 by 200 widget turned by 90 degrees needs a cover of 200 by 400, starting at (100,
    // -100).
    const QSizeF cover(size.width() * c + size.height() * s, size.width() * s + size.height() * c);
    return {halfSize(size) - halfSize(cover), cover};
}

double WebMercatorView::metresPerPixel(double latitude) const
{
    return std::cos(latitude * std::numbers::pi / 180) * 2 * std::numbers::pi * kEarthRadiusM / worldSize(zoom);
}

QList<TileSpot> WebMercatorView::visibleTiles(int maxTileZoom) const
{
    const int z = std::clamp(int(std::lround(zoom)), 0, maxTileZoom);
    // At zoom 13.4 the tiles come from level 13 and are drawn about 338 pixels wide.
    const double side = kTileSize * std::exp2(zoom - z);
    const int count = 1 << z;
    const QPointF origin = worldPixel(center, zoom) - halfSize(size);
    const QRectF cover = unturnedCover().translated(origin);
    QList<TileSpot> tiles;
    const int firstColumn = int(std::floor(cover.left() / side));
    const int lastColumn = int(std::floor(cover.right() / side));
    // Rows don't wrap, so they are cut to the world; a view wholly above or below it yields an
    // empty list.
    const int firstRow = std::max(0, int(std::floor(cover.top() / side)));
    const int lastRow = std::min(count - 1, int(std::floor(cover.bottom() / side)));
    // The column number is wrapped but its place is not: with 8 columns, column -1 loads tile 7
    // and lies left of column 0.
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            tiles.append({z, ((column % count) + count) % count, row,
                          QRectF(column * side - origin.x(), row * side - origin.y(), side, side)});
    return tiles;
}

WebMercatorView WebMercatorView::dragged(const QPointF &delta) const
{
    WebMercatorView moved = *this;
    // The centre moves against the drag, which is first turned back from screen to map directions.
    moved.center = fromWorldPixel(worldPixel(center, zoom) - turned(delta, -bearing), zoom);
    return moved;
}

WebMercatorView WebMercatorView::zoomedAbout(const QPointF &at, double newZoom) const
{
    // The anchor must be read with the old zoom and centre, before the copy changes.
    const GeoPoint anchor = fromScreen(at);
    WebMercatorView zoomed = *this;
    zoomed.zoom = newZoom;
    zoomed.center = fromWorldPixel(worldPixel(anchor, newZoom) - turned(at - halfSize(size), -bearing), newZoom);
    return zoomed;
}

WebMercatorView WebMercatorView::rotated(double degrees) const
{
    WebMercatorView turnedView = *this;
    // fmod keeps the sign, so 10 turned by -30 gives -20, which becomes 340.
    turnedView.bearing = std::fmod(bearing + degrees, 360.0);
    if (turnedView.bearing < 0)
        turnedView.bearing += 360;
    return turnedView;
}

} // namespace palvero
