/*
 * Holds the shell's stateless rules for the company selector, the module labels and the share
 * links. Absent optional fields are read as empty text, and a rule without usable input falls back
 * to a plain result such as the whole list or the fixed label.
 */
#include "viewmodels/shell/app_shell_rules.h"

#include "l10n/app_localizations.h"

#include <QtCore/QUrlQuery>

namespace palvero::shell {

using mervane_shared::Company;

QList<Company> offeredCompanies(const QList<Company> &companies, const std::optional<Company> &selected)
{
    const QString selectedId = selected ? selected->companyId.value_or(QString()).trimmed() : QString();
    // Without this return, a blank selected id would equal every company that has no id and hide
    // them all.
    if (selectedId.isEmpty())
        return companies;
    QList<Company> offered;
    for (const Company &company : companies) {
        if (company.companyId.value_or(QString()).trimmed() != selectedId)
            offered.append(company);
    }
    return offered;
}

bool companyMatchesFilter(const Company &company, const QString &filter)
{
    const QString wanted = filter.toLower().trimmed();
    if (wanted.isEmpty())
        return true;
    // The fields are joined with a space, so a filter can span two neighbours: tax id 12 and VAT
    // id DE9 match "12 de9".
    const QString haystack = QStringList{company.companyName.value_or(QString()), company.companyEmail.value_or(QString()),
                                         company.taxId.value_or(QString()), company.vatId.value_or(QString())}
                                 .join(QLatin1Char(' '))
                                 .toLower();
    return haystack.contains(wanted);
}

QString selectorTitle(const std::optional<Company> &selected, const AppLocalizations &texts, bool trimmed)
{
    const QString stored = selected ? selected->companyName.value_or(QString()) : QString();
    if (stored.trimmed().isEmpty())
        return texts.shellChooseCompany();
    return trimmed ? stored.trimmed() : stored;
}

QString moduleLabel(const QString &moduleId, const QString &fixedLabel, const std::optional<mervane_shared::User> &user,
                    const std::optional<Company> &selected)
{
    if (!user || !selected || !selected->member)
        return fixedLabel;
    for (const mervane_shared::User &member : *selected->member) {
        if (member.id != user->id)
            continue;
        for (const mervane_shared::Plugin &plugin : member.plugins.value_or(QList<mervane_shared::Plugin>{})) {
            if (plugin.id == moduleId) {
                const QString name = plugin.name.trimmed();
                return name.isEmpty() ? fixedLabel : name;
            }
        }
        // The first entry with the user's id decides; later ones are not searched.
        return fixedLabel;
    }
    return fixedLabel;
}

QUrl buildShareUrl(const QUrl &shareBase, const QUrl &location)
{
    // The base's own path, query and fragment are all replaced below, so it contributes the scheme
    // and the authority.
    QUrl url = shareBase;
    QString path = location.path();
    if (path.trimmed().isEmpty())
        path = QStringLiteral("/");
    else if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    url.setPath(path);
    const QUrlQuery query(location);
    // A null string removes the query together with its question mark.
    url.setQuery(query.isEmpty() ? QString() : query.query(QUrl::FullyEncoded));
    url.setFragment(QString());
    return url;
}

QUrl shareBaseUri()
{
    return QUrl(QStringLiteral(PALVERO_SHARE_BASE));
}

} // namespace palvero::shell
