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

} // namespace

QPointF WebMercatorView::worldPixel(const GeoPoint &point, double zoom)
{
    const double world = worldSize(zoom);
    const double lat = std::clamp(point.latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180;
    const double x = (point.longitude + 180) / 360 * world;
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

QPointF WebMercatorView::toScreen(const GeoPoint &point) const
{
    const QPointF half(size.width() / 2, size.height() / 2);
    return worldPixel(point, zoom) - worldPixel(center, zoom) + half;
}

GeoPoint WebMercatorView::fromScreen(const QPointF &pixel) const
{
    const QPointF half(size.width() / 2, size.height() / 2);
    return fromWorldPixel(worldPixel(center, zoom) + pixel - half, zoom);
}

double WebMercatorView::metresPerPixel(double latitude) const
{
    return std::cos(latitude * std::numbers::pi / 180) * 2 * std::numbers::pi * kEarthRadiusM / worldSize(zoom);
}

QList<TileSpot> WebMercatorView::visibleTiles(int maxTileZoom) const
{
    const int z = std::clamp(int(std::lround(zoom)), 0, maxTileZoom);
    const double side = kTileSize * std::exp2(zoom - z);
    const int count = 1 << z;
    const QPointF origin = worldPixel(center, zoom) - QPointF(size.width() / 2, size.height() / 2);
    QList<TileSpot> tiles;
    const int firstColumn = int(std::floor(origin.x() / side));
    const int lastColumn = int(std::floor((origin.x() + size.width()) / side));
    const int firstRow = std::max(0, int(std::floor(origin.y() / side)));
    const int lastRow = std::min(count - 1, int(std::floor((origin.y() + size.height()) / side)));
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            tiles.append({z, ((column % count) + count) % count, row,
                          QRectF(column * side - origin.x(), row * side - origin.y(), side, side)});
    return tiles;
}

WebMercatorView WebMercatorView::dragged(const QPointF &delta) const
{
    WebMercatorView moved = *this;
    moved.center = fromWorldPixel(worldPixel(center, zoom) - delta, zoom);
    return moved;
}

} // namespace palvero
