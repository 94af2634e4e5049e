#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

namespace palvero {

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

/// A Web Mercator view of 256-pixel tiles: a centre and a zoom on a widget of some size.
/// Latitudes are limited to the projection's ±85.05112878°.
/// One raster tile of the standard "{z}/{x}/{y}" scheme and where it lies on screen.
struct TileSpot {
    int z = 0;
    int x = 0;
    int y = 0;
    QRectF screen;
};

struct WebMercatorView {
    static constexpr double kTileSize = 256;
    static constexpr double kEarthRadiusM = 6378137;
    static constexpr double kMaxLatitude = 85.0511287798066;

    GeoPoint center;
    double zoom = 13;
    QSizeF size;

    /// The point's place in the whole world at this zoom, in pixels.
    static QPointF worldPixel(const GeoPoint &point, double zoom);
    static GeoPoint fromWorldPixel(const QPointF &pixel, double zoom);

    QPointF toScreen(const GeoPoint &point) const;
    GeoPoint fromScreen(const QPointF &pixel) const;
    /// Ground metres one pixel spans at the latitude.
    double metresPerPixel(double latitude) const;
    /// The tiles that cover the view, at the whole zoom nearest to the view's (at most
    /// `maxTileZoom`), scaled to it; columns wrap around the world, rows outside it are left out.
    QList<TileSpot> visibleTiles(int maxTileZoom) const;
    /// The view moved by a drag of `delta` screen pixels.
    WebMercatorView dragged(const QPointF &delta) const;
};

} // namespace palvero
