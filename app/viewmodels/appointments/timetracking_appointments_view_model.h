#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/time_tracking_appointment.h"
#include "mervane_shared/models/timestamp.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class Api;
struct ApiReply;
class Clock;

/// The optional arguments of `create`; a run repeats only with `repeat` and a count above 1.
struct AppointmentCreateOptions {
    std::optional<QString> gpsLocationId;
    std::optional<QString> projectId;
    bool repeat = false;
    int repeatCount = 1;
    int repeatEveryDays = 7;
    std::optional<QString> taskId;
};

/**
 * The appointments of the calendar tab and every appointment operation against the backend.
 *
 * Failures raise `TimetrackingFailure` ("Exception: <message>"); a failing operation leaves the
 * list as it was. Only the newest `refresh` applies, and none started before a `clear`, so a
 * late reply for the previously viewed user never fills the next one's calendar.
 */
class TimetrackingAppointmentsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    using Appointment = mervane_shared::TimeTrackingAppointment;
    using Timestamp = mervane_shared::Timestamp;

    using CreateOptions = AppointmentCreateOptions;

    TimetrackingAppointmentsViewModel(Api &api, const Clock &clock, QObject *parent = nullptr);

    bool busy() const { return _busy; }
    const QList<Appointment> &appointments() const { return _appointments; }

    QCoro::Task<> refresh(QString companyId, Timestamp from, bool includeCancelled, Timestamp to, QString userId);
    QCoro::Task<QList<Appointment>> create(QString companyId, Timestamp end, bool locationRequired, QString notes,
                                           Timestamp start, QString title, QStringList userIds,
                                           CreateOptions options = {});
    QCoro::Task<Appointment> updateTime(QString appointmentId, QString companyId, Timestamp end, Timestamp start);
    /// Shows a move at once while `updateTime` runs: the whole group moves with the appointment.
    void applyLocalTimeChange(const QString &appointmentId, const Timestamp &end, const Timestamp &start);
    QCoro::Task<QList<Appointment>> updateDetails(QString appointmentId, QString companyId, Timestamp end,
                                                  std::optional<QString> gpsLocationId, bool locationRequired,
                                                  QString notes, std::optional<QString> projectId, Timestamp start,
                                                  std::optional<QString> taskId, QString title, QStringList userIds);
    QCoro::Task<QList<Appointment>> fetchGroup(QString appointmentId, QString companyId);
    /// The whole reply object.
    QCoro::Task<Json> book(QString appointmentId, bool billable, QString companyId, QString description,
                           Timestamp end, Timestamp start, std::optional<QString> projectId = std::nullopt,
                           std::optional<QString> taskId = std::nullopt);
    QCoro::Task<Appointment> cancel(QString appointmentId, QString companyId);
    /// The deleted ids.
    QCoro::Task<QStringList> deleteAppointment(QString appointmentId, QString companyId);
    void clear();

private:
    QCoro::Task<QList<Appointment>> _create(QString companyId, Timestamp end, bool locationRequired, QString notes,
                                            Timestamp start, QString title, QStringList userIds,
                                            CreateOptions options);
    QCoro::Task<Appointment> _updateTime(QString appointmentId, QString companyId, Timestamp end, Timestamp start);
    QCoro::Task<QList<Appointment>> _updateDetails(QString appointmentId, QString companyId, Timestamp end,
                                                   std::optional<QString> gpsLocationId, bool locationRequired,
                                                   QString notes, std::optional<QString> projectId, Timestamp start,
                                                   std::optional<QString> taskId, QString title,
                                                   QStringList userIds);
    QCoro::Task<Json> _book(QString appointmentId, bool billable, QString companyId, QString description,
                            Timestamp end, Timestamp start, std::optional<QString> projectId,
                            std::optional<QString> taskId);
    QCoro::Task<Appointment> _cancel(QString appointmentId, QString companyId);
    QCoro::Task<QStringList> _delete(QString appointmentId, QString companyId);

    /// Runs `work` with `busy` set, clearing it (and notifying) on every exit.
    template <typename T>
    QCoro::Task<T> _runBusy(QCoro::Task<T> work);
    void setBusy(bool busy);
    /// The reply decoded; throws "No response" for none.
    static Json requireObject(const std::optional<ApiReply> &reply);
    void replaceById(const Appointment &appointment);

    Api &_api;
    const Clock &_clock;
    bool _busy = false;
    QList<Appointment> _appointments;
    quint64 _refreshGeneration = 0;
};

} // namespace palvero
