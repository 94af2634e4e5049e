/*
 * Declares the dialogs that create, edit, assign and delete a company's departments and locations,
 * plus the button footer they share. The dialogs keep references to the EngineContext and the view
 * models they are given, so those objects must outlive them. Each dialog pairs a plain public
 * method, save() or confirmDelete(), with a private coroutine for the work that can suspend, and
 * carries a flag that marks this work as running. Edits are collected in the dialog's own members,
 * such as the chosen ids.
 */
#pragma once

#include "mervane_shared/models/company_department.h"
#include "mervane_shared/models/company_location.h"
#include "mervane_shared/models/user.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace palvero {

class CompanyOrganizationViewModel;
class CompanySettingsViewModel;
class EngineContext;
class Spinner;

namespace organization_dialogs {

/// Cancel and save with a spinner in place of the save text while busy; the error text above them.
class DialogFooter final : public QWidget {
    Q_OBJECT
public:
    DialogFooter(EngineContext &context, QWidget *parent, const QString &confirmKey, bool danger);

    QPushButton *cancel() const { return _cancel; }
    QPushButton *confirm() const { return _confirm; }
    QLabel *error() const { return _error; }
    void setBusy(bool busy);
    void setError(const std::optional<QString> &error);

private:
    // Kept apart from the button because the spinner takes the place of the text while busy, and
    // the text has to come back afterwards.
    QString _confirmText;
    QPushButton *_cancel;
    QPushButton *_confirm;
    QLabel *_error;
    Spinner *_spinner;
};

/// Creates or edits a location.
class LocationDialog final : public QDialog {
    Q_OBJECT
public:
    LocationDialog(EngineContext &context, CompanyOrganizationViewModel &vm,
                   std::optional<mervane_shared::CompanyLocation> existing, QWidget *parent = nullptr);

    bool isSaving() const { return _saving; }
    void save();

private:
    QCoro::Task<> runSave();
    void sync();

    EngineContext &_context;
    CompanyOrganizationViewModel &_vm;
    // Holds the location being edited; without a value the dialog creates a new one.
    std::optional<mervane_shared::CompanyLocation> _existing;
    QList<QLineEdit *> _fields;
    QPlainTextEdit *_note;
    DialogFooter *_footer;
    bool _saving = false;
    std::optional<QString> _error;
};

/// Creates or edits a department with its location and members.
class DepartmentDialog final : public QDialog {
    Q_OBJECT
public:
    DepartmentDialog(EngineContext &context, CompanyOrganizationViewModel &vm, CompanySettingsViewModel &settings,
                     std::optional<mervane_shared::CompanyDepartment> existing, QWidget *parent = nullptr);

    /// The chosen member ids in their order: the stored ones, then the ticked ones.
    const QStringList &chosen() const { return _chosen; }
    void save();

private:
    // The id is taken by value because a coroutine copies such parameters into its frame; a
    // reference could dangle once the caller has returned and the task is still suspended.
    QCoro::Task<> loadMembers(QString companyId);
    QCoro::Task<> runSave();
    void rebuildMembers();
    void sync();

    EngineContext &_context;
    CompanyOrganizationViewModel &_vm;
    CompanySettingsViewModel &_settings;
    std::optional<mervane_shared::CompanyDepartment> _existing;
    QLineEdit *_name;
    QComboBox *_location;
    QWidget *_membersPart;
    QVBoxLayout *_membersLayout;
    // The search field and the rows start as null, whereas the pointers without an initializer are
    // indeterminate until the constructor assigns them.
    QLineEdit *_search = nullptr;
    QWidget *_rows = nullptr;
    QVBoxLayout *_rowsLayout = nullptr;
    DialogFooter *_footer;
    // A list rather than a set, because the order of the members matters here; a list does not
    // reject duplicates by itself.
    QStringList _chosen;
    std::optional<QList<mervane_shared::User>> _members; ///< none while the request runs
    bool _saving = false;
    std::optional<QString> _error;
};

/// Chooses every department of one user.
class UserDepartmentsDialog final : public QDialog {
    Q_OBJECT
public:
    UserDepartmentsDialog(EngineContext &context, CompanyOrganizationViewModel &vm, const mervane_shared::User &user,
                          QWidget *parent = nullptr);

    const QSet<QString> &chosen() const { return _chosen; }
    void save();

private:
    QCoro::Task<> runSave();
    void rebuildRows();
    void sync();

    EngineContext &_context;
    CompanyOrganizationViewModel &_vm;
    // Only the id is stored, so the User passed to the constructor need not outlive the dialog.
    QString _userId;
    QList<mervane_shared::CompanyDepartment> _departments;
    QList<mervane_shared::CompanyLocation> _locations;
    // A set, unlike the list in DepartmentDialog: an id can occur only once and the order carries
    // no meaning.
    QSet<QString> _chosen;
    QLineEdit *_search = nullptr;
    QWidget *_rows = nullptr;
    QVBoxLayout *_rowsLayout = nullptr;
    DialogFooter *_footer;
    bool _saving = false;
    std::optional<QString> _error;
};

/// Asks before a location or a department is deleted, and deletes it.
class DeleteOrganizationDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Location, Department };
    // The name is not stored in a member, so text that shows it has to be built during
    // construction.
    DeleteOrganizationDialog(EngineContext &context, CompanyOrganizationViewModel &vm, Kind kind, QString id,
                             const QString &name, QWidget *parent = nullptr);

    void confirmDelete();

private:
    QCoro::Task<> runDelete();

    EngineContext &_context;
    CompanyOrganizationViewModel &_vm;
    // Needed beside _id, since the id is a plain string that does not tell a location from a
    // department.
    Kind _kind;
    QString _id;
    DialogFooter *_footer;
    bool _deleting = false;
};

} // namespace organization_dialogs

} // namespace palvero
