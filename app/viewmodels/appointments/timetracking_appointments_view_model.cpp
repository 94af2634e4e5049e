/*
 * Keeps a list of appointments in step with the server and notifies listeners when it changes. The
 * public calls that change something on the server wrap a private coroutine in `_runBusy`, which
 * holds the busy flag while the coroutine posts the request, checks the reply and updates
 * `_appointments`. `refresh` and `fetchGroup` only read and leave that flag alone. The object may
 * be destroyed during a `co_await`, so `self` is tested before the list or the flag is touched
 * again. A failed status raises `TimetrackingFailure`, except in `refresh`, which then keeps the
 * old list.
 */
#include "viewmodels/appointments/timetracking_appointments_view_model.h"

#include "api/api.h"
#include "mervane_shared/models/json_readers.h"
#include "services/timetracking/timetracking_failure.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/query_encoder.h"
#include "viewmodels/appointments/appointment_replies.h"

#include <QtCore/QHash>

namespace palvero {

namespace ar = appointment_replies;

namespace appointments_view_model_detail {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

std::string iso(const mervane_shared::Timestamp &time)
{
    return mervane_shared::formatTimestamp(time).toStdString();
}

} // namespace appointments_view_model_detail

namespace avm = appointments_view_model_detail;

TimetrackingAppointmentsViewModel::TimetrackingAppointmentsViewModel(Api &api, const Clock &clock, QObject *parent)
    : ChangeNotifier(parent), _api(api), _clock(clock)
{
}

// Listeners are notified on each call, also when the value stays the same.
void TimetrackingAppointmentsViewModel::setBusy(bool busy)
{
    _busy = busy;
    notifyListeners();
}

// A `QCoro::Task` starts running when it is created, so `work` has already reached its first
// suspension, or ended, before the busy flag goes on. An exception thrown that early is kept in
// the task and comes out at the `co_await`, inside the `try`.
template <typename T>
QCoro::Task<T> TimetrackingAppointmentsViewModel::_runBusy(QCoro::Task<T> work)
{
    Mounted self(this);
    setBusy(true);
    try {
        T result = co_await work;
        // The flag goes off before the result reaches the caller. If the view model is gone there
        // is no flag left to reset, but the result is still delivered.
        if (self)
            setBusy(false);
        co_return result;
    } catch (...) {
        // Resets the flag on failure too, or the view model would stay busy; the exception then
        // goes on unchanged.
        if (self)
            setBusy(false);
        throw;
    }
}

// Throws on a missing reply, which is why callers may read `reply->statusCode` right after it.
// They call it before judging the status because the error text comes from the same object.
Json TimetrackingAppointmentsViewModel::requireObject(const std::optional<ApiReply> &reply)
{
    if (!reply)
        throw TimetrackingFailure(QStringLiteral("No response"));
    return ar::decodeObject(*reply);
}

// Replaces each entry with this id and adds nothing when the id is unknown. Sorting and notifying
// are left to the caller.
void TimetrackingAppointmentsViewModel::replaceById(const Appointment &appointment)
{
    QList<Appointment> next = _appointments;
    for (Appointment &existing : next)
        if (existing.id == appointment.id)
            existing = appointment;
    _appointments = std::move(next);
}

// No reply or a failed status ends quietly and leaves the list as it was. A successful status with
// an unreadable body still throws.
QCoro::Task<> TimetrackingAppointmentsViewModel::refresh(QString companyId, Timestamp from, bool includeCancelled,
                                                         Timestamp to, QString userId)
{
    Mounted self(this);
    // Numbers this call. If refresh 1 is overtaken by refresh 2 and its reply arrives last, 1 no
    // longer equals the counter and the reply is dropped.
    const quint64 generation = ++_refreshGeneration;
    QueryEncoder::Params query{{QStringLiteral("user_id"), userId},
                               {QStringLiteral("company_id"), companyId},
                               {QStringLiteral("from"), mervane_shared::formatTimestamp(from)},
                               {QStringLiteral("to"), mervane_shared::formatTimestamp(to)}};
    if (includeCancelled)
        query.append({QStringLiteral("include_cancelled"), QStringLiteral("true")});
    const QString path = QueryEncoder::withQuery(QStringLiteral("timetracking/appointments/list"), query,
                                                 QueryEncoder::Style::Form);
    auto request = _api.get(path);
    const std::optional<ApiReply> reply = co_await request;
    if (!self || !reply || !ar::isSuccess(reply->statusCode))
        co_return;
    // Decoded into a local list, so a rejected record throws before `_appointments` is touched.
    QList<Appointment> loaded = ar::decodeAppointmentList(ar::decodeObject(*reply), "appointments");
    // A newer refresh or a clear has replaced what this one was asked for.
    if (generation != _refreshGeneration)
        co_return;
    ar::sortByStart(loaded);
    // The whole list is replaced, not merged: whatever the new reply doesn't contain is gone
    // afterwards.
    _appointments = std::move(loaded);
    notifyListeners();
}

QCoro::Task<QList<TimetrackingAppointmentsViewModel::Appointment>>
TimetrackingAppointmentsViewModel::create(QString companyId, Timestamp end, bool locationRequired, QString notes,
                                          Timestamp start, QString title, QStringList userIds, CreateOptions options)
{
    return _runBusy(_create(std::move(companyId), end, locationRequired, std::move(notes), start, std::move(title),
                            std::move(userIds), std::move(options)));
}

// The parameters are taken by value so that they live in the coroutine and outlast the caller's
// variables during the wait.
QCoro::Task<QList<TimetrackingAppointmentsViewModel::Appointment>>
TimetrackingAppointmentsViewModel::_create(QString companyId, Timestamp end, bool locationRequired, QString notes,
                                           Timestamp start, QString title, QStringList userIds,
                                           CreateOptions options)
{
    Mounted self(this);
    // Checked before a request is sent. The exception reaches the caller through `_runBusy`.
    if (userIds.isEmpty())
        throw TimetrackingFailure(QStringLiteral("No user selected"));
    Json body = Json::object();
    // One user goes out as a single text under "user_id", several as an array under "user_ids";
    // the two keys are never sent together.
    if (userIds.size() == 1) {
        body["user_id"] = avm::utf8(userIds.first());
    } else {
        Json ids = Json::array();
        for (const QString &id : userIds)
            ids.push_back(avm::utf8(id));
        body["user_ids"] = ids;
    }
    body["company_id"] = avm::utf8(companyId);
    body["start"] = avm::iso(start);
    body["end"] = avm::iso(end);
    if (options.projectId)
        body["project_id"] = avm::utf8(*options.projectId);
    if (options.taskId)
        body["task_id"] = avm::utf8(*options.taskId);
    // A blank title or blank notes are left out of the request, unlike in `_updateDetails`, which
    // sends both as they are.
    if (const QString t = title.trimmed(); !t.isEmpty())
        body["title"] = avm::utf8(t);
    if (const QString n = notes.trimmed(); !n.isEmpty())
        body["notes"] = avm::utf8(n);
    if (options.gpsLocationId && !options.gpsLocationId->trimmed().isEmpty())
        body["gps_location_id"] = avm::utf8(options.gpsLocationId->trimmed());
    if (locationRequired)
        body["location_required"] = true;
    // A repeat count of 1 means a single appointment, so all three repeat fields are left out even
    // when `repeat` is set.
    if (options.repeat && options.repeatCount > 1) {
        body["repeat"] = true;
        body["repeat_count"] = options.repeatCount;
        body["repeat_every_days"] = options.repeatEveryDays;
    }

    const QString path = QStringLiteral("timetracking/appointments/create");
    auto request = _api.post(path, body);
    const std::optional<ApiReply> reply = co_await request;
    const Json object = requireObject(reply);
    if (!ar::isSuccess(reply->statusCode))
        throw TimetrackingFailure(ar::plainMessage(object, QStringLiteral("Create failed")));

    QList<Appointment> created;
    // Three reply shapes are accepted, tried in this order: a list under "appointments", the
    // appointment itself, recognised by its "id", or one wrapped under "appointment". Anything
    // else throws, although the server has already answered with success.
    if (const auto list = object.find("appointments"); list != object.end() && list->is_array()) {
        created = ar::decodeAppointmentList(object, "appointments");
    } else if (object.contains("id")) {
        created.append(ar::decodeAppointment(object));
    } else {
        const auto wrapped = object.find("appointment");
        if (wrapped == object.end() || !wrapped->is_object())
            throw TimetrackingFailure(QStringLiteral("Unexpected create reply"));
        created.append(ar::decodeAppointment(*wrapped));
    }
    // The appointments exist on the server whether or not the view model still does, so they are
    // returned in both cases.
    if (!self)
        co_return created;
    // Built in a separate list and then swapped in, so `_appointments` goes from the old sorted
    // state straight to the new one.
    QList<Appointment> next = _appointments + created;
    ar::sortByStart(next);
    _appointments = std::move(next);
    notifyListeners();
    co_return created;
}

QCoro::Task<TimetrackingAppointmentsViewModel::Appointment>
TimetrackingAppointmentsViewModel::updateTime(QString appointmentId, QString companyId, Timestamp end, Timestamp start)
{
    return _runBusy(_updateTime(std::move(appointmentId), std::move(companyId), end, start));
}

// Sends only the two times along with the ids. The reply object itself is the updated appointment,
// with no wrapper around it.
QCoro::Task<TimetrackingAppointmentsViewModel::Appointment>
TimetrackingAppointmentsViewModel::_updateTime(QString appointmentId, QString companyId, Timestamp end,
                                               Timestamp start)
{
    Mounted self(this);
    const Json body = Json{{"company_id", avm::utf8(companyId)},
                           {"appointment_id", avm::utf8(appointmentId)},
                           {"start", avm::iso(start)},
                           {"end", avm::iso(end)}};
    const QString path = QStringLiteral("timetracking/appointments/update");
    auto request = _api.post(path, body);
    const std::optional<ApiReply> reply = co_await request;
    const Json object = requireObject(reply);
    if (!ar::isSuccess(reply->statusCode))
        throw TimetrackingFailure(ar::detailedMessage(object, reply->statusCode, QStringLiteral("Update failed")));
    Appointment updated = ar::decodeAppointment(object);
    if (!self)
        co_return updated;
    // An appointment that isn't in the list is not added, but it is still returned and listeners
    // are still notified.
    replaceById(updated);
    // The new start may belong at another place in the order.
    ar::sortByStart(_appointments);
    notifyListeners();
    co_return updated;
}

// Changes the times in the list only and sends no request. An empty list, an unknown id or an end
// that isn't after the start changes nothing and notifies nobody.
void TimetrackingAppointmentsViewModel::applyLocalTimeChange(const QString &appointmentId, const Timestamp &end,
                                                             const Timestamp &start)
{
    if (_appointments.isEmpty() || !(start < end))
        return;
    const auto first = std::find_if(_appointments.cbegin(), _appointments.cend(),
                                    [&](const Appointment &a) { return a.id == appointmentId; });
    if (first == _appointments.cend())
        return;
    const std::optional<QString> groupId = first->groupId;
    // Taken once, so all appointments changed by this call get the same stamp.
    const Timestamp now(_clock.nowUtc());
    QList<Appointment> next = _appointments;
    for (Appointment &a : next) {
        // With a group, each member gets the same absolute times, not a shift by the same amount:
        // moving A to 11–12 also sets B of that group to 11–12, whatever time B had. The separate
        // case without a group is needed because two missing group ids compare equal, and every
        // ungrouped appointment would move.
        const bool moves = groupId ? a.groupId == groupId : a.id == appointmentId;
        if (moves)
            a = a.copyWith(start, end, now);
    }
    ar::sortByStart(next);
    _appointments = std::move(next);
    notifyListeners();
}

QCoro::Task<QList<TimetrackingAppointmentsViewModel::Appointment>>
TimetrackingAppointmentsViewModel::updateDetails(QString appointmentId, QString companyId, Timestamp end,
                                                 std::optional<QString> gpsLocationId, bool locationRequired,
                                                 QString notes, std::optional<QString> projectId, Timestamp start,
                                                 std::optional<QString> taskId, QString title, QStringList userIds)
{
    return _runBusy(_updateDetails(std::move(appointmentId), std::move(companyId), end, std::move(gpsLocationId),
                                   locationRequired, std::move(notes), std::move(projectId), start, std::move(taskId),
                                   std::move(title), std::move(userIds)));
}

// Posts the details as a whole and merges the returned appointments into the list. Optional ids
// are sent only when present, while users, title and notes always go out.
QCoro::Task<QList<TimetrackingAppointmentsViewModel::Appointment>>
TimetrackingAppointmentsViewModel::_updateDetails(QString appointmentId, QString companyId, Timestamp end,
                                                  std::optional<QString> gpsLocationId, bool locationRequired,
                                                  QString notes, std::optional<QString> projectId, Timestamp start,
                                                  std::optional<QString> taskId, QString title,
                                                  QStringList userIds)
{
    Mounted self(this);
    // Always an array here, even for a single user, unlike in `_create`.
    Json ids = Json::array();
    for (const QString &id : userIds)
        ids.push_back(avm::utf8(id));
    Json body = Json::object();
    body["company_id"] = avm::utf8(companyId);
    body["appointment_id"] = avm::utf8(appointmentId);
    body["user_ids"] = ids;
    body["start"] = avm::iso(start);
    body["end"] = avm::iso(end);
    if (projectId)
        body["project_id"] = avm::utf8(*projectId);
    if (taskId)
        body["task_id"] = avm::utf8(*taskId);
    // Sent even when blank and without trimming, so the request also carries a text the user has
    // emptied.
    body["title"] = avm::utf8(title);
    body["notes"] = avm::utf8(notes);
    if (gpsLocationId)
        body["gps_location_id"] = avm::utf8(*gpsLocationId);
    if (locationRequired)
        body["location_required"] = true;

    const QString path = QStringLiteral("timetracking/appointments/update_details");
    auto request = _api.post(path, body);
    const std::optional<ApiReply> reply = co_await request;
    const Json object = requireObject(reply);
    if (!ar::isSuccess(reply->statusCode))
        throw TimetrackingFailure(ar::detailedMessage(object, reply->statusCode, QStringLiteral("Update failed")));
    const QList<Appointment> returned = ar::decodeAppointmentList(object, "appointments");
    // A reply without appointments leaves the list as it was, and listeners are not notified.
    if (!self || returned.isEmpty())
        co_return returned;

    // Merged by id: known ids keep their place, new ones follow, then all are sorted.
    QList<Appointment> merged = _appointments;
    // Maps each id to its first position in the current list: the ids a, b, a give a→0 and b→1.
    QHash<QString, qsizetype> indexById;
    for (qsizetype i = 0; i < merged.size(); ++i)
        if (!indexById.contains(merged.at(i).id))
            indexById.insert(merged.at(i).id, i);
    QList<Appointment> unique;
    // Keeps an entry only at its first position. In a, b, a the last entry is at 2 while its id
    // maps to 0, so it is dropped.
    for (qsizetype i = 0; i < merged.size(); ++i)
        if (indexById.value(merged.at(i).id) == i)
            unique.append(merged.at(i));
    // Dropping duplicates moves later entries forward, so the old positions can't be reused: in a,
    // a, b the entry b moves from 2 to 1.
    indexById.clear();
    for (qsizetype i = 0; i < unique.size(); ++i)
        indexById.insert(unique.at(i).id, i);
    // Entries the reply doesn't mention stay in the list unchanged.
    for (const Appointment &a : returned) {
        if (const auto at = indexById.constFind(a.id); at != indexById.cend()) {
            unique[*at] = a;
        } else {
            // The size before the append is the index the new entry will get, so this line must
            // come first. If the reply holds the same id twice, the second copy then overwrites
            // the first.
            indexById.insert(a.id, unique.size());
            unique.append(a);
        }
    }
    ar::sortByStart(unique);
    _appointments = std::move(unique);
    notifyListeners();
    co_return returned;
}

// Only hands the group to the caller: the list and the busy flag stay untouched and no listener is
// notified. A reply without an "appointments" list gives an empty result, while a failed status
// throws.
QCoro::Task<QList<TimetrackingAppointmentsViewModel::Appointment>>
TimetrackingAppointmentsViewModel::fetchGroup(QString appointmentId, QString companyId)
{
    const QueryEncoder::Params query{{QStringLiteral("company_id"), companyId},
                                     {QStringLiteral("appointment_id"), appointmentId}};
    const QString path = QueryEncoder::withQuery(QStringLiteral("timetracking/appointments/group"), query,
                                                 QueryEncoder::Style::Form);
    auto request = _api.get(path);
    const std::optional<ApiReply> reply = co_await request;
    const Json object = requireObject(reply);
    if (!ar::isSuccess(reply->statusCode))
        throw TimetrackingFailure(ar::detailedMessage(object, reply->statusCode, QStringLiteral("Fetch group failed")));
    co_return ar::decodeAppointmentList(object, "appointments");
}

QCoro::Task<Json> TimetrackingAppointmentsViewModel::book(QString appointmentId, bool billable, QString companyId,
                                                          QString description, Timestamp end, Timestamp start,
                                                          std::optional<QString> projectId,
                                                          std::optional<QString> taskId)
{
    return _runBusy(_book(std::move(appointmentId), billable, std::move(companyId), std::move(description), end,
                          start, std::move(projectId), std::move(taskId)));
}

// Returns the complete reply object, so the caller can also read fields other than the
// appointment.
QCoro::Task<Json> TimetrackingAppointmentsViewModel::_book(QString appointmentId, bool billable, QString companyId,
                                                           QString description, Timestamp end, Timestamp start,
                                                           std::optional<QString> projectId,
                                                           std::optional<QString> taskId)
{
    Mounted self(this);
    Json body = Json::object();
    body["company_id"] = avm::utf8(companyId);
    body["appointment_id"] = avm::utf8(appointmentId);
    body["start"] = avm::iso(start);
    body["end"] = avm::iso(end);
    if (projectId)
        body["project_id"] = avm::utf8(*projectId);
    if (taskId)
        body["task_id"] = avm::utf8(*taskId);
    // A blank description is left out, whereas "billable" below is always sent, true or false.
    if (const QString d = description.trimmed(); !d.isEmpty())
        body["description"] = avm::utf8(d);
    body["billable"] = billable;

    const QString path = QStringLiteral("timetracking/appointments/book");
    auto request = _api.post(path, body);
    const std::optional<ApiReply> reply = co_await request;
    const Json object = requireObject(reply);
    if (!ar::isSuccess(reply->statusCode))
        throw TimetrackingFailure(ar::plainMessage(object, QStringLiteral("Book failed")));
    // The appointment is optional in the reply. Without it the booking still counts as done and
    // the object is returned, but the list stays as it was.
    if (const auto booked = object.find("appointment"); booked != object.end() && booked->is_object()) {
        const Appointment appointment = ar::decodeAppointment(*booked);
        if (self) {
            replaceById(appointment);
            notifyListeners();
        }
    }
    co_return object;
}

QCoro::Task<TimetrackingAppointmentsViewModel::Appointment>
TimetrackingAppointmentsViewModel::cancel(QString appointmentId, QString companyId)
{
    return _runBusy(_cancel(std::move(appointmentId), std::move(companyId)));
}

// A cancelled appointment is replaced by the server's copy, not removed, so it stays in the list;
// whether it is shown is decided where the rows are built.
QCoro::Task<TimetrackingAppointmentsViewModel::Appointment>
TimetrackingAppointmentsViewModel::_cancel(QString appointmentId, QString companyId)
{
    Mounted self(this);
    const Json body = Json{{"company_id", avm::utf8(companyId)}, {"appointment_id", avm::utf8(appointmentId)}};
    const QString path = QStringLiteral("timetracking/appointments/cancel");
    auto request = _api.post(path, body);
    const std::optional<ApiReply> reply = co_await request;
    const Json object = requireObject(reply);
    if (!ar::isSuccess(reply->statusCode))
        throw TimetrackingFailure(ar::plainMessage(object, QStringLiteral("Cancel failed")));
    Appointment cancelled = ar::decodeAppointment(object);
    if (self) {
        replaceById(cancelled);
        notifyListeners();
    }
    co_return cancelled;
}

QCoro::Task<QStringList> TimetrackingAppointmentsViewModel::deleteAppointment(QString appointmentId,
                                                                              QString companyId)
{
    return _runBusy(_delete(std::move(appointmentId), std::move(companyId)));
}

// Removes the ids the server reports, not the one that was asked for, so a single call can take
// several appointments out of the list.
QCoro::Task<QStringList> TimetrackingAppointmentsViewModel::_delete(QString appointmentId, QString companyId)
{
    Mounted self(this);
    const Json body = Json{{"company_id", avm::utf8(companyId)}, {"appointment_id", avm::utf8(appointmentId)}};
    const QString path = QStringLiteral("timetracking/appointments/delete");
    auto request = _api.post(path, body);
    const std::optional<ApiReply> reply = co_await request;
    const Json object = requireObject(reply);
    if (!ar::isSuccess(reply->statusCode))
        throw TimetrackingFailure(ar::detailedMessage(object, reply->statusCode, QStringLiteral("Delete failed")));
    QStringList deleted;
    // Without a "deleted_ids" array the result is empty and the list keeps all its entries, even
    // though the call succeeded.
    if (const auto ids = object.find("deleted_ids"); ids != object.end() && ids->is_array()) {
        for (const Json &id : *ids) {
            if (id.is_null())
                continue;
            // Ids sent as numbers are turned into text, 17 into "17", so that they can be compared
            // with the ids in the list.
            const QString text =
                id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString::fromStdString(id.dump());
            if (!text.trimmed().isEmpty())
                deleted.append(text);
        }
    }
    // With nothing deleted, the list isn't rebuilt and listeners aren't notified. The ids are
    // returned even if the view model is gone.
    if (self && !deleted.isEmpty()) {
        QList<Appointment> next;
        for (const Appointment &a : std::as_const(_appointments))
            if (!deleted.contains(a.id))
                next.append(a);
        _appointments = std::move(next);
        notifyListeners();
    }
    co_return deleted;
}

// The counter is raised before the test for an empty list. Otherwise a first refresh still under
// way, with nothing loaded yet, would fill the list after the clear. Listeners are notified only
// when there was something to remove.
void TimetrackingAppointmentsViewModel::clear()
{
    // Refreshes under way belong to the calendar being left.
    ++_refreshGeneration;
    if (_appointments.isEmpty())
        return;
    _appointments.clear();
    notifyListeners();
}

} // namespace palvero
