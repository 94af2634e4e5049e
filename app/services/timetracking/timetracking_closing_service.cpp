#include "services/timetracking/timetracking_closing_service.h"

#include "api/timetracking/timetracking_api.h"
#include "mervane_shared/json_text.h"
#include "mervane_shared/models/json_readers.h"
#include "services/timetracking/timetracking_failure.h"

namespace palvero {

using namespace mervane_shared;

namespace {

constexpr int kSnippetLength = 240;

// An integer as it is, anything else from its text form.
std::optional<qint64> lenientInt(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    if (value.is_number_integer())
        return value.get<qint64>();
    return parseIntegerText(textForm(value));
}

Json answerOf(const std::optional<ApiReply> &reply, const QString &defaultError)
{
    if (!reply)
        throw TimetrackingFailure(QStringLiteral("No response"));
    const std::optional<Json> decoded =
        reply->json().is_discarded() ? std::nullopt : std::optional<Json>(reply->json());
    const bool isObject = decoded && decoded->is_object();
    const int status = reply->statusCode;
    const QString tail = QStringLiteral(": ") + TimetrackingClosingService::_bodySnippet(reply->body);
    if (status >= 200 && status <= 299) {
        if (isObject)
            return *decoded;
        throw TimetrackingFailure(QStringLiteral("Invalid response (%1)").arg(status) + tail);
    }
    if (!isObject)
        throw TimetrackingFailure(QStringLiteral("%1 (%2)").arg(defaultError).arg(status) + tail);
    QString message = QStringLiteral("[%1] (%2)").arg(readText(field(*decoded, "error")).value_or(defaultError)).arg(status);
    if (!isNone(field(*decoded, "detail")))
        message += QStringLiteral(": ") + textForm(field(*decoded, "detail"));
    throw TimetrackingFailure(message);
}

Json bodyOf(const QString &companyId)
{
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    return body;
}

} // namespace

TimetrackingClosingSettingsDto TimetrackingClosingSettingsDto::fromJson(const Json &json)
{
    TimetrackingClosingSettingsDto settings;
    settings.mode = readText(field(json, "mode")).value_or(QStringLiteral("manual"));
    settings.autoDay = lenientInt(field(json, "auto_day"));
    settings.autoHour = lenientInt(field(json, "auto_hour"));
    settings.autoMinute = lenientInt(field(json, "auto_minute"));
    return settings;
}

TimetrackingClosedMonthDto TimetrackingClosedMonthDto::fromJson(const Json &json)
{
    TimetrackingClosedMonthDto month;
    month.year = lenientInt(field(json, "year")).value_or(0);
    month.month = lenientInt(field(json, "month")).value_or(0);
    if (const auto closedAt = readText(field(json, "closed_at")))
        month.closedAt = parseTimestamp(*closedAt);
    month.note = readText(field(json, "note"));
    return month;
}

QString TimetrackingClosingService::_bodySnippet(const QString &body)
{
    const QString folded = body.simplified();
    return folded.size() > kSnippetLength ? folded.left(kSnippetLength) + QChar(0x2026) : folded;
}

std::optional<Json> TimetrackingClosingService::_tryDecodeJson(const QString &body)
{
    Json decoded = parseJson(body);
    if (decoded.is_discarded())
        return std::nullopt;
    return decoded;
}

QCoro::Task<Json> TimetrackingClosingService::getSettings(QString companyId) const
{
    const auto reply = co_await TimetrackingApi(_api).closingSettings(companyId);
    co_return answerOf(reply, QStringLiteral("Load failed"));
}

QCoro::Task<Json> TimetrackingClosingService::setSettings(QString companyId, QString mode, std::optional<qint64> autoDay,
                                                          std::optional<qint64> autoHour,
                                                          std::optional<qint64> autoMinute) const
{
    Json body = bodyOf(companyId);
    body["mode"] = mode.toStdString();
    if (autoDay)
        body["auto_day"] = *autoDay;
    if (autoHour)
        body["auto_hour"] = *autoHour;
    if (autoMinute)
        body["auto_minute"] = *autoMinute;
    const auto reply = co_await TimetrackingApi(_api).setClosingSettings(std::move(body));
    co_return answerOf(reply, QStringLiteral("Update failed"));
}

QCoro::Task<Json> TimetrackingClosingService::closeMonth(QString companyId, qint64 year, qint64 month,
                                                         std::optional<QString> note) const
{
    Json body = bodyOf(companyId);
    body["year"] = year;
    body["month"] = month;
    if (note)
        body["note"] = note->toStdString();
    const auto reply = co_await TimetrackingApi(_api).closeMonth(std::move(body));
    co_return answerOf(reply, QStringLiteral("Close failed"));
}

QCoro::Task<Json> TimetrackingClosingService::reopenMonth(QString companyId, qint64 year, qint64 month) const
{
    Json body = bodyOf(companyId);
    body["year"] = year;
    body["month"] = month;
    const auto reply = co_await TimetrackingApi(_api).reopenMonth(std::move(body));
    co_return answerOf(reply, QStringLiteral("Reopen failed"));
}

} // namespace palvero
