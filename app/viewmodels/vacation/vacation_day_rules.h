#pragma once

#include "mervane_shared/models/vacation_allowance.h"
#include "mervane_shared/models/vacation_request.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

/// How vacation days are counted and when a request may be sent. Pure functions over calendar
/// dates: both ends of a range count, there are no half days and no holidays, only the weekday
/// decides whether a day is a workday.
namespace palvero::vacation_days {

/// One year's use of the allowance by the user's own vacation requests.
struct VacationStats {
    /// The allowance days; 0 without a loaded allowance or without days.
    double total = 0;
    int pendingCount = 0;
    int approvedCount = 0;
    double pendingDays = 0;
    double approvedDays = 0;
    /// `total` less approved and pending days; may be negative.
    double remaining = 0;
};

/// Calendar days from start to end, both included; 0 when the end lies before the start.
int daysInclusive(const QDate &start, const QDate &end);
/// Days whose weekday (Monday 1) is at most `workdaysPerWeek`, clamped to 5..7; with 7 every
/// day counts.
int workdaysInclusive(const QDate &start, const QDate &end, int workdaysPerWeek);

/// An allowance is set up when it was loaded and has days.
bool allowanceIsSet(const std::optional<mervane_shared::VacationAllowance> &allowance);

/// Requests of type vacation starting in `year`, each counted whole in that year; pending and
/// approved ones only.
VacationStats statsForYear(int year, const QList<mervane_shared::VacationRequest> &myRequests,
                           const std::optional<mervane_shared::VacationAllowance> &allowance, int workdaysPerWeek);

/// More days asked for than remain (exactly the remaining days are fine); never without a set-up
/// allowance. Blind to the request type: the form applies it to vacation only.
bool isOverbooking(int requestedDays, const std::optional<mervane_shared::VacationAllowance> &allowance,
                   const VacationStats &stats);

/// Whether one of the user's own pending or approved requests, of any type, shares a day with
/// the range; `excludeRequestId` is left out (the request being edited).
bool overlapsExistingPendingOrApproved(const QList<mervane_shared::VacationRequest> &myRequests, const QDate &start,
                                       const QDate &end, const std::optional<QString> &excludeRequestId = std::nullopt);
/// Inclusive ranges that share at least one day (touching ends count).
bool rangesOverlap(const QDate &firstStart, const QDate &firstEnd, const QDate &secondStart, const QDate &secondEnd);

/// Both dates set and in different years.
bool isAcrossYears(const std::optional<QDate> &start, const std::optional<QDate> &end);
/// Both dates set and the end before the start (the same day is fine).
bool endBeforeStart(const std::optional<QDate> &start, const std::optional<QDate> &end);
/// Either date set and before today. A hint only.
bool liesInPast(const std::optional<QDate> &start, const std::optional<QDate> &end, const QDate &today);

/// "dd.MM.yyyy"; "—" for none.
QString fmtDate(const std::optional<QDate> &date);
/// Rounded to a whole number, halves away from zero, as the figures are shown.
qint64 roundedFigure(double value);

} // namespace palvero::vacation_days
