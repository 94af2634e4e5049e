/*
 * Starts and ends a user's running time entry on the server and keeps a local copy of it. clockIn
 * and clockOut build the request body and hand it, with a pointer to the matching send method, to
 * _runBusy, which holds the busy flag up around the call. The send methods store or drop the entry
 * once the reply has passed punchAnswer. A clock-in's key is remembered until a reply settles it,
 * so a repeat after a lost reply carries the same key.
 */
#include "viewmodels/timetracking/timetracking_punch_view_model.h"

#include "api/timetracking/timetracking_api.h"
#include "mervane_shared/models/json_readers.h"
#include "services/timetracking/timetracking_failure.h"
#include "toolkit/mounted.h"

#include <QtCore/QUuid>

namespace palvero {

namespace {

// An absent text becomes JSON null while an empty one stays "", so the two remain distinct in the
// body.
Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

// The decoded answer of a clock call; anything but a JSON object fails it.
Json answerObject(const ApiReply &reply)
{
    Json answer = reply.json();
    if (!answer.is_object())
        throw TimetrackingFailure(QStringLiteral("Invalid response (%1)").arg(reply.statusCode));
    return answer;
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

QString errorOr(const Json &answer, const QString &fallback)
{
    return mervane_shared::readText(mervane_shared::field(answer, "error")).value_or(fallback);
}

// A clock call's answer object; no reply fails with "No response", a refusal with the answer's
// "error", else `refused`.
Json punchAnswer(const std::optional<ApiReply> &reply, const QString &refused)
{
    if (!reply)
        throw TimetrackingFailure(QStringLiteral("No response"));
    // Decoded before the status check because a refusal's text sits in the body. A 502 whose body
    // is no object therefore raises "Invalid response (502)" and not the `refused` text.
    Json answer = answerObject(*reply);
    if (!isSuccess(reply->statusCode))
        throw TimetrackingFailure(errorOr(answer, refused));
    return answer;
}

} // namespace

TimetrackingPunchViewModel::TimetrackingPunchViewModel(Api &api, QObject *parent) : ChangeNotifier(parent), _api(api) {}

QCoro::Task<> TimetrackingPunchViewModel::refreshRunning(QString companyId, QString userId)
{
    Mounted self(this);
    const auto reply = co_await TimetrackingApi(_api).running(userId, companyId);
    // Ends quietly: the known entry and the remembered clock-in key both stay.
    if (!self || !reply || !isSuccess(reply->statusCode))
        co_return;
    // Dropped before the body is decoded, so the key is gone even if the body then raises.
    _unansweredClockIn.reset();
    const Json answer = answerObject(*reply);
    const Json &entry = mervane_shared::field(answer, "entry");
    // An "entry" that is no object, such as null, clears the stored one.
    _runningEntry = entry.is_object() ? std::optional<Json>(entry) : std::nullopt;
    notifyListeners();
}

QCoro::Task<Json> TimetrackingPunchViewModel::clockIn(bool billable, QString companyId, QString description,
                                                      std::optional<QString> projectId,
                                                      std::optional<QString> taskId, QString userId)
{
    Json body = Json::object();
    body["user_id"] = userId.toStdString();
    body["company_id"] = companyId.toStdString();
    // Absent ids and a blank description leave their keys out of the body.
    if (projectId)
        body["project_id"] = projectId->toStdString();
    if (taskId)
        body["task_id"] = taskId->toStdString();
    const QString trimmed = description.trimmed();
    if (!trimmed.isEmpty())
        body["description"] = trimmed.toStdString();
    body["billable"] = billable;
    co_return co_await _runBusy(&TimetrackingPunchViewModel::sendClockIn, std::move(body));
}

QCoro::Task<Json> TimetrackingPunchViewModel::clockOut(QString companyId, QString userId, TimetrackingClockOut fields)
{
    Json body = Json::object();
    body["user_id"] = userId.toStdString();
    body["company_id"] = companyId.toStdString();
    if (fields.entryId)
        body["entry_id"] = fields.entryId->toStdString();
    // Without updateFields none of these four keys is sent. With it all four are: if only taskId
    // is set, project_id, description and billable go out as null.
    if (fields.updateFields) {
        body["project_id"] = textOrNull(fields.projectId);
        body["task_id"] = textOrNull(fields.taskId);
        body["description"] = textOrNull(fields.description);
        body["billable"] = fields.billable ? Json(*fields.billable) : Json(nullptr);
    }
    co_return co_await _runBusy(&TimetrackingPunchViewModel::sendClockOut, std::move(body));
}

// Only user and company decide whether the key is reused; project or description may differ. A
// clock-in for another company gets a new key, which then takes the place of the remembered one.
QString TimetrackingPunchViewModel::clockInKey(const QString &userId, const QString &companyId) const
{
    if (_unansweredClockIn && _unansweredClockIn->userId == userId && _unansweredClockIn->companyId == companyId)
        return _unansweredClockIn->key;
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QCoro::Task<Json> TimetrackingPunchViewModel::sendClockIn(Json body)
{
    Mounted self(this);
    // Read before the body is moved into the request.
    const QString userId = mervane_shared::qtext(mervane_shared::field(body, "user_id"));
    const QString companyId = mervane_shared::qtext(mervane_shared::field(body, "company_id"));
    const QString key = clockInKey(userId, companyId);
    // Stays until an answer comes: a transport failure passes through with it in place.
    _unansweredClockIn = UnansweredClockIn{userId, companyId, key};
    const auto reply = co_await TimetrackingApi(_api).clockIn(std::move(body), key);
    // A refusal settles the clock-in too, so the next try gets a fresh key. This comes before
    // punchAnswer because that may raise.
    if (self && reply)
        _unansweredClockIn.reset();
    Json answer = punchAnswer(reply, QStringLiteral("Clock-in failed"));
    if (self) {
        // The whole answer is the entry here, whereas refreshRunning finds it under "entry".
        _runningEntry = answer;
        notifyListeners();
    }
    co_return answer;
}

QCoro::Task<Json> TimetrackingPunchViewModel::sendClockOut(Json body)
{
    Mounted self(this);
    const auto reply = co_await TimetrackingApi(_api).clockOut(std::move(body));
    if (self && reply)
        _unansweredClockIn.reset();
    Json answer = punchAnswer(reply, QStringLiteral("Clock-out failed"));
    // Reached only after a 2xx answer; a refusal or a lost reply raises above and leaves the entry
    // in place.
    if (self) {
        _runningEntry.reset();
        notifyListeners();
    }
    co_return answer;
}

// Local only: no request goes out, and a remembered clock-in key stays.
void TimetrackingPunchViewModel::clearRunning()
{
    if (!_runningEntry)
        return;
    _runningEntry.reset();
    notifyListeners();
}

// Takes a method pointer, not a started task, so the flag is up before the send method runs.
// Listeners thus hear of a changed entry while the flag is still up, and once more when it falls.
QCoro::Task<Json> TimetrackingPunchViewModel::_runBusy(Send send, Json body)
{
    Mounted self(this);
    setBusy(true);
    try {
        Json result = co_await (this->*send)(std::move(body));
        if (self)
            setBusy(false);
        co_return result;
    } catch (...) { // the flag comes down on every way out; the failure goes on unchanged
        if (self)
            setBusy(false);
        throw;
    }
}

void TimetrackingPunchViewModel::setBusy(bool busy)
{
    _busy = busy;
    notifyListeners();
}

} // namespace palvero
