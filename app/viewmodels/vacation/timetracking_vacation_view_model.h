#pragma once

#include "mervane_shared/models/timetracking_department.h"
#include "mervane_shared/models/vacation_allowance.h"
#include "mervane_shared/models/vacation_cancellation_request.h"
#include "mervane_shared/models/vacation_member.h"
#include "mervane_shared/models/vacation_request.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class Api;

/**
 * Vacation and sick-note requests, cancellation requests, allowances, the user's vacation
 * settings, the member rows and the time-tracking departments of the selected company.
 *
 * List loads never raise: a failure lands in the list's error field (a failure's text form,
 * "Exception: ..." for the model's own messages) and the previous list stays. Of two loads of
 * one list under way, only the later one's reply is applied, so a slow reply for a company
 * left behind cannot fill the list of the one switched to. `refreshMyAllowance` and every
 * change raise to the caller; `refreshMySettings` fails silently.
 *
 * The allowances and the workdays per week belong to the company they were loaded for: a
 * settings or allowance load for another company drops them first.
 */
class TimetrackingVacationViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    using VacationRequest = mervane_shared::VacationRequest;
    using VacationRequestType = mervane_shared::VacationRequestType;
    using VacationCancellationRequest = mervane_shared::VacationCancellationRequest;
    using VacationAllowance = mervane_shared::VacationAllowance;
    using VacationMember = mervane_shared::VacationMember;
    using TimetrackingDepartment = mervane_shared::TimetrackingDepartment;

    explicit TimetrackingVacationViewModel(Api &api, QObject *parent = nullptr);
    ~TimetrackingVacationViewModel() override;

    bool loadingMy() const { return _my.loading; }
    bool loadingMembers() const { return _members.loading; }
    const std::optional<QString> &membersError() const { return _members.error; }
    /// Sorted by e-mail in code-unit order.
    const QList<VacationMember> &members() const { return _members.items; }
    bool loadingPending() const { return _pending.loading; }
    bool loadingApproved() const { return _approved.loading; }
    bool loadingCancellations() const { return _cancellations.loading; }
    const std::optional<QString> &myError() const { return _my.error; }
    const std::optional<QString> &pendingError() const { return _pending.error; }
    const std::optional<QString> &approvedError() const { return _approved.error; }
    const std::optional<QString> &cancellationsError() const { return _cancellations.error; }
    /// Newest start first.
    const QList<VacationRequest> &myRequests() const { return _my.items; }
    /// Oldest creation first.
    const QList<VacationRequest> &pendingRequests() const { return _pending.items; }
    /// Newest start first.
    const QList<VacationRequest> &approvedRequests() const { return _approved.items; }
    /// Oldest request first.
    const QList<VacationCancellationRequest> &pendingCancellations() const { return _cancellations.items; }
    bool loadingAllowance() const { return _loadingAllowance > 0; }
    const QMap<int, VacationAllowance> &allowancesByYear() const { return _allowancesByYear; }
    /// 5..7.
    int workdaysPerWeek() const { return _workdaysPerWeek; }
    bool loadingDepartments() const { return _departments.loading; }
    const std::optional<QString> &departmentsError() const { return _departments.error; }
    /// By lower-case name.
    const QList<TimetrackingDepartment> &departments() const { return _departments.items; }

    /// User id to the ids of the departments the user belongs to; built anew each time the
    /// department list is replaced, so a swap of members is never missed.
    const QHash<QString, QSet<QString>> &departmentIdsByUser() const { return _departmentIdsByUser; }
    /// Raised with every rebuild of `departmentIdsByUser`.
    quint64 departmentMapRevision() const { return _departmentMapRevision; }
    /// Whether two users count as colleagues for collisions: blank ids never, the same user
    /// always, anyone while the company has no departments, else a shared department (a user
    /// in none shares with nobody).
    bool usersShareAnyDepartment(const QString &a, const QString &b) const;

    /// The loaded allowance of the year; none when that year was never loaded.
    std::optional<VacationAllowance> allowanceForYear(int year) const;
    bool isAnyBusy() const;

    QCoro::Task<> refreshMy(QString companyId);
    QCoro::Task<> refreshPending(QString companyId);
    QCoro::Task<> refreshApproved(QString companyId);
    QCoro::Task<> refreshPendingCancellations(QString companyId);
    QCoro::Task<> refreshDepartments(QString companyId);
    QCoro::Task<> refreshMembers(QString companyId, int year);
    /// Stored under `year` whatever year the reply names, and returned.
    QCoro::Task<VacationAllowance> refreshMyAllowance(QString companyId, int year);
    QCoro::Task<> refreshMySettings(QString companyId);

    /// The created request, also put in front of `myRequests`.
    QCoro::Task<VacationRequest> create(QString companyId, QDate startDate, QDate endDate, QString reason,
                                        VacationRequestType type);
    QCoro::Task<VacationRequest> updateRequest(QString companyId, QString requestId, QDate startDate, QDate endDate,
                                               QString reason, VacationRequestType type);
    /// "deleted", "requested", another action word of the server, or "ok".
    QCoro::Task<QString> cancelAsUser(QString companyId, QString requestId, QString note);
    QCoro::Task<VacationRequest> cancelAsManager(QString companyId, QString requestId, QString note);
    QCoro::Task<VacationRequest> decide(bool approve, QString companyId, QString requestId, QString note);
    QCoro::Task<> decideCancellation(bool approve, QString cancellationId, QString companyId, QString note);
    QCoro::Task<VacationAllowance> setAllowance(QString companyId, QString userId, int year, double days);
    /// "monthly_work_hours" goes out only with `sendHours` (none clears it).
    QCoro::Task<> setMemberSettings(QString companyId, QString userId, bool sendHours,
                                    std::optional<double> monthlyHours, std::optional<int> workdaysPerWeek);
    QCoro::Task<> createDepartment(QString companyId, QString name, QStringList userIds);
    QCoro::Task<> updateDepartment(QString companyId, QString departmentId, QString name);
    QCoro::Task<> deleteDepartment(QString companyId, QString departmentId);
    QCoro::Task<> setDepartmentMembers(QString companyId, QString departmentId, QStringList userIds);

private:
    template <typename T>
    struct ListState {
        QList<T> items;
        bool loading = false;
        std::optional<QString> error;
        /// Raised by each load; a reply is applied only while it is still the newest.
        quint64 generation = 0;
    };
    enum class ErrorForm { Plain, Bracket };
    template <typename T>
    QCoro::Task<> loadList(ListState<T> &state, QString path, const char *key, ErrorForm form);
    QCoro::Task<Json> change(QString path, Json body, QString defaultError);
    /// Drops the allowances and workdays of another company.
    void adoptCompany(const QString &companyId);
    void rebuildDepartmentMap();

    Api &_api;
    ListState<VacationRequest> _my;
    ListState<VacationRequest> _pending;
    ListState<VacationRequest> _approved;
    ListState<VacationCancellationRequest> _cancellations;
    ListState<TimetrackingDepartment> _departments;
    ListState<VacationMember> _members;
    QHash<QString, QSet<QString>> _departmentIdsByUser;
    quint64 _departmentMapRevision = 0;
    int _loadingAllowance = 0;
    QMap<int, VacationAllowance> _allowancesByYear;
    int _workdaysPerWeek = 5;
    /// The company the allowances and workdays belong to.
    QString _personalCompanyId;
    quint64 _personalGeneration = 0;
};

} // namespace palvero
