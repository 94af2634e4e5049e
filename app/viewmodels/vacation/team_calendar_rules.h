#pragma once

#include "mervane_shared/models/vacation_request.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

/// The month grid of the team vacation calendar and which colleagues are away on which day.
namespace palvero::team_calendar {

using mervane_shared::VacationRequest;

/// Vacation requests (pending or approved) of other users who share a department with the
/// examined request's user; `candidates` are the company's open then approved requests.
QList<VacationRequest> calendarRequests(const VacationRequest &examined, const QList<VacationRequest> &candidates,
                                        const std::function<bool(const QString &, const QString &)> &share);

/// Distinct users among the requests.
int otherPeopleCount(const QList<VacationRequest> &requests);

struct MonthGrid {
    QDate monthStart;
    QDate monthEnd;
    /// Weekday of the first, Monday 0.
    int leadingBlanks = 0;
    int daysInMonth = 0;
    /// Blanks and days, rounded up to whole weeks.
    int cellCount = 0;
    /// The day of cell `index`, or an invalid date for a blank.
    QDate dayOfCell(int index) const;
};
MonthGrid monthGrid(int year, int month);

/// "März 2026".
QString monthLabel(const QDate &month);

/// The requests covering each day of the month, approved ones apart from the others.
struct DayMaps {
    QHash<QDate, QList<VacationRequest>> approved;
    QHash<QDate, QList<VacationRequest>> open;
};
DayMaps dayMaps(const QList<VacationRequest> &requests, const QDate &monthStart, const QDate &monthEnd);

} // namespace palvero::team_calendar
