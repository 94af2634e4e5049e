/*
 * Keeps the state behind a map picker, where typed text reaches the geocoder either after a rest
 * or at once, and both ways end in the search coroutine. A counter shared by the searches decides
 * whose reply may write the hits, the failure text and the searching flag. Closing cancels the
 * timer and makes a late reply drop out without a notification.
 */
#include "viewmodels/timetracking_admin/gps_location_picker_model.h"

#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"

namespace palvero {

GpsLocationPickerModel::GpsLocationPickerModel(GeocoderClient &geocoder, const Clock &clock, SessionLog &log,
                                               std::optional<double> latitude, std::optional<double> longitude,
                                               std::chrono::milliseconds debounce, QObject *parent)
    : ChangeNotifier(parent), _geocoder(geocoder), _log(log), _debounce(clock.createTimer()), _debounceDelay(debounce)
{
    // Both coordinates are needed: with only one, the default point and zoom stay.
    if (latitude && longitude) {
        _selected = {*latitude, *longitude};
        _startZoom = kInitialPointZoom;
    }
}

GpsLocationPickerModel::~GpsLocationPickerModel() = default;

void GpsLocationPickerModel::setSelected(const GeoPoint &point)
{
    _selected = point;
    _error.reset();
    notifyListeners();
}

void GpsLocationPickerModel::setSearchText(const QString &text)
{
    _searchText = text;
    notifyListeners();
    if (_closed)
        return;
    _debounce->start(_debounceDelay, [this, text] { fireAndForget(search(text), _log, QStringLiteral("Place search")); });
}

void GpsLocationPickerModel::searchNow()
{
    if (!_closed)
        fireAndForget(search(_searchText), _log, QStringLiteral("Place search"));
}

std::optional<GeoPoint> GpsLocationPickerModel::pickResult(int index)
{
    // A new reply may have shortened the list since the row was shown, so the index is checked
    // here.
    if (index < 0 || index >= _results.size())
        return std::nullopt;
    const GeoPoint point{_results[index].latitude, _results[index].longitude};
    setSelected(point);
    return point;
}

GpsPickResult GpsLocationPickerModel::pickResult() const
{
    GpsPickResult result{_selected.latitude, _selected.longitude, std::nullopt};
    // Hits of the previous text stay listed until the empty search runs; the text check keeps
    // their name from labelling a field just cleared.
    if (!_results.isEmpty() && !_searchText.trimmed().isEmpty())
        result.label = _results.first().displayName;
    return result;
}

void GpsLocationPickerModel::close()
{
    _closed = true;
    _debounce->cancel();
}

QCoro::Task<> GpsLocationPickerModel::search(QString text)
{
    Mounted self(this);
    // Every search, the empty one included, outdates the replies still under way.
    const quint64 generation = ++_generation;
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        _results.clear();
        _error.reset();
        // A superseded search returns without resetting the flag, so the empty search has to do
        // it.
        _searching = false;
        notifyListeners();
        co_return;
    }
    _searching = true;
    _error.reset();
    notifyListeners();
    std::optional<QList<GeocoderResult>> found;
    QString failure;
    try {
        QCoro::Task<QList<GeocoderResult>> call = _geocoder.search(query);
        found = co_await std::move(call);
    } catch (const std::exception &error) { // shown to the user as the search's failure
        failure = QString::fromUtf8(error.what());
    }
    // The object's life is tested first, as the other two tests read its members. A superseded
    // reply leaves the searching flag to the newer search.
    if (!self || _closed || generation != _generation)
        co_return;
    if (found) {
        _results = std::move(*found);
    } else {
        _results.clear();
        _error = QStringLiteral("Suche fehlgeschlagen: ") + failure;
    }
    _searching = false;
    notifyListeners();
}

} // namespace palvero
