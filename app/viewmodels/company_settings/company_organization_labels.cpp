/*
 * Turns company locations, departments and users into display text and answers the searches over
 * them. The functions hold no state and change none of their arguments, so they can be called in
 * any order. Absent optional fields are read as empty text through two small helpers, one of which
 * also trims. Department search goes through the location label lookup, and the list of matching
 * members applies the single-member test to each entry.
 */
#include "viewmodels/company_settings/company_organization_labels.h"

#include <QtCore/QStringList>

namespace palvero::organization_labels {

using mervane_shared::CompanyDepartment;
using mervane_shared::CompanyLocation;
using mervane_shared::User;

namespace {

QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

QString trimmed(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed();
}

} // namespace

QString locationSubtitle(const CompanyLocation &location)
{
    QStringList parts;
    QStringList place;
    for (const std::optional<QString> &part : {location.postalCode, location.city})
        if (!trimmed(part).isEmpty())
            place.append(trimmed(part));
    // Joining in two stages keeps separators away from blank parts: postal code "12345", no city
    // and address "Hof 1" give "12345 · Hof 1".
    if (!place.isEmpty())
        parts.append(place.join(QLatin1Char(' ')));
    if (!trimmed(location.address).isEmpty())
        parts.append(trimmed(location.address));
    return parts.join(QStringLiteral(" · "));
}

QString locationLabelById(const QList<CompanyLocation> &locations, const std::optional<QString> &id)
{
    const QString wanted = trimmed(id);
    if (wanted.isEmpty())
        return QStringLiteral("—");
    for (const CompanyLocation &location : locations)
        if (location.id.trimmed() == wanted)
            return location.name;
    // An id with no matching location is shown itself, trimmed, rather than as a dash.
    return wanted;
}

QString memberRowLabel(const User &user)
{
    // Trimming matters when the e-mail is absent: " (Ann Lee)" becomes "(Ann Lee)".
    return (text(user.email) + QStringLiteral(" (") + text(user.firstname) + QLatin1Char(' ') + text(user.lastname) +
            QLatin1Char(')'))
        .trimmed();
}

bool memberRowMatches(const User &user, const QString &search)
{
    const QString query = search.trimmed().toLower();
    if (query.isEmpty())
        return true;
    const QString first = text(user.firstname).toLower();
    const QString last = text(user.lastname).toLower();
    // The joined name lets "ann lee" match across both fields, which neither field would match
    // alone.
    return text(user.email).toLower().contains(query) || first.contains(query) || last.contains(query) ||
           (first + QLatin1Char(' ') + last).trimmed().contains(query);
}

bool departmentMatches(const CompanyDepartment &department, const QList<CompanyLocation> &locations,
                       const QString &search)
{
    const QString query = search.trimmed().toLower();
    if (query.isEmpty())
        return true;
    // An absent location id gives empty text, so searching for "—" finds only a department whose
    // id is present but blank, or whose texts contain that dash.
    const QString location = department.locationId ? locationLabelById(locations, department.locationId) : QString();
    return department.name.toLower().contains(query) || location.toLower().contains(query);
}

QSet<QString> departmentIdsOf(const QList<CompanyDepartment> &departments, const QString &userId)
{
    const QString wanted = userId.trimmed();
    QSet<QString> ids;
    for (const CompanyDepartment &department : departments) {
        const QString id = department.id.trimmed();
        if (id.isEmpty())
            continue;
        // A blank user id matches nothing, even where a member entry is blank too.
        for (const QString &member : department.userIds)
            if (member.trimmed() == wanted && !wanted.isEmpty())
                ids.insert(id);
    }
    return ids;
}

QString memberLabel(const User &user)
{
    return text(user.email) + QStringLiteral(" (") + text(user.firstname) + QLatin1Char(' ') + text(user.lastname) +
           QLatin1Char(')');
}

bool memberMatches(const User &user, const QString &search)
{
    // The search is not trimmed here, so "ann " needs a space after the name and misses a member
    // with only a first name.
    const QString query = search.toLower();
    if (query.isEmpty())
        return true;
    const QString names = (text(user.firstname) + QLatin1Char(' ') + text(user.lastname)).trimmed();
    return names.contains(query, Qt::CaseInsensitive) || text(user.email).contains(query, Qt::CaseInsensitive);
}

// The positions index the list passed in and lose their meaning once it is reordered or changed.
QList<int> matchingMembers(const QList<User> &members, const QString &search)
{
    QList<int> positions;
    for (int i = 0; i < members.size(); ++i)
        if (memberMatches(members[i], search))
            positions.append(i);
    return positions;
}

} // namespace palvero::organization_labels
