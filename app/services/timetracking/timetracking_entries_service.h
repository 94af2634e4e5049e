#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class Api;

/// One booking of the server, as the list answers it; times in local time.
struct TimetrackingEntryDto {
    std::optional<QString> id;
    QString companyId;
    mervane_shared::Timestamp start;
    mervane_shared::Timestamp end;
    std::optional<QString> sourceAppointmentId;
    std::optional<QString> projectId;
    QString projectName;
    std::optional<QString> taskId;
    QString taskName;
    QString description;
    QString userId;
    bool billable = true;
    /// Still running: the answer had no "end" (or a null one); its end is then the reading time.
    bool open = false;

    /// Reads one list element; the company and user of the request fill in for missing ones.
    /// A text field of another JSON type, a "billable" that is no boolean, or a "start" (or a
    /// non-empty "end") that is no ISO-8601 time throws `mervane_shared::ReadError`.
    static TimetrackingEntryDto fromJson(const Json &json, const QString &companyId, const QString &userId,
                                         const QDateTime &now);
};

/// Lists a user's bookings of a company; holds no state.
class TimetrackingEntriesService final {
public:
    /// `now` fills in the end of a running entry.
    explicit TimetrackingEntriesService(Api &api, std::function<QDateTime()> now = {});

    /// The bookings overlapping [from, to], in answer order. Only status 200 lists; anything
    /// else (also no reply) raises `TimetrackingApiException`; a malformed element fails the
    /// whole list with `mervane_shared::ReadError`; transport failures pass through.
    QCoro::Task<QList<TimetrackingEntryDto>> list(QString userId, QString companyId, QDateTime from, QDateTime to) const;

private:
    Api &_api;
    std::function<QDateTime()> _now;
};

} // namespace palvero
