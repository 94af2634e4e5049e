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

/// One raster tile of the standard "{z}/{x}/{y}" scheme and where it lies on screen.
struct TileSpot {
    int z = 0;
    int x = 0;
    int y = 0;
    QRectF screen;
};

/// A Web Mercator view of 256-pixel tiles: a centre, a zoom and a turn about the centre on a widget
/// of some size. Latitudes are limited to the projection's ±85.05112878°.
struct WebMercatorView {
    static constexpr double kTileSize = 256;
    static constexpr double kEarthRadiusM = 6378137;
    static constexpr double kMaxLatitude = 85.0511287798066;

    GeoPoint center;
    double zoom = 13;
    QSizeF size;
    /// Degrees the map is turned clockwise about the widget's centre; 0 keeps north up.
    double bearing = 0;

    /// The point's place in the whole world at this zoom, in pixels.
    static QPointF worldPixel(const GeoPoint &point, double zoom);
    static GeoPoint fromWorldPixel(const QPointF &pixel, double zoom);

    /// `offset` turned clockwise on screen by `degrees`.
    static QPointF turned(const QPointF &offset, double degrees);

    /// Where the point lies on screen before the turn (the painter turns the layers as a whole).
    QPointF toUnturned(const GeoPoint &point) const;
    QPointF toScreen(const GeoPoint &point) const;
    GeoPoint fromScreen(const QPointF &pixel) const;
    /// The area, before the turn, that covers the whole widget once turned.
    QRectF unturnedCover() const;
    /// Ground metres one pixel spans at the latitude.
    double metresPerPixel(double latitude) const;
    /// The tiles that cover the view (its unturned cover), at the whole zoom nearest to the view's (at most
    /// `maxTileZoom`), scaled to it; columns wrap around the world, rows outside it are left out.
    QList<TileSpot> visibleTiles(int maxTileZoom) const;
    /// The view moved by a drag of `delta` screen pixels.
    WebMercatorView dragged(const QPointF &delta) const;
    /// The view at `zoom` with the place under the screen pixel `at` kept under it.
    WebMercatorView zoomedAbout(const QPointF &at, double zoom) const;
    /// The view turned clockwise by `degrees` more about its centre.
    WebMercatorView rotated(double degrees) const;
};

} // namespace palvero
