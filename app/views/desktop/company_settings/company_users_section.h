/*
 * Declares the scrollable page on which a company's users are invited and edited. Its owner calls
 * sync() when a view model changes and retranslate() when the language changes. The public
 * coroutines can be started directly as well as from the page's own buttons. The page refers to
 * its view models without owning them.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QtWidgets/QScrollArea>

#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace palvero {

class CompanyMembershipRequests;
class CompanyOrganizationViewModel;
class CompanySettingsViewModel;
class EngineContext;
class SearchPicker;
class Spinner;

/// The "Users" category: inviting by e-mail, and for the member chosen in the picker the role,
/// the note, the departments, the module permissions and the removal from the company.
class CompanyUsersSection final : public QScrollArea {
    Q_OBJECT
public:
    CompanyUsersSection(EngineContext &context, CompanySettingsViewModel &vm, CompanyOrganizationViewModel &orgVm,
                        CompanyMembershipRequests &requests, QWidget *parent = nullptr);

    // Can be called as often as needed; text being typed into the note survives as long as the
    // same member stays selected.
    void sync();
    void retranslate();

    SearchPicker *picker() const { return _picker; }

    QCoro::Task<> inviteByEmail(QString email);
    QCoro::Task<> confirmRemoveSelectedUser();
    QCoro::Task<> openPluginPermissionsDialog(QString userId, QString moduleId);

    // Compared with the module id of a clicked entry to decide whether the accounting permissions
    // dialog opens.
    static constexpr const char *kAccountingModuleId = "cc1f5164-c9b4-4f30-b478-17b102b3b435";

protected:
    void changeEvent(QEvent *event) override;
    void paintIcons();

private:
    QString companyId() const;
    void pickerOpening();
    QCoro::Task<> fillPicker(QString companyId);
    QCoro::Task<> changeRole(QString companyId, QString userId, int choice);
    QCoro::Task<> saveNote(QString companyId, QString userId);
    void syncDepartments(const QString &userId);
    void syncPlugins();
    void invitePressed();
    void snack(const QString &text);

    EngineContext &_context;
    CompanySettingsViewModel &_vm;
    CompanyOrganizationViewModel &_orgVm;
    CompanyMembershipRequests &_requests;
    /// The member whose stored note the field holds; the field is refilled only when it changes.
    std::optional<QString> _noteFilledFor;
    // Ids and names of the modules the buttons were built for; cleared to force a rebuild.
    QString _pluginsShownFor;

    // The widgets below are created in the constructor and owned through their Qt parents, so they
    // are never deleted by hand.
    QLabel *_inviteHeading;
    QLabel *_inviteLabel;
    QLineEdit *_inviteEmail;
    QPushButton *_inviteButton;
    QLabel *_editHeading;
    SearchPicker *_picker;
    QWidget *_memberCards;
    QLabel *_roleInfo;
    QLabel *_ownerChip;
    QComboBox *_role;
    Spinner *_roleSpinner;
    QPlainTextEdit *_note;
    QPushButton *_noteSave;
    Spinner *_noteSpinner;
    QPushButton *_departmentsEdit;
    Spinner *_departmentsSpinner;
    QLabel *_departmentsText;
    QWidget *_departmentChips;
    QGridLayout *_departmentChipsLayout;
    QLabel *_pluginsHeading;
    QVBoxLayout *_pluginsLayout;
    QPushButton *_remove;
};

} // namespace palvero
