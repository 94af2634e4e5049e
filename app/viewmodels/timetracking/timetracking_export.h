#pragma once

// The bookings export: its settings, the rows the three file writers read, and the pure steps
// that turn server entries into those rows.

#include "viewmodels/timetracking/time_entry.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace palvero {

/// Whose bookings the export takes: the calendar's user, every member, or those picked.
enum class TimetrackingExportUserScope { selectedUser, allUsers, chooseUser };

/// What the export dialog answers: every export setting except the all-users flag.
struct TimetrackingExportDialogResult {
    QDateTime fromDate;
    QDateTime toDate;
    QString format = QStringLiteral("csv");
    bool includeDescriptions = true;
    bool includeNotes = true;
    bool addTotals = true;
    bool onlyBillable = false;
    /// "Keine", "Tag", "Projekt" or "User".
    QString grouping = QStringLiteral("Tag");
    QString csvSeparator = QStringLiteral(";");
    bool sheetPerProject = true;
    bool showUser = true;
    bool showProject = true;
    bool showTask = true;
    std::optional<QString> projectId;
    TimetrackingExportUserScope userScope = TimetrackingExportUserScope::selectedUser;
    QSet<QString> selectedUserIds;
    bool includeVacationDays = false;
    bool includeSickDays = false;

    /// The description column is switched by either of its two check boxes.
    bool hasDescriptionColumn() const { return includeDescriptions || includeNotes; }
};

/// The export settings the screen keeps between exports; the range defaults to the current
/// month (first and last day, 00:00).
struct TimetrackingExportSettings {
    TimetrackingExportDialogResult choices;
    /// The last export ran for all users.
    bool allUsers = false;
};

/// One line of an export file. Its duration is always `end` minus `start`.
struct TimetrackingExportRow {
    QString userName;
    QString projectName;
    QString taskName;
    QDateTime start;
    QDateTime end;
    bool billable = false;
    QString description;

    std::chrono::milliseconds duration() const { return std::chrono::milliseconds(start.msecsTo(end)); }
};
using TimetrackingExportRows = QList<TimetrackingExportRow>;

namespace timetracking {

/// The settings' defaults for the month of `today`.
TimetrackingExportSettings defaultExportSettings(const QDate &today);

/// Trimmed; runs of white space become "_", everything but A-Z, a-z, 0-9, ".", "_" and "-" is
/// dropped, runs of "_" become one.
QString sanitizeFilePart(const QString &text);
/// "timetracking[_<project>]_<first>_<last>.<format>".
QString exportFileName(const QString &projectName, const QDate &first, const QDate &last, const QString &format);
/// "pdf", "csv" or "xlsx"; anything else counts as "csv".
QString exportFormatOf(const QString &format);

/// The rows of `entries` (sorted by start) clipped to [rangeStart, rangeEnd); under "Tag" each
/// is cut at local midnights. Empty pieces give no row.
TimetrackingExportRows exportRowsOf(const TimeEntries &entries, const QDateTime &rangeStart,
                                    const QDateTime &rangeEnd, const QString &grouping,
                                    const std::function<QString(const QString &)> &userNameById);
/// "User": by user, then start; "Projekt": by project, then start; otherwise by start, then user.
void sortExportRows(TimetrackingExportRows &rows, const QString &grouping);
/// The two name orders of `sortExportRows`; false, leaving the rows as they are, for any other
/// grouping.
bool sortExportRowsByName(TimetrackingExportRows &rows, const QString &grouping);

/// The three balances every format carries, keyed by trimmed names ("Unbekannt", "Ohne Projekt"
/// for empty ones) in code-unit order.
struct ExportBalances {
    QMap<QString, QMap<QString, std::chrono::milliseconds>> byUserProject;
    QMap<QString, std::chrono::milliseconds> byUser;
    QMap<QString, std::chrono::milliseconds> byProject;
    std::chrono::milliseconds total{0};
};
ExportBalances exportBalancesOf(const TimetrackingExportRows &rows);
QString exportUserKey(const TimetrackingExportRow &row);
QString exportProjectKey(const TimetrackingExportRow &row);

/// The entry columns in their order, each only when switched on.
QStringList exportHeaders(const TimetrackingExportDialogResult &choices);
/// A row's cells in the order of `exportHeaders`.
QStringList exportCells(const TimetrackingExportRow &row, const TimetrackingExportDialogResult &choices);
/// "yyyy-MM-dd HH:mm".
QString exportTimeText(const QDateTime &time);
/// The group a row belongs to under `grouping`: its project ("Projekt"), its user ("User") or
/// the day of its start ("Tag", as yyyy-MM-dd); empty for "Keine".
QString exportGroupKey(const TimetrackingExportRow &row, const QString &grouping);

} // namespace timetracking

} // namespace palvero
