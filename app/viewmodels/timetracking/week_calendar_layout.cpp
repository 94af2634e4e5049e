/*
 * Cuts entries into one piece per visible day, arranges overlapping pieces side by side and works
 * out where each block is drawn and what it says. Segments are grouped by day, then into overlap
 * clusters, and each cluster is given columns on its own; blockRect turns a column and the clock
 * readings into pixels. Results are matched to segments through the segment key, while columns
 * remembered for a drag are stored under the trimmed entry key. Positions follow the clock,
 * whereas durations and totals count elapsed time.
 */
#include "viewmodels/timetracking/week_calendar_layout.h"

#include "toolkit/wall_clock.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <algorithm>

namespace palvero::week_calendar {

namespace {

// The key settles equal starts. std::sort does not keep the order of equal items, so without the
// tie-break two entries with the same start could swap columns when the input order changes.
bool byStartThenKey(const EntrySegment &a, const EntrySegment &b)
{
    if (a.start != b.start)
        return a.start < b.start;
    return a.key < b.key;
}

Segments sortedByStart(Segments segments)
{
    std::sort(segments.begin(), segments.end(), byStartThenKey);
    return segments;
}

/// Segments grouped by day, days in the order they first occur.
QList<Segments> segmentsByDay(const Segments &segments)
{
    QList<Segments> days;
    // Maps a day index to its position in the list, so the result follows the input order and not
    // the arbitrary order of a hash.
    QHash<int, qsizetype> slot;
    for (const EntrySegment &segment : segments) {
        auto found = slot.constFind(segment.dayIndex);
        if (found == slot.constEnd()) {
            // The size is read before the new list is appended, which makes it the index of that
            // list.
            found = slot.insert(segment.dayIndex, days.size());
            days.append(Segments{});
        }
        days[*found].append(segment);
    }
    return days;
}

} // namespace

// Cuts every entry against every day's bounds. An entry from 22:00 to 02:00 over days 0 and 1
// gives one segment up to midnight with the suffix @0 and one from midnight with @1.
Segments buildEntrySegments(const TimeEntries &entries, const QList<QDate> &days)
{
    QList<QPair<QDateTime, QDateTime>> bounds;
    bounds.reserve(days.size());
    // A day ends where the next one starts, not 24 hours later, because a day on which the clocks
    // change has 23 or 25 hours.
    for (const QDate &day : days)
        bounds.append({day.startOfDay(), day.addDays(1).startOfDay()});
    Segments segments;
    for (const TimeEntryPtr &entry : entries) {
        for (int i = 0; i < bounds.size(); ++i) {
            const QDateTime start = std::max(entry->start, bounds[i].first);
            const QDateTime end = std::min(entry->end, bounds[i].second);
            if (start >= end)
                continue;
            // The day index keeps the keys of one entry's segments apart; the column maps are
            // keyed by them, and equal keys would overwrite each other.
            segments.append({entry->key + u'@' + QString::number(i), entry, start, end, i});
        }
    }
    return segments;
}

// Overlap may run through a chain: with 09:00–10:00, 09:30–11:00 and 10:30–12:00, the third misses
// the first but overlaps the second, so all three share a cluster.
QList<Segments> buildOverlapClusters(Segments segments)
{
    QList<Segments> clusters;
    // Start order is what makes joining a single cluster enough. Members of two clusters that both
    // overlap the next segment would both be running at its start, so they would overlap each
    // other and already be together.
    for (const EntrySegment &segment : sortedByStart(std::move(segments))) {
        auto home = std::find_if(clusters.begin(), clusters.end(), [&](const Segments &cluster) {
            return std::any_of(cluster.cbegin(), cluster.cend(), [&](const EntrySegment &member) {
                return overlaps(member.start, member.end, segment.start, segment.end);
            });
        });
        if (home == clusters.end())
            clusters.append(Segments{segment});
        else
            home->append(segment);
    }
    return clusters;
}

// Takes the segments in start order and remembers for each column when it becomes free. With
// 09:00–11:00, 09:30–10:00 and 10:00–11:00 the columns are 0, 1 and 1, since the third may start
// just as the second ends.
AssignedColumns assignColumns(const Segments &cluster, const EntryColumns *preferredByEntryId)
{
    AssignedColumns result;
    // One end time per column is enough, because a segment enters a column only at or after the
    // end held there, so the latest end covers all earlier ones.
    QHash<int, QDateTime> lastEnd;
    int count = 0;
    for (const EntrySegment &segment : sortedByStart(cluster)) {
        int column = -1;
        const QString entryKey = segment.entry->key.trimmed();
        if (preferredByEntryId && !entryKey.isEmpty()) {
            const auto preferred = preferredByEntryId->constFind(entryKey);
            if (preferred != preferredByEntryId->constEnd() && *preferred >= 0) {
                const auto held = lastEnd.constFind(*preferred);
                if (held == lastEnd.constEnd() || segment.start >= *held) {
                    column = *preferred;
                    // A preferred column may lie beyond those in use. Preferring 2 for the first
                    // segment raises the count to 3, and columns 0 and 1 stay open for later
                    // segments to fill.
                    count = std::max(count, column + 1);
                }
            }
        }
        if (column < 0) {
            for (int c = 0; c < count; ++c) {
                const auto held = lastEnd.constFind(c);
                if (held == lastEnd.constEnd() || *held <= segment.start) {
                    column = c;
                    break;
                }
            }
            if (column < 0)
                column = count++;
        }
        result.columnBySegmentKey.insert(segment.key, column);
        lastEnd.insert(column, segment.end);
    }
    // An empty cluster still reports one column.
    result.columnCount = std::max(1, count);
    return result;
}

// Places all other segments first and the dragged ones afterwards, so the dragged block gives way
// and its neighbours hold their places while it moves.
AssignedColumns assignColumnsDraggedRight(const Segments &cluster, const QString &draggedEntryKey,
                                          const EntryColumns &frozen)
{
    AssignedColumns result;
    if (cluster.isEmpty())
        return result;
    Segments others;
    Segments dragged;
    for (const EntrySegment &segment : cluster)
        (segment.entry->key == draggedEntryKey ? dragged : others).append(segment);
    // Keeps every segment of a column, not just the last end: the dragged block is placed after
    // segments that may start later than it does, so it has to be compared with all of them.
    QHash<int, Segments> placed;
    const auto isFree = [&](int column, const EntrySegment &segment) {
        const Segments &held = placed[column];
        return std::none_of(held.cbegin(), held.cend(), [&](const EntrySegment &other) {
            return overlaps(other.start, other.end, segment.start, segment.end);
        });
    };
    int count = 0;
    const auto place = [&](const EntrySegment &segment, int column) {
        placed[column].append(segment);
        result.columnBySegmentKey.insert(segment.key, column);
        count = std::max(count, column + 1);
    };
    for (const EntrySegment &segment : sortedByStart(others)) {
        int column = -1;
        const auto held = frozen.constFind(segment.entry->key.trimmed());
        // A frozen column is given up when a segment already placed there overlaps, and the search
        // then falls back to the lowest free one.
        if (held != frozen.constEnd() && *held >= 0 && isFree(*held, segment))
            column = *held;
        for (int c = 0; column < 0 && c < count; ++c) {
            if (isFree(c, segment))
                column = c;
        }
        place(segment, column < 0 ? count : column);
    }
    for (const EntrySegment &segment : std::as_const(dragged)) {
        int column = -1;
        // Searches from the right and opens a new column only when none is free. With 09:00–12:00
        // in column 0 and 09:00–10:00 in column 1, a block dragged to 11:00–12:00 takes column 1
        // and the count stays 2.
        for (int c = count - 1; column < 0 && c >= 0; --c) {
            if (isFree(c, segment))
                column = c;
        }
        place(segment, column < 0 ? count : column);
    }
    result.columnCount = std::max(1, count);
    return result;
}

// All members of a cluster get the same column count and so the same width; clusters on one day do
// not affect each other.
QHash<QString, SegmentColumnInfo> computeSegmentColumns(const Segments &segments,
                                                        const std::optional<QString> &draggedEntryKey,
                                                        const EntryColumns *frozen)
{
    QHash<QString, SegmentColumnInfo> infos;
    infos.reserve(segments.size());
    const QString dragged = draggedEntryKey.value_or(QString());
    for (const Segments &day : segmentsByDay(segments)) {
        for (const Segments &cluster : buildOverlapClusters(day)) {
            // Only the cluster that holds the dragged entry uses the dragged layout. The others
            // treat the frozen columns as preferences, and without frozen columns every cluster is
            // laid out afresh.
            const bool holdsDragged =
                frozen && !dragged.trimmed().isEmpty() &&
                std::any_of(cluster.cbegin(), cluster.cend(),
                            [&](const EntrySegment &member) { return member.entry->key == dragged; });
            const AssignedColumns layout =
                holdsDragged ? assignColumnsDraggedRight(cluster, dragged, *frozen) : assignColumns(cluster, frozen);
            for (const EntrySegment &member : cluster)
                infos.insert(member.key, {layout.columnBySegmentKey.value(member.key, 0), layout.columnCount});
        }
    }
    return infos;
}

EntryColumns computeFrozenColumnsByEntryId(const Segments &segments)
{
    EntryColumns columns;
    for (const Segments &day : segmentsByDay(segments)) {
        for (const Segments &cluster : buildOverlapClusters(day)) {
            const AssignedColumns layout = assignColumns(cluster);
            for (const EntrySegment &member : cluster) {
                // The key is trimmed because both column functions trim it before looking it up;
                // entries with a blank key are not remembered.
                const QString key = member.entry->key.trimmed();
                if (!key.isEmpty() && !columns.contains(key))
                    columns.insert(key, layout.columnBySegmentKey.value(member.key, 0));
            }
        }
    }
    return columns;
}

Segments sortedSegmentsForZ(const Segments &segments, const std::optional<QString> &hoveredEntryKey)
{
    if (!hoveredEntryKey)
        return segments;
    Segments sorted = segments;
    // The stable sort leaves segments with equal starts in their input order, so they do not trade
    // places when the hovered entry changes.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const EntrySegment &a, const EntrySegment &b) {
        const bool aTop = a.entry->key == *hoveredEntryKey;
        const bool bTop = b.entry->key == *hoveredEntryKey;
        // Exactly one of the two is hovered here, and a comes first when that one is b.
        if (aTop != bTop)
            return bTop;
        return a.start < b.start;
    });
    return sorted;
}

bool overlaps(const QDateTime &aStart, const QDateTime &aEnd, const QDateTime &bStart, const QDateTime &bEnd)
{
    return aStart < bEnd && bStart < aEnd;
}

int todayIndex(const QList<QDate> &days, const QDate &today)
{
    return int(days.indexOf(today));
}

// Integer division cuts toward zero, so a negative gap needs its own rounding: 90 seconds before
// gives -2, where plain division would give -1.
qint64 wholeMinutesBetween(const QDateTime &from, const QDateTime &t)
{
    const qint64 ms = from.msecsTo(t);
    // Floor, also when `t` comes first.
    return ms >= 0 ? ms / 60'000 : -((-ms + 59'999) / 60'000);
}

QString fmtHmInDay(const QDateTime &dayStart, const QDateTime &t)
{
    // By the clock, as the axis: the midnight ending a 23-hour day is 24:00, and 23:30 of a
    // 25-hour day stays 23:30.
    const QDate day = dayStart.toLocalTime().date();
    const qint64 minutes = wall_clock::minutesFromMidnight(day, t) - wall_clock::minutesFromMidnight(day, dayStart);
    // Tested before formatting, since the closing midnight would otherwise print as 00:00.
    if (minutes >= 24 * 60)
        return QStringLiteral("24:00");
    if (minutes < 1)
        return QStringLiteral("00:00");
    return t.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString durationLabel(const EntrySegment &segment)
{
    // Counts elapsed minutes, not clock readings: 01:30 to 03:30 across a jump from 02:00 to 03:00
    // is 60 minutes.
    const qint64 minutes = wholeMinutesBetween(segment.start, segment.end);
    if (minutes < 60)
        return QString::number(minutes) + u'm';
    return timetracking::formatDuration(std::chrono::minutes(minutes));
}

// Each day column keeps 4 px free on both sides, and each block gives up 2 px as a gap. With a day
// width of 208 and two columns, a slot is 100 wide; column 1 of day 1 starts at 208 + 4 + 100 =
// 312 and is 98 wide.
QRectF blockRect(const EntrySegment &segment, SegmentColumnInfo info, double dayColumnWidth, const QDate &day)
{
    const int n = std::clamp(info.columnCount, 1, kMaxColumns);
    // Must follow the clamp of the count, which is its upper limit. Past 24 columns, the surplus
    // blocks share the last one.
    const int c = std::clamp(info.column, 0, n - 1);
    const double w = (dayColumnWidth - 8) / n;
    const double left = segment.dayIndex * dayColumnWidth + 4 + c * w;
    // The minimum of 10 px can exceed the slot, in which case neighbouring blocks cover each other
    // in part.
    const double width = std::max(kMinBlockWidth, std::min(w - 2, dayColumnWidth));
    const wall_clock::MinuteSpan span = wall_clock::minuteSpan(day, segment.start, segment.end);
    const qint64 startMinutes = std::clamp<qint64>(span.start, 0, 1440);
    const qint64 endMinutes = std::clamp<qint64>(span.end, 0, 1440);
    // 09:00 to 10:30 gives y = 576 and a height of 96, at 64 px per hour.
    return QRectF(left, yOfMinutes(double(startMinutes)), width, yOfMinutes(double(endMinutes - startMinutes)));
}

bool isCompactBlock(const EntrySegment &segment, double blockHeight)
{
    // The two tests differ when the clocks change: 01:45 to 03:15 across a jump from 02:00 to
    // 03:00 is 96 px high but lasts 30 minutes, so the duration makes it compact.
    return blockHeight <= kCompactHeight || wholeMinutesBetween(segment.start, segment.end) < kCompactMinutes;
}

// The appointment states do not depend on the highlight flag; only the state for entries booked
// from an appointment does. An appointment with a missing or other status is ordinary.
BlockState blockState(const TimeEntry &entry, bool highlightBookedFromAppointment)
{
    const QString status = entry.appointmentStatus.value_or(QString()).toLower();
    if (entry.isAppointment && status == QLatin1String("cancelled"))
        return BlockState::cancelledAppointment;
    if (entry.isAppointment && status == QLatin1String("booked"))
        return BlockState::bookedAppointment;
    if (highlightBookedFromAppointment && !entry.isAppointment && entry.bookedFromAppointment)
        return BlockState::bookedFromAppointment;
    return BlockState::ordinary;
}

QList<Badge> blockBadges(const TimeEntry &entry, bool highlightBookedFromAppointment)
{
    QList<Badge> badges;
    if (entry.isAppointment && entry.isShift)
        badges.append({BadgeKind::shift, QStringLiteral("Schicht")});
    if (highlightBookedFromAppointment && !entry.isAppointment && entry.bookedFromAppointment)
        badges.append({BadgeKind::bookedFromAppointment, QStringLiteral("Vom Termin übernommen")});
    // The location id decides whether the badge appears, and an id of spaces counts as none. The
    // name only extends the tooltip, which falls back to a fixed word without it.
    if (entry.isAppointment && !entry.gpsLocationId.value_or(QString()).trimmed().isEmpty()) {
        const QString name = entry.gpsLocationName.value_or(QString());
        QString tip;
        if (name.trimmed().isEmpty())
            tip = entry.locationRequired ? QStringLiteral("Standortpflicht") : QStringLiteral("Standort gesetzt");
        else
            tip = (entry.locationRequired ? QStringLiteral("Standortpflicht: ") : QStringLiteral("Standort: ")) + name;
        badges.append({BadgeKind::location, tip, entry.locationRequired});
    }
    return badges;
}

// Overlapping segments count in full: two entries from 09:00 to 10:00 add up to two hours. An
// entry across midnight adds to each day only the part that falls on it.
std::chrono::milliseconds dayTotal(const Segments &segments, int dayIndex)
{
    qint64 ms = 0;
    for (const EntrySegment &segment : segments) {
        if (segment.dayIndex == dayIndex)
            ms += segment.start.msecsTo(segment.end);
    }
    return std::chrono::milliseconds(ms);
}

std::optional<double> nowLineY(const QList<QDate> &days, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    if (todayIndex(days, today) < 0)
        return std::nullopt;
    // Milliseconds keep the fraction of a minute, so the line moves within the minute too. 12:30
    // is 750 minutes and lies at 800 px.
    const double minutes = double(wall_clock::msecsFromMidnight(today, now)) / 60'000.0;
    if (minutes < 0 || minutes > 1440)
        return std::nullopt;
    return std::clamp(yOfMinutes(minutes), 0.0, kGridHeight);
}

QString headerWeekday(const QDate &day, const QLocale &locale)
{
    return locale.toString(day, QStringLiteral("ddd"));
}

QString headerDate(const QDate &day, const QLocale &locale)
{
    // German puts the day first, every other language the month: 7 March is 7.3. or 3/7.
    return locale.toString(day, locale.language() == QLocale::German ? QStringLiteral("d.M.") : QStringLiteral("M/d"));
}

} // namespace palvero::week_calendar
