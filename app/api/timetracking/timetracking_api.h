#pragma once

#include "api/api.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The time-tracking calls of the backend: bookings, the punch clock, the queue's three changes,
/// the project and task lookups and the month closing. A handle on the engine's `Api`, cheap to
/// copy; every call answers the reply as it came and raises what `Api` raises. Query values are
/// percent-encoded; bodies go out as given.
///
/// The two calls that make an entry carry a key of the caller in "Idempotency-Key": the backend
/// answers a repeat of the key with what the first request made instead of making another, so a
/// request whose answer was lost can be sent again.
class TimetrackingApi final {
public:
    explicit TimetrackingApi(Api &api) : _api(&api) {}

    /// Whether the answer is the backend's repeat of what an earlier request of the same key made
    /// ("Idempotent-Replayed: true").
    static bool isRepeatedAnswer(const ApiReply &reply);

    /// GET "timetracking/list?user_id=&company_id=&from=&to=", the times as the caller wrote them.
    QCoro::Task<std::optional<ApiReply>> list(const QString &userId, const QString &companyId,
                                              const QString &from, const QString &to) const;
    /// GET "timetracking/running?user_id=&company_id=".
    QCoro::Task<std::optional<ApiReply>> running(const QString &userId, const QString &companyId) const;
    /// POST "timetracking/clockin".
    QCoro::Task<std::optional<ApiReply>> clockIn(Json body, QString idempotencyKey) const;
    /// POST "timetracking/clockout".
    QCoro::Task<std::optional<ApiReply>> clockOut(Json body) const;

    /// POST "timetracking/create".
    QCoro::Task<std::optional<ApiReply>> createEntry(Json body, QString idempotencyKey) const;
    /// PUT "timetracking/update".
    QCoro::Task<std::optional<ApiReply>> updateEntry(Json body) const;
    /// DELETE "timetracking/delete" with the body.
    QCoro::Task<std::optional<ApiReply>> deleteEntry(Json body) const;

    /// GET "projects/list?company_id=".
    QCoro::Task<std::optional<ApiReply>> projects(const QString &companyId) const;
    /// GET "tasks/list?company_id=&project_id=".
    QCoro::Task<std::optional<ApiReply>> tasks(const QString &companyId, const QString &projectId) const;

    /// GET "timetracking/closing/settings/get?company_id=".
    QCoro::Task<std::optional<ApiReply>> closingSettings(const QString &companyId) const;
    /// PUT "timetracking/closing/settings/set".
    QCoro::Task<std::optional<ApiReply>> setClosingSettings(Json body) const;
    /// POST "timetracking/closing/close_month".
    QCoro::Task<std::optional<ApiReply>> closeMonth(Json body) const;
    /// POST "timetracking/closing/reopen_month".
    QCoro::Task<std::optional<ApiReply>> reopenMonth(Json body) const;

private:
    Api *_api;
};

} // namespace palvero
