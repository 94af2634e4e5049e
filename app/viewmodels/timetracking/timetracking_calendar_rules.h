#pragma once

#include "mervane_shared/models/vacation_request.h"
#include "viewmodels/timetracking/time_entry.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <optional>

namespace palvero {
struct TimetrackingClosedMonthDto;
}

namespace palvero::timetracking {

/// A day the calendars must not change (a day of a closed month in the bookings tab).
using ClosedDayTest = std::function<bool(const QDate &)>;

/// The cells of a month grid whose weeks begin on Monday, as the week view's do.
struct MonthGrid {
    QDate monthStart;
    /// Calendar days of the month (28 to 31).
    int days = 0;
    /// Empty cells before the first day: Monday 0 ... Sunday 6.
    int lead = 0;
    /// 4 to 6.
    int rows = 0;

    /// The day of cell `index` (row × 7 + column); invalid for an empty cell.
    QDate dayAt(int index) const;
};
MonthGrid monthGrid(const QDate &monthStart, const QDate &nextMonthStart);

/// The entries starting on one calendar day and their summed duration.
struct MonthDaySummary {
    int count = 0;
    std::chrono::milliseconds total{0};
};
/// Per local start date; a running entry counts up to `now`.
QHash<QDate, MonthDaySummary> monthDaySummaries(const TimeEntries &entries, const QDateTime &now);

/// Vacation and sick flags of one day; neither flag means no absence.
struct AbsenceMarker {
    bool vacation = false;
    bool sick = false;

    bool any() const { return vacation || sick; }
    /// "Krank, Urlaub", "Krank", "Urlaub" or empty.
    QString label() const;
    friend bool operator==(const AbsenceMarker &, const AbsenceMarker &) = default;
};
using AbsenceMarkers = QMap<QDate, AbsenceMarker>;

/// The viewed user's approved vacation and sick days within [rangeStart, rangeEnd). A manager
/// looking at someone else reads the company's approved list, everyone else his own list.
AbsenceMarkers absenceMarkersForCalendar(const std::optional<QString> &ownUserId, const QDateTime &rangeStart,
                                         bool manager, const QDateTime &rangeEnd, const QString &calendarUserId,
                                         const QList<mervane_shared::VacationRequest> &ownRequests,
                                         const QList<mervane_shared::VacationRequest> &approvedRequests);

/// year × 100 + month of every closed month with a year and month of at least 1.
QSet<qint64> closedMonthKeys(const QList<TimetrackingClosedMonthDto> &months);
/// True on every day of a month in `keys`.
ClosedDayTest closedMonthDayTest(QSet<qint64> keys);

} // namespace palvero::timetracking
