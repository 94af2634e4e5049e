/*
 * Loads and changes a company's planned shifts through the backend and keeps the shown shifts, the
 * departments and the department filter for the view. Creating, updating, deleting, reading a
 * series and loading departments run one at a time: each awaits waitForTurn, then holds a
 * QueueTurn until it ends. Refreshing stays outside that queue and lets a generation counter
 * decide whose result counts. Both ways share the busy flag and the error text. As the model can
 * go away during an await, code that writes its fields afterwards checks a Mounted guard first.
 */
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"

#include "api/api.h"
#include "mervane_shared/models/json_readers.h"
#include "services/timetracking/timetracking_failure.h"
#include "toolkit/mounted.h"
#include "utils/appointments/timetracking_shift_marker.h"
#include "utils/query_encoder.h"
#include "viewmodels/appointments/appointment_replies.h"
#include "toolkit/next_signal.h"

#include <QtCore/QSet>
#include <QtCore/QTimer>

#include <algorithm>

namespace palvero {

namespace ar = appointment_replies;
using mervane_shared::TimetrackingDepartment;

namespace shift_planning_detail {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Converted to UTC first, so the text does not depend on the time zone the caller's value carries.
// This form goes into JSON bodies, isoText into query strings.
std::string iso(const QDateTime &instant)
{
    return mervane_shared::formatTimestamp(mervane_shared::Timestamp(instant.toUTC())).toStdString();
}

QString isoText(const QDateTime &instant)
{
    return mervane_shared::formatTimestamp(mervane_shared::Timestamp(instant.toUTC()));
}

/// Trimmed, without empty ones and repeats, in the order of first occurrence.
QStringList cleanIds(const QStringList &ids)
{
    // The first occurrence fixes the place: [" u2", "u1", "u2 "] becomes ["u2", "u1"]. Code that
    // relies on users.first() or on the request order gets the caller's order.
    QStringList out;
    for (const QString &id : ids) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !out.contains(trimmed))
            out.append(trimmed);
    }
    return out;
}

// A missing or blank department becomes an explicit JSON null, so the key is present in each body
// that putDetails fills.
Json departmentValue(const std::optional<QString> &departmentId)
{
    const QString trimmed = departmentId.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? Json(nullptr) : Json(utf8(trimmed));
}

Json idArray(const QStringList &ids)
{
    Json out = Json::array();
    for (const QString &id : ids)
        out.push_back(utf8(id));
    return out;
}

/// The common fields of create and update bodies.
void putDetails(Json &body, const QDateTime &start, const QDateTime &end, const QString &title, const QString &notes,
                const std::optional<QString> &departmentId)
{
    body["start"] = iso(start);
    body["end"] = iso(end);
    // A blank title leaves the key out, while notes and department are written even when they are
    // empty.
    if (const QString t = title.trimmed(); !t.isEmpty())
        body["title"] = utf8(t);
    body["notes"] = utf8(buildTimetrackingShiftNotes(notes));
    body["department_id"] = departmentValue(departmentId);
}

/// The "appointments" list: absent or null is none; another value that is no list fails.
QList<mervane_shared::TimeTrackingAppointment> shiftsOf(const Json &object)
{
    const auto list = object.find("appointments");
    if (list != object.end() && !list->is_null() && !list->is_array())
        throw TimetrackingFailure(QStringLiteral("Invalid appointments in reply"));
    QList<mervane_shared::TimeTrackingAppointment> out;
    // Appointments whose notes do not read as shift notes are dropped, so ordinary appointments do
    // not get into the shift list. This is the counterpart of putDetails, which passes the notes
    // through the shift notes builder before sending.
    for (auto &appointment : ar::decodeAppointmentList(object, "appointments"))
        if (isTimetrackingShiftNotes(appointment.notes))
            out.append(std::move(appointment));
    return out;
}

// Reads ids leniently: a missing key or a value that is no list gives an empty result, and null or
// blank items are skipped. An id that is no string is taken as its JSON text, so the number 42
// becomes "42".
QStringList idTexts(const Json &object, const char *key)
{
    QStringList out;
    const auto list = object.find(key);
    if (list == object.end() || !list->is_array())
        return out;
    for (const Json &item : *list) {
        if (item.is_null())
            continue;
        const QString text = item.is_string() ? QString::fromStdString(item.get<std::string>())
                                              : QString::fromStdString(item.dump());
        if (!text.trimmed().isEmpty())
            out.append(text);
    }
    return out;
}

} // namespace shift_planning_detail

namespace spd = shift_planning_detail;

/// One waiter of the queue; its `changed()` says that its turn has come.
class TimetrackingShiftPlanningViewModel::Gate final : public ChangeNotifier {
};

/// Holds the queue for one operation: busy while the first one runs, handing on at its end.
class TimetrackingShiftPlanningViewModel::QueueTurn final {
public:
    // Create it only after waitForTurn has finished, because its destructor gives the turn back.
    // The first level clears the previous operation's error, so a message stays visible until the
    // next operation or refresh starts.
    explicit QueueTurn(TimetrackingShiftPlanningViewModel *model) : _model(model)
    {
        if (_model->_busyDepth++ == 0) {
            _model->_busy = true;
            _model->_error.reset();
            _model->notify();
        }
    }
    // Runs when the coroutine returns and also when it throws, so a failed request cannot block
    // the queue. The pointer is null when the model went away during the request; then there is
    // nothing left to update. Between two queued operations busy drops to false for a moment,
    // since the next one starts only from the event loop.
    ~QueueTurn()
    {
        if (!_model)
            return;
        _model->_busyDepth = std::max(0, _model->_busyDepth - 1);
        if (_model->_busyDepth == 0) {
            _model->_busy = false;
            _model->notify();
        }
        _model->leaveTurn();
    }
    // A copy would give the same turn back twice.
    QueueTurn(const QueueTurn &) = delete;
    QueueTurn &operator=(const QueueTurn &) = delete;

private:
    QPointer<TimetrackingShiftPlanningViewModel> _model;
};

TimetrackingShiftPlanningViewModel::TimetrackingShiftPlanningViewModel(Api &api, QObject *parent)
    : ChangeNotifier(parent), _api(api)
{
}

TimetrackingShiftPlanningViewModel::~TimetrackingShiftPlanningViewModel() = default;

// The list request takes a single department id, so only a selection of exactly one yields a
// value. With two or more selected there is none, and refresh relies on narrowing the users
// instead.
std::optional<QString> TimetrackingShiftPlanningViewModel::departmentIdFilter() const
{
    if (_departmentFilterMode != shift_filter::kSelected || _selectedDepartmentIds.size() != 1)
        return std::nullopt;
    const QString id = _selectedDepartmentIds.first().trimmed();
    return id.isEmpty() ? std::nullopt : std::optional(id);
}

void TimetrackingShiftPlanningViewModel::notify()
{
    if (!_disposed)
        notifyListeners();
}

// Running operations still finish and update the fields afterwards, but listeners are no longer
// told.
void TimetrackingShiftPlanningViewModel::dispose()
{
    _disposed = true;
}

// Gives the caller the queue at once when it is free, else parks it behind the earlier waiters.
// Each completed wait has to be matched by one leaveTurn, which QueueTurn does.
QCoro::Task<> TimetrackingShiftPlanningViewModel::waitForTurn()
{
    // The flag is tested and set without an await in between, so two callers on the same thread
    // cannot both find the queue free.
    if (!_queueTaken) {
        _queueTaken = true;
        co_return;
    }
    // Shared between the queue and this suspended coroutine, so the gate lives on after leaveTurn
    // has dequeued it.
    auto gate = std::make_shared<Gate>();
    _waiting.enqueue(gate);
    co_await NextSignal(static_cast<ChangeNotifier *>(gate.get()), &ChangeNotifier::changed);
}

void TimetrackingShiftPlanningViewModel::leaveTurn()
{
    // The flag is cleared only when nobody waits. When the turn is handed on it stays set, so a
    // call arriving before the timer fires lines up at the end instead of slipping in ahead of the
    // woken waiter.
    if (_waiting.isEmpty()) {
        _queueTaken = false;
        return;
    }
    // Handed on from the event loop, so that a long queue does not nest its resumptions.
    std::shared_ptr<Gate> next = _waiting.dequeue();
    // The lambda holds its own reference, which keeps the gate alive until the timer has fired.
    QTimer::singleShot(0, next.get(), [next] { next->notifyListeners(); });
}

// Returns only the decoded object of a successful reply and throws in the other cases, so callers
// can read keys without looking at the status. The body matters only for a post; get callers pass
// an empty object.
QCoro::Task<Json> TimetrackingShiftPlanningViewModel::send(Api &api, bool post, QString path, Json body,
                                                           QString fallback)
{
    std::optional<ApiReply> reply;
    if (post) {
        auto request = api.post(path, std::move(body));
        reply = co_await std::move(request);
    } else {
        auto request = api.get(path);
        reply = co_await std::move(request);
    }
    if (!reply)
        throw TimetrackingFailure(QStringLiteral("No response"));
    // Decoded before the status is looked at: an HTML error page fails as unreadable.
    Json object = ar::decodeObject(*reply);
    if (!ar::isSuccess(reply->statusCode))
        throw TimetrackingFailure(ar::detailedMessage(object, reply->statusCode, fallback));
    co_return object;
}

// Asks for one user at a time, each request waiting for the one before: three users mean three
// requests. If one fails, the exception discards the lists already fetched, so the caller gets a
// complete result or none.
QCoro::Task<QList<TimetrackingShiftPlanningViewModel::Appointment>>
TimetrackingShiftPlanningViewModel::listFor(Api &api, QString companyId, QDateTime from, QDateTime to,
                                            QStringList userIds, std::optional<QString> departmentId,
                                            bool onlyWithoutDepartment)
{
    QList<Appointment> result;
    for (const QString &userId : std::as_const(userIds)) {
        QueryEncoder::Params query{{QStringLiteral("user_id"), userId},
                                   {QStringLiteral("company_id"), companyId},
                                   {QStringLiteral("from"), spd::isoText(from)},
                                   {QStringLiteral("to"), spd::isoText(to)}};
        if (departmentId)
            query.append({QStringLiteral("department_id"), *departmentId});
        if (onlyWithoutDepartment)
            query.append({QStringLiteral("only_without_department"), QStringLiteral("true")});
        const QString path = QueryEncoder::withQuery(QStringLiteral("timetracking/appointments/list"), query);
        const QString fallback = QStringLiteral("List failed");
        auto request = send(api, false, path, Json::object(), fallback);
        const Json object = co_await std::move(request);
        result += spd::shiftsOf(object);
    }
    // Each reply was merely appended, so the users' shifts are brought into one order here.
    ar::sortByStart(result);
    co_return result;
}

// Replaces the shown shifts with those of the given users and time range, narrowed by the
// department filter. Failures do not reach the caller; they end up in the error text.
QCoro::Task<> TimetrackingShiftPlanningViewModel::refresh(QString companyId, QDateTime from, QDateTime to,
                                                          QStringList userIds)
{
    Mounted self(this);
    // Raised before the early return for an empty user list as well, so a refresh still on its way
    // cannot refill a list that has just been cleared.
    const quint64 generation = ++_refreshGeneration;
    QStringList users = spd::cleanIds(userIds);
    const bool selected = _departmentFilterMode == shift_filter::kSelected && !_selectedDepartmentIds.isEmpty();
    if (!users.isEmpty() && selected) {
        // Only members of the selected departments remain: users u1, u2, u3 with one selected
        // department holding u2 and u4 leave u2.
        QSet<QString> allowed;
        for (const QString &selectedId : std::as_const(_selectedDepartmentIds)) {
            const QString wanted = selectedId.trimmed();
            const auto found = std::find_if(_departments.cbegin(), _departments.cend(),
                                            [&](const TimetrackingDepartment &d) { return d.id.trimmed() == wanted; });
            // A selected department that is not among the loaded ones contributes no users. If
            // that holds for the whole selection, nobody is left and the list is cleared below.
            if (found == _departments.cend())
                continue;
            for (const QString &id : found->userIds)
                if (!id.trimmed().isEmpty())
                    allowed.insert(id.trimmed());
        }
        users.erase(std::remove_if(users.begin(), users.end(), [&](const QString &id) { return !allowed.contains(id); }),
                    users.end());
    }
    // Nothing to ask for, so the list is emptied without a request. The busy flag is left alone,
    // as an older refresh may still be running and will end it.
    if (users.isEmpty()) {
        _shifts.clear();
        notify();
        co_return;
    }
    _busy = true;
    _error.reset();
    // Counts the refreshes with requests under way, so that an outdated one can tell whether it is
    // the last to finish.
    ++_refreshesRunning;
    notify();

    // Read once before the first await, so a filter changed while loading does not mix into this
    // refresh's requests.
    const std::optional<QString> departmentId = departmentIdFilter();
    const bool onlyWithout = onlyWithoutDepartmentFilter();
    std::optional<QList<Appointment>> result;
    std::optional<QString> failure;
    try {
        auto first = listFor(_api, companyId, from, to, users, departmentId, onlyWithout);
        result = co_await std::move(first);
        // A department whose shifts were planned without its key: show its users' shifts anyway.
        if (self && departmentId && result->isEmpty()) {
            // The users were narrowed to the department's members above, so leaving out the key
            // does not bring in people from elsewhere.
            auto second = listFor(_api, companyId, from, to, users, std::nullopt, false);
            result = co_await std::move(second);
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Has to come before the counter and the other fields are touched, as they are gone together
    // with the model.
    if (!self)
        co_return;
    --_refreshesRunning;
    // Only the newest refresh speaks: an older one that ends late would show another week. It
    // still ends the busy state when nothing else loads, as a newer one may have sent nothing.
    if (generation != _refreshGeneration) {
        // Example: refresh 1 is loading when refresh 2 comes with no users, clears the list and
        // returns. Refresh 1 then ends with generation 1 against 2, drops its result, finds the
        // counter at 0 and switches busy off.
        if (_refreshesRunning == 0 && _busy) {
            _busy = false;
            notify();
        }
        co_return;
    }
    // After a failure the shifts shown before stay in place, next to the error text.
    if (result && !failure)
        _shifts = std::move(*result);
    else
        _error = failure;
    _busy = false;
    notify();
}

// Creates one shift per call or a repeating series, adds the returned shifts to the shown list and
// returns them. Failures are thrown to the caller.
QCoro::Task<QList<TimetrackingShiftPlanningViewModel::Appointment>>
TimetrackingShiftPlanningViewModel::create(QString companyId, std::optional<QString> departmentId, QDateTime end,
                                           QString notes, QDateTime start, QString title, QStringList userIds,
                                           ShiftCreateOptions options)
{
    // Checked before joining the queue, so a call without users fails without waiting for a turn.
    const QStringList users = spd::cleanIds(userIds);
    if (users.isEmpty())
        throw TimetrackingFailure(QStringLiteral("No user selected"));
    Mounted self(this);
    auto turnTask = waitForTurn();
    co_await std::move(turnTask);
    QueueTurn turn(this);

    // A repeat count of 1 is an ordinary shift: it goes to the plain create path and carries no
    // repeat fields.
    const bool series = options.repeat && options.repeatCount > 1;
    Json body = Json::object();
    body["company_id"] = spd::utf8(companyId);
    // A series sends "user_ids" even for one user; a plain create sends "user_id" for one and
    // "user_ids" for several.
    if (series) {
        body["user_ids"] = spd::idArray(users);
    } else if (users.size() == 1) {
        body["user_id"] = spd::utf8(users.first());
    } else {
        body["user_ids"] = spd::idArray(users);
    }
    spd::putDetails(body, start, end, title, notes, departmentId);
    if (series) {
        body["repeat_count"] = options.repeatCount;
        body["repeat_every_days"] = options.repeatEveryDays;
    }
    const QString path = series ? QStringLiteral("timetracking/appointment_series/create")
                                : QStringLiteral("timetracking/appointments/create");
    auto request = send(_api, true, path, std::move(body), QStringLiteral("Create failed"));
    const Json object = co_await std::move(request);

    QList<Appointment> created;
    // A plain create may be answered with a list, with the appointment itself (known by its "id")
    // or with one wrapped in "appointment". A series is read only as a list, and a missing list
    // there means that no shifts were returned.
    const auto list = object.find("appointments");
    if (series || (list != object.end() && list->is_array())) {
        created = spd::shiftsOf(object);
    } else if (object.contains("id")) {
        Appointment one = ar::decodeAppointment(object);
        if (isTimetrackingShiftNotes(one.notes))
            created.append(std::move(one));
    } else {
        const auto wrapped = object.find("appointment");
        if (wrapped == object.end() || !wrapped->is_object())
            throw TimetrackingFailure(QStringLiteral("Unexpected create reply"));
        Appointment one = ar::decodeAppointment(*wrapped);
        if (isTimetrackingShiftNotes(one.notes))
            created.append(std::move(one));
    }
    // Without the model the list is not touched, but the caller still gets the created shifts.
    if (self && !created.isEmpty())
        mergeShifts(created, false);
    co_return created;
}

// Works on a copy and swaps it in once sorted, so listeners never see a half-merged list. Without
// replaceById every shift is appended; with it, a shift whose id is not shown yet is appended too.
void TimetrackingShiftPlanningViewModel::mergeShifts(const QList<Appointment> &incoming, bool replaceById)
{
    QList<Appointment> next = _shifts;
    for (const Appointment &shift : incoming) {
        auto found = replaceById ? std::find_if(next.begin(), next.end(),
                                                [&](const Appointment &a) { return a.id == shift.id; })
                                 : next.end();
        if (found != next.end())
            *found = shift;
        else
            next.append(shift);
    }
    // An update can move a shift's start, so the whole list is sorted again, not only the added
    // part.
    ar::sortByStart(next);
    _shifts = std::move(next);
    notify();
}

// Gives all shifts of a group the same times, texts and department, with one request per shift.
// Entries without an id are left out, as the backend could not be told which appointment is meant.
QCoro::Task<QList<TimetrackingShiftPlanningViewModel::Appointment>>
TimetrackingShiftPlanningViewModel::updateShiftGroup(QList<Appointment> appointments, QString companyId,
                                                     std::optional<QString> departmentId, QDateTime end,
                                                     QString notes, QDateTime start, QString title)
{
    QList<Appointment> members;
    for (const Appointment &a : std::as_const(appointments))
        if (!a.id.trimmed().isEmpty())
            members.append(a);
    if (members.isEmpty())
        throw TimetrackingFailure(QStringLiteral("No appointments to update"));
    Mounted self(this);
    // Taken before the first await, because the loop goes on sending for the remaining shifts even
    // when the model has gone and _api can no longer be read.
    Api &api = _api;
    auto turnTask = waitForTurn();
    co_await std::move(turnTask);
    QueueTurn turn(this);

    QList<Appointment> updated;
    for (const Appointment &member : std::as_const(members)) {
        const QString userId = member.userId.trimmed();
        if (userId.isEmpty())
            throw TimetrackingFailure(QStringLiteral("Missing user_id for appointment ") + member.id);
        Json body = Json::object();
        body["company_id"] = spd::utf8(companyId);
        body["appointment_id"] = spd::utf8(member.id);
        // Each request names only the shift's own user, so the shifts of a group keep their
        // people.
        body["user_ids"] = spd::idArray({userId});
        spd::putDetails(body, start, end, title, notes, departmentId);
        const QString path = QStringLiteral("timetracking/appointments/update_details");
        auto request = send(api, true, path, std::move(body), QStringLiteral("Update failed"));
        const Json object = co_await std::move(request);
        updated += spd::shiftsOf(object);
    }
    if (self && !updated.isEmpty())
        mergeShifts(updated, true);
    co_return updated;
}

// Ids that are not shown are ignored. An empty list returns early, so listeners are not woken for
// nothing.
void TimetrackingShiftPlanningViewModel::removeShifts(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    _shifts.erase(std::remove_if(_shifts.begin(), _shifts.end(), [&](const Appointment &a) { return ids.contains(a.id); }),
                  _shifts.end());
    notify();
}

QCoro::Task<QStringList> TimetrackingShiftPlanningViewModel::postDelete(Api &api, QString appointmentId,
                                                                      QString companyId)
{
    const Json body{{"company_id", spd::utf8(companyId)}, {"appointment_id", spd::utf8(appointmentId)}};
    const QString path = QStringLiteral("timetracking/appointments/delete");
    auto request = send(api, true, path, body, QStringLiteral("Delete failed"));
    const Json object = co_await std::move(request);
    // The ids reported by the backend decide what leaves the list, not the one asked for, since
    // one request can remove several shifts.
    co_return spd::idTexts(object, "deleted_ids");
}

QCoro::Task<QStringList> TimetrackingShiftPlanningViewModel::deleteShiftGroup(QList<Appointment> appointments,
                                                                            QString companyId)
{
    QList<Appointment> members;
    for (const Appointment &a : std::as_const(appointments))
        if (!a.id.trimmed().isEmpty())
            members.append(a);
    if (members.isEmpty())
        throw TimetrackingFailure(QStringLiteral("No appointments to delete"));
    Mounted self(this);
    Api &api = _api;
    auto turnTask = waitForTurn();
    co_await std::move(turnTask);
    QueueTurn turn(this);

    // The backend removes a whole group by one of its members; a box merged by equal times
    // and texts has no group, so each of its shifts goes on its own.
    const QString groupId = members.first().groupId.value_or(QString()).trimmed();
    // One request suffices only if all members carry the same non-blank group id: "g1", "g1", "g1"
    // sends one, while "g1", "g1" and none sends three.
    const bool shared = !groupId.isEmpty() && std::all_of(members.cbegin(), members.cend(), [&](const Appointment &a) {
        return a.groupId.value_or(QString()).trimmed() == groupId;
    });
    const QList<Appointment> targets = shared ? QList<Appointment>{members.first()} : members;
    QStringList deleted;
    try {
        for (const Appointment &target : targets) {
            auto removing = postDelete(api, target.id, companyId);
            deleted += co_await std::move(removing);
        }
    } catch (...) {
        // If the third of three requests fails, the ids of the first two are already in the list
        // and their shifts disappear from view before the error goes on to the caller.
        if (self)
            removeShifts(deleted);
        throw;
    }
    if (self)
        removeShifts(deleted);
    co_return deleted;
}

QCoro::Task<QStringList> TimetrackingShiftPlanningViewModel::deleteShift(QString appointmentId, QString companyId)
{
    Mounted self(this);
    auto turnTask = waitForTurn();
    co_await std::move(turnTask);
    QueueTurn turn(this);
    auto removing = postDelete(_api, appointmentId, companyId);
    const QStringList deleted = co_await std::move(removing);
    if (self)
        removeShifts(deleted);
    co_return deleted;
}

// Reads through the queue too, so it sees the outcome of changes queued before it. No Mounted
// guard is needed: after the request only the reply is used, and QueueTurn checks the model
// itself.
QCoro::Task<ShiftSeriesInfo> TimetrackingShiftPlanningViewModel::getSeries(QString companyId, QString seriesId)
{
    auto turnTask = waitForTurn();
    co_await std::move(turnTask);
    QueueTurn turn(this);
    const QString path =
        QueryEncoder::withQuery(QStringLiteral("timetracking/appointment_series/get"),
                                {{QStringLiteral("company_id"), companyId}, {QStringLiteral("series_id"), seriesId}});
    auto request = send(_api, false, path, Json::object(), QStringLiteral("Get failed"));
    const Json object = co_await std::move(request);
    const auto found = object.find("series");
    if (found == object.end() || !found->is_object())
        throw TimetrackingFailure(QStringLiteral("Missing series"));
    std::optional<mervane_shared::TimeTrackingAppointmentSeries> series =
        mervane_shared::TimeTrackingAppointmentSeries::fromJson(*found);
    if (!series)
        throw TimetrackingFailure(QStringLiteral("Invalid series in reply"));
    // The users stand beside the series object in the reply, not inside it.
    co_return ShiftSeriesInfo{std::move(*series), spd::idTexts(object, "user_ids")};
}

// Changes the series on the backend only. The shown shifts stay as they are until a refresh loads
// them again.
QCoro::Task<> TimetrackingShiftPlanningViewModel::updateSeries(QString companyId, std::optional<QString> departmentId,
                                                               QDateTime end, QString notes, int repeatEveryDays,
                                                               std::optional<QDate> repeatUntil, QString seriesId,
                                                               QDateTime start, QString title, QStringList userIds)
{
    const QStringList users = spd::cleanIds(userIds);
    if (users.isEmpty())
        throw TimetrackingFailure(QStringLiteral("No user selected"));
    auto turnTask = waitForTurn();
    co_await std::move(turnTask);
    QueueTurn turn(this);
    Json body = Json::object();
    body["company_id"] = spd::utf8(companyId);
    body["series_id"] = spd::utf8(seriesId);
    body["user_ids"] = spd::idArray(users);
    spd::putDetails(body, start, end, title, notes, departmentId);
    body["repeat_every_days"] = repeatEveryDays;
    // Without an end day the key is left out rather than sent as null, unlike the department.
    if (repeatUntil)
        body["repeat_until"] = spd::utf8(mervane_shared::formatLocalMidnight(*repeatUntil));
    const QString path = QStringLiteral("timetracking/appointment_series/update");
    auto request = send(_api, true, path, std::move(body), QStringLiteral("Update failed"));
    co_await std::move(request);
}

// Leaves the shown shifts untouched, as the reply is only checked for success and its ids are not
// read.
QCoro::Task<> TimetrackingShiftPlanningViewModel::deleteSeries(QString companyId, QString seriesId)
{
    auto turnTask = waitForTurn();
    co_await std::move(turnTask);
    QueueTurn turn(this);
    const Json body{{"company_id", spd::utf8(companyId)}, {"series_id", spd::utf8(seriesId)}};
    const QString path = QStringLiteral("timetracking/appointment_series/delete");
    auto request = send(_api, true, path, body, QStringLiteral("Delete failed"));
    co_await std::move(request);
}

// Loads the departments that refresh uses to narrow users and brings the selection in line with
// them. Unlike the other queued operations it keeps a failed request from the caller and stores
// its message instead.
QCoro::Task<> TimetrackingShiftPlanningViewModel::loadDepartments(QString companyId)
{
    Mounted self(this);
    auto turnTask = waitForTurn();
    co_await std::move(turnTask);
    QueueTurn turn(this);
    QList<TimetrackingDepartment> loaded;
    std::optional<QString> failure;
    try {
        const QString path = QueryEncoder::withQuery(QStringLiteral("timetracking/departments/list"),
                                                     {{QStringLiteral("company_id"), companyId}});
        auto request = send(_api, false, path, Json::object(), QStringLiteral("List failed"));
        const Json object = co_await std::move(request);
        // A missing or null list means no departments, and items that are no objects or cannot be
        // read are skipped. Any other value fails the whole load.
        if (const auto list = object.find("departments"); list != object.end() && list->is_array()) {
            for (const Json &item : *list)
                if (item.is_object())
                    if (auto department = TimetrackingDepartment::fromJson(item))
                        loaded.append(std::move(*department));
        } else if (list != object.end() && !list->is_null()) {
            throw TimetrackingFailure(QStringLiteral("Invalid departments in reply"));
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // No notify is needed here or below: the QueueTurn is destroyed after these fields are set and
    // tells the listeners then. The filter is kept on failure, so a later load can still match it.
    if (failure) {
        _departments.clear();
        _error = failure;
        co_return;
    }
    // Names are compared by code, so "B" comes before "a"; departments with equal names keep the
    // order of the reply.
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const TimetrackingDepartment &a, const TimetrackingDepartment &b) { return a.name < b.name; });
    _departments = std::move(loaded);
    if (_departmentFilterMode == shift_filter::kSelected) {
        QStringList kept;
        // Selected ids that no longer exist are dropped: with d1 and d2 selected and d2 and d3
        // loaded, d2 stays.
        for (const QString &id : std::as_const(_selectedDepartmentIds)) {
            const bool known = std::any_of(_departments.cbegin(), _departments.cend(), [&](const TimetrackingDepartment &d) {
                const QString trimmed = d.id.trimmed();
                return !trimmed.isEmpty() && trimmed == id;
            });
            if (known)
                kept.append(id);
        }
        // When nothing of the selection is left the filter falls back to all, so that the selected
        // mode does not remain with an empty list.
        if (kept.isEmpty())
            _departmentFilterMode = shift_filter::kAll;
        _selectedDepartmentIds = kept;
    }
}

// Changes only the filter and tells the listeners; the shifts follow with the next refresh. An
// empty or blank selection means all departments, so the selected mode is not entered without an
// id.
void TimetrackingShiftPlanningViewModel::setSelectedDepartments(const QStringList &ids)
{
    const QStringList clean = spd::cleanIds(ids);
    if (clean.isEmpty()) {
        setDepartmentFilterAll();
        return;
    }
    _departmentFilterMode = shift_filter::kSelected;
    _selectedDepartmentIds = clean;
    notify();
}

void TimetrackingShiftPlanningViewModel::setDepartmentFilterNone()
{
    // Returns without a notification when nothing would change. The ids are tested as well, so
    // leftovers from a selection are still cleared.
    if (_departmentFilterMode == shift_filter::kNone && _selectedDepartmentIds.isEmpty())
        return;
    _departmentFilterMode = shift_filter::kNone;
    _selectedDepartmentIds.clear();
    notify();
}

void TimetrackingShiftPlanningViewModel::setDepartmentFilterAll()
{
    if (_departmentFilterMode == shift_filter::kAll && _selectedDepartmentIds.isEmpty())
        return;
    _departmentFilterMode = shift_filter::kAll;
    _selectedDepartmentIds.clear();
    notify();
}

} // namespace palvero
