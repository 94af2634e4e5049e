/*
 * Keeps one timer for each upcoming appointment of the current user and company, and on firing
 * plays a sound and calls `showReminder`. A session change goes through `_onSessionChanged`, which
 * starts a refresh when the user or company differs; the refresh fetches the list, and
 * `_rescheduleAppointments` brings `_schedule` in line with it. `_refreshing` and `_rerun` fold
 * overlapping refreshes into one follow-up, and `_firedIds` stops a rebuilt timer from reminding
 * twice. Nothing is fetched until both the dependencies and a session with both ids are there, in
 * either order.
 */
#include "services/appointments/timetracking_appointment_reminder_state.h"

#include "api/api.h"
#include "engine/audio_player.h"
#include "engine/plugin_registrar.h"
#include "global/session_state.h"
#include "mervane_shared/json_text.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/query_encoder.h"

#include <algorithm>

namespace palvero {

namespace reminder_state_detail {

// A blank id counts as no id, so it signs the scheduler out instead of being sent in a query.
std::optional<QString> trimmedId(const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    const QString trimmed = id->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace reminder_state_detail

namespace rsd = reminder_state_detail;

TimetrackingAppointmentReminderState::TimetrackingAppointmentReminderState(QObject *parent) : ChangeNotifier(parent)
{
}

TimetrackingAppointmentReminderState::TimetrackingAppointmentReminderState(Dependencies dependencies,
                                                                           QObject *parent)
    : ChangeNotifier(parent), _deps(std::move(dependencies))
{
}

TimetrackingAppointmentReminderState::~TimetrackingAppointmentReminderState()
{
    dispose();
}

void TimetrackingAppointmentReminderState::attach(Dependencies dependencies)
{
    _deps = std::move(dependencies);
    // A session set before the dependencies was ignored by `_onSessionChanged`, so it is looked at
    // again now.
    if (_session)
        _onSessionChanged();
}

void TimetrackingAppointmentReminderState::setSession(SessionState *session)
{
    if (session == _session)
        return;
    // Disconnected first, so that the old session can no longer trigger changes here once another
    // one is followed.
    QObject::disconnect(_sessionConnection);
    _session = session;
    if (_session)
        _sessionConnection = connect(_session, &ChangeNotifier::changed, this, [this] { _onSessionChanged(); });
    // Also run for a null session, where it clears the ids and cancels the timers.
    _onSessionChanged();
}

void TimetrackingAppointmentReminderState::dispose()
{
    // A refresh still waiting for its reply is not stopped, but with the ids reset below it no
    // longer matches the session and arms nothing.
    _cancelAllScheduled();
    _firedIds.clear();
    QObject::disconnect(_sessionConnection);
    _session = nullptr;
    _userId.reset();
    _companyId.reset();
}

QStringList TimetrackingAppointmentReminderState::scheduledIds() const
{
    QStringList ids;
    for (const auto &[id, reminder] : _schedule)
        ids << id;
    return ids;
}

std::optional<QDateTime> TimetrackingAppointmentReminderState::scheduledFireAt(const QString &appointmentId) const
{
    for (const auto &[id, reminder] : _schedule)
        if (id == appointmentId)
            return reminder.fireAt;
    return std::nullopt;
}

void TimetrackingAppointmentReminderState::_onSessionChanged()
{
    if (!attached()) // `attach` runs this again with the session as it then stands
        return;
    std::optional<QString> userId;
    std::optional<QString> companyId;
    if (_session) {
        if (_session->user())
            userId = rsd::trimmedId(_session->user()->id);
        companyId = rsd::trimmedId(_session->selectedCompanyId());
    }
    // `_firedIds` is not cleared here; the next sign-in differs from the reset ids and clears it
    // then.
    if (!userId || !companyId) {
        _userId.reset();
        _companyId.reset();
        _cancelAllScheduled();
        return;
    }
    const bool changed = userId != _userId || companyId != _companyId;
    _userId = userId;
    _companyId = companyId;
    // The session can announce a change that touches neither id; the armed timers then stay and no
    // request is made.
    if (!changed)
        return;
    _firedIds.clear();
    _cancelAllScheduled();
    // Comes after the new ids are stored, because the refresh copies them at its start. If an
    // older refresh is still running, this only sets `_rerun`.
    startRefresh();
}

void TimetrackingAppointmentReminderState::_cancelAllScheduled()
{
    // Timers are cancelled before their entries are destroyed, so that none is left to fire for a
    // session that has ended.
    for (auto &[id, reminder] : _schedule)
        if (reminder.timer)
            reminder.timer->cancel();
    _schedule.clear();
}

void TimetrackingAppointmentReminderState::startRefresh()
{
    // Every failure inside is swallowed by the refresh itself; the guard only logs the unexpected.
    fireAndForget(_refreshAndReschedule(), *_deps.log, QStringLiteral("Appointment reminder refresh failed"));
}

QCoro::Task<> TimetrackingAppointmentReminderState::refreshNow()
{
    if (!attached())
        co_return;
    auto run = _refreshAndReschedule();
    co_await run;
}

QCoro::Task<> TimetrackingAppointmentReminderState::_refreshAndReschedule()
{
    if (_refreshing) {
        // Several requests during one refresh set the same flag and so lead to a single rerun.
        _rerun = true;
        co_return;
    }
    if (!_userId || !_companyId)
        co_return;
    Mounted self(this);
    _refreshing = true;
    // Copies are needed because the members can change while the request is under way; they are
    // compared again when the reply arrives.
    const QString userId = *_userId;
    const QString companyId = *_companyId;
    try {
        // At 12:00 the query starts at 11:00 and ends 14 days later at 12:00. Appointments from
        // the hour back that have already started are filtered out again in
        // `_rescheduleAppointments`.
        const QDateTime now = _deps.clock->nowUtc();
        const mervane_shared::Timestamp from(now.addSecs(-kLookBackSeconds));
        const mervane_shared::Timestamp to(now.addSecs(kLookAheadSeconds));
        const QueryEncoder::Params query{{QStringLiteral("user_id"), userId},
                                         {QStringLiteral("company_id"), companyId},
                                         {QStringLiteral("from"), mervane_shared::formatTimestamp(from)},
                                         {QStringLiteral("to"), mervane_shared::formatTimestamp(to)}};
        const QString path = QueryEncoder::withQuery(QStringLiteral("timetracking/appointments/list"), query,
                                                     QueryEncoder::Style::Form);
        auto request = _deps.api->get(path);
        const std::optional<ApiReply> reply = co_await request;
        if (!self)
            co_return;
        // A reply for a session that has since ended or switched must arm nothing; the rerun
        // that the switch asked for rebuilds the schedule.
        const bool sameSession = _userId == userId && _companyId == companyId;
        if (sameSession && reply && reply->statusCode >= 200 && reply->statusCode <= 299) {
            const Json &body = reply->json();
            if (body.is_object()) {
                QList<Appointment> appointments;
                bool readable = true;
                // An object without an "appointments" array counts as an empty list, and
                // rescheduling with it cancels every timer. A body that is not an object leaves
                // the schedule alone.
                if (const auto list = body.find("appointments"); list != body.end() && list->is_array()) {
                    for (const Json &element : *list) {
                        // An element that is not an object is skipped, while an object that cannot
                        // be read fails the reply.
                        if (!element.is_object())
                            continue;
                        std::optional<Appointment> appointment = Appointment::fromJson(element);
                        if (!appointment) {
                            readable = false; // one bad record fails the whole reply
                            break;
                        }
                        appointments.append(std::move(*appointment));
                    }
                }
                if (readable)
                    _rescheduleAppointments(appointments, companyId);
            }
        }
    } catch (...) { // a failed refresh keeps the armed timers; the next event tries again
    }
    if (!self)
        co_return;
    // Placed after the try block so that a failed request releases the flag too; otherwise later
    // refreshes would only ever set `_rerun`.
    _refreshing = false;
    if (_rerun) {
        // Reset before the new run starts, so that requests arriving during that run are noted
        // afresh.
        _rerun = false;
        startRefresh();
    }
}

bool TimetrackingAppointmentReminderState::_sameSecond(const QDateTime &a, const QDateTime &b)
{
    // Milliseconds are ignored: 09:30:00.100 and 09:30:00.900 match, whereas 09:30:00.900 and
    // 09:30:01.100 do not, though they lie closer together.
    const QDateTime la = a.toLocalTime();
    const QDateTime lb = b.toLocalTime();
    const QTime ta = la.time();
    const QTime tb = lb.time();
    return la.date() == lb.date() && ta.hour() == tb.hour() && ta.minute() == tb.minute()
        && ta.second() == tb.second();
}

void TimetrackingAppointmentReminderState::_rescheduleAppointments(const QList<Appointment> &appointments,
                                                                    const QString &companyId)
{
    const QDateTime now = _deps.clock->now().toLocalTime();
    // Scaled to microseconds to compare with the appointment's start; an appointment starting
    // exactly now is already too late.
    const qint64 nowMicros = now.toMSecsSinceEpoch() * 1000;

    std::vector<std::pair<QString, Appointment>> wanted;
    for (const Appointment &a : appointments) {
        if (a.companyId != companyId || a.status == mervane_shared::TimeTrackingAppointmentStatus::cancelled
            || a.id.trimmed().isEmpty() || a.start.toMicrosSinceEpoch() <= nowMicros)
            continue;
        // If an id occurs twice, the later record wins but keeps the place of the first.
        const auto existing = std::find_if(wanted.begin(), wanted.end(), [&](const auto &w) { return w.first == a.id; });
        if (existing != wanted.end())
            existing->second = a;
        else
            wanted.emplace_back(a.id, a);
    }

    // Entries no longer wanted go first: cancelled, moved to another company, already started or
    // missing from the reply.
    std::erase_if(_schedule, [&wanted](auto &entry) {
        const bool keep = std::any_of(wanted.begin(), wanted.end(), [&](const auto &w) { return w.first == entry.first; });
        if (!keep && entry.second.timer)
            entry.second.timer->cancel();
        return !keep;
    });

    for (const auto &[id, appointment] : wanted) {
        // For a start at 10:00 the reminder is due at 09:30. If it is 09:45 by now, the target
        // becomes 09:45 and the delay 0, so the reminder comes at once.
        const QDateTime due = appointment.start.dateTime().toLocalTime().addSecs(-kLeadSeconds);
        const QDateTime target = due < now ? now : due;
        auto slot = std::find_if(_schedule.begin(), _schedule.end(), [&](const auto &s) { return s.first == id; });
        // An unchanged target keeps its running timer. Once the due time has passed, the target
        // moves with the clock and a later refresh arms a new timer; `_firedIds` then keeps it
        // from reminding again.
        if (slot != _schedule.end() && _sameSecond(slot->second.fireAt, target))
            continue;
        if (slot != _schedule.end() && slot->second.timer)
            slot->second.timer->cancel();

        ScheduledReminder reminder{target, _deps.clock->createTimer()};
        const qint64 delay = std::max<qint64>(0, now.msecsTo(target));
        // The guarded pointer covers a timer that fires after the scheduler is gone; the
        // appointment is captured by value because the list it came from is local.
        QPointer<TimetrackingAppointmentReminderState> self(this);
        reminder.timer->start(std::chrono::milliseconds(delay), [self, appointment] {
            if (self)
                fireAndForget(self->_fireReminder(appointment), *self->_deps.log,
                              QStringLiteral("Appointment reminder failed"));
        });
        // Replacing the entry in place keeps the order that `scheduledIds` reports.
        if (slot != _schedule.end())
            slot->second = std::move(reminder);
        else
            _schedule.emplace_back(id, std::move(reminder));
    }
}

QCoro::Task<> TimetrackingAppointmentReminderState::_fireReminder(Appointment appointment)
{
    if (_firedIds.contains(appointment.id))
        co_return;
    // Marked before any wait and before the start is checked, so an id gets one attempt until the
    // user or company changes.
    _firedIds.insert(appointment.id);
    const QDateTime now = _deps.clock->now();
    // A timer can run late; once the appointment has begun there is neither sound nor pop-up.
    if (appointment.start.toMicrosSinceEpoch() <= now.toMSecsSinceEpoch() * 1000)
        co_return;
    _playSound();

    Json payload = Json::object();
    // The pop-up manager's `buildArguments` reads these same keys, so renaming one here would make
    // it drop the reminder or lose the value.
    payload["company_id"] = appointment.companyId.toStdString();
    payload["appointment_id"] = appointment.id.toStdString();
    payload["starts_at"] = mervane_shared::formatTimestamp(appointment.start).toStdString();
    payload["ends_at"] = mervane_shared::formatTimestamp(appointment.end).toStdString();
    payload["title"] = appointment.title.value_or(QString()).trimmed().toStdString();
    // The callback is optional; without it the reminder is the sound alone.
    if (!_deps.showReminder)
        co_return;
    auto showing = _deps.showReminder(payload);
    co_await showing;
}

void TimetrackingAppointmentReminderState::_playSound()
{
    // Without a registrar or an audio plug-in the reminder is silent, and the pop-up still
    // follows.
    auto *player = _deps.registrar
        ? _deps.registrar->plugin<engine::AudioPlayer>(engine::AudioPlayer::pluginName())
        : nullptr;
    if (!player)
        return;
    const QString asset = QString::fromLatin1(kSoundAsset);
    // Three ways are tried in turn: the asset's bytes, the asset by path, then the system alert.
    // Empty bytes, a false result or an exception all lead on to the next, and the first success
    // returns so that two sounds never follow each other.
    try {
        player->stopAll();
        const QByteArray bytes = player->assetBytes(asset);
        if (!bytes.isEmpty() && player->playBytes(bytes, 1.0))
            return;
    } catch (...) { // the asset path is tried next
    }
    try {
        player->stopAll();
        if (player->play(asset, 1.0))
            return;
    } catch (...) { // the system's alert is the last resort
    }
    try {
        player->playSystemAlert();
    } catch (...) { // no sound at all is not worth a message; the pop-up still shows
    }
}

} // namespace palvero
