/*
 * Lets the user pick a GPS point on a tile map or through a place search and hands it to an
 * awaiting caller. The map widget keeps one view of centre, zoom and bearing, paints everything
 * from it, and turns mouse and touchpad input into view changes or a clicked point. The dialog's
 * model holds the selected point, the search and its hits; clicks and typing go into the model,
 * and its change signal makes the dialog redraw itself. The model is closed when the dialog
 * finishes or is destroyed.
 */
#include "views/desktop/timetracking_admin/gps_location_picker_dialog.h"

#include "toolkit/clock.h"
#include "toolkit/dialog_host.h"
#include "toolkit/elided_label.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/timetracking_admin/administration_rules.h"
#include "views/desktop/timetracking_admin/admin_widgets.h"
#include "views/desktop/timetracking_admin/timetracking_organization_tab.h"

#include <QtGui/QMouseEvent>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace palvero {

namespace aw = admin_widgets;

namespace picker_detail {

// How many pixels the pointer may stray between press and release and still count as a click.
constexpr double kClickSlop = 4;
constexpr int kPinSize = 42;

/// A dense hit: the name in at most two lines, cut with an ellipsis; the point muted below.
class ResultRow final : public QAbstractButton {
public:
    // The row's height follows its layout, so a name on two lines gives a taller row, and the
    // fixed vertical policy keeps the list from stretching it.
    explicit ResultRow(const GeocoderResult &hit)
    {
        setObjectName(QStringLiteral("gpsPickerResult"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 6, 12, 6);
        layout->setSpacing(2);
        auto *title = new ElidedLabel(this);
        title->setObjectName(QStringLiteral("gpsPickerResultName"));
        title->setMaximumLines(2);
        title->setFullText(hit.displayName);
        // Both labels let the mouse through, so hover and press reach the row itself wherever the
        // pointer is.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        QLabel *point = aw::mutedLabel(admin_rules::coordinatesText(hit.latitude, hit.longitude),
                                       QStringLiteral("gpsPickerResultPoint"), this);
        point->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(title);
        layout->addWidget(point);
    }

protected:
    // Paints only the hover or press tint; the labels are child widgets and draw themselves on top
    // of it. At rest nothing is painted.
    void paintEvent(QPaintEvent *) override
    {
        if (!underMouse() && !isDown())
            return;
        QPainter painter(this);
        QColor tint = themeColorsOf(this).onSurface;
        tint.setAlphaF(isDown() ? 0.12f : 0.06f);
        painter.fillRect(rect(), tint);
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        // The tint depends on whether the pointer is over the row, so entering and leaving each
        // need a repaint.
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

} // namespace picker_detail

MercatorPreview::MercatorPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gpsPickerMap"));
    setMinimumSize(200, 200);
    // Without tracking, move events arrive only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
    // The view converts between screen and map with this size, so it has to match the widget;
    // resizeEvent keeps it up to date.
    _view.size = size();
}

MercatorPreview::~MercatorPreview() = default;

// The network manager is created once, and only for a valid address. Without it tile() requests
// nothing and the map shows just its grid, circle and pin.
void MercatorPreview::setTileSource(const QUrl &root)
{
    _tileRoot = root;
    if (!_network && root.isValid())
        _network = new QNetworkAccessManager(this);
    update();
}

// Returns the tile if it is loaded, else starts its download at most once and returns null. The
// finished download asks for a repaint, and that one finds the tile here. The pointer leads into
// the cache, so it should be used at once, as paintEvent does.
const QPixmap *MercatorPreview::tile(const TileSpot &spot)
{
    // The key doubles as the end of the address: zoom 3, x 4, y 2 gives 3/4/2, and a root path of
    // /tiles becomes /tiles/3/4/2.png.
    const QString key = QStringLiteral("%1/%2/%3").arg(spot.z).arg(spot.x).arg(spot.y);
    if (const auto found = _tiles.constFind(key); found != _tiles.constEnd())
        return &*found;
    if (!_network || _requested.contains(key))
        return nullptr;
    // Marked before the reply arrives, because each repaint asks again for the tiles in view. The
    // mark stays after a failure too, so a tile that can't be loaded isn't requested on every
    // repaint.
    _requested.insert(key);
    QUrl url = _tileRoot;
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + key + QStringLiteral(".png"));
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", kUserAgent);
    QNetworkReply *reply = _network->get(request);
    // With the widget as context the handler doesn't run once the widget is gone.
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
        reply->deleteLater();
        QPixmap pixmap;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An error page can arrive without decoding as an image, so the tile is kept only if the
        // transfer, the status and the decoding all succeed. Otherwise the grid stays visible in
        // its place.
        if (reply->error() == QNetworkReply::NoError && status == 200 && pixmap.loadFromData(reply->readAll())) {
            _tiles.insert(key, pixmap);
            update();
        }
    });
    return nullptr;
}

// Changes centre and zoom only; bearing and size stay, so a turned map remains turned.
void MercatorPreview::setView(GeoPoint center, double zoom)
{
    _view.center = center;
    _view.zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    update();
}

void MercatorPreview::setSelected(const GeoPoint &point)
{
    _selected = point;
    update();
}

void MercatorPreview::setRadiusMetres(int radius)
{
    _radius = radius;
    update();
}

// Mercator stretches the map away from the equator, so the scale is taken at the latitude of the
// selected point. At 1.5 metres per pixel, a radius of 150 metres gives 100 pixels.
double MercatorPreview::radiusPixels() const
{
    return _radius / _view.metresPerPixel(_selected.latitude);
}

void MercatorPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _view.size = size();
}

// Paints from back to front: background, grid, tiles, radius circle, pin. Tiles that haven't
// arrived leave the grid showing through.
void MercatorPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors colours = themeColorsOf(this);
    const QColor background = palette().color(QPalette::Base);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    // The clip is set before the painter turns, so the rounded corners stay with the widget while
    // the map turns inside them.
    painter.setClipPath(clip);
    painter.fillRect(rect(), background);
    // Tiles, circle and pin are laid out north up and turned as one about the centre.
    const QPointF middle(width() / 2.0, height() / 2.0);
    // Moving the centre to the origin, turning and moving back makes the turn happen about the
    // middle instead of the top left corner.
    painter.translate(middle);
    painter.rotate(_view.bearing);
    painter.translate(-middle);
    // The tile grid: one line per tile edge, a fainter one per quarter tile.
    const QRectF cover = _view.unturnedCover();
    // World pixel position of the widget's top left corner on the unturned map; subtracting it
    // turns world positions into painter positions.
    const QPointF origin = WebMercatorView::worldPixel(_view.center, _view.zoom) - middle;
    QColor grid = palette().color(QPalette::Text);
    // Lines sit at multiples of the step in world pixels, so they move with the map. With a step
    // of 64 and a left edge at world x 100, the first is at ceil(100 / 64) * 64 = 128, which is 28
    // pixels in from that edge.
    for (const auto &[step, alpha] : {std::pair{WebMercatorView::kTileSize / 4, 18}, {WebMercatorView::kTileSize, 40}}) {
        grid.setAlpha(alpha);
        painter.setPen(QPen(grid, 1));
        for (double x = std::ceil((origin.x() + cover.left()) / step) * step; x < origin.x() + cover.right(); x += step)
            painter.drawLine(QPointF(x - origin.x(), cover.top()), QPointF(x - origin.x(), cover.bottom()));
        for (double y = std::ceil((origin.y() + cover.top()) / step) * step; y < origin.y() + cover.bottom(); y += step)
            painter.drawLine(QPointF(cover.left(), y - origin.y()), QPointF(cover.right(), y - origin.y()));
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Asking for a tile here is also what starts its download, so only tiles that come into view
    // are fetched.
    for (const TileSpot &spot : _view.visibleTiles(kMaxTileZoom))
        if (const QPixmap *image = tile(spot))
            painter.drawPixmap(spot.screen, *image, QRectF(image->rect()));
    // Unturned coordinates are needed because the painter already turns everything; a screen
    // position would be turned twice.
    const QPointF pin = _view.toUnturned(_selected);
    const double radius = radiusPixels();
    QColor fill = colours.primary;
    fill.setAlphaF(0.18f);
    QColor outline = colours.primary;
    outline.setAlphaF(0.75f);
    painter.setPen(QPen(outline, 2));
    painter.setBrush(fill);
    painter.drawEllipse(pin, radius, radius);
    // The pin: a drop whose centre sits on the point.
    const double size = picker_detail::kPinSize * 38.0 / 42.0;
    QPainterPath drop;
    drop.moveTo(pin + QPointF(0, size / 2));
    drop.cubicTo(pin + QPointF(-size / 2.6, size / 10), pin + QPointF(-size / 2.6, -size / 2), pin + QPointF(0, -size / 2));
    drop.cubicTo(pin + QPointF(size / 2.6, -size / 2), pin + QPointF(size / 2.6, size / 10), pin + QPointF(0, size / 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.primary);
    painter.drawPath(drop);
    painter.setBrush(background);
    // The hole in the pin: a disc in the background colour with a radius of about 5.4 pixels, 7.6
    // above the point.
    painter.drawEllipse(pin + QPointF(0, -size / 5), size / 7, size / 7);
}

// A left press may become a click or a drag; the pressed position stays set until the release
// decides.
void MercatorPreview::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    _pressedAt = event->position();
    _lastDrag = event->position();
    _dragging = false;
}

void MercatorPreview::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressedAt)
        return;
    // A move from (0, 0) to (3, 4) is 5 pixels long and starts a drag; (2, 3) is about 3.6 and
    // still counts as a click. Once begun, a drag stays one even if the pointer returns.
    if (!_dragging && QLineF(*_pressedAt, event->position()).length() > picker_detail::kClickSlop)
        _dragging = true;
    if (_dragging) {
        // Moves by the distance since the last step. The first step is measured from the press, so
        // the slop isn't lost and the map stays under the pointer.
        _view = _view.dragged(event->position() - _lastDrag);
        _lastDrag = event->position();
        update();
    }
}

// Only a press that never became a drag reports a point. The widget doesn't move the pin itself;
// the receiver decides and calls setSelected.
void MercatorPreview::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressedAt || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const bool click = !_dragging;
    _pressedAt.reset();
    _dragging = false;
    if (click)
        Q_EMIT pointClicked(_view.fromScreen(event->position()));
}

// The shared way for wheel, double click and pinch. The limits are applied here, so callers may
// pass a zoom beyond them.
void MercatorPreview::zoomAbout(QPointF at, double zoom)
{
    _view = _view.zoomedAbout(at, std::clamp(zoom, kMinZoom, kMaxZoom));
    update();
}

void MercatorPreview::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch reports 120, and each notch is half a zoom level: 240 gives 2 steps and
    // raises the zoom by 1. Finer devices give fractions.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    zoomAbout(event->position(), _view.zoom + steps * 0.5);
    event->accept();
}

// Clearing the press means the release that ends the double click finds none and reports no second
// point.
void MercatorPreview::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // The first click of the pair chose the point already; the second only zooms.
    _pressedAt.reset();
    _dragging = false;
    zoomAbout(event->position(), _view.zoom + 1);
    event->accept();
}

bool MercatorPreview::event(QEvent *event)
{
    // A touchpad pinch zooms about the fingers; a two-finger turn turns the map about its centre.
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports a relative change in scale, while a zoom level is a doubling. A
            // value of 1 gives log2(2) = 1 level, and 0.25 gives about 0.32.
            zoomAbout(gesture->position(), _view.zoom + std::log2(1 + gesture->value()));
            return true;
        }
        if (gesture->gestureType() == Qt::RotateNativeGesture) {
            _view = _view.rotated(gesture->value());
            update();
            return true;
        }
    }
    return QWidget::event(event);
}

// Creates the geocoder before the model, which works on a reference to it, then builds the map on
// the left and the search on the right and connects both to the model. The log must be present, as
// open() ensures.
GpsLocationPickerDialog::GpsLocationPickerDialog(const GpsDialogEnvironment &env, std::optional<double> latitude,
                                                 std::optional<double> longitude, int radiusM, QWidget *parent)
    : QDialog(parent), _geocoder(std::make_unique<GeocoderClient>(env.geocoderBase))
{
    // Static, so the fallback clock outlives each model that refers to it.
    static const Clock systemClock;
    _model = std::make_unique<GpsLocationPickerModel>(*_geocoder, env.clock ? *env.clock : systemClock, *env.log,
                                                      latitude, longitude);
    setObjectName(QStringLiteral("gpsLocationPickerDialog"));
    setMinimumSize(420, 360);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(aw::titleLabel(QStringLiteral("Standort auswählen"), this));
    auto *columns = new QHBoxLayout;
    columns->setSpacing(12);
    auto *mapHolder = new QWidget(this);
    auto *mapLayout = new QGridLayout(mapHolder);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    _map = new MercatorPreview(mapHolder);
    _map->setTileSource(env.tileBase);
    _map->setView(_model->selected(), _model->startZoom());
    _map->setSelected(_model->selected());
    _map->setRadiusMetres(radiusM);
    // Map, attribution and button share one grid cell, so the later ones lie over the map. Their
    // alignment keeps the boxes as small as their content, which leaves the rest of the map free
    // for the mouse.
    mapLayout->addWidget(_map, 0, 0);
    auto *attribution = new QLabel(QStringLiteral("© OpenStreetMap contributors"), mapHolder);
    attribution->setObjectName(QStringLiteral("gpsPickerAttribution"));
    QFont small = attribution->font();
    small.setPixelSize(12);
    attribution->setFont(small);
    attribution->setAutoFillBackground(false);
    attribution->setStyleSheet(QStringLiteral("background: rgba(255,255,255,200); color: #202020; border-radius: 6px; padding: 2px 6px;"));
    auto *attributionBox = new QWidget(mapHolder);
    auto *attributionLayout = new QHBoxLayout(attributionBox);
    attributionLayout->setContentsMargins(12, 0, 0, 12);
    attributionLayout->addWidget(attribution);
    mapLayout->addWidget(attributionBox, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    auto *centre = aw::tonalButton(QStringLiteral("gpsPickerCenter"), aw::locateDrawing(), QStringLiteral("Zentrieren"), mapHolder);
    auto *centreBox = new QWidget(mapHolder);
    auto *centreLayout = new QHBoxLayout(centreBox);
    centreLayout->setContentsMargins(0, 12, 12, 0);
    centreLayout->addWidget(centre);
    mapLayout->addWidget(centreBox, 0, 0, Qt::AlignRight | Qt::AlignTop);
    columns->addWidget(mapHolder, 3);

    auto *side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Adresse / Ort suchen"), this));
    _search = aw::searchField(QStringLiteral("gpsPickerSearch"), QString(), this);
    _searching = new Spinner(_search, 16);
    _searching->setObjectName(QStringLiteral("gpsPickerSearching"));
    _searching->hide();
    // Puts the spinner inside the search field, next to what its layout already holds.
    if (auto *fieldLayout = qobject_cast<QHBoxLayout *>(_search->layout()))
        fieldLayout->addWidget(_searching);
    side->addWidget(_search);
    _selectedText = aw::mutedLabel(QString(), QStringLiteral("gpsPickerSelected"), this);
    _selectedText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    side->addWidget(_selectedText);
    _error = new aw::ErrorLine(QStringLiteral("gpsPickerError"), this);
    side->addWidget(_error);
    _resultsBox = new QStackedWidget(this);
    _resultsBox->setObjectName(QStringLiteral("gpsPickerResultsBox"));
    _resultsBox->setProperty("styleRole", QStringLiteral("outlinedField"));
    _resultsEmpty = aw::mutedLabel(QString(), QStringLiteral("gpsPickerResultsEmpty"), this);
    _resultsEmpty->setAlignment(Qt::AlignCenter);
    _resultsBox->addWidget(_resultsEmpty);
    // rowsScroll also sets _results, the layout that sync() fills with hits.
    _resultsBox->addWidget(aw::rowsScroll(QStringLiteral("gpsPickerResults"), _results, this));
    side->addWidget(_resultsBox, 1);
    columns->addLayout(side, 2);
    layout->addLayout(columns, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = aw::textButton(QStringLiteral("gpsPickerCancel"), QStringLiteral("Abbrechen"), false, this);
    auto *take = aw::textButton(QStringLiteral("gpsPickerAccept"), QStringLiteral("Übernehmen"), true, this);
    actions->addWidget(cancel);
    actions->addWidget(take);
    layout->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(take, &QPushButton::clicked, this, &QDialog::accept);
    // Returns to the selected point but keeps the zoom the user has chosen.
    connect(centre, &QPushButton::clicked, this, [this] { _map->setView(_model->selected(), _map->view().zoom); });
    connect(_map, &MercatorPreview::pointClicked, this, [this](GeoPoint point) { _model->setSelected(point); });
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) { _model->setSearchText(text); });
    connect(_search, &QLineEdit::returnPressed, this, [this] { _model->searchNow(); });
    // Input goes only to the model; what the dialog shows comes back through this signal.
    connect(_model.get(), &ChangeNotifier::changed, this, &GpsLocationPickerDialog::sync);
    // Nothing has changed yet, so the first state has to be shown by hand.
    sync();
}

// Covers a dialog that is destroyed without having finished. After a normal end the model is
// closed a second time here.
GpsLocationPickerDialog::~GpsLocationPickerDialog()
{
    _model->close();
}

// Accept and reject both pass through here, so the model is closed before the finished signals go
// out.
void GpsLocationPickerDialog::done(int result)
{
    _model->close();
    QDialog::done(result);
}

// Shows the model's current state and rebuilds the hits from scratch. The map's view is left
// alone, so a click on the map moves the pin without shifting the map.
void GpsLocationPickerDialog::sync()
{
    const GeoPoint &selected = _model->selected();
    _map->setSelected(selected);
    _selectedText->setText(QStringLiteral("Ausgewählt: ") + admin_rules::coordinatesText(selected.latitude, selected.longitude));
    _error->setError(_model->error());
    _searching->setVisible(_model->searching());
    // The clear button gives way to the spinner during a search and is also hidden while the field
    // is empty.
    if (QToolButton *clear = aw::clearButtonOf(_search))
        clear->setVisible(!_model->searching() && !_search->text().isEmpty());
    aw::clearLayout(_results);
    const QList<GeocoderResult> &hits = _model->results();
    for (int i = 0; i < hits.size(); ++i) {
        if (i > 0)
            _results->addWidget(aw::divider());
        auto *row = new picker_detail::ResultRow(hits[i]);
        // The index fits the model's results because the rows are rebuilt with each change. Only a
        // pick that yields a point moves the map.
        connect(row, &QAbstractButton::clicked, this, [this, i] {
            if (const auto point = _model->pickResult(i))
                _map->setView(*point, GpsLocationPickerModel::kResultZoom);
        });
        _results->addWidget(row);
    }
    _results->addStretch(1);
    // An empty or blank search invites the user to start, while a typed one without hits says so.
    _resultsEmpty->setText(_model->searchText().trimmed().isEmpty() ? QStringLiteral("Suche starten oder auf die Karte klicken")
                                                                    : QStringLiteral("Keine Treffer"));
    _resultsBox->setCurrentIndex(_model->results().isEmpty() ? 0 : 1);
}

// Shows the dialog and waits for it; the caller gets a point only if the user accepted, and
// nothing on cancel or without a log.
QCoro::Task<std::optional<GpsPickResult>> GpsLocationPickerDialog::open(QWidget *anchor, const GpsDialogEnvironment &env,
                                                                        std::optional<double> latitude,
                                                                        std::optional<double> longitude, int radiusM)
{
    if (!env.log)
        co_return std::nullopt;
    // A guarded pointer, which turns null if the dialog is destroyed during the wait.
    QPointer<GpsLocationPickerDialog> dialog = new GpsLocationPickerDialog(env, latitude, longitude, radiusM);
    // Lives in the coroutine across the wait, so the handler below can write to it by reference.
    std::optional<GpsPickResult> result;
    // The result is read the moment the dialog finishes, before the host lets it go.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &result] { result = dialog->result(); });
    const int code = co_await DialogHost::openAndWait(anchor, dialog, true);
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return result;
}

} // namespace palvero
