#pragma once

#include "mervane_shared/models/time_tracking_appointment.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>

namespace palvero {

/// The appointments of the viewed user in the visible range. Starts not busy and empty.
/// Loading comes with the appointments module; until then `refresh` keeps the list as it is.
class TimetrackingAppointmentsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit TimetrackingAppointmentsViewModel(QObject *parent = nullptr) : ChangeNotifier(parent) {}

    bool busy() const { return _busy; }
    const QList<mervane_shared::TimeTrackingAppointment> &appointments() const { return _appointments; }

    /// The range is in UTC, the end exclusive.
    QCoro::Task<> refresh(QString companyId, QString userId, QDateTime fromUtc, QDateTime toUtc,
                          bool includeCancelled)
    {
        Q_UNUSED(companyId);
        Q_UNUSED(userId);
        Q_UNUSED(fromUtc);
        Q_UNUSED(toUtc);
        Q_UNUSED(includeCancelled);
        co_return;
    }

    /// Empties a non-empty list and tells the listeners; an empty one stays quiet.
    void clear()
    {
        if (_appointments.isEmpty())
            return;
        _appointments.clear();
        notifyListeners();
    }

private:
    bool _busy = false;
    QList<mervane_shared::TimeTrackingAppointment> _appointments;
};

} // namespace palvero
