/*
 * Fetches a user's bookings and turns the JSON answer into entries. The list call sorts the reply
 * by status and shape first, then hands the array to a worker thread, where fromJson reads it
 * element by element. Reads of single fields go through readKey, so a failure names its key. An
 * exception cannot simply leave the worker's loop here: it is carried back as a pointer beside the
 * entries and thrown again in the awaiting coroutine, so one unreadable element costs the whole
 * list.
 */
#include "services/timetracking/timetracking_entries_service.h"

#include "api/timetracking/timetracking_api.h"
#include "mervane_shared/models/json_readers.h"
#include "services/timetracking/timetracking_failure.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace palvero {

using mervane_shared::ReadError;
using mervane_shared::Timestamp;

namespace {

// Runs one strict read and names the key in its failure.
template <typename Read>
auto readKey(const char *key, Read &&read)
{
    try {
        return read();
    } catch (const ReadError &e) {
        throw ReadError(std::string("TimetrackingEntryDto \"") + key + "\": " + e.what());
    }
}

std::optional<QString> textOrNull(const Json &json, const char *key)
{
    return readKey(key, [&] { return mervane_shared::strictTextOrNull(mervane_shared::field(json, key)); });
}

Timestamp localTime(const char *key, const QString &text)
{
    return readKey(key, [&] {
        const auto parsed = mervane_shared::parseTimestamp(text);
        if (!parsed)
            throw ReadError("not an ISO-8601 time: " + text.toStdString());
        return parsed->toLocal();
    });
}

// The bounds of the request go out in UTC, whatever zone the caller's times are in, while
// localTime turns the answer back into local time.
QString isoUtc(const QDateTime &time)
{
    return mervane_shared::formatTimestamp(Timestamp(time.toUTC()));
}

} // namespace

TimetrackingEntryDto TimetrackingEntryDto::fromJson(const Json &json, const QString &companyId, const QString &userId,
                                                    const QDateTime &now)
{
    TimetrackingEntryDto entry;
    entry.id = textOrNull(json, "id");
    entry.companyId = textOrNull(json, "company_id").value_or(companyId);
    const std::optional<QString> start = textOrNull(json, "start");
    if (!start)
        throw ReadError("TimetrackingEntryDto \"start\": missing");
    entry.start = localTime("start", *start);
    const std::optional<QString> end = textOrNull(json, "end");
    // A missing or null "end" gives an open entry that ends now. An empty text also ends now but
    // is not open, because the key held a value. Other texts have to parse.
    entry.open = !end;
    entry.end = end && !end->isEmpty() ? localTime("end", *end) : Timestamp(now.toLocalTime());
    entry.sourceAppointmentId = textOrNull(json, "source_appointment_id");
    entry.projectId = textOrNull(json, "company_project_id");
    // Missing names and descriptions become empty text, while the ids stay none, so callers can
    // still tell "no project" by projectId.
    entry.projectName = textOrNull(json, "company_project").value_or(QString());
    entry.taskId = textOrNull(json, "company_task_id");
    entry.taskName = textOrNull(json, "company_task").value_or(QString());
    entry.description = textOrNull(json, "description").value_or(QString());
    entry.userId = textOrNull(json, "user_id").value_or(userId);
    // A booking without the key counts as billable.
    entry.billable = readKey("billable", [&] {
        return mervane_shared::strictBoolOrNull(mervane_shared::field(json, "billable")).value_or(true);
    });
    return entry;
}

// An empty function would throw when called, so the system clock takes its place.
TimetrackingEntriesService::TimetrackingEntriesService(Api &api, std::function<QDateTime()> now)
    : _api(api), _now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
{
}

QCoro::Task<QList<TimetrackingEntryDto>> TimetrackingEntriesService::list(QString userId, QString companyId,
                                                                          QDateTime from, QDateTime to) const
{
    // Copies: the service may go while the request runs.
    Api &api = _api;
    // Called after the request has come back, when the members may be gone.
    const auto now = _now;
    const auto reply = co_await TimetrackingApi(api).list(userId, companyId, isoUtc(from), isoUtc(to));
    if (!reply)
        throw TimetrackingApiException(std::nullopt, QStringLiteral("keine Antwort"));
    const bool blank = reply->body.trimmed().isEmpty();
    // Static, because the references below may bind to it instead of to a decoded body.
    static const Json emptyObject = Json::object();
    const Json &decoded = blank ? emptyObject : reply->json();
    // A list answered with anything but an object would show as a day without bookings.
    if (!decoded.is_object() && reply->statusCode == 200)
        throw ReadError("timetracking/list: the answer is not a JSON object");
    // A refusal need not be an object: a 502 answered with a JSON array reads as an empty object
    // here, so it raises the default error text, with the raw body kept in the exception.
    const Json &answer = decoded.is_object() ? decoded : emptyObject;
    if (reply->statusCode != 200) {
        const Json &detail = mervane_shared::field(answer, "detail");
        throw TimetrackingApiException(
            reply->statusCode,
            mervane_shared::readText(mervane_shared::field(answer, "error")).value_or(QStringLiteral("Timetracking-Serverfehler")),
            mervane_shared::isNone(detail) ? std::nullopt : std::optional(mervane_shared::textForm(detail)), reply->body);
    }
    const Json &items = mervane_shared::field(answer, "entries");
    if (!mervane_shared::isNone(items) && !items.is_array())
        throw ReadError("timetracking/list: \"entries\" is not a list");
    // Reached without an array when "entries" is missing or null, which means no bookings and is
    // no error.
    if (!items.is_array())
        co_return QList<TimetrackingEntryDto>{};
    // Read beside the event loop: a week of a large team holds thousands of entries. The reply
    // keeps the decoded body alive until the reading is done.
    struct Read {
        QList<TimetrackingEntryDto> entries;
        std::exception_ptr failure;
    };
    // The clock is read once, on the calling thread, so all running entries of one answer get the
    // same end.
    auto reading = QtConcurrent::run([kept = *reply, &items, companyId, userId, readAt = now()] {
        Read read;
        try {
            // Elements that are no objects are skipped; an object with an unreadable field ends
            // the loop.
            for (const Json &item : items)
                if (item.is_object())
                    read.entries.append(TimetrackingEntryDto::fromJson(item, companyId, userId, readAt));
        } catch (...) { // handed back to the caller on its own thread
            read.failure = std::current_exception();
        }
        return read;
    });
    Read read = co_await reading;
    // Entries read before the failure are dropped with it.
    if (read.failure)
        std::rethrow_exception(read.failure);
    co_return std::move(read.entries);
}

} // namespace palvero
