#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>

namespace palvero::timetracking {

/// How much time the bookings and appointments tabs show.
enum class TimeViewMode { day = 0, week = 1, month = 2 };

/// The visible range of the time-tracking screen: the view mode and the focused date (a local
/// date-time, time of day included), and whether week views show the weekend. Steps count
/// local calendar days, so they land on the same local time across a daylight-saving change.
struct VisibleRange {
    TimeViewMode viewMode = TimeViewMode::week;
    QDateTime focusedDate;
    bool showWeekend = true;

    /// The local midnight of the date's calendar day.
    static QDateTime dateOnly(const QDateTime &date);

    QDateTime monthStart() const;
    QDateTime nextMonthStart() const;
    /// The Monday of the focused week.
    QDateTime weekStart() const;
    /// The Monday after `weekStart` (exclusive).
    QDateTime weekEnd() const;
    QDateTime visibleRangeStart() const;
    /// Exclusive.
    QDateTime visibleRangeEnd() const;
    /// Monday to Sunday from `weekStart`, or Monday to Friday without the weekend.
    QList<QDateTime> weekDays() const;

    /// Month: one month back with the day clamped to 1..28 at midnight; week and day: 7 or 1
    /// calendar days back at the same local time.
    void navigatePrev();
    void navigateNext();
    void today(const QDateTime &now) { focusedDate = now; }

    /// The range as text in `locale`: the month and year, the week from Monday to Sunday joined
    /// by " – ", or the weekday with day, month and year.
    QString label(const QLocale &locale = QLocale()) const;

private:
    void stepMonth(int months);
    void stepDays(int days);
};

/// QLocale has no date skeletons: the pattern of `locale` for "yMMMM", "yMMMMd" and
/// "yMMMMEEEEd", taken from its long date format.
QString datePatternForSkeleton(const QLocale &locale, const QString &skeleton);

} // namespace palvero::timetracking
