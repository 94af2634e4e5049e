#pragma once

#include "mervane_shared/models/company_department.h"
#include "mervane_shared/models/company_location.h"
#include "mervane_shared/models/user.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace palvero::organization_labels {

/// "<postal code> <city> · <address>", each part only when not blank; empty when none is.
QString locationSubtitle(const mervane_shared::CompanyLocation &location);
/// "—" for a blank id, else the name of the first location with that trimmed id, else the id.
QString locationLabelById(const QList<mervane_shared::CompanyLocation> &locations, const std::optional<QString> &id);

/// The department dialog's member row: "<e-mail> (<first> <last>)", trimmed.
QString memberRowLabel(const mervane_shared::User &user);
/// The department dialog's search over e-mail, first name, last name and both names.
bool memberRowMatches(const mervane_shared::User &user, const QString &search);
/// The user departments dialog's search over the department's name and its location's label.
bool departmentMatches(const mervane_shared::CompanyDepartment &department,
                       const QList<mervane_shared::CompanyLocation> &locations, const QString &search);
/// The trimmed ids of the departments whose members hold the user's trimmed id.
QSet<QString> departmentIdsOf(const QList<mervane_shared::CompanyDepartment> &departments, const QString &userId);

/// The users section's member label: "<e-mail> (<first> <last>)", missing parts empty.
QString memberLabel(const mervane_shared::User &user);
/// The user picker's search: both names joined, or the e-mail, holds the lower-cased text.
bool memberMatches(const mervane_shared::User &user, const QString &search);
/// The positions of the members the picker lists for the search, in list order.
QList<int> matchingMembers(const QList<mervane_shared::User> &members, const QString &search);

} // namespace palvero::organization_labels
