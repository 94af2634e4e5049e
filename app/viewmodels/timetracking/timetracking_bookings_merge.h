#pragma once

#include "database/sql_row.h"
#include "mervane_shared/json.h"
#include "services/timetracking/timetracking_entries_service.h"
#include "viewmodels/timetracking/time_entry.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <optional>

namespace palvero {
class TimetrackingApiException;
}

namespace palvero::timetracking {

using FreshKey = std::function<QString()>;

/// The message of a refused or unanswered booking list: "Timetracking-Serverfehler", the
/// status in brackets when there is one, ": " and the error, and the detail on a line of its
/// own when it is not blank.
QString listFailureText(const TimetrackingApiException &error);
/// The message of any failed booking list: a refused or unanswered list as above, a request
/// that brought no reply that could be taken as one without an answer ("keine Antwort"), and an
/// answer that could not be read as "Antwort nicht lesbar".
QString listFailureText(std::exception_ptr failure);

/// A backend entry as a booking row ("confirmed").
TimeEntryPtr bookingFromServer(const TimetrackingEntryDto &dto, QString key);

/// What the queue overlay reads besides the rows it lays over.
struct CacheOverlay {
    /// The queue's rows of the range, by start.
    const SqlRows &rangeRows;
    /// The queue's waiting rows of the user and company, whatever their times.
    const SqlRows &waitingRows;
    /// The rows on screen before the reload.
    const TimeEntries &current;
    const QList<TimetrackingProjectOption> &projects;
    const QList<TimetrackingTaskOption> &tasks;
    QString companyId;
    QString viewedUserId;
};

/// Lays the queue over `list`: a row of the same server id is replaced in place, a staged
/// deletion removes its server rows, anything else is appended. A waiting deletion hides its
/// server rows even when its times lie outside the range. Lookups go through hashes, so the
/// merge is linear in the rows. Stops at the first row whose times cannot be read, keeping what
/// was placed so far; returns false then.
bool overlayCache(TimeEntries &list, const CacheOverlay &overlay, const FreshKey &freshKey);

/// The rows a reload without the server starts from: the confirmed rows with a server id,
/// of `calendarUserId` only when one is set.
TimeEntries confirmedRows(const TimeEntries &entries, const std::optional<QString> &calendarUserId);

/// The punch clock's running entry as a row; times as of `now`.
TimeEntryPtr runningRow(const Json &entry, const QString &companyId, const QString &viewedUserId,
                        const QDateTime &now, QString key);

/// Rows of the user (any when none) and company (any when none).
TimeEntries rowsOf(const TimeEntries &entries, const std::optional<QString> &userId,
                   const std::optional<QString> &companyId);
/// Rows overlapping [from, to); a running row ends `now`.
TimeEntries rowsOverlapping(const TimeEntries &entries, const QDateTime &from, const QDateTime &to,
                            const QDateTime &now);
/// The summed durations, each row whole.
std::chrono::milliseconds totalDuration(const TimeEntries &entries, const QDateTime &now);

/// The quarter hour nearest to the time of day (seconds ignored), on the same calendar date;
/// 23:53 gives midnight of the next day.
QDateTime alignToQuarterHour(const QDateTime &time);

/// A dialog's times as they are stored: swapped when reversed, on the quarter-hour grid, and
/// at least a quarter hour long.
std::pair<QDateTime, QDateTime> normalizedBookingTimes(QDateTime start, QDateTime end);

} // namespace palvero::timetracking
