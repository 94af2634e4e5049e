#pragma once

#include "viewmodels/timetracking/timetracking_visible_range.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace palvero::timetracking {

/// What the share link of the time-tracking screen is built from.
struct ShareLinkInputs {
    int tabIndex = 0;
    /// The viewed user, else the signed-in one.
    QString viewedUserId;
    TimeViewMode viewMode = TimeViewMode::week;
    QDateTime focusedDate;
    QSet<QString> shiftUserIds;
    QString shiftDepartmentFilter = QStringLiteral("__all__");
    QSet<QString> shiftDepartmentIds;
    QDateTime shiftFocusedDay;
    QString vacationSub = QStringLiteral("requests");
    QString vacationManageSearch;
    QString administrationSub = QStringLiteral("members");
    QString membersSearch;
    QString departmentsSearch;
    QString locationsSearch;
};

/// The relative URI of what the screen shows ("/activity/<category>[/<sub>]" and a form-encoded
/// query without empty values; no "?" when nothing is left).
QString buildTimetrackingShareUri(const ShareLinkInputs &inputs);
/// The ids trimmed, without empty ones and duplicates, sorted by code units, joined by ",".
QString formatCsvIds(const QSet<QString> &ids);
/// The local calendar date as "yyyy-MM-dd" (2026-03-05).
QString fmtUrlDate(const QDateTime &date);

} // namespace palvero::timetracking
