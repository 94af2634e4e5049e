#include "services/timetracking/timetracking_entries_service.h"

#include "api/timetracking/timetracking_api.h"
#include "mervane_shared/models/json_readers.h"
#include "services/timetracking/timetracking_failure.h"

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
    entry.open = !end;
    entry.end = end && !end->isEmpty() ? localTime("end", *end) : Timestamp(now.toLocalTime());
    entry.sourceAppointmentId = textOrNull(json, "source_appointment_id");
    entry.projectId = textOrNull(json, "company_project_id");
    entry.projectName = textOrNull(json, "company_project").value_or(QString());
    entry.taskId = textOrNull(json, "company_task_id");
    entry.taskName = textOrNull(json, "company_task").value_or(QString());
    entry.description = textOrNull(json, "description").value_or(QString());
    entry.userId = textOrNull(json, "user_id").value_or(userId);
    entry.billable = readKey("billable", [&] {
        return mervane_shared::strictBoolOrNull(mervane_shared::field(json, "billable")).value_or(true);
    });
    return entry;
}

TimetrackingEntriesService::TimetrackingEntriesService(Api &api, std::function<QDateTime()> now)
    : _api(api), _now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
{
}

QCoro::Task<QList<TimetrackingEntryDto>> TimetrackingEntriesService::list(QString userId, QString companyId,
                                                                          QDateTime from, QDateTime to) const
{
    // Copies: the service may go while the request runs.
    Api &api = _api;
    const auto now = _now;
    const auto reply = co_await TimetrackingApi(api).list(userId, companyId, isoUtc(from), isoUtc(to));
    if (!reply)
        throw TimetrackingApiException(std::nullopt, QStringLiteral("keine Antwort"));
    const bool blank = reply->body.trimmed().isEmpty();
    Json answer = blank ? Json::object() : reply->json();
    // A list answered with anything but an object would show as a day without bookings.
    if (!answer.is_object() && reply->statusCode == 200)
        throw ReadError("timetracking/list: the answer is not a JSON object");
    if (!answer.is_object())
        answer = Json::object();
    if (reply->statusCode != 200) {
        const Json &detail = mervane_shared::field(answer, "detail");
        throw TimetrackingApiException(
            reply->statusCode,
            mervane_shared::readText(mervane_shared::field(answer, "error")).value_or(QStringLiteral("Timetracking-Serverfehler")),
            mervane_shared::isNone(detail) ? std::nullopt : std::optional(mervane_shared::textForm(detail)), reply->body);
    }
    QList<TimetrackingEntryDto> entries;
    const QDateTime readAt = now();
    const Json &items = mervane_shared::field(answer, "entries");
    if (!mervane_shared::isNone(items) && !items.is_array())
        throw ReadError("timetracking/list: \"entries\" is not a list");
    if (items.is_array())
        for (const Json &item : items)
            if (item.is_object())
                entries.append(TimetrackingEntryDto::fromJson(item, companyId, userId, readAt));
    co_return entries;
}

} // namespace palvero
