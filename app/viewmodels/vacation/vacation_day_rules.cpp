/*
 * Counts the days of a date range, sums a year's vacation requests against the allowance and
 * compares a range with other requests, the year or today. The functions keep no state: callers
 * pass in the requests, the allowance and today's date. `workdaysInclusive` feeds `statsForYear`,
 * whose remaining figure `isOverbooking` compares with a requested day count, so both need the
 * same allowance.
 */
#include "viewmodels/vacation/vacation_day_rules.h"

#include <algorithm>
#include <cmath>

namespace palvero::vacation_days {

using mervane_shared::VacationRequest;
using mervane_shared::VacationRequestStatus;
using mervane_shared::VacationRequestType;

int daysInclusive(const QDate &start, const QDate &end)
{
    if (end < start)
        return 0;
    return int(start.daysTo(end)) + 1;
}

int workdaysInclusive(const QDate &start, const QDate &end, int workdaysPerWeek)
{
    if (end < start)
        return 0;
    const int perWeek = std::clamp(workdaysPerWeek, 5, 7);
    // Seven workdays need no weekday test, so the loop runs for 5 and 6 alone. From a Friday to
    // the next Monday the result is 2 at 5, 3 at 6 and 4 at 7.
    if (perWeek == 7)
        return daysInclusive(start, end);
    int count = 0;
    for (QDate day = start; day <= end; day = day.addDays(1))
        if (day.dayOfWeek() <= perWeek)
            ++count;
    return count;
}

bool allowanceIsSet(const std::optional<mervane_shared::VacationAllowance> &allowance)
{
    return allowance && allowance->allowanceDays.has_value();
}

VacationStats statsForYear(int year, const QList<VacationRequest> &myRequests,
                           const std::optional<mervane_shared::VacationAllowance> &allowance, int workdaysPerWeek)
{
    VacationStats stats;
    if (allowance && allowance->allowanceDays)
        stats.total = *allowance->allowanceDays;
    for (const VacationRequest &request : myRequests) {
        if (request.startDate.year() != year || request.type != VacationRequestType::vacation)
            continue;
        const int days = workdaysInclusive(request.startDate, request.endDate, workdaysPerWeek);
        if (request.status == VacationRequestStatus::pending) {
            ++stats.pendingCount;
            stats.pendingDays += days;
        } else if (request.status == VacationRequestStatus::approved) {
            ++stats.approvedCount;
            stats.approvedDays += days;
        }
    }
    // With 30 allowance days, 10 approved and 5 pending this leaves 15. Without allowance days
    // `total` stays 0 and the result is zero or less, so `isOverbooking` checks `allowanceIsSet`
    // first.
    stats.remaining = stats.total - stats.approvedDays - stats.pendingDays;
    return stats;
}

bool isOverbooking(int requestedDays, const std::optional<mervane_shared::VacationAllowance> &allowance,
                   const VacationStats &stats)
{
    return allowanceIsSet(allowance) && requestedDays > stats.remaining;
}

bool rangesOverlap(const QDate &firstStart, const QDate &firstEnd, const QDate &secondStart, const QDate &secondEnd)
{
    // Two ordered ranges miss each other just when one ends before the other starts; anything else
    // overlaps. The 1st to 5th and the 5th to 8th meet on the 5th.
    return !(firstEnd < secondStart || firstStart > secondEnd);
}

bool overlapsExistingPendingOrApproved(const QList<VacationRequest> &myRequests, const QDate &start, const QDate &end,
                                       const std::optional<QString> &excludeRequestId)
{
    // `rangesOverlap` expects ordered ends. A range from the 10th back to the 5th would otherwise
    // count as overlapping a request from the 1st to the 20th.
    if (end < start)
        return false;
    return std::any_of(myRequests.cbegin(), myRequests.cend(), [&](const VacationRequest &request) {
        if (excludeRequestId && request.id == *excludeRequestId)
            return false;
        if (request.status != VacationRequestStatus::pending && request.status != VacationRequestStatus::approved)
            return false;
        return rangesOverlap(request.startDate, request.endDate, start, end);
    });
}

bool isAcrossYears(const std::optional<QDate> &start, const std::optional<QDate> &end)
{
    return start && end && start->year() != end->year();
}

bool endBeforeStart(const std::optional<QDate> &start, const std::optional<QDate> &end)
{
    return start && end && *end < *start;
}

bool liesInPast(const std::optional<QDate> &start, const std::optional<QDate> &end, const QDate &today)
{
    return (start && *start < today) || (end && *end < today);
}

QString fmtDate(const std::optional<QDate> &date)
{
    if (!date)
        return QStringLiteral("\u2014");
    // Day and month are padded with zeros, so 3 July 2025 gives 03.07.2025. The list search reads
    // this text, so another format changes which queries match.
    return QStringLiteral("%1.%2.%3")
        .arg(date->day(), 2, 10, QLatin1Char('0'))
        .arg(date->month(), 2, 10, QLatin1Char('0'))
        .arg(date->year(), 4, 10, QLatin1Char('0'));
}

qint64 roundedFigure(double value)
{
    return qint64(std::round(value)); // std::round takes halves away from zero
}

} // namespace palvero::vacation_days
