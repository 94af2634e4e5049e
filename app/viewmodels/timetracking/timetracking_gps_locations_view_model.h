#pragma once

#include "mervane_shared/models/time_tracking_gps_location.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>

namespace palvero {

class Api;

/// The company's GPS locations, ordered by name. Starts not busy and empty; the appointment
/// dialogs refresh it, the administration module changes it.
class TimetrackingGpsLocationsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    /// Without an `Api` `refresh` does nothing.
    explicit TimetrackingGpsLocationsViewModel(Api *api = nullptr, QObject *parent = nullptr)
        : ChangeNotifier(parent), _api(api)
    {
    }

    bool busy() const { return _busy; }
    const QList<mervane_shared::TimeTrackingGpsLocation> &locations() const { return _locations; }

    /// Replaces the list on a 2xx reply; no reply or another status keeps it, silently. The
    /// busy flag is not set. Transport and decoding errors reach the caller.
    QCoro::Task<> refresh(QString companyId);

    void clear()
    {
        if (_locations.isEmpty() && !_busy)
            return;
        _locations.clear();
        _busy = false;
        notifyListeners();
    }

private:
    Api *_api;
    bool _busy = false;
    QList<mervane_shared::TimeTrackingGpsLocation> _locations;
};

} // namespace palvero
