#pragma once

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace palvero {
class AppLocalizations;
}

namespace palvero::shell {

/// The companies the selector offers: all but the selected one (by trimmed id, only when that
/// id is not blank).
QList<mervane_shared::Company> offeredCompanies(const QList<mervane_shared::Company> &companies,
                                                const std::optional<mervane_shared::Company> &selected);
/// Whether the company matches the typed filter: name, e-mail, tax id and VAT id, ignoring case.
bool companyMatchesFilter(const mervane_shared::Company &company, const QString &filter);
/// The name the closed selector shows: the trimmed name, or the "choose a company" text. The
/// read-only selector shows the name as stored instead (`trimmed` false).
QString selectorTitle(const std::optional<mervane_shared::Company> &selected, const AppLocalizations &texts,
                      bool trimmed = true);

/// The module's name from the user's member entry in the selected company, else `fixedLabel`.
QString moduleLabel(const QString &moduleId, const QString &fixedLabel, const std::optional<mervane_shared::User> &user,
                    const std::optional<mervane_shared::Company> &selected);

/// The share base with the location's path (a leading "/" added, "/" when blank) and its query
/// (none when empty); no fragment.
QUrl buildShareUrl(const QUrl &shareBase, const QUrl &location);
/// The build's share base.
QUrl shareBaseUri();

} // namespace palvero::shell
