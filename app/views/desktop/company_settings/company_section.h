#pragma once

#include "mervane_shared/models/company_role.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QScrollArea>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace palvero {

class CompanyOrganizationViewModel;
class CompanySettingsViewModel;
class EngineContext;
class OrganizationCard;
class ToggleSwitch;

namespace company_widgets {
class LabeledField;
class ScrimOverlay;
} // namespace company_widgets

/// The "Company" category: the company data card with its edit flow, the place of the
/// departments and locations card, and the SMTP card. Only an owner edits the data; owners and
/// admins edit the SMTP settings; everyone reloads them and sends a test mail.
class CompanySection final : public QScrollArea {
    Q_OBJECT
public:
    CompanySection(EngineContext &context, CompanySettingsViewModel &vm, CompanyOrganizationViewModel &orgVm,
                   std::optional<mervane_shared::CompanyRole> companyRole, QWidget *parent = nullptr);

    OrganizationCard *organizationCard() const { return _organizationCard; }

    void sync();
    void retranslate();

protected:
    void changeEvent(QEvent *event) override;

private:
    QString companyId() const;
    void companyButtonPressed();
    QCoro::Task<> sendCompanySectionUpdate();
    QCoro::Task<> loadEmailSettings(QString companyId);
    QCoro::Task<> saveEmailSettings(QString companyId);
    QCoro::Task<> testEmailSettings(QString companyId);
    void snack(const QString &message);

    EngineContext &_context;
    CompanySettingsViewModel &_vm;
    std::optional<mervane_shared::CompanyRole> _companyRole;

    QLabel *_heading;
    QWidget *_dataCard;
    QList<company_widgets::LabeledField *> _companyFields;
    company_widgets::ScrimOverlay *_noCompanyVeil;
    QPushButton *_cancel;
    QPushButton *_editOrSave;
    QLabel *_organizationHeading;
    OrganizationCard *_organizationCard;
    QLabel *_smtpHeading;
    ToggleSwitch *_smtpEnabled;
    QLabel *_smtpEnabledTitle;
    QLabel *_smtpEnabledHint;
    company_widgets::LabeledField *_fromEmail;
    company_widgets::LabeledField *_fromName;
    company_widgets::LabeledField *_host;
    company_widgets::LabeledField *_port;
    company_widgets::LabeledField *_username;
    company_widgets::LabeledField *_password;
    QLabel *_passwordHelp;
    QCheckBox *_clearPassword;
    company_widgets::LabeledField *_testTo;
    QPushButton *_sendTest;
    QLabel *_securityLabel;
    QComboBox *_security;
    QLabel *_securityHelp;
    QPushButton *_reload;
    QPushButton *_save;
    QProgressBar *_progress;
};

} // namespace palvero
