#pragma once

#include "api/timetracking_admin/geocoder_client.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/timetracking_admin/web_mercator.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <memory>
#include <optional>

namespace palvero {

class Clock;
class OneShotTimer;
class SessionLog;

/// What the picker hands back: the chosen point and the first search hit's name.
struct GpsPickResult {
    double latitude = 0;
    double longitude = 0;
    std::optional<QString> label;
};

/// The state of the GPS location picker: the chosen point, the place search with its debounce,
/// its hits and its failure text. Of overlapping searches only the newest one's reply is shown.
class GpsLocationPickerModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDebounce{350};
    static constexpr GeoPoint kDefaultPoint{51.165691, 10.451526};
    static constexpr double kDefaultZoom = 13;
    static constexpr double kInitialPointZoom = 15;
    static constexpr double kResultZoom = 16;

    GpsLocationPickerModel(GeocoderClient &geocoder, const Clock &clock, SessionLog &log,
                           std::optional<double> latitude, std::optional<double> longitude,
                           std::chrono::milliseconds debounce = kSearchDebounce, QObject *parent = nullptr);
    ~GpsLocationPickerModel() override;

    const GeoPoint &selected() const { return _selected; }
    double startZoom() const { return _startZoom; }
    const QString &searchText() const { return _searchText; }
    bool searching() const { return _searching; }
    const std::optional<QString> &error() const { return _error; }
    const QList<GeocoderResult> &results() const { return _results; }

    void setSelected(const GeoPoint &point);
    /// The field's text changed: the search runs once the text rests for the debounce time.
    void setSearchText(const QString &text);
    /// Enter: searches the field's text at once (a pending debounce still fires).
    void searchNow();
    /// Selects the hit and answers its point.
    std::optional<GeoPoint> pickResult(int index);
    /// "Übernehmen": the selected point, labelled with the first hit while a search text stands.
    GpsPickResult pickResult() const;
    /// The dialog went away: nothing pending fires, no reply lands.
    void close();

private:
    QCoro::Task<> search(QString text);

    GeocoderClient &_geocoder;
    SessionLog &_log;
    std::unique_ptr<OneShotTimer> _debounce;
    std::chrono::milliseconds _debounceDelay;
    GeoPoint _selected = kDefaultPoint;
    double _startZoom = kDefaultZoom;
    QString _searchText;
    bool _searching = false;
    std::optional<QString> _error;
    QList<GeocoderResult> _results;
    quint64 _generation = 0;
    bool _closed = false;
};

} // namespace palvero
