#pragma once

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"
#include "services/company/company_service.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/shell/snack_event.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QUrl>

#include <optional>

namespace palvero {

class LocalizationScope;
class SessionState;

/// One shell's view of the engine's session: companies, selection, the user's right to edit the
/// selected company, the default-company change with its one-shot message, and the share URI a
/// module screen offers. Every session change is passed on to the listeners.
class AppShellViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    /// The messages come in the active language of `texts`.
    AppShellViewModel(CompanyService companyService, SessionState &session, const LocalizationScope &texts,
                      QObject *parent = nullptr);

    /// Seeds the session with the companies a shell was built with; runs once per object.
    void ensureSessionInitialized(const QList<mervane_shared::Company> &companies,
                                  const std::optional<mervane_shared::Company> &company);

    QList<mervane_shared::Company> companies() const;
    std::optional<mervane_shared::Company> selectedCompany() const;
    const std::optional<mervane_shared::User> &user() const;
    /// A company is selected and the user is its owner or admin.
    bool canEditSelectedCompany() const;

    void setSelectedCompany(const std::optional<mervane_shared::Company> &company);
    /// Makes the company the user's default on the backend; the outcome arrives as `snack`.
    /// A call while one runs, or for a blank id, does nothing.
    QCoro::Task<> setDefaultCompany(mervane_shared::Company company);
    bool isSettingDefault() const { return _isSettingDefault; }

    const std::optional<SnackEvent> &snack() const { return _snack; }
    /// Forgets the pending snack without telling the listeners.
    void consumeSnack() { _snack.reset(); }

    const std::optional<QUrl> &shareUri() const { return _shareUri; }
    void setShareUri(const QUrl &uri);

    SessionState &session() const { return _session; }

private:
    void showSnack(const QString &message);

    SessionState &_session;
    const LocalizationScope &_texts;
    CompanyService _companyService;
    bool _sessionEnsured = false;
    bool _isSettingDefault = false;
    int _snackSeq = 0;
    std::optional<SnackEvent> _snack;
    std::optional<QUrl> _shareUri;
};

} // namespace palvero
