#pragma once

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace palvero::shell {

/// The backend's ids of the three modules, in the order of the shell's module buttons.
inline constexpr const char *kTimetrackingModuleId = "0a3bb4b8-65ce-460c-b052-412330b50ae5";
inline constexpr const char *kPlantrailModuleId = "fd103201-2f3c-45e9-8767-28dbf816b47f";
inline constexpr const char *kAccountingModuleId = "cc1f5164-c9b4-4f30-b478-17b102b3b435";

/// The label used when the member's modules do not name the module.
QString fixedModuleLabel(const QString &moduleId);

/// The companies the selector offers: all but the selected one (by trimmed id, only when that
/// id is not blank).
QList<mervane_shared::Company> offeredCompanies(const QList<mervane_shared::Company> &companies,
                                                const std::optional<mervane_shared::Company> &selected);
/// Whether the company matches the typed filter: name, e-mail, tax id and VAT id, ignoring case.
bool companyMatchesFilter(const mervane_shared::Company &company, const QString &filter);
/// The name the closed selector shows: the trimmed name, or "Firma auswählen".
QString selectorTitle(const std::optional<mervane_shared::Company> &selected);

/// The module's name from the user's member entry in the selected company, else the fixed label.
QString moduleLabel(const QString &moduleId, const std::optional<mervane_shared::User> &user,
                    const std::optional<mervane_shared::Company> &selected);

/// The share base with the location's path (a leading "/" added, "/" when blank) and its query
/// (none when empty); no fragment.
QUrl buildShareUrl(const QUrl &shareBase, const QUrl &location);
/// The build's share base.
QUrl shareBaseUri();

} // namespace palvero::shell
