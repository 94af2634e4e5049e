#pragma once

#include "mervane_shared/models/time_tracking_appointment.h"
#include "mervane_shared/models/timetracking_department.h"
#include "mervane_shared/models/user.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <optional>

namespace palvero::shift_planning {

using Appointment = mervane_shared::TimeTrackingAppointment;

/// One box of the tab: shifts that share a "group_id", else equal times and texts.
struct ShiftGroup {
    /// Local times of the group's first shift.
    QDateTime start;
    QDateTime end;
    QString title;
    /// Trimmed, still with the marker line.
    QString notes;
    QList<Appointment> appointments;
};

struct SeriesRow {
    QString seriesId;
    QList<ShiftGroup> groups;
};

struct DateCard {
    QDate date;
    QList<ShiftGroup> groups;
};

struct WeekLayout {
    QList<SeriesRow> series;
    QList<DateCard> dates;
    bool isEmpty() const { return series.isEmpty() && dates.isEmpty(); }
};

/// Monday of the day's week, by calendar days (summer time cannot shift it).
QDate mondayOf(const QDate &day);
/// "dd.MM.yyyy – dd.MM.yyyy", Monday to Sunday.
QString weekRangeLabel(const QDate &monday);

QString shiftGroupKey(const Appointment &shift);
/// The shifts overlapping the local week that starts on `monday`, grouped, in series and dates.
WeekLayout layoutWeek(const QList<Appointment> &shifts, const QDate &monday);

/// "HH:mm–HH:mm", and "  •  <title>" when there is a title.
QString groupHeadline(const ShiftGroup &group);
QString seriesSubtitle(const SeriesRow &row, const QHash<QString, QString> &names);

/// First and last name, else the e-mail, else the id; the id when a name part is absent.
QString displayName(const mervane_shared::User &user);
QHash<QString, QString> nameByUserId(const QList<mervane_shared::User> &members);
/// "Alle" for none; one or two names, or two and " +<rest>".
QString userSummary(const QSet<QString> &ids, const QHash<QString, QString> &names);
QString userSummary(const QStringList &ids, const QHash<QString, QString> &names);

/// The members' trimmed ids in member order, empty ones dropped; the own id alone for others.
QStringList defaultUserIds(bool manager, const QString &ownUserId, const QList<mervane_shared::User> &members);
QStringList effectiveSelectedUserIds(bool manager, const QString &ownUserId,
                                     const QList<mervane_shared::User> &members, const QSet<QString> &selected);
/// All members' ids, narrowed to the department's users when it is a known department.
QSet<QString> allowedUserIdsForDepartment(const QList<mervane_shared::User> &members,
                                          const QList<mervane_shared::TimetrackingDepartment> &departments,
                                          const std::optional<QString> &departmentId);
/// The department's allowed users sorted; the defaults without a department; the own id for others.
QStringList defaultUserIdsForDepartment(bool manager, const QString &ownUserId,
                                        const QList<mervane_shared::User> &members,
                                        const QList<mervane_shared::TimetrackingDepartment> &departments,
                                        const std::optional<QString> &departmentId);

/// The members with an id among `allowed`, ordered by display name by character code.
QList<mervane_shared::User> pickerUsers(const QList<mervane_shared::User> &members, const QSet<QString> &allowed);
/// Those whose display name or e-mail holds the search text, ignoring case.
QList<mervane_shared::User> filterUsers(const QList<mervane_shared::User> &users, const QString &search);

/// The toolbar's "Abteilungen: " summary.
QString departmentFilterSummary(const QString &mode, const QStringList &selected,
                                const QList<mervane_shared::TimetrackingDepartment> &departments);

struct LocationGroup {
    QString key;
    QList<mervane_shared::TimetrackingDepartment> departments;
};
/// By location name ("Ohne Standort" without one), groups and departments ordered ignoring case.
QList<LocationGroup> locationGroups(const QList<mervane_shared::TimetrackingDepartment> &departments);

} // namespace palvero::shift_planning
