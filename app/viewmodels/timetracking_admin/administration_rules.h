#pragma once

#include "mervane_shared/models/time_tracking_gps_location.h"
#include "mervane_shared/models/timetracking_department.h"
#include "mervane_shared/models/vacation_member.h"
#include "services/timetracking/timetracking_closing_service.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

/// The pure rules of the time-tracking administration: sub-tab names, filters, the texts of
/// its rows and the checks of its forms. The widgets only show what these give.
namespace palvero::admin_rules {

using mervane_shared::TimeTrackingGpsLocation;
using mervane_shared::TimetrackingDepartment;
using mervane_shared::VacationMember;

// Sub-tabs.
inline constexpr int kSubTabCount = 4;
inline constexpr int kLocationsIndex = 2;
/// Any accepted route spelling to its index; anything else 0.
int innerIndexFromSub(const QString &sub);
/// "members", "departments", "locations" or "closing"; the index clamped to 0..3.
QString subForInnerIndex(int index);

// Members.
/// Whole number, halves away from zero ("28" for 27.5).
QString roundedWhole(double value);
/// The trimmed, lower-cased query in "<displayName> <email> <role>"; an empty query keeps all.
QList<VacationMember> filterMembers(const QList<VacationMember> &members, const QString &query);
QString allowanceChip(const VacationMember &member);
QString hoursChip(const VacationMember &member);
QString workdaysChip(const VacationMember &member);
/// The trimmed text as a whole number; none when empty or unreadable.
std::optional<qint64> parseWhole(const QString &text);
/// Hours go out when the field holds text or the member had hours (an emptied field clears them).
bool hoursSent(const QString &hoursText, const std::optional<double> &previousHours);

// Departments.
/// "<names>" for the row's subtitle: known names sorted case-insensitively, three at most and
/// " +N" for the others; "—" when none is known.
QString memberSummary(const TimetrackingDepartment &department, const QList<VacationMember> &members);
/// "Mitglieder: <count of all ids> • <summary>".
QString departmentSubtitle(const TimetrackingDepartment &department, const QList<VacationMember> &members);
QList<TimetrackingDepartment> filterDepartments(const QList<TimetrackingDepartment> &departments, const QString &query);
/// The dialog's filter over "<displayName> <email>".
QList<VacationMember> filterDialogMembers(const QList<VacationMember> &members, const QString &search);

// Month closing.
struct ClosingEditors {
    QString mode;
    int day = 1;
    int hour = 15;
    int minute = 0;
};
/// The editors' values from loaded settings: mode trimmed and lower-case ("manual" when empty),
/// day 1..31 (1 when none), hour 0..23 (15), minute 0..59 (0).
ClosingEditors closingEditorsFrom(const TimetrackingClosingSettingsDto &settings);
struct ClosingSave {
    QString mode;
    std::optional<qint64> day;
    std::optional<qint64> hour;
    std::optional<qint64> minute;
};
/// The save to send, or the validation message ("Ungültiger Modus", "Auto: Tag muss 1-31 sein", ...).
struct ClosingCheck {
    std::optional<ClosingSave> save;
    QString error;
};
ClosingCheck checkClosingSave(const QString &mode, const QString &dayText, const QString &hourText,
                              const QString &minuteText);
/// The month before the one of `today`, with its year.
QDate previousMonth(const QDate &today);
/// 2000..2100, else none.
std::optional<int> parseCloseYear(const QString &text);
/// "2025-03".
QString closedMonthTitle(qint64 year, qint64 month);
/// Closing time and trimmed note joined by " · "; empty when neither.
QString closedMonthSubtitle(const TimetrackingClosedMonthDto &month);
/// Local "yyyy-MM-dd HH:mm:ss.zzz", six fraction digits when the microseconds are not zero.
QString closingTimeText(const mervane_shared::Timestamp &time);

// GPS locations.
/// Latitude and longitude with six decimals, joined by ", ".
QString coordinatesText(double latitude, double longitude);
/// The trimmed radius text in metres; none when empty, unreadable or beyond what a radius holds,
/// so an overlong number is refused rather than cut to a small one.
std::optional<int> parseRadius(const QString &text);
/// "<coordinates> · <radius> m".
QString locationSubtitle(const TimeTrackingGpsLocation &location);
/// The trimmed, lower-cased query in the lower-cased name or in the coordinates text.
QList<TimeTrackingGpsLocation> filterLocations(const QList<TimeTrackingGpsLocation> &locations, const QString &query);

} // namespace palvero::admin_rules
