/*
 * Turns lists of shifts, members and departments into what a weekly shift plan shows: grouped
 * boxes, labels, user selections and filter texts. `layoutWeek` merges shifts into groups and
 * sorts them by start, then puts each group either into its series or onto its start date; the
 * headline and subtitle functions read those groups. The user functions reduce members and a
 * department to trimmed ids, which the picker and the summaries turn back into names. Nothing here
 * keeps state, so each result depends on the arguments and, for times, on the local time zone.
 */
#include "viewmodels/timetracking/shift_planning_rules.h"

#include "utils/appointments/timetracking_shift_marker.h"

#include <QtCore/QMap>

#include <algorithm>

namespace palvero::shift_planning {

using mervane_shared::TimetrackingDepartment;
using mervane_shared::User;

namespace {

QDateTime localOf(const mervane_shared::Timestamp &at)
{
    return at.dateTime().toLocalTime();
}

QString hhmm(const QDateTime &at)
{
    return at.toString(QStringLiteral("HH:mm"));
}

QString dmy(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

QDate mondayOf(const QDate &day)
{
    // `dayOfWeek` runs from 1 for Monday to 7 for Sunday, so a Wednesday (3) goes back two days, a
    // Sunday six and a Monday none.
    return day.addDays(-(day.dayOfWeek() - 1));
}

QString weekRangeLabel(const QDate &monday)
{
    return dmy(monday) + QStringLiteral(" \u2013 ") + dmy(monday.addDays(6));
}

// Stands in for a missing group id: shifts with the same instants, title and notes get the same
// key. Epoch milliseconds make the key independent of the time zone a timestamp was written in,
// and an absent title counts the same as a blank one. The notes go through the prefix stripping,
// so the marker does not take part in the comparison.
QString shiftGroupKey(const Appointment &shift)
{
    const qint64 start = shift.start.dateTime().toMSecsSinceEpoch();
    const qint64 end = shift.end.dateTime().toMSecsSinceEpoch();
    return QString::number(start) + u'|' + QString::number(end) + u'|' + shift.title.value_or(QString()).trimmed() +
           u'|' + stripTimetrackingShiftNotesPrefix(shift.notes.value_or(QString()).trimmed());
}

WeekLayout layoutWeek(const QList<Appointment> &shifts, const QDate &monday)
{
    // Both bounds come from calendar days rather than from adding 168 hours, so they stay at the
    // start of a Monday even when the clocks change within the week.
    const QDateTime weekStart = monday.startOfDay();
    const QDateTime weekEnd = monday.addDays(7).startOfDay();
    QList<ShiftGroup> groups;
    QHash<QString, qsizetype> byKey;
    for (const Appointment &shift : shifts) {
        const QDateTime start = localOf(shift.start);
        const QDateTime end = localOf(shift.end);
        // Keeps shifts that overlap the half-open week. One from Sunday 22:00 to Monday 06:00
        // appears in both weeks, while one ending exactly at the start of Monday belongs only to
        // the week before.
        if (!(start < weekEnd && end > weekStart))
            continue;
        // A computed key begins with a number, so the "g:" prefix keeps a group id from ever
        // equalling one.
        QString key = shift.groupId.value_or(QString()).trimmed();
        if (key.isEmpty())
            key = shiftGroupKey(shift);
        else
            key.prepend(QStringLiteral("g:"));
        // The hash stores positions in `groups`, because appending may move the elements. A later
        // shift only adds its appointment; times, title and notes stay those of the group's first
        // shift.
        if (const auto found = byKey.constFind(key); found != byKey.cend()) {
            groups[*found].appointments.append(shift);
            continue;
        }
        byKey.insert(key, groups.size());
        groups.append(ShiftGroup{start, end, shift.title.value_or(QString()).trimmed(),
                                 shift.notes.value_or(QString()).trimmed(), {shift}});
    }
    // Sorting has to wait until grouping is done, since it makes the positions in `byKey` stale.
    // Groups with equal starts keep the order of the input.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ShiftGroup &a, const ShiftGroup &b) { return a.start < b.start; });
    WeekLayout layout;
    QHash<QString, qsizetype> seriesIndex;
    QMap<QDate, qsizetype> dateIndex;
    for (const ShiftGroup &group : std::as_const(groups)) {
        // The first appointment decides for the whole group whether it belongs to a series.
        const QString seriesId = group.appointments.first().seriesId.value_or(QString()).trimmed();
        if (!seriesId.isEmpty()) {
            // Groups are in start order, so the first seen group of a series orders the series.
            if (!seriesIndex.contains(seriesId)) {
                // The size before the append is the index the new row is about to get, so these
                // two steps must keep this order.
                seriesIndex.insert(seriesId, layout.series.size());
                layout.series.append(SeriesRow{seriesId, {}});
            }
            layout.series[seriesIndex.value(seriesId)].groups.append(group);
            continue;
        }
        // A shift that began before the week gets a card for its real start date, so the first
        // card can be the Sunday before `monday`.
        const QDate date = group.start.date();
        if (!dateIndex.contains(date)) {
            dateIndex.insert(date, layout.dates.size());
            layout.dates.append(DateCard{date, {}});
        }
        layout.dates[dateIndex.value(date)].groups.append(group);
    }
    return layout;
}

QString groupHeadline(const ShiftGroup &group)
{
    QString text = hhmm(group.start) + u'\u2013' + hhmm(group.end);
    if (!group.title.isEmpty())
        text += QStringLiteral("  \u2022  ") + group.title;
    return text;
}

QString seriesSubtitle(const SeriesRow &row, const QHash<QString, QString> &names)
{
    // The row must hold at least one group, which is true of each row `layoutWeek` builds. The
    // groups are expected in start order, so the first and last give the date range.
    const ShiftGroup &first = row.groups.first();
    const ShiftGroup &last = row.groups.last();
    QString text = dmy(first.start.date());
    if (last.start.date() != first.start.date())
        text += QStringLiteral(" \u2013 ") + dmy(last.start.date());
    const qsizetype n = row.groups.size();
    text += QStringLiteral("  \u2022  %1 Schicht").arg(n) + (n == 1 ? QString() : QStringLiteral("en")) +
            QStringLiteral(" (diese Woche)");
    if (n >= 2) {
        // Calendar days, so a summer-time change between the two does not shorten the step.
        const qint64 d = std::abs(first.start.date().daysTo(row.groups.at(1).start.date()));
        // The step is read from the first two groups alone: shifts on Monday, Wednesday and Friday
        // give "alle 2 Tage". Two groups on the same day give 0 and no step text.
        if (d >= 1)
            text += QStringLiteral("  \u2022  alle %1 Tag").arg(d) + (d == 1 ? QString() : QStringLiteral("e"));
    }
    // A set counts a user once, however many of the row's shifts they have.
    QSet<QString> users;
    for (const ShiftGroup &group : row.groups)
        for (const Appointment &a : group.appointments)
            if (const QString id = a.userId.trimmed(); !id.isEmpty())
                users.insert(id);
    // Without this check an empty set would read "Alle", although no shift names a user.
    if (!users.isEmpty())
        text += QStringLiteral("  \u2022  ") + userSummary(users, names);
    return text;
}

QString displayName(const User &user)
{
    const QString id = user.id.value_or(QString());
    // Absent and blank name parts are treated differently. An absent one gives the id at once,
    // while a blank one is just left out, so a blank first name with the last name "Berg" gives
    // "Berg"; only when both are blank does the e-mail get its turn.
    if (!user.firstname || !user.lastname)
        return id;
    QStringList parts;
    if (const QString f = user.firstname->trimmed(); !f.isEmpty())
        parts << f;
    if (const QString l = user.lastname->trimmed(); !l.isEmpty())
        parts << l;
    QString name = parts.join(u' ');
    if (name.isEmpty())
        name = user.email.value_or(QString()).trimmed();
    return name.isEmpty() ? id : name;
}

QHash<QString, QString> nameByUserId(const QList<User> &members)
{
    // Keys are trimmed ids, so look-ups need trimmed ids too. With duplicate ids the later
    // member's name wins.
    QHash<QString, QString> names;
    for (const User &member : members)
        if (const QString id = member.id.value_or(QString()).trimmed(); !id.isEmpty())
            names.insert(id, displayName(member));
    return names;
}

QString userSummary(const QStringList &ids, const QHash<QString, QString> &names)
{
    if (ids.isEmpty())
        return QStringLiteral("Alle");
    QStringList shown;
    // An id without a known name is shown as it is.
    for (const QString &id : ids)
        shown << names.value(id, id);
    // Sorting before cutting makes the two shown names independent of the order of the ids, which
    // is arbitrary when they come from a set. Three users give two names and " +1".
    std::sort(shown.begin(), shown.end());
    if (shown.size() <= 2)
        return shown.join(QStringLiteral(", "));
    return shown.mid(0, 2).join(QStringLiteral(", ")) + QStringLiteral(" +%1").arg(shown.size() - 2);
}

QString userSummary(const QSet<QString> &ids, const QHash<QString, QString> &names)
{
    return userSummary(QStringList(ids.cbegin(), ids.cend()), names);
}

QStringList defaultUserIds(bool manager, const QString &ownUserId, const QList<User> &members)
{
    if (!manager)
        return {ownUserId};
    QStringList ids;
    for (const User &member : members)
        if (const QString id = member.id.value_or(QString()).trimmed(); !id.isEmpty())
            ids << id;
    return ids;
}

QStringList effectiveSelectedUserIds(bool manager, const QString &ownUserId, const QList<User> &members,
                                     const QSet<QString> &selected)
{
    if (!manager)
        return {ownUserId};
    // An empty selection means everyone, in member order; an explicit one comes back sorted by id
    // and is not checked against the members.
    if (selected.isEmpty())
        return defaultUserIds(manager, ownUserId, members);
    QStringList ids(selected.cbegin(), selected.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

QSet<QString> allowedUserIdsForDepartment(const QList<User> &members, const QList<TimetrackingDepartment> &departments,
                                          const std::optional<QString> &departmentId)
{
    QSet<QString> all;
    for (const User &member : members)
        if (const QString id = member.id.value_or(QString()).trimmed(); !id.isEmpty())
            all.insert(id);
    const QString wanted = departmentId.value_or(QString()).trimmed();
    if (wanted.isEmpty())
        return all;
    const auto found = std::find_if(departments.cbegin(), departments.cend(),
                                    [&](const TimetrackingDepartment &d) { return d.id.trimmed() == wanted; });
    // An unknown department narrows nothing, just like a blank one. Only a known department
    // without users leads to an empty result.
    if (found == departments.cend())
        return all;
    QSet<QString> inDepartment;
    for (const QString &id : found->userIds)
        if (!id.trimmed().isEmpty())
            inDepartment.insert(id.trimmed());
    // Ids the department lists but that belong to no member drop out here.
    return all.intersect(inDepartment);
}

QStringList defaultUserIdsForDepartment(bool manager, const QString &ownUserId, const QList<User> &members,
                                        const QList<TimetrackingDepartment> &departments,
                                        const std::optional<QString> &departmentId)
{
    if (!manager)
        return {ownUserId};
    if (departmentId.value_or(QString()).trimmed().isEmpty())
        return defaultUserIds(manager, ownUserId, members);
    // The set has no fixed order, so the ids are sorted to give the same list each time. An
    // unknown department therefore yields all members by id, whereas a blank one yields them in
    // member order.
    const QSet<QString> allowed = allowedUserIdsForDepartment(members, departments, departmentId);
    QStringList ids(allowed.cbegin(), allowed.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<User> pickerUsers(const QList<User> &members, const QSet<QString> &allowed)
{
    QList<User> users;
    // A member without an id has an empty key here, which `allowedUserIdsForDepartment` never puts
    // into its set.
    for (const User &member : members)
        if (allowed.contains(member.id.value_or(QString()).trimmed()))
            users << member;
    // By character code: "Zoe" before "anna".
    std::stable_sort(users.begin(), users.end(),
                     [](const User &a, const User &b) { return displayName(a) < displayName(b); });
    return users;
}

QList<User> filterUsers(const QList<User> &users, const QString &search)
{
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return users;
    QList<User> out;
    // The search runs over the displayed name, so a user shown by id can be found by that id. The
    // order of `users` is kept.
    for (const User &user : users)
        if (displayName(user).toLower().contains(needle) || user.email.value_or(QString()).toLower().contains(needle))
            out << user;
    return out;
}

QString departmentFilterSummary(const QString &mode, const QStringList &selected,
                                const QList<TimetrackingDepartment> &departments)
{
    // The two special modes win over whatever is in `selected`.
    if (mode == QLatin1String("__all__"))
        return QStringLiteral("Alle");
    if (mode == QLatin1String("__none__"))
        return QStringLiteral("Ohne Abteilung");
    if (selected.isEmpty())
        return QStringLiteral("Alle");
    QHash<QString, QString> nameById;
    for (const TimetrackingDepartment &d : departments)
        nameById.insert(d.id.trimmed(), d.name);
    QStringList names;
    // Ids without a known, non-blank department name are left out of the list of names.
    for (const QString &id : selected)
        if (const auto found = nameById.constFind(id.trimmed()); found != nameById.cend())
            if (const QString name = found->trimmed(); !name.isEmpty())
                names << name;
    std::sort(names.begin(), names.end());
    if (names.isEmpty())
        return QStringLiteral("%1 ausgewählt").arg(selected.size());
    // Two names are written out; three become "3 ausgewählt".
    if (names.size() <= 2)
        return names.join(QStringLiteral(", "));
    return QStringLiteral("%1 ausgewählt").arg(names.size());
}

QList<LocationGroup> locationGroups(const QList<TimetrackingDepartment> &departments)
{
    QList<LocationGroup> groups;
    for (const TimetrackingDepartment &d : departments) {
        QString key = d.locationName.value_or(QString()).trimmed();
        if (key.isEmpty())
            key = QStringLiteral("Ohne Standort");
        // Location names must match exactly to share a group, upper and lower case included; only
        // the sorting below ignores case.
        auto found = std::find_if(groups.begin(), groups.end(), [&](const LocationGroup &g) { return g.key == key; });
        if (found == groups.end())
            groups.append(LocationGroup{key, {d}});
        else
            found->departments.append(d);
    }
    for (LocationGroup &group : groups)
        std::stable_sort(group.departments.begin(), group.departments.end(),
                         [](const TimetrackingDepartment &a, const TimetrackingDepartment &b) {
                             return a.name.toLower() < b.name.toLower();
                         });
    // The group "Ohne Standort" gets no special place and is sorted by its letters among the
    // others.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const LocationGroup &a, const LocationGroup &b) { return a.key.toLower() < b.key.toLower(); });
    return groups;
}

} // namespace palvero::shift_planning
