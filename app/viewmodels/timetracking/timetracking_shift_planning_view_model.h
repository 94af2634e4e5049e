#pragma once

#include "mervane_shared/models/time_tracking_appointment.h"
#include "mervane_shared/models/timetracking_department.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

/// The shifts and departments of the shift-planning tab. Starts not busy, generation 0, no
/// error, empty lists, the filter "__all__" and a completed last refresh. Loading comes with the
/// shift-planning module; until then `refresh` keeps everything as it is.
class TimetrackingShiftPlanningViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit TimetrackingShiftPlanningViewModel(QObject *parent = nullptr) : ChangeNotifier(parent) {}

    bool busy() const { return _busy; }
    int generation() const { return _generation; }
    const std::optional<QString> &error() const { return _error; }
    const QList<mervane_shared::TimeTrackingAppointment> &shifts() const { return _shifts; }
    const QList<mervane_shared::TimetrackingDepartment> &departments() const { return _departments; }
    const QString &departmentFilter() const { return _departmentFilter; }
    const QSet<QString> &selectedDepartmentIds() const { return _selectedDepartmentIds; }

    /// The range is in UTC.
    QCoro::Task<> refresh(QString companyId, QDateTime fromUtc, QDateTime toUtc, QStringList userIds)
    {
        Q_UNUSED(companyId);
        Q_UNUSED(fromUtc);
        Q_UNUSED(toUtc);
        Q_UNUSED(userIds);
        co_return;
    }

    void clear()
    {
        _shifts.clear();
        _departments.clear();
        _error.reset();
        _busy = false;
        notifyListeners();
    }

private:
    bool _busy = false;
    int _generation = 0;
    std::optional<QString> _error;
    QList<mervane_shared::TimeTrackingAppointment> _shifts;
    QList<mervane_shared::TimetrackingDepartment> _departments;
    QString _departmentFilter = QStringLiteral("__all__");
    QSet<QString> _selectedDepartmentIds;
};

} // namespace palvero
