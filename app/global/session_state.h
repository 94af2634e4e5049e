#pragma once

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"
#include "toolkit/change_notifier.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

/// The signed-in session of one engine: the user, the user's companies and the selected
/// company. Empty before sign-in and after logout. Every setter notifies, also when the value
/// is unchanged, so listeners can rely on a call being seen.
class SessionState final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit SessionState(QObject *parent = nullptr);

    const std::optional<mervane_shared::User> &user() const { return _user; }
    const std::optional<QList<mervane_shared::Company>> &companies() const { return _companies; }
    const std::optional<QString> &selectedCompanyId() const { return _selectedCompanyId; }

    /// The first company whose `companyId` equals the selected id; none when no id is selected
    /// (none or empty), there are no companies, or none matches. Computed on every call.
    std::optional<mervane_shared::Company> selectedCompany() const;

    void setUser(std::optional<mervane_shared::User> user);
    /// Replaces the companies; the marks of `membersUnavailable` stay, unless there are none.
    void setCompanies(std::optional<QList<mervane_shared::Company>> companies);
    /// The companies of a sign-in, with the ids of those whose member lists could not be loaded.
    void setCompanies(std::optional<QList<mervane_shared::Company>> companies, QStringList membersUnavailable);
    /// Whether the company's member list could not be loaded, so that its members are unknown
    /// rather than none.
    bool membersUnavailable(const QString &companyId) const;
    /// Selects the company's `companyId`; none selects nothing.
    void setSelectedCompany(const std::optional<mervane_shared::Company> &company);

private:
    std::optional<mervane_shared::User> _user;
    std::optional<QList<mervane_shared::Company>> _companies;
    std::optional<QString> _selectedCompanyId;
    QStringList _membersUnavailable;
};

} // namespace palvero
