#pragma once

#include "mervane_shared/models/time_tracking_gps_location.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>

#include <functional>

namespace palvero {

class Api;

/// The company's GPS locations, ordered by name in code-unit order (capitals first). Starts not
/// busy and empty; the appointment dialogs and the administration refresh it, the
/// administration changes it. The list is replaced, never edited in place.
class TimetrackingGpsLocationsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    using GpsLocation = mervane_shared::TimeTrackingGpsLocation;

    /// Without an `Api` `refresh` does nothing and the changes fail with "No response".
    explicit TimetrackingGpsLocationsViewModel(Api *api = nullptr, QObject *parent = nullptr)
        : ChangeNotifier(parent), _api(api)
    {
    }

    /// Set only while a create, update or delete runs.
    bool busy() const { return _busy; }
    const QList<GpsLocation> &locations() const { return _locations; }

    /// Replaces the list on a 2xx reply; no reply or another status keeps it, silently. The
    /// busy flag is neither set nor read. A transport error, a 2xx body that is no object and
    /// an object element that does not read raise and keep the list.
    QCoro::Task<> refresh(QString companyId);

    /// The created location, also put at its place in the list. Failures raise
    /// `TimetrackingFailure` ("No response", the server's "error", "Create failed"), or the
    /// decoder's error for a body that is no JSON object.
    QCoro::Task<GpsLocation> create(QString companyId, QString name, double latitude, double longitude, int radiusM,
                                    bool active);
    /// The server's version of the location replaces every entry of its id.
    QCoro::Task<GpsLocation> update(QString companyId, GpsLocation location);
    QCoro::Task<> remove(QString companyId, QString locationId);

    void clear()
    {
        if (_locations.isEmpty() && !_busy)
            return;
        _locations.clear();
        _busy = false;
        notifyListeners();
    }

    /// By name, plain code-unit comparison.
    static void sortByName(QList<GpsLocation> &list);

private:
    /// Busy on around `action`, off again on every exit.
    template <typename T>
    QCoro::Task<T> _runBusy(QCoro::Task<T> action);
    QCoro::Task<Json> post(QString path, Json body, QString fallback);
    QCoro::Task<GpsLocation> createCall(QString companyId, QString name, double latitude, double longitude, int radiusM,
                                        bool active);
    QCoro::Task<GpsLocation> updateCall(QString companyId, GpsLocation location);
    QCoro::Task<> removeCall(QString companyId, QString locationId);
    void assign(QList<GpsLocation> list);

    Api *_api;
    bool _busy = false;
    QList<GpsLocation> _locations;
};

} // namespace palvero
