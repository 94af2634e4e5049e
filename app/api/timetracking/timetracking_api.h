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
class TimetrackingApi final {
public:
    explicit TimetrackingApi(Api &api) : _api(&api) {}

    /// GET "timetracking/list?user_id=&company_id=&from=&to=", the times as the caller wrote them.
    QCoro::Task<std::optional<ApiReply>> list(const QString &userId, const QString &companyId,
                                              const QString &from, const QString &to) const;
    /// GET "timetracking/running?user_id=&company_id=".
    QCoro::Task<std::optional<ApiReply>> running(const QString &userId, const QString &companyId) const;
    /// POST "timetracking/clockin".
    QCoro::Task<std::optional<ApiReply>> clockIn(Json body) const;
    /// POST "timetracking/clockout".
    QCoro::Task<std::optional<ApiReply>> clockOut(Json body) const;

    /// POST "timetracking/create".
    QCoro::Task<std::optional<ApiReply>> createEntry(Json body) const;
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
