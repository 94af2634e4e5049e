/*
 * Pure date arithmetic behind the calendars: the layout of a month grid, the sums per day, the
 * absence days and the test for closed months. Results are keyed by local calendar day or by a
 * month number, so a cell's date from the grid can be looked up directly in the other results.
 * Nothing here keeps state between calls.
 */
#include "viewmodels/timetracking/timetracking_calendar_rules.h"

#include "services/timetracking/timetracking_closing_service.h"

namespace palvero::timetracking {

using mervane_shared::VacationRequest;
using mervane_shared::VacationRequestStatus;
using mervane_shared::VacationRequestType;

QDate MonthGrid::dayAt(int index) const
{
    // With lead 2 and 30 days, cell 2 gives 0, the 1st, and cell 31 gives 29, the 30th; cells 1
    // and 32 fall outside and stay empty.
    const int day = index - lead;
    if (day < 0 || day >= days)
        return {};
    return monthStart.addDays(day);
}

MonthGrid monthGrid(const QDate &monthStart, const QDate &nextMonthStart)
{
    MonthGrid grid;
    grid.monthStart = monthStart;
    grid.days = int(monthStart.daysTo(nextMonthStart));
    // Qt counts Monday as 1 and Sunday as 7.
    grid.lead = monthStart.dayOfWeek() - 1;
    // Adding 6 rounds up to whole weeks: 0 + 28 days need 4 rows, 6 + 31 need 6.
    grid.rows = (grid.lead + grid.days + 6) / 7;
    return grid;
}

QHash<QDate, MonthDaySummary> monthDaySummaries(const TimeEntries &entries, const QDateTime &now)
{
    QHash<QDate, MonthDaySummary> byDay;
    for (const TimeEntryPtr &entry : entries) {
        // The first entry of a day creates its zeroed summary. An entry running past midnight
        // counts in full on the day it starts.
        MonthDaySummary &day = byDay[entry->start.toLocalTime().date()];
        ++day.count;
        day.total += entry->duration(now);
    }
    return byDay;
}

QString AbsenceMarker::label() const
{
    if (sick && vacation)
        return QStringLiteral("Krank, Urlaub");
    if (sick)
        return QStringLiteral("Krank");
    if (vacation)
        return QStringLiteral("Urlaub");
    return {};
}

AbsenceMarkers absenceMarkersForCalendar(const std::optional<QString> &ownUserId, const QDateTime &rangeStart,
                                         bool manager, const QDateTime &rangeEnd, const QString &calendarUserId,
                                         const QList<VacationRequest> &ownRequests,
                                         const QList<VacationRequest> &approvedRequests)
{
    AbsenceMarkers markers;
    const QString user = calendarUserId.trimmed();
    if (user.isEmpty())
        return markers;
    const QDate first = rangeStart.toLocalTime().date();
    // The range end is exclusive: an end of 1 June 00:00 makes 31 May the last day.
    const QDate last = rangeEnd.addMSecs(-1).toLocalTime().date();
    // Without a known own id even a manager falls back to his own requests.
    const bool own = !manager || !ownUserId || user == *ownUserId;
    const QList<VacationRequest> &source = own ? ownRequests : approvedRequests;
    for (const VacationRequest &request : source) {
        const bool vacation = request.type == VacationRequestType::vacation;
        if (request.userId.trimmed() != user || request.status != VacationRequestStatus::approved ||
            (!vacation && request.type != VacationRequestType::sick) || request.endDate < first ||
            request.startDate > last)
            continue;
        // Both ends of a request are inclusive. One from 28 April to 3 May marks only 1 to 3 May
        // when May is shown.
        for (QDate day = std::max(request.startDate, first); day <= request.endDate && day <= last; day = day.addDays(1)) {
            // Requests that overlap share one marker, so a day can carry both flags.
            AbsenceMarker &marker = markers[day];
            (vacation ? marker.vacation : marker.sick) = true;
        }
    }
    return markers;
}

QSet<qint64> closedMonthKeys(const QList<TimetrackingClosedMonthDto> &months)
{
    QSet<qint64> keys;
    for (const TimetrackingClosedMonthDto &month : months) {
        if (month.year >= 1 && month.month >= 1)
            keys.insert(month.year * 100 + month.month);
    }
    return keys;
}

ClosedDayTest closedMonthDayTest(QSet<qint64> keys)
{
    // May 2024 becomes 202405. An invalid date has year and month 0 and gives key 0, which
    // closedMonthKeys never produces.
    return [keys = std::move(keys)](const QDate &day) { return keys.contains(qint64(day.year()) * 100 + day.month()); };
}

} // namespace palvero::timetracking
