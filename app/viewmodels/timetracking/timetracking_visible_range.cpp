/*
 * Computes the half-open span of local calendar time selected by a view mode and a focused date,
 * moves that date, and renders the selection as text. The bounds are derived from `focusedDate` on
 * each call, so a step only has to rewrite that one field. Arithmetic runs on local `QDate` values
 * instead of fixed 24-hour offsets, so days of 23 or 25 hours don't shift a boundary. Label
 * patterns are cut out of the locale's long date format.
 */
#include "viewmodels/timetracking/timetracking_visible_range.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace palvero::timetracking {

QDateTime VisibleRange::dateOnly(const QDateTime &date)
{
    // Converting to local time must come first: an instant late in the UTC evening may already
    // belong to the next local day.
    return date.toLocalTime().date().startOfDay();
}

QDateTime VisibleRange::monthStart() const
{
    const QDate day = focusedDate.toLocalTime().date();
    return QDate(day.year(), day.month(), 1).startOfDay();
}

QDateTime VisibleRange::nextMonthStart() const
{
    return monthStart().date().addMonths(1).startOfDay();
}

QDateTime VisibleRange::weekStart() const
{
    const QDate day = focusedDate.toLocalTime().date();
    // `dayOfWeek` runs from 1 (Monday) to 7 (Sunday), so a Monday stays put and a Sunday goes back
    // six days.
    return day.addDays(-(day.dayOfWeek() - 1)).startOfDay();
}

QDateTime VisibleRange::weekEnd() const
{
    return weekStart().date().addDays(7).startOfDay();
}

QDateTime VisibleRange::visibleRangeStart() const
{
    switch (viewMode) {
    case TimeViewMode::day:
        return dateOnly(focusedDate);
    case TimeViewMode::week:
        return weekStart();
    case TimeViewMode::month:
        break;
    }
    return monthStart();
}

QDateTime VisibleRange::visibleRangeEnd() const
{
    switch (viewMode) {
    case TimeViewMode::day:
        return focusedDate.toLocalTime().date().addDays(1).startOfDay();
    case TimeViewMode::week:
        return weekEnd();
    case TimeViewMode::month:
        break;
    }
    return nextMonthStart();
}

QList<QDateTime> VisibleRange::weekDays() const
{
    const QDate monday = weekStart().date();
    QList<QDateTime> days;
    for (int i = 0; i < (showWeekend ? 7 : 5); ++i)
        days.append(monday.addDays(i).startOfDay());
    return days;
}

void VisibleRange::stepMonth(int months)
{
    const QDate day = focusedDate.toLocalTime().date();
    // Counting from the first of the month keeps `addMonths` from shortening the day itself.
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(months);
    // Day 28 exists in every month. From 31 March one step back gives 28 February, and stepping
    // forward again gives 28 March, as the original day isn't kept.
    focusedDate = QDate(first.year(), first.month(), std::clamp(day.day(), 1, 28)).startOfDay();
}

void VisibleRange::stepDays(int days)
{
    const QDateTime local = focusedDate.toLocalTime();
    focusedDate = QDateTime(local.date().addDays(days), local.time());
}

void VisibleRange::navigatePrev()
{
    switch (viewMode) {
    case TimeViewMode::month:
        stepMonth(-1);
        return;
    case TimeViewMode::week:
        stepDays(-7);
        return;
    case TimeViewMode::day:
        stepDays(-1);
        return;
    }
}

void VisibleRange::navigateNext()
{
    switch (viewMode) {
    case TimeViewMode::month:
        stepMonth(1);
        return;
    case TimeViewMode::week:
        stepDays(7);
        return;
    case TimeViewMode::day:
        stepDays(1);
        return;
    }
}

QString VisibleRange::label(const QLocale &locale) const
{
    switch (viewMode) {
    case TimeViewMode::month:
        return locale.toString(focusedDate.toLocalTime().date(), datePatternForSkeleton(locale, QStringLiteral("yMMMM")));
    case TimeViewMode::week: {
        const QString pattern = datePatternForSkeleton(locale, QStringLiteral("yMMMMd"));
        const QDate monday = weekStart().date();
        // `weekEnd` is exclusive, so the last day shown is Monday plus six, even when
        // `showWeekend` is off.
        return locale.toString(monday, pattern) + QStringLiteral(" – ") + locale.toString(monday.addDays(6), pattern);
    }
    case TimeViewMode::day:
        break;
    }
    return locale.toString(focusedDate.toLocalTime().date(), datePatternForSkeleton(locale, QStringLiteral("yMMMMEEEEd")));
}

QString datePatternForSkeleton(const QLocale &locale, const QString &skeleton)
{
    // The long format carries weekday, day, month name and year ("dddd, d. MMMM yyyy",
    // "dddd, MMMM d, yyyy"); the shorter skeletons drop its parts with their separators.
    const QString full = locale.dateFormat(QLocale::LongFormat);
    if (skeleton == u"yMMMMEEEEd")
        return full;
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    QString withoutWeekday = full;
    // "dddd, d. MMMM yyyy" becomes "d. MMMM yyyy".
    withoutWeekday.remove(weekday);
    withoutWeekday = withoutWeekday.trimmed();
    if (skeleton == u"yMMMMd")
        return withoutWeekday;
    // Month and year: drop the day with the punctuation that follows or precedes it.
    static const QRegularExpression day(QStringLiteral("(?<![dM])d{1,2}(?![dM])[.,]?\\s*"));
    QString monthYear = withoutWeekday;
    // "MMMM d, yyyy" and "d. MMMM yyyy" both become "MMMM yyyy". Any skeleton not matched above
    // also ends here.
    monthYear.remove(day);
    monthYear.replace(QRegularExpression(QStringLiteral("\\s*,\\s*")), QStringLiteral(" "));
    return monthYear.simplified();
}

} // namespace palvero::timetracking
