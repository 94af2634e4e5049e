#pragma once

#include "viewmodels/timetracking_admin/gps_location_picker_model.h"
#include "viewmodels/timetracking_admin/web_mercator.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QLabel;
class QNetworkAccessManager;
class QLineEdit;
class QVBoxLayout;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace palvero {

struct GpsDialogEnvironment;
class Spinner;

namespace admin_widgets {
class ErrorLine;
}

/// A map in Web Mercator: the raster tiles of its tile source (a light grid where none has come),
/// the radius circle at the map's scale and the pin on the chosen point. A click chooses a point; the wheel, a double click and a pinch zoom;
/// a drag moves the map; a two-finger turn turns it (it opens north up).
class MercatorPreview final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 2;
    static constexpr double kMaxZoom = 19;

    static constexpr int kMaxTileZoom = 19;
    static constexpr const char *kUserAgent = "works.palvero.hub";

    explicit MercatorPreview(QWidget *parent = nullptr);
    ~MercatorPreview() override;

    /// The tiles' root; "{z}/{x}/{y}.png" goes below it. None: the grid alone.
    void setTileSource(const QUrl &root);

    const WebMercatorView &view() const { return _view; }
    void setView(GeoPoint center, double zoom);
    void setSelected(const GeoPoint &point);
    void setRadiusMetres(int radius);
    /// The radius circle's radius in pixels at the chosen point.
    double radiusPixels() const;

Q_SIGNALS:
    void pointClicked(palvero::GeoPoint point);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void zoomAbout(QPointF at, double zoom);
    /// The tile painted, or fetched once when it is not there yet.
    const QPixmap *tile(const TileSpot &spot);

    WebMercatorView _view;
    QUrl _tileRoot;
    QNetworkAccessManager *_network = nullptr;
    QHash<QString, QPixmap> _tiles;
    /// Tiles asked for, and those that failed (not asked again while the picker is open).
    QSet<QString> _requested;
    GeoPoint _selected;
    int _radius = 100;
    std::optional<QPointF> _pressedAt;
    QPointF _lastDrag;
    bool _dragging = false;
};

/// "Standort auswählen": the preview on the left, the place search and its hits on the right.
class GpsLocationPickerDialog final : public QDialog {
    Q_OBJECT
public:
    GpsLocationPickerDialog(const GpsDialogEnvironment &env, std::optional<double> latitude,
                            std::optional<double> longitude, int radiusM, QWidget *parent = nullptr);
    ~GpsLocationPickerDialog() override;

    /// Opens the picker over the window of `anchor`; none when it was not closed with "Übernehmen".
    static QCoro::Task<std::optional<GpsPickResult>> open(QWidget *anchor, const GpsDialogEnvironment &env,
                                                          std::optional<double> latitude,
                                                          std::optional<double> longitude, int radiusM);

    GpsLocationPickerModel &model() { return *_model; }
    MercatorPreview *preview() const { return _map; }
    GpsPickResult result() const { return _model->pickResult(); }
    /// The dialog host sizes a dialog from its hint (held inside the window).
    QSize sizeHint() const override { return {980, 620}; }

protected:
    void done(int result) override;

private:
    void sync();

    std::unique_ptr<GeocoderClient> _geocoder;
    std::unique_ptr<GpsLocationPickerModel> _model;
    MercatorPreview *_map;
    QLineEdit *_search;
    Spinner *_searching;
    QLabel *_selectedText;
    admin_widgets::ErrorLine *_error;
    QStackedWidget *_resultsBox;
    QLabel *_resultsEmpty;
    QVBoxLayout *_results;
};

} // namespace palvero
