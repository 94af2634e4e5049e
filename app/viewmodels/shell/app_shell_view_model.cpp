/*
 * Presents the engine-wide session to one shell and changes it on the shell's behalf. Reads go
 * straight to the session, and the constructor passes its change signal on, so session writes need
 * no extra notification here. The busy flag, the pending snack and the share URI belong to this
 * object. The default-company change is a coroutine that may finish after the shell has closed, so
 * it uses members after the await only once it knows the object still exists.
 */
#include "viewmodels/shell/app_shell_view_model.h"

#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/mounted.h"

namespace palvero {

using mervane_shared::Company;
using mervane_shared::CompanyRole;

AppShellViewModel::AppShellViewModel(CompanyService companyService, SessionState &session,
                                     const LocalizationScope &texts, QObject *parent)
    : ChangeNotifier(parent), _session(session), _texts(texts), _companyService(companyService)
{
    // Qt drops this connection when either object is destroyed, so a longer-lived session does not
    // call into a closed shell.
    connect(&session, &ChangeNotifier::changed, this, &ChangeNotifier::notifyListeners);
}

void AppShellViewModel::ensureSessionInitialized(const QList<Company> &companies,
                                                 const std::optional<Company> &company)
{
    if (_sessionEnsured)
        return;
    // Set before the session is written, so a call that re-enters through a listener returns at
    // once.
    _sessionEnsured = true;
    const bool sessionHasCompanies = _session.companies() && !_session.companies()->isEmpty();
    if (!sessionHasCompanies && !companies.isEmpty())
        _session.setCompanies(companies);
    if (_session.selectedCompany())
        return;
    // The order of choice is the company passed in, the first one marked default, then the first
    // in the list. For A, B (default), C that gives B; with no mark it gives A.
    std::optional<Company> choice = company;
    if (!choice) {
        const QList<Company> candidates =
            _session.companies() && !_session.companies()->isEmpty() ? *_session.companies() : companies;
        for (const Company &candidate : candidates) {
            if (candidate.isDefault.value_or(false)) {
                choice = candidate;
                break;
            }
        }
        if (!choice && !candidates.isEmpty())
            choice = candidates.first();
    }
    // Clearing a selection that is already clear would only notify, and the router refreshes on
    // every session notification while it is still building the page that holds this shell.
    if (!choice && !_session.selectedCompanyId())
        return;
    _session.setSelectedCompany(choice);
}

QList<Company> AppShellViewModel::companies() const
{
    return _session.companies().value_or(QList<Company>{});
}

std::optional<Company> AppShellViewModel::selectedCompany() const
{
    return _session.selectedCompany();
}

const std::optional<mervane_shared::User> &AppShellViewModel::user() const
{
    return _session.user();
}

bool AppShellViewModel::canEditSelectedCompany() const
{
    const std::optional<Company> company = selectedCompany();
    return company && (company->companyRole == CompanyRole::owner || company->companyRole == CompanyRole::admin);
}

void AppShellViewModel::setSelectedCompany(const std::optional<Company> &company)
{
    _session.setSelectedCompany(company);
}

QCoro::Task<> AppShellViewModel::setDefaultCompany(Company company)
{
    if (_isSettingDefault)
        co_return;
    const QString id = company.companyId.value_or(QString()).trimmed();
    if (id.isEmpty())
        co_return;
    _isSettingDefault = true;
    notifyListeners();
    // The request outlives a closed shell; the session is engine-wide and still wants the result.
    Mounted self(this);
    // Bound to a local because the member cannot be reached through this object once the shell is
    // gone.
    SessionState &session = _session;
    bool ok = false;
    bool failed = false;
    try {
        auto request = _companyService.setDefaultCompany(id);
        ok = co_await request;
    } catch (...) { // any failure is told to the user as the failure message below
        failed = true;
    }
    if (ok && !failed) {
        QList<Company> updated = session.companies().value_or(QList<Company>{});
        // Rewrites the flag on each entry, so the former default is cleared in the same pass.
        for (Company &entry : updated)
            entry.isDefault = entry.companyId.value_or(QString()) == id;
        session.setCompanies(updated);
    }
    if (!self)
        co_return;
    const AppLocalizations &texts = _texts.localizations();
    showSnack(ok && !failed ? texts.shellDefaultCompanySet() : texts.shellDefaultCompanyFailed());
    // Listeners see the message while the flag is still set, then the cleared flag. A new change
    // started from this first notification is turned away by the guard at the top.
    notifyListeners();
    _isSettingDefault = false;
    notifyListeners();
}

void AppShellViewModel::setShareUri(const QUrl &uri)
{
    if (_shareUri && _shareUri->toString() == uri.toString())
        return;
    _shareUri = uri;
    notifyListeners();
}

void AppShellViewModel::showSnack(const QString &message)
{
    // The number keeps rising after a snack is consumed, so the same text shown twice still counts
    // as two events.
    ++_snackSeq;
    _snack = SnackEvent{_snackSeq, message};
}

} // namespace palvero
