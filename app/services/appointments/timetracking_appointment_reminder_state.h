#pragma once

#include "mervane_shared/json.h"
#include "global/session_state.h"
#include "mervane_shared/models/time_tracking_appointment.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace palvero::engine {
class PluginRegistrar;
}

namespace palvero {

class Api;
class Clock;
class OneShotTimer;
class SessionLog;

/**
 * Reminds the signed-in user of his own appointments of the selected company, 30 minutes
 * ahead: loads the next 14 days, arms one timer per appointment, and on firing plays the
 * reminder sound and hands the appointment to the pop-up.
 *
 * Follows the attached session: another user or company clears what fired and rebuilds the
 * schedule; signing out (or losing the company) cancels every timer. A refresh is single-flight
 * with at most one rerun, and its reply applies only while user and company are still the ones
 * it was started for. It is a change notifier only to be provided at the root; it never notifies.
 */
class TimetrackingAppointmentReminderState final : public ChangeNotifier {
    Q_OBJECT
public:
    using Appointment = mervane_shared::TimeTrackingAppointment;

    static constexpr const char *kSoundAsset = "resources/Calendar_Alert_01.wav";
    static constexpr qint64 kLeadSeconds = 30 * 60;
    static constexpr qint64 kLookBackSeconds = 3600;
    static constexpr qint64 kLookAheadSeconds = 1'209'600;

    /// What a scheduler works with; a default-made scheduler has none until `attach`.
    struct Dependencies {
        Api *api = nullptr;
        const Clock *clock = nullptr;
        SessionLog *log = nullptr;
        engine::PluginRegistrar *registrar = nullptr; ///< gives the audio plug-in
        std::function<QCoro::Task<>(Json payload)> showReminder;
    };

    explicit TimetrackingAppointmentReminderState(QObject *parent = nullptr);
    explicit TimetrackingAppointmentReminderState(Dependencies dependencies, QObject *parent = nullptr);
    ~TimetrackingAppointmentReminderState() override;

    /// Gives a default-made scheduler its dependencies and follows the attached session from now on.
    void attach(Dependencies dependencies);

    /// Another session object than the current one moves the scheduler over to it; the same
    /// object again does nothing.
    void setSession(SessionState *session);
    SessionState *session() const { return _session; }

    /// One refresh and reschedule; while one is in flight only asks for one more afterwards.
    QCoro::Task<> refreshNow();
    void dispose();

    // For tests and diagnostics.
    const std::optional<QString> &userId() const { return _userId; }
    const std::optional<QString> &companyId() const { return _companyId; }
    QStringList scheduledIds() const;
    std::optional<QDateTime> scheduledFireAt(const QString &appointmentId) const;
    const QSet<QString> &firedIds() const { return _firedIds; }
    bool isRefreshing() const { return _refreshing; }

private:
    struct ScheduledReminder {
        QDateTime fireAt;
        std::unique_ptr<OneShotTimer> timer;
    };

    void _onSessionChanged();
    void _cancelAllScheduled();
    QCoro::Task<> _refreshAndReschedule();
    void _rescheduleAppointments(const QList<Appointment> &appointments, const QString &companyId);
    static bool _sameSecond(const QDateTime &a, const QDateTime &b);
    QCoro::Task<> _fireReminder(Appointment appointment);
    void _playSound();
    void startRefresh();
    bool attached() const { return _deps.api && _deps.clock && _deps.log; }

    Dependencies _deps;
    QPointer<SessionState> _session;
    QMetaObject::Connection _sessionConnection;
    std::optional<QString> _userId;
    std::optional<QString> _companyId;
    bool _refreshing = false;
    bool _rerun = false;
    /// In insertion order.
    std::vector<std::pair<QString, ScheduledReminder>> _schedule;
    QSet<QString> _firedIds;
};

} // namespace palvero
