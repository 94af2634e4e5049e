/*
 * Holds the signed-in state and notifies listeners after each change. Only the id of the selection
 * is stored; the company itself is looked up in the current list, so replacing the list also
 * refreshes the result.
 */
#include "global/session_state.h"

namespace palvero {

using mervane_shared::Company;
using mervane_shared::User;

SessionState::SessionState(QObject *parent) : ChangeNotifier(parent) {}

std::optional<Company> SessionState::selectedCompany() const
{
    if (!_selectedCompanyId || _selectedCompanyId->isEmpty() || !_companies)
        return std::nullopt;
    for (const Company &company : *_companies) {
        if (company.companyId == _selectedCompanyId)
            return company;
    }
    // A selected id without a match is kept, so a later list containing it brings the selection
    // back.
    return std::nullopt;
}

void SessionState::setUser(std::optional<User> user)
{
    _user = std::move(user);
    notifyListeners();
}

void SessionState::setCompanies(std::optional<QList<Company>> companies)
{
    // Without companies the marks would refer to nothing, so they go too.
    if (!companies)
        _membersUnavailable.clear();
    _companies = std::move(companies);
    notifyListeners();
}

void SessionState::setCompanies(std::optional<QList<Company>> companies, QStringList membersUnavailable)
{
    // Both fields change before the single notification, so listeners never see new companies with
    // old marks.
    _membersUnavailable = std::move(membersUnavailable);
    _companies = std::move(companies);
    notifyListeners();
}

bool SessionState::membersUnavailable(const QString &companyId) const
{
    return !companyId.isEmpty() && _membersUnavailable.contains(companyId);
}

void SessionState::setSelectedCompany(const std::optional<Company> &company)
{
    _selectedCompanyId = company ? company->companyId : std::nullopt;
    notifyListeners();
}

} // namespace palvero
