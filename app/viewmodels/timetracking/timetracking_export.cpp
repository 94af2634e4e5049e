/*
 * Turns time entries into export rows and supplies what the file writers have in common: names,
 * order, balances, headers and cells. Entries are first clipped and, if asked, cut into days by
 * exportRowsOf(); the rows are then sorted, summed and turned into text. The functions keep no
 * state, so they can also run on a worker thread. Grouping is passed as its German label, and an
 * unknown label falls through to the default branch.
 */
#include "viewmodels/timetracking/timetracking_export.h"

#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace palvero::timetracking {

TimetrackingExportSettings defaultExportSettings(const QDate &today)
{
    TimetrackingExportSettings settings;
    const QDate first(today.year(), today.month(), 1);
    settings.choices.fromDate = first.startOfDay();
    // Going one month ahead and one day back finds the last day for any month length: for February
    // 2024, 1 March minus one day is 29 February.
    settings.choices.toDate = first.addMonths(1).addDays(-1).startOfDay();
    return settings;
}

QString sanitizeFilePart(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression disallowed(QStringLiteral("[^A-Za-z0-9._-]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    QString part = text.trimmed();
    if (part.isEmpty())
        return part;
    // The order matters. Blanks must become "_" before the disallowed characters go, or words
    // would run together, and the collapse comes last because a removal can leave two "_" side by
    // side: "R & D" becomes "R_&_D", then "R__D", then "R_D".
    part.replace(blanks, QStringLiteral("_"));
    part.remove(disallowed);
    part.replace(underscores, QStringLiteral("_"));
    return part;
}

QString exportFileName(const QString &projectName, const QDate &first, const QDate &last, const QString &format)
{
    QString name = QStringLiteral("timetracking");
    if (!projectName.isEmpty())
        name += QLatin1Char('_') + sanitizeFilePart(projectName);
    name += QLatin1Char('_') + first.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('_') +
            last.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('.') + format;
    return name;
}

QString exportFormatOf(const QString &format)
{
    const QString lower = format.toLower();
    if (lower == u"pdf" || lower == u"xlsx")
        return lower;
    return QStringLiteral("csv");
}

TimetrackingExportRows exportRowsOf(const TimeEntries &entries, const QDateTime &rangeStart,
                                    const QDateTime &rangeEnd, const QString &grouping,
                                    const std::function<QString(const QString &)> &userNameById)
{
    const bool byDay = grouping == u"Tag";
    TimetrackingExportRows rows;
    rows.reserve(entries.size());
    for (const TimeEntryPtr &entry : entries) {
        const QDateTime start = std::max(entry->start, rangeStart);
        const QDateTime end = std::min(entry->end, rangeEnd);
        // Drops entries outside the range as well as those of zero length.
        if (!(start < end))
            continue;
        TimetrackingExportRow row;
        row.userName = userNameById(entry->userId.value_or(QString()));
        row.projectName = entry->projectName;
        row.taskName = entry->taskName;
        row.billable = entry->billable;
        row.description = entry->description;
        if (!byDay) {
            row.start = start;
            row.end = end;
            rows.append(row);
            continue;
        }
        // An entry from 3 May 22:00 to 5 May 01:30 gives three rows: 22:00 to midnight, the whole
        // of 4 May, and midnight to 01:30. Each piece starts where the last one ended, so the
        // durations still add up to the clipped entry. startOfDay() also copes with days on which
        // a clock change skips midnight.
        for (QDateTime pieceStart = start; pieceStart < end;) {
            const QDateTime pieceEnd = std::min(pieceStart.date().addDays(1).startOfDay(), end);
            row.start = pieceStart;
            row.end = pieceEnd;
            rows.append(row);
            pieceStart = pieceEnd;
        }
    }
    return rows;
}

bool sortExportRowsByName(TimetrackingExportRows &rows, const QString &grouping)
{
    using Row = TimetrackingExportRow;
    // Takes the name column as a member pointer, so both groupings share one comparison. Rows
    // equal in name and start keep their incoming order.
    const auto byName = [&rows](QString Row::*name) {
        std::stable_sort(rows.begin(), rows.end(), [name](const Row &a, const Row &b) {
            return a.*name != b.*name ? a.*name < b.*name : a.start < b.start;
        });
    };
    if (grouping == u"User")
        byName(&Row::userName);
    else if (grouping == u"Projekt")
        byName(&Row::projectName);
    else
        return false;
    return true;
}

void sortExportRows(TimetrackingExportRows &rows, const QString &grouping)
{
    using Row = TimetrackingExportRow;
    // The name orders are already complete; only the remaining groupings reach the sort by start.
    if (sortExportRowsByName(rows, grouping))
        return;
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.start != b.start ? a.start < b.start : a.userName < b.userName;
    });
}

QString exportUserKey(const TimetrackingExportRow &row)
{
    // Trimming puts "Anna" and "Anna " into one balance, and blank names are collected under a
    // common label.
    const QString key = row.userName.trimmed();
    return key.isEmpty() ? QStringLiteral("Unbekannt") : key;
}

QString exportProjectKey(const TimetrackingExportRow &row)
{
    const QString key = row.projectName.trimmed();
    return key.isEmpty() ? QStringLiteral("Ohne Projekt") : key;
}

ExportBalances exportBalancesOf(const TimetrackingExportRows &rows)
{
    ExportBalances balances;
    for (const TimetrackingExportRow &row : rows) {
        const auto duration = row.duration();
        const QString user = exportUserKey(row);
        const QString project = exportProjectKey(row);
        // A missing key starts at zero. Every duration goes into all four sums, so the users'
        // balances and the projects' balances each add up to the total.
        balances.byUserProject[user][project] += duration;
        balances.byUser[user] += duration;
        balances.byProject[project] += duration;
        balances.total += duration;
    }
    return balances;
}

QStringList exportHeaders(const TimetrackingExportDialogResult &choices)
{
    // The conditions and their order must match exportCells(), otherwise values end up under the
    // wrong heading.
    QStringList headers;
    if (choices.showUser)
        headers << QStringLiteral("Benutzer");
    if (choices.showProject)
        headers << QStringLiteral("Projekt");
    if (choices.showTask)
        headers << QStringLiteral("Task");
    // These four are present whatever the choices, so a search for "Dauer" always finds a column.
    headers << QStringLiteral("Start") << QStringLiteral("Ende") << QStringLiteral("Dauer")
            << QStringLiteral("Abrechenbar");
    if (choices.hasDescriptionColumn())
        headers << QStringLiteral("Beschreibung");
    return headers;
}

QString exportTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QStringList exportCells(const TimetrackingExportRow &row, const TimetrackingExportDialogResult &choices)
{
    QStringList cells;
    if (choices.showUser)
        cells << row.userName;
    if (choices.showProject)
        cells << row.projectName;
    if (choices.showTask)
        cells << row.taskName;
    // Here the names stay raw, without the trimming and fallback labels of the balance keys.
    cells << exportTimeText(row.start) << exportTimeText(row.end) << formatDuration(row.duration())
          << (row.billable ? QStringLiteral("ja") : QStringLiteral("nein"));
    if (choices.hasDescriptionColumn())
        cells << row.description;
    return cells;
}

} // namespace palvero::timetracking
