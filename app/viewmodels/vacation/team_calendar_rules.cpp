/*
 * Works out what a team vacation calendar shows for one month, using plain functions that keep no
 * state. calendarRequests narrows the candidates to colleagues' requests, monthGrid lays the month
 * out in whole weeks from Monday, and dayMaps spreads requests over the days. A grid's monthStart
 * and monthEnd fit the range that dayMaps takes.
 */
#include "viewmodels/vacation/team_calendar_rules.h"

#include "viewmodels/vacation/vacation_day_rules.h"

#include <QtCore/QLocale>
#include <QtCore/QSet>

#include <algorithm>

namespace palvero::team_calendar {

using mervane_shared::VacationRequestStatus;
using mervane_shared::VacationRequestType;

QList<VacationRequest> calendarRequests(const VacationRequest &examined, const QList<VacationRequest> &candidates,
                                        const std::function<bool(const QString &, const QString &)> &share)
{
    QList<VacationRequest> kept;
    for (const VacationRequest &request : candidates) {
        if (request.type != VacationRequestType::vacation)
            continue;
        if (request.status != VacationRequestStatus::pending && request.status != VacationRequestStatus::approved)
            continue;
        // The share question comes last, so it is asked only for pending or approved vacations of
        // other people.
        if (request.userId != examined.userId && share(examined.userId, request.userId))
            kept.append(request);
    }
    return kept;
}

int otherPeopleCount(const QList<VacationRequest> &requests)
{
    QSet<QString> users;
    for (const VacationRequest &request : requests)
        users.insert(request.userId);
    return int(users.size());
}

QDate MonthGrid::dayOfCell(int index) const
{
    const int day = index + 1 - leadingBlanks;
    // With six leading blanks, cell 5 gives day 0 and stays blank, while cell 6 gives day 1.
    if (day < 1 || day > daysInMonth)
        return {};
    return QDate(monthStart.year(), monthStart.month(), day);
}

MonthGrid monthGrid(int year, int month)
{
    MonthGrid grid;
    grid.monthStart = QDate(year, month, 1);
    grid.daysInMonth = grid.monthStart.daysInMonth();
    grid.monthEnd = QDate(year, month, grid.daysInMonth);
    grid.leadingBlanks = grid.monthStart.dayOfWeek() - 1;
    const int used = grid.leadingBlanks + grid.daysInMonth;
    // Integer division rounds up to full weeks: March 2026 starts on a Sunday, so 6 blanks and 31
    // days use 37 cells, and (37 + 6) / 7 * 7 gives 42.
    grid.cellCount = (used + 6) / 7 * 7;
    return grid;
}

QString monthLabel(const QDate &month)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(month, QStringLiteral("MMMM yyyy"));
}

DayMaps dayMaps(const QList<VacationRequest> &requests, const QDate &monthStart, const QDate &monthEnd)
{
    DayMaps maps;
    for (const VacationRequest &request : requests) {
        if (!vacation_days::rangesOverlap(request.startDate, request.endDate, monthStart, monthEnd))
            continue;
        // Clipped to March, a request from 28 March to 3 April fills only 28 to 31 March.
        const QDate first = std::max(request.startDate, monthStart);
        const QDate last = std::min(request.endDate, monthEnd);
        auto &map = request.status == VacationRequestStatus::approved ? maps.approved : maps.open;
        // Calendar steps: a change of summer time neither repeats nor drops a day.
        for (QDate day = first; day <= last; day = day.addDays(1))
            map[day].append(request);
    }
    return maps;
}

} // namespace palvero::team_calendar
