#pragma once

#include "mervane_shared/models/timetracking_department.h"
#include "mervane_shared/models/vacation_allowance.h"
#include "mervane_shared/models/vacation_cancellation_request.h"
#include "mervane_shared/models/vacation_request.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QMap>

namespace palvero {

/// Vacation and absence requests, departments and allowances for the vacation and
/// administration tabs and the calendars' absence markers. Starts with every busy flag off,
/// every list empty and five workdays a week. Loading comes with the vacation module; until
/// then the refreshes keep everything as it is.
class TimetrackingVacationViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit TimetrackingVacationViewModel(QObject *parent = nullptr) : ChangeNotifier(parent) {}

    const QList<mervane_shared::VacationRequest> &myRequests() const { return _myRequests; }
    const QList<mervane_shared::VacationRequest> &approvedRequests() const { return _approvedRequests; }
    const QList<mervane_shared::VacationRequest> &pendingRequests() const { return _pendingRequests; }
    const QList<mervane_shared::VacationCancellationRequest> &pendingCancellations() const
    {
        return _pendingCancellations;
    }
    const QList<mervane_shared::TimetrackingDepartment> &departments() const { return _departments; }
    const QMap<int, mervane_shared::VacationAllowance> &allowancesByYear() const { return _allowancesByYear; }
    int workdaysPerWeek() const { return _workdaysPerWeek; }
    bool isAnyBusy() const { return false; }

    QCoro::Task<> refreshMy(QString companyId) { return idle(std::move(companyId)); }
    QCoro::Task<> refreshApproved(QString companyId) { return idle(std::move(companyId)); }
    QCoro::Task<> refreshPending(QString companyId) { return idle(std::move(companyId)); }
    QCoro::Task<> refreshPendingCancellations(QString companyId) { return idle(std::move(companyId)); }
    QCoro::Task<> refreshDepartments(QString companyId) { return idle(std::move(companyId)); }

private:
    static QCoro::Task<> idle(QString) { co_return; }

    QList<mervane_shared::VacationRequest> _myRequests;
    QList<mervane_shared::VacationRequest> _approvedRequests;
    QList<mervane_shared::VacationRequest> _pendingRequests;
    QList<mervane_shared::VacationCancellationRequest> _pendingCancellations;
    QList<mervane_shared::TimetrackingDepartment> _departments;
    QMap<int, mervane_shared::VacationAllowance> _allowancesByYear;
    int _workdaysPerWeek = 5;
};

} // namespace palvero
