#pragma once

#include "mervane_shared/models/time_tracking_gps_location.h"
#include "toolkit/change_notifier.h"

#include <QtCore/QList>

namespace palvero {

/// The company's GPS locations for the administration tab. Starts not busy and empty; the
/// administration module fills it.
class TimetrackingGpsLocationsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit TimetrackingGpsLocationsViewModel(QObject *parent = nullptr) : ChangeNotifier(parent) {}

    bool busy() const { return _busy; }
    const QList<mervane_shared::TimeTrackingGpsLocation> &locations() const { return _locations; }

    void clear()
    {
        if (_locations.isEmpty() && !_busy)
            return;
        _locations.clear();
        _busy = false;
        notifyListeners();
    }

private:
    bool _busy = false;
    QList<mervane_shared::TimeTrackingGpsLocation> _locations;
};

} // namespace palvero
