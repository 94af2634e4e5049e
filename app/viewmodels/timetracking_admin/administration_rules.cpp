/*
 * Holds the text, filter and input rules for administering members, departments, locations and the
 * monthly closing. Stored values become chips, subtitles and editor contents, and typed text goes
 * back through parsers that return nullopt or an error message when it does not fit. For the
 * closing settings, closingEditorsFrom fills the editors with values in range and checkClosingSave
 * tests what comes back from them. The functions change none of their inputs and share nothing but
 * constant tables.
 */
#include "viewmodels/timetracking_admin/administration_rules.h"

#include "toolkit/number_rule.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace palvero::admin_rules {

// Accepts English and German names in any case. Unknown or empty text gives 0, the members tab.
int innerIndexFromSub(const QString &sub)
{
    const QString key = sub.trimmed().toLower();
    // A row's position is the tab index, so the rows must stay in the same order as the names in
    // subForInnerIndex; otherwise a name and its index no longer lead back to each other.
    static const QList<QStringList> accepted{
        {QStringLiteral("members"), QStringLiteral("member"), QStringLiteral("mitglieder")},
        {QStringLiteral("departments"), QStringLiteral("department"), QStringLiteral("abteilungen")},
        {QStringLiteral("locations"), QStringLiteral("location"), QStringLiteral("standorte"), QStringLiteral("standort")},
        {QStringLiteral("closing"), QStringLiteral("close"), QStringLiteral("abschluss"), QStringLiteral("monatsabschluss")},
    };
    for (int i = 0; i < accepted.size(); ++i)
        if (accepted[i].contains(key))
            return i;
    return 0;
}

QString subForInnerIndex(int index)
{
    static const QStringList names{QStringLiteral("members"), QStringLiteral("departments"), QStringLiteral("locations"),
                                   QStringLiteral("closing")};
    // An index out of range goes to the nearest tab: -1 gives members.
    return names[std::clamp(index, 0, kSubTabCount - 1)];
}

QString roundedWhole(double value)
{
    return QString::number(std::llround(value)); // llround rounds halves away from zero
}

// A blank query keeps the whole list; otherwise input order is kept among the matches.
QList<VacationMember> filterMembers(const QList<VacationMember> &members, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return members;
    QList<VacationMember> out;
    for (const VacationMember &member : members) {
        // Name, email and role are joined with spaces and searched as one text, so a query may run
        // from the end of one into the start of the next.
        const QString haystack = (member.displayName() + u' ' + member.email + u' '
                                  + mervane_shared::valueName(member.companyRole))
                                     .toLower();
        if (haystack.contains(q))
            out.append(member);
    }
    return out;
}

QString allowanceChip(const VacationMember &member)
{
    // A missing allowance shows a dash while a stored zero shows 0. 27.5 days appears as 28.
    return QStringLiteral("Urlaub: ") + (member.allowanceDays ? roundedWhole(*member.allowanceDays) : QStringLiteral("—"));
}

QString hoursChip(const VacationMember &member)
{
    return QStringLiteral("Std/Monat: ")
           + (member.monthlyWorkHours ? roundedWhole(*member.monthlyWorkHours) : QStringLiteral("—"));
}

QString workdaysChip(const VacationMember &member)
{
    return QStringLiteral("Tage/Woche: ") + QString::number(member.workdaysPerWeek);
}

// Empty text, a fraction such as 1.5 and a number too large for 64 bits all give nullopt; spaces
// around the digits are ignored.
std::optional<qint64> parseWhole(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// An emptied field still counts when there was a value before, so that clearing it is noticed.
// Only an empty field with no earlier value gives false.
bool hoursSent(const QString &hoursText, const std::optional<double> &previousHours)
{
    return !hoursText.trimmed().isEmpty() || previousHours.has_value();
}

// Ids with no matching member, or whose member has a blank name, are left out, and the number
// after the plus sign counts only the names found. Five known names give the first three and +2.
QString memberSummary(const TimetrackingDepartment &department, const QList<VacationMember> &members)
{
    QHash<QString, QString> names;
    for (const VacationMember &member : members)
        names.insert(member.userId, member.displayName());
    QStringList known;
    for (const QString &id : department.userIds)
        if (const QString name = names.value(id).trimmed(); !name.isEmpty())
            known.append(name);
    if (known.isEmpty())
        return QStringLiteral("—");
    // Sorts without regard to case; names that differ only in case keep the order of the
    // department's ids.
    std::stable_sort(known.begin(), known.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    if (known.size() <= 3)
        return known.join(QStringLiteral(", "));
    return known.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" +") + QString::number(known.size() - 3);
}

QString departmentSubtitle(const TimetrackingDepartment &department, const QList<VacationMember> &members)
{
    // The count covers all ids of the department, so it can be higher than the number of names
    // that follow. The summary is filled in last, so a percent sign with a digit in a name is not
    // taken for a placeholder.
    return QStringLiteral("Mitglieder: %1 • %2").arg(department.userIds.size()).arg(memberSummary(department, members));
}

QList<TimetrackingDepartment> filterDepartments(const QList<TimetrackingDepartment> &departments, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return departments;
    QList<TimetrackingDepartment> out;
    for (const TimetrackingDepartment &department : departments)
        if (department.name.toLower().contains(q))
            out.append(department);
    return out;
}

// Unlike filterMembers, this does not search the role.
QList<VacationMember> filterDialogMembers(const QList<VacationMember> &members, const QString &search)
{
    const QString q = search.trimmed().toLower();
    if (q.isEmpty())
        return members;
    QList<VacationMember> out;
    for (const VacationMember &member : members)
        if ((member.displayName() + u' ' + member.email).toLower().contains(q))
            out.append(member);
    return out;
}

// Missing settings become manual mode, day 1 and 15:00. An unknown mode is kept as it is and is
// turned down later by checkClosingSave.
ClosingEditors closingEditorsFrom(const TimetrackingClosingSettingsDto &settings)
{
    ClosingEditors editors;
    editors.mode = settings.mode.trimmed().toLower();
    if (editors.mode.isEmpty())
        editors.mode = QStringLiteral("manual");
    // Clamped as a 64-bit value before the conversion to int, so a huge number ends at 31 and does
    // not wrap around.
    editors.day = int(std::clamp<qint64>(settings.autoDay.value_or(1), 1, 31));
    editors.hour = int(std::clamp<qint64>(settings.autoHour.value_or(15), 0, 23));
    editors.minute = int(std::clamp<qint64>(settings.autoMinute.value_or(0), 0, 59));
    return editors;
}

// Returns either the values to save or a message, never both. The first failing test decides the
// message, in the order mode, day, hour, minute.
ClosingCheck checkClosingSave(const QString &mode, const QString &dayText, const QString &hourText,
                              const QString &minuteText)
{
    const QString m = mode.trimmed().toLower();
    if (m != u"manual" && m != u"auto")
        return {std::nullopt, QStringLiteral("Ungültiger Modus")};
    const auto day = parseWhole(dayText);
    const auto hour = parseWhole(hourText);
    const auto minute = parseWhole(minuteText);
    // The ranges apply to auto mode only. In manual mode the three values are passed on as parsed,
    // with nullopt for text that is not a whole number.
    if (m == u"auto") {
        if (!day || *day < 1 || *day > 31)
            return {std::nullopt, QStringLiteral("Auto: Tag muss 1-31 sein")};
        if (!hour || *hour < 0 || *hour > 23)
            return {std::nullopt, QStringLiteral("Auto: Stunde muss 0-23 sein")};
        if (!minute || *minute < 0 || *minute > 59)
            return {std::nullopt, QStringLiteral("Auto: Minute muss 0-59 sein")};
    }
    return {ClosingSave{m, day, hour, minute}, {}};
}

QDate previousMonth(const QDate &today)
{
    // Stepping back one day from the first of the month gets the month's length and the turn of
    // the year right: 15 January leads to 31 December of the year before, and then to 1 December.
    const QDate last = QDate(today.year(), today.month(), 1).addDays(-1);
    return QDate(last.year(), last.month(), 1);
}

std::optional<int> parseCloseYear(const QString &text)
{
    const auto year = parseWhole(text);
    // Both limits are included. The test runs on the 64-bit value, so the conversion to int below
    // loses nothing.
    if (!year || *year < 2000 || *year > 2100)
        return std::nullopt;
    return int(*year);
}

QString closedMonthTitle(qint64 year, qint64 month)
{
    // Zero padding keeps the parts at a fixed width: year 2024 and month 3 give 2024-03.
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QString closingTimeText(const mervane_shared::Timestamp &time)
{
    const mervane_shared::Timestamp local = time.toLocal();
    const QString base = local.dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const int micros = local.microsecond();
    // Whole milliseconds are shown with three digits, anything finer with six: 250000 gives .250
    // and 250400 gives .250400.
    if (micros % 1000 == 0)
        return base + QStringLiteral(".%1").arg(micros / 1000, 3, 10, QLatin1Char('0'));
    return base + QStringLiteral(".%1").arg(micros, 6, 10, QLatin1Char('0'));
}

// An invalid closing time and a blank note are left out, and the separator appears only when both
// parts are present.
QString closedMonthSubtitle(const TimetrackingClosedMonthDto &month)
{
    QStringList parts;
    if (month.closedAt && month.closedAt->isValid())
        parts << closingTimeText(*month.closedAt);
    if (month.note && !month.note->trimmed().isEmpty())
        parts << month.note->trimmed();
    return parts.join(QStringLiteral(" · "));
}

// QString::number writes a decimal point in every locale, so the comma appears only between the
// two values.
QString coordinatesText(double latitude, double longitude)
{
    return QString::number(latitude, 'f', 6) + QStringLiteral(", ") + QString::number(longitude, 'f', 6);
}

std::optional<int> parseRadius(const QString &text)
{
    // Whole metres; a fraction or a sign in the field is refused rather than read as other digits.
    const NumberRule rule = NumberRule::fixed(0).atLeast(std::numeric_limits<int>::min()).atMost(std::numeric_limits<int>::max());
    const std::optional<double> value = readNumber(text, rule).value;
    // The rule's limits are those of int, so a value within them fits the conversion.
    return value ? std::optional(int(*value)) : std::nullopt;
}

QString locationSubtitle(const TimeTrackingGpsLocation &location)
{
    return coordinatesText(location.latitude, location.longitude) + QStringLiteral(" · %1 m").arg(location.radiusM);
}

QList<TimeTrackingGpsLocation> filterLocations(const QList<TimeTrackingGpsLocation> &locations, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return locations;
    QList<TimeTrackingGpsLocation> out;
    // Coordinates are searched in the form the subtitle shows, so typing 52.52 finds 52.520000.
    for (const TimeTrackingGpsLocation &location : locations)
        if (location.name.toLower().contains(q) || coordinatesText(location.latitude, location.longitude).contains(q))
            out.append(location);
    return out;
}

} // namespace palvero::admin_rules
