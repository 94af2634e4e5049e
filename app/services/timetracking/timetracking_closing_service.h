#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class Api;

/// How a company closes its months: "manual", or "auto" on a day of the month at a time.
struct TimetrackingClosingSettingsDto {
    QString mode = QStringLiteral("manual");
    std::optional<qint64> autoDay;
    std::optional<qint64> autoHour;
    std::optional<qint64> autoMinute;

    /// Never fails: integers are taken as they are, anything else parsed from its text form.
    static TimetrackingClosingSettingsDto fromJson(const Json &json);
};

/// One closed month of a company.
struct TimetrackingClosedMonthDto {
    qint64 year = 0;
    qint64 month = 0;
    std::optional<mervane_shared::Timestamp> closedAt;
    std::optional<QString> note;

    /// Never fails; a year or month that does not read is 0.
    static TimetrackingClosedMonthDto fromJson(const Json &json);
};

/// The month-closing calls; holds no state. Each answers the decoded 2xx object or fails with
/// `TimetrackingFailure`: "No response"; "Invalid response (<status>): <snippet>" for a 2xx
/// that is no object; "[<error>] (<status>)" and ": <detail>" for a refusal with a JSON object;
/// "<default> (<status>): <snippet>" for one without.
class TimetrackingClosingService final {
public:
    explicit TimetrackingClosingService(Api &api) : _api(api) {}

    QCoro::Task<Json> getSettings(QString companyId) const;
    QCoro::Task<Json> setSettings(QString companyId, QString mode, std::optional<qint64> autoDay,
                                  std::optional<qint64> autoHour, std::optional<qint64> autoMinute) const;
    QCoro::Task<Json> closeMonth(QString companyId, qint64 year, qint64 month, std::optional<QString> note) const;
    QCoro::Task<Json> reopenMonth(QString companyId, qint64 year, qint64 month) const;

    /// The body with its white space folded to single blanks and trimmed, cut to 240
    /// characters and "…" when longer.
    static QString _bodySnippet(const QString &body);
    /// The body as JSON, none when it is none.
    static std::optional<Json> _tryDecodeJson(const QString &body);

private:
    Api &_api;
};

} // namespace palvero
