/*
 * Turns each time-tracking call into one request on the `Api` it was given: a fixed relative path,
 * with the caller's ids in the query for reads and a ready-made JSON body for changes. The methods
 * are no coroutines themselves; they hand back the task that `Api` makes, and the reply passes
 * through untouched. Clocking in and creating an entry take a side path that adds the caller's key
 * as a header, and a reply to them can then be tested for being a repeat. Nothing is kept between
 * calls but the pointer, so the `Api` must outlive the handle.
 */
#include "api/timetracking/timetracking_api.h"

#include "utils/query_encoder.h"

namespace palvero {

namespace {

// Keeps the user before the company: user 7 and company 3 on "timetracking/running" give
// "timetracking/running?user_id=7&company_id=3".
QString userAndCompany(const QString &path, const QString &userId, const QString &companyId)
{
    return QueryEncoder::withQuery(path, {{QStringLiteral("user_id"), userId}, {QStringLiteral("company_id"), companyId}});
}

// A plain function, so the `idempotencyKey` reference is read and turned into UTF-8 bytes before
// it returns. The caller's string need not live as long as the task.
QCoro::Task<std::optional<ApiReply>> postOnce(Api &api, QString path, Json body, const QString &idempotencyKey)
{
    return api.send(HttpVerb::Post, std::move(path), std::move(body), std::nullopt,
                    {{QByteArrayLiteral("Idempotency-Key"), idempotencyKey.toUtf8()}});
}

} // namespace

bool TimetrackingApi::isRepeatedAnswer(const ApiReply &reply)
{
    // Blanks around the value and its case do not matter: " True " counts as a repeat, "1" or
    // "yes" does not.
    return reply.header("Idempotent-Replayed").trimmed().compare("true", Qt::CaseInsensitive) == 0;
}

// The times are not parsed or checked here. They need the encoding: the plus sign of an offset
// such as "+02:00" is commonly read as a space when it stands bare in a query.
QCoro::Task<std::optional<ApiReply>> TimetrackingApi::list(const QString &userId, const QString &companyId,
                                                           const QString &from, const QString &to) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("timetracking/list"),
                                             {{QStringLiteral("user_id"), userId},
                                              {QStringLiteral("company_id"), companyId},
                                              {QStringLiteral("from"), from},
                                              {QStringLiteral("to"), to}}));
}

QCoro::Task<std::optional<ApiReply>> TimetrackingApi::running(const QString &userId, const QString &companyId) const
{
    return _api->get(userAndCompany(QStringLiteral("timetracking/running"), userId, companyId));
}

// To repeat a punch whose answer was lost, pass the key of the first try; a new key stands for a
// new entry.
QCoro::Task<std::optional<ApiReply>> TimetrackingApi::clockIn(Json body, QString idempotencyKey) const
{
    return postOnce(*_api, QStringLiteral("timetracking/clockin"), std::move(body), idempotencyKey);
}

QCoro::Task<std::optional<ApiReply>> TimetrackingApi::clockOut(Json body) const
{
    return _api->post(QStringLiteral("timetracking/clockout"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> TimetrackingApi::createEntry(Json body, QString idempotencyKey) const
{
    return postOnce(*_api, QStringLiteral("timetracking/create"), std::move(body), idempotencyKey);
}

QCoro::Task<std::optional<ApiReply>> TimetrackingApi::updateEntry(Json body) const
{
    return _api->put(QStringLiteral("timetracking/update"), std::move(body));
}

// The path is fixed, so the body has to say which entry is meant.
QCoro::Task<std::optional<ApiReply>> TimetrackingApi::deleteEntry(Json body) const
{
    return _api->del(QStringLiteral("timetracking/delete"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> TimetrackingApi::projects(const QString &companyId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("projects/list"), {{QStringLiteral("company_id"), companyId}}));
}

QCoro::Task<std::optional<ApiReply>> TimetrackingApi::tasks(const QString &companyId, const QString &projectId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("tasks/list"), {{QStringLiteral("company_id"), companyId},
                                                                           {QStringLiteral("project_id"), projectId}}));
}

QCoro::Task<std::optional<ApiReply>> TimetrackingApi::closingSettings(const QString &companyId) const
{
    return _api->get(QueryEncoder::withQuery(QStringLiteral("timetracking/closing/settings/get"),
                                             {{QStringLiteral("company_id"), companyId}}));
}

QCoro::Task<std::optional<ApiReply>> TimetrackingApi::setClosingSettings(Json body) const
{
    return _api->put(QStringLiteral("timetracking/closing/settings/set"), std::move(body));
}

// Neither path nor query tells which month is closed; that has to be in the body, as it does for
// `reopenMonth`.
QCoro::Task<std::optional<ApiReply>> TimetrackingApi::closeMonth(Json body) const
{
    return _api->post(QStringLiteral("timetracking/closing/close_month"), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> TimetrackingApi::reopenMonth(Json body) const
{
    return _api->post(QStringLiteral("timetracking/closing/reopen_month"), std::move(body));
}

} // namespace palvero
