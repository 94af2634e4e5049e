#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/time_tracking_appointment.h"
#include "mervane_shared/models/time_tracking_appointment_series.h"
#include "mervane_shared/models/timetracking_department.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QQueue>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace palvero {

class Api;
struct ApiReply;

namespace shift_filter {
inline const QString kAll = QStringLiteral("__all__");
inline const QString kNone = QStringLiteral("__none__");
inline const QString kSelected = QStringLiteral("__selected__");
} // namespace shift_filter

/// How `create` repeats: a series only with `repeat` and a count above 1.
struct ShiftCreateOptions {
    bool repeat = false;
    int repeatCount = 1;
    int repeatEveryDays = 7;
};

/// A series as the backend keeps it, with its planned users.
struct ShiftSeriesInfo {
    mervane_shared::TimeTrackingAppointmentSeries series;
    QStringList userIds;
};

/**
 * The shifts of a week, the company's departments and the department filter behind the
 * shift-planning tab, and every shift and series operation against the backend.
 *
 * Shifts are appointments whose notes carry the shift marker. Changes run through one queue,
 * strictly one after the other in call order; a failing one hands its failure
 * (`TimetrackingFailure`, "Exception: <message>") to its caller and the queue goes on.
 * `refresh` is not queued; of overlapping refreshes only the newest started applies.
 * Times go in as instants and are sent in UTC.
 */
class TimetrackingShiftPlanningViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    using Appointment = mervane_shared::TimeTrackingAppointment;

    explicit TimetrackingShiftPlanningViewModel(Api &api, QObject *parent = nullptr);
    ~TimetrackingShiftPlanningViewModel() override;

    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    const QList<Appointment> &shifts() const { return _shifts; }
    const QList<mervane_shared::TimetrackingDepartment> &departments() const { return _departments; }
    const QString &departmentFilterMode() const { return _departmentFilterMode; }
    /// In the order they were chosen.
    const QStringList &selectedDepartmentIds() const { return _selectedDepartmentIds; }
    /// The one selected department in "__selected__" mode; none otherwise.
    std::optional<QString> departmentIdFilter() const;
    bool onlyWithoutDepartmentFilter() const { return _departmentFilterMode == shift_filter::kNone; }
    bool disposed() const { return _disposed; }

    /// Never fails: a failure goes to `error`.
    QCoro::Task<> refresh(QString companyId, QDateTime from, QDateTime to, QStringList userIds);
    QCoro::Task<QList<Appointment>> create(QString companyId, std::optional<QString> departmentId, QDateTime end,
                                           QString notes, QDateTime start, QString title, QStringList userIds,
                                           ShiftCreateOptions options = {});
    QCoro::Task<QList<Appointment>> updateShiftGroup(QList<Appointment> appointments, QString companyId,
                                                     std::optional<QString> departmentId, QDateTime end,
                                                     QString notes, QDateTime start, QString title);
    /// One request for a group sharing a "group_id"; one per appointment otherwise, in order.
    QCoro::Task<QStringList> deleteShiftGroup(QList<Appointment> appointments, QString companyId);
    QCoro::Task<QStringList> deleteShift(QString appointmentId, QString companyId);
    QCoro::Task<ShiftSeriesInfo> getSeries(QString companyId, QString seriesId);
    /// `repeatUntil` goes as the local midnight of its date, without a zone.
    QCoro::Task<> updateSeries(QString companyId, std::optional<QString> departmentId, QDateTime end, QString notes,
                               int repeatEveryDays, std::optional<QDate> repeatUntil, QString seriesId,
                               QDateTime start, QString title, QStringList userIds);
    QCoro::Task<> deleteSeries(QString companyId, QString seriesId);
    /// Never fails: a failure empties `departments` and goes to `error`.
    QCoro::Task<> loadDepartments(QString companyId);

    void setSelectedDepartments(const QStringList &ids);
    void setDepartmentFilterNone();
    void setDepartmentFilterAll();
    /// Running operations finish, but nobody is told any more.
    void dispose();

private:
    class QueueTurn;
    friend class QueueTurn;

    /// Completes when the queue reaches the caller; a `QueueTurn` made right after holds it.
    QCoro::Task<> waitForTurn();
    void leaveTurn();
    void notify();
    // Static: a request of a loop goes out after the one before has been answered, when the
    // view model may have gone with its screen; they only need the engine's `Api`.
    static QCoro::Task<Json> send(Api &api, bool post, QString path, Json body, QString fallback);
    static QCoro::Task<QList<Appointment>> listFor(Api &api, QString companyId, QDateTime from, QDateTime to,
                                                   QStringList userIds, std::optional<QString> departmentId,
                                                   bool onlyWithoutDepartment);
    static QCoro::Task<QStringList> postDelete(Api &api, QString appointmentId, QString companyId);
    void removeShifts(const QStringList &ids);
    void mergeShifts(const QList<Appointment> &incoming, bool replaceById);

    Api &_api;
    bool _busy = false;
    std::optional<QString> _error;
    QList<Appointment> _shifts;
    QList<mervane_shared::TimetrackingDepartment> _departments;
    QString _departmentFilterMode = shift_filter::kAll;
    QStringList _selectedDepartmentIds;
    bool _disposed = false;
    int _busyDepth = 0;
    quint64 _refreshGeneration = 0;
    int _refreshesRunning = 0;

    bool _queueTaken = false;
    class Gate;
    QQueue<std::shared_ptr<Gate>> _waiting;
};

} // namespace palvero
