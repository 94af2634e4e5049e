/*
 * Turns category and sub-page words, English or German, into tabs and canonical route names, and
 * derives names, roles, member lists and duration texts for the time-tracking screen. The
 * functions keep no state and depend on their arguments alone. Words are trimmed and lower-cased
 * before a whole-word comparison, and unknown ones fall back to a default page, so a mistyped
 * route still opens something. The manager check compares ids with the company's member list, and
 * the member search builds on the display name.
 */
#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <algorithm>

namespace palvero::timetracking {

using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;

namespace {

QString normalized(const QString &text)
{
    return text.trimmed().toLower();
}

// Compares whole words exactly, so `key` must already be lower-cased, as `normalized` leaves it.
bool oneOf(const QString &key, std::initializer_list<const char16_t *> words)
{
    return std::any_of(words.begin(), words.end(), [&key](const char16_t *word) { return key == QStringView(word); });
}

} // namespace

// The returned numbers are the values of `ScreenTab` and must change with it. Example: " Urlaub "
// becomes "urlaub" and gives 3.
int tabIndexFromCategory(const QString &category)
{
    const QString key = normalized(category);
    if (oneOf(key, {u"bookings", u"booking", u"buchungen", u"buchung"}))
        return 0;
    if (oneOf(key, {u"appointments", u"appointment", u"termine", u"termin"}))
        return 1;
    if (oneOf(key, {u"shift-planning", u"shiftplanning", u"shifts", u"schichtplanung", u"schichten"}))
        return 2;
    if (oneOf(key, {u"vacation-planning", u"vacationplanning", u"vacation", u"urlaubsplanung", u"urlaub",
                    u"abwesenheit", u"absence"}))
        return 3;
    // The location words lead to the administration tab as well; `isLocationsCategory` then tells
    // that its locations page is meant.
    if (oneOf(key, {u"admin", u"administration", u"verwaltung", u"locations", u"location", u"standorte",
                    u"standort"}))
        return 4;
    return 0;
}

QString categoryForTabIndex(int index)
{
    // The order must match `ScreenTab`, since the index picks the name directly. An index of 9 is
    // clamped to 4 and gives "administration".
    static constexpr const char *kCategories[kScreenTabCount] = {"bookings", "appointments", "shift-planning",
                                                                 "vacation-planning", "administration"};
    return QString::fromLatin1(kCategories[std::clamp(index, 0, kScreenTabCount - 1)]);
}

QString normalizeVacationSub(const std::optional<QString> &sub)
{
    const QString key = normalized(sub.value_or(QString()));
    if (key == u"manage")
        return QStringLiteral("manage");
    if (oneOf(key, {u"sick", u"sick_leave", u"krank", u"krankmeldung"}))
        return QStringLiteral("sick");
    return QStringLiteral("requests");
}

QString normalizeAdministrationSub(const std::optional<QString> &sub)
{
    const QString key = normalized(sub.value_or(QString()));
    if (oneOf(key, {u"closing", u"close", u"abschluss", u"monatsabschluss"}))
        return QStringLiteral("closing");
    if (oneOf(key, {u"locations", u"location", u"standorte", u"standort"}))
        return QStringLiteral("locations");
    if (oneOf(key, {u"departments", u"department", u"abteilungen"}))
        return QStringLiteral("departments");
    return QStringLiteral("members");
}

// These words must also stay in the administration list of `tabIndexFromCategory`; a word found
// only here would open the bookings tab.
bool isLocationsCategory(const QString &category)
{
    return oneOf(normalized(category), {u"locations", u"location", u"standorte", u"standort"});
}

QString displayUserName(const std::optional<User> &user)
{
    if (!user)
        return {};
    QStringList parts;
    const QString first = user->firstname.value_or(QString()).trimmed();
    const QString last = user->lastname.value_or(QString()).trimmed();
    if (!first.isEmpty())
        parts << first;
    if (!last.isEmpty())
        parts << last;
    if (parts.isEmpty())
        return user->id.value_or(QString());
    return parts.join(QLatin1Char(' '));
}

bool isCompanyManager(const std::optional<Company> &company, const std::optional<User> &user)
{
    // The user's id must be present: two empty optionals compare equal, so a member without an id
    // would otherwise match a user without one.
    if (!company || !company->member || !user || !user->id)
        return false;
    for (const User &member : *company->member) {
        // The first member with the user's id decides, and entries after it are not looked at.
        if (member.id == user->id)
            return member.companyRole == CompanyRole::owner || member.companyRole == CompanyRole::admin;
    }
    return false;
}

// Works in three steps: drop the own account, sort the others by display name, then filter by the
// search, which keeps that order.
MemberRows memberRows(const std::optional<Company> &company, const QString &ownId, const QString &search)
{
    MemberRows result;
    if (!company || !company->member)
        return result;
    QList<User> others;
    for (const User &member : *company->member) {
        if (member.id.value_or(QString()) != ownId)
            others.append(member);
    }
    // Set before the search is applied, so a search without hits can be told from a company
    // without other members.
    result.hasOtherMembers = !others.isEmpty();
    // The stable sort leaves members with equal names in the order of the company's list.
    std::stable_sort(others.begin(), others.end(), [](const User &a, const User &b) {
        return QString::compare(displayUserName(a), displayUserName(b), Qt::CaseSensitive) < 0;
    });
    const QString needle = search.trimmed().toLower();
    for (const User &member : std::as_const(others)) {
        if (!needle.isEmpty()) {
            const QString role = member.companyRole ? mervane_shared::textForm(*member.companyRole) : QString();
            // The parts are joined into one text, so a search may run from the end of the name
            // into the e-mail address.
            const QString haystack =
                (displayUserName(member) + QLatin1Char(' ') + member.email.value_or(QString()).trimmed() +
                 QLatin1Char(' ') + role)
                    .toLower();
            if (!haystack.contains(needle))
                continue;
        }
        result.rows.append(member);
    }
    return result;
}

QString formatDuration(std::chrono::milliseconds duration)
{
    // The cast drops started minutes: 3,930,000 ms are 65.5 minutes, count as 65 and give "01:05".
    const qint64 totalMinutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
    const qint64 hours = totalMinutes / 60;
    // The remainder takes the sign of the total, so -65 minutes give -1 and -5; the sign is
    // removed here and the text reads "-1:05".
    qint64 minutes = totalMinutes % 60;
    if (minutes < 0)
        minutes = -minutes;
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(minutes, 2, 10, QLatin1Char('0'));
}

} // namespace palvero::timetracking
