/*
 * Declares the card that lists a company's locations and departments, plus a function that opens
 * the department chooser for one user. The card reads from CompanyOrganizationViewModel in sync()
 * and leaves changes to dialogs, which its coroutines open and await.
 */
#pragma once

#include "mervane_shared/models/company_department.h"
#include "mervane_shared/models/company_location.h"
#include "mervane_shared/models/company_role.h"
#include "mervane_shared/models/user.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QFrame>

#include <optional>

class QLabel;
class QToolButton;
class QPushButton;
class QVBoxLayout;

namespace palvero {

class CompanyOrganizationViewModel;
class CompanySettingsViewModel;
class EngineContext;
class Spinner;

/// The selected company's locations and departments with their dialogs. Owners and admins
/// change them; everyone reloads.
class OrganizationCard final : public QFrame {
    Q_OBJECT
public:
    OrganizationCard(EngineContext &context, CompanyOrganizationViewModel &vm, CompanySettingsViewModel &settings,
                     std::optional<mervane_shared::CompanyRole> companyRole, QWidget *parent = nullptr);

    // Call this after the view model, the selected company or the theme has changed; the card
    // itself connects only its buttons.
    void sync();

    /// Each completes when its dialog has closed.
    QCoro::Task<> openLocationDialog(std::optional<mervane_shared::CompanyLocation> existing);
    QCoro::Task<> openDepartmentDialog(std::optional<mervane_shared::CompanyDepartment> existing);
    QCoro::Task<> confirmDeleteLocation(mervane_shared::CompanyLocation location);
    QCoro::Task<> confirmDeleteDepartment(mervane_shared::CompanyDepartment department);

private:
    // Governs the add, edit and delete buttons, but not the reload button.
    bool mayEdit() const;
    QWidget *row(QWidget *parent, const QString &kind, const QString &id, const QString &title,
                 const QString &subtitle);
    void open(QCoro::Task<> dialog, const char *what);

    EngineContext &_context;
    CompanyOrganizationViewModel &_vm;
    CompanySettingsViewModel &_settings;
    // Empty when the user has no role in the company, which rules out editing.
    std::optional<mervane_shared::CompanyRole> _companyRole;

    // Shown exactly when _content is hidden.
    QLabel *_noCompany;
    QWidget *_content;
    QToolButton *_reload;
    QPushButton *_addLocation;
    QPushButton *_addDepartment;
    QLabel *_error;
    QLabel *_locationsHeading;
    Spinner *_spinner;
    QLabel *_noLocations;
    QWidget *_locationRows;
    // Belongs to _locationRows; its contents are deleted and rebuilt by sync(), so do not keep
    // pointers to them.
    QVBoxLayout *_locationLayout;
    QLabel *_departmentsHeading;
    QLabel *_noDepartments;
    QWidget *_departmentRows;
    QVBoxLayout *_departmentLayout;
};

/// Opens the dialog that chooses all departments of one user; completes when it has closed.
QCoro::Task<> openUserDepartmentsDialog(EngineContext &context, QWidget *anchor, CompanyOrganizationViewModel &vm,
                                        mervane_shared::User user);

} // namespace palvero
