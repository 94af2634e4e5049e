#pragma once

#include "mervane_shared/models/company.h"
#include "mervane_shared/models/company_role.h"
#include "mervane_shared/models/user.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace palvero {

class Api;
class SessionState;

/// One text field of a form, owned by the view model; the screen binds its input to it.
using TextField = ValueNotifier<QString>;

/// The state behind the company settings screen: the company data with its edit mode and save,
/// the SMTP settings with load, save and test, a per-company cache of the members with their
/// role and note changes, the member chosen in the users section, and the values of the
/// security, support and export forms, which live only as long as the view model.
///
/// Operations that report to the user answer a message text, or none on success. Text fields
/// notify on their own; `changed()` covers the flags and lists.
class CompanySettingsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    /// Selects the company `companyId` in the session when it differs from the selected one,
    /// then fills the form from the selected company and loads its SMTP settings.
    CompanySettingsViewModel(Api &api, SessionState &session, QString companyId, QObject *parent = nullptr);
    ~CompanySettingsViewModel() override;

    SessionState &session() const { return _session; }

    int selectedIndex() const { return _selectedIndex; }
    /// Notifies only when the position changes.
    void setSelectedIndex(int position);

    // Company data.
    bool isAwaitingResponse() const { return _isAwaitingResponse; }
    bool companyFieldsSynced() const { return _companyFieldsSynced; }
    bool isEditableCompanySection() const { return _isEditableCompanySection; }
    void enterCompanyEditMode();
    /// Restores the texts from the start of edit mode.
    void cancelCompanyEditMode();
    /// Ends edit mode keeping the texts.
    void exitCompanyEditModeAfterSave();
    /// PUT "company/update" with the form; on success the reply replaces the company in the
    /// session's list.
    QCoro::Task<std::optional<QString>> saveCompanySectionUpdate();

    TextField textControllerCompanyName;
    TextField textControllerCompanyAddress;
    TextField textControllerCompanyEmail;
    TextField textControllerCompanyPhone;
    TextField textControllerCompanyTaxId;
    TextField textControllerCompanyVatId;
    TextField textControllerCompanyCountry;

    // SMTP settings. One busy flag covers load, save and test; while it is on, each of them
    // answers none at once and sends nothing.
    bool emailSettingsLoading() const { return _emailSettingsLoading; }
    bool smtpEnabled() const { return _smtpEnabled; }
    void setSmtpEnabled(bool enabled);
    bool smtpHasPassword() const { return _smtpHasPassword; }
    bool smtpClearPassword() const { return _smtpClearPassword; }
    void setSmtpClearPassword(bool clear);
    const QString &smtpSecurity() const { return _smtpSecurity; }
    void setSmtpSecurity(const QString &security);
    QCoro::Task<std::optional<QString>> loadCompanyEmailSettings(QString companyId);
    QCoro::Task<std::optional<QString>> saveCompanyEmailSettings(QString companyId);
    QCoro::Task<std::optional<QString>> testCompanyEmailSettings(QString companyId);
    /// Puts the signed-in user's e-mail into a blank test recipient.
    void ensureSmtpTestEmailInitialized();

    TextField smtpFromEmailCtrl;
    TextField smtpFromNameCtrl;
    TextField smtpHostCtrl;
    TextField smtpPortCtrl;
    TextField smtpUsernameCtrl;
    /// Never filled from the backend; emptied after every read and every successful write.
    TextField smtpPasswordCtrl;
    TextField smtpTestToEmailCtrl;

    // Members.
    /// The company's members: the cached list, else the load under way, else a new load
    /// (concurrent callers share one request). A failed load raises and caches nothing.
    QCoro::Task<QList<mervane_shared::User>> loadMembersFor(QString companyId);
    const QHash<QString, QList<mervane_shared::User>> &membersByCompany() const { return _membersByCompany; }
    bool isLoadingMembers(const QString &companyId) const { return _inflight.contains(companyId); }
    const QSet<QString> &roleOpsInFlight() const { return _roleOpsInFlight; }
    const QSet<QString> &noteOpsInFlight() const { return _noteOpsInFlight; }
    /// "owner" is refused without a request; a second change for a user while one runs is
    /// dropped (none).
    QCoro::Task<std::optional<QString>> setCompanyUserRole(QString companyId, mervane_shared::CompanyRole role,
                                                           QString targetUserId);
    /// The note is sent as given, not trimmed.
    QCoro::Task<std::optional<QString>> setCompanyUserNote(QString companyId, QString note, QString targetUserId);
    const std::optional<mervane_shared::User> &selectedUser() const { return _selectedUser; }
    void setSelectedUser(std::optional<mervane_shared::User> user);
    /// Drops the user from the company's cached members and clears the selection when it is
    /// that user; after a removal from the company.
    void forgetMember(const QString &companyId, const QString &userId);
    /// The cached member of the company that is the selected user, else the selected user.
    std::optional<mervane_shared::User> rebindSelectedUser(const std::optional<QString> &companyId) const;

    TextField inviteEmailController;
    TextField noteController;

    // Security, support and export forms: changed by the screen directly, never sent.
    bool supportFormOpen = false;
    bool exportFormOpen = false;
    std::optional<QDate> exportFrom;
    std::optional<QDate> exportTo;
    bool passwordPolicyEnabled = false;
    bool requireUppercase = true;
    bool requireLowercase = true;
    bool requireNumber = true;
    bool requireSpecial = true;
    bool disallowCommon = true;
    bool lockoutEnabled = true;

    TextField supportSubjectCtrl;
    TextField supportDescCtrl;
    TextField minLengthCtrl{QStringLiteral("12")};
    TextField preventReuseCountCtrl{QStringLiteral("5")};
    TextField maxAgeDaysCtrl{QStringLiteral("0")};
    TextField expiryWarnDaysCtrl{QStringLiteral("7")};
    TextField lockoutAttemptsCtrl{QStringLiteral("5")};
    TextField lockoutDurationCtrl{QStringLiteral("15")};
    TextField lockoutWindowCtrl{QStringLiteral("5")};

    const std::optional<QString> &lastSyncedCompanyId() const { return _lastSyncedCompanyId; }

private:
    struct CompanyFormSnapshot {
        QString name, address, phone, email, taxId, vatId, country;
    };
    class MemberLoad;

    void onSessionChanged();
    void syncFromSelectedCompany(bool force);
    void syncCompanyFieldsFromSession(const mervane_shared::Company &company);
    /// The password to send: "" to delete, the typed text, or none to keep the stored one.
    std::optional<QString> passwordToSend() const;
    void applySmtpReply(const Json &reply);
    void startLoadingSettingsOf(const QString &companyId);
    QCoro::Task<> runMemberLoad(QString companyId, std::shared_ptr<MemberLoad> load);

    Api &_api;
    SessionState &_session;
    QString _companyId;
    int _selectedIndex = 0;
    bool _isAwaitingResponse = false;
    bool _companyFieldsSynced = false;
    bool _isEditableCompanySection = false;
    std::optional<CompanyFormSnapshot> _companyFormSnapshot;
    bool _emailSettingsLoading = false;
    bool _smtpEnabled = false;
    bool _smtpHasPassword = false;
    bool _smtpClearPassword = false;
    QString _smtpSecurity = QStringLiteral("starttls");
    QHash<QString, QList<mervane_shared::User>> _membersByCompany;
    QHash<QString, std::shared_ptr<MemberLoad>> _inflight;
    QSet<QString> _roleOpsInFlight;
    QSet<QString> _noteOpsInFlight;
    std::optional<mervane_shared::User> _selectedUser;
    std::optional<QString> _lastSyncedCompanyId;
};

} // namespace palvero
