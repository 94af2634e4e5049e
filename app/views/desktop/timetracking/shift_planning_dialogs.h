/*
 * Declares three modal helpers for shift planning: a user picker, a department filter, and one
 * form that both creates and edits a shift. The picker and the filter keep their own copy of the
 * selection and hand it out through getters, and the picker also offers a static coroutine that
 * yields the answer. The form keeps its state in a ShiftForm value: sync() carries that value into
 * the controls, while saving, loading and picking run as coroutines.
 */
#pragma once

#include "mervane_shared/models/timetracking_department.h"
#include "mervane_shared/models/user.h"
#include "viewmodels/timetracking/shift_form_model.h"
#include "viewmodels/timetracking/shift_planning_rules.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

// Forward declarations are enough here because the header only names these classes as pointers; a
// source file that calls into them needs the full Qt headers.
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace palvero {

class Clock;
class ElidedLabel;
class SessionLog;
class Spinner;
class TimetrackingShiftPlanningViewModel;

/// "Benutzer auswählen": a set of users with search; an empty set stands for all.
class ShiftUserPickerDialog final : public QDialog {
    Q_OBJECT
public:
    ShiftUserPickerDialog(QList<mervane_shared::User> offered, QSet<QString> selection, QWidget *parent = nullptr);
    // The reference points into the dialog, so copy the set before the dialog is destroyed.
    const QSet<QString> &selection() const { return _selection; }
    // A missing result differs from a present but empty set, which stands for all users: test
    // has_value(), not isEmpty().
    static QCoro::Task<std::optional<QSet<QString>>> pick(QWidget *anchor, QList<mervane_shared::User> offered,
                                                          QSet<QString> selection);

private:
    void rebuildRows();
    void syncHeader();

    QList<mervane_shared::User> _offered;
    QSet<QString> _selection;
    QLabel *_count;
    QLineEdit *_search;
    QVBoxLayout *_rows;
    QList<QCheckBox *> _boxes;
};

/// "Abteilungen filtern": all, none, or departments grouped by location.
class ShiftDepartmentFilterDialog final : public QDialog {
    Q_OBJECT
public:
    ShiftDepartmentFilterDialog(QString mode, const QStringList &selected,
                                const QList<mervane_shared::TimetrackingDepartment> &departments,
                                QWidget *parent = nullptr);
    const QString &mode() const { return _mode; }
    QStringList selected() const { return _selected; }

private:
    void setMode(const QString &mode);
    void sync();

    QString _mode;
    QStringList _selected;
    QList<shift_planning::LocationGroup> _groups;
    QRadioButton *_selectedRadio;
    QButtonGroup *_radios;
    QWidget *_list;
    QList<std::pair<QString, QCheckBox *>> _boxes;
};

/// What the create and edit dialogs need of their tab.
struct ShiftDialogEnv {
    // Copying the struct copies just the pointers, so model, clock and log must outlive the dialog
    // that stores it.
    TimetrackingShiftPlanningViewModel *model = nullptr;
    const Clock *clock = nullptr;
    SessionLog *log = nullptr;
    QString companyId;
    QString ownUserId;
    bool manager = false;
    QList<mervane_shared::User> members;
    /// Monday of the tab's week: the pickers' ranges count from it.
    QDate weekStart;
};

/// "Schicht anlegen" and "Schicht bearbeiten" on one form.
class ShiftFormDialog final : public QDialog {
    Q_OBJECT
public:
    /// Create: from the tab's effective users, on the week's Monday.
    ShiftFormDialog(ShiftDialogEnv env, QSet<QString> effectiveUsers, QWidget *parent = nullptr);
    /// Edit: the group's values.
    ShiftFormDialog(ShiftDialogEnv env, shift_planning::ShiftGroup group, QWidget *parent = nullptr);

    bool isEdit() const { return _edit; }
    const shift_planning::ShiftForm &form() const { return _form; }
    // Writing through this reference changes only the value; call sync() afterwards to bring the
    // controls into line.
    shift_planning::ShiftForm &form() { return _form; }
    bool isPast() const;
    QSet<QString> allowedFor(const std::optional<QString> &departmentId) const;
    /// Refreshes every control from the form.
    void sync();
    // A member coroutine holds `this` as a plain pointer, and the dialog may go away while it is
    // suspended. After a co_await its members may be touched only once the dialog is known to
    // exist.
    QCoro::Task<> save();
    QCoro::Task<> loadSeries();
    QCoro::Task<> pickUsers();

    /// Closes with false, except while saving.
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void start(QCoro::Task<> task, const QString &what);
    QCoro::Task<> pickDay();
    QCoro::Task<> pickEndDay();
    QCoro::Task<> pickTime(bool isStart);

    ShiftDialogEnv _env;
    // Unlike the flags below it has no default, so each constructor has to set it.
    bool _edit;
    shift_planning::ShiftForm _form;
    shift_planning::EditTarget _target;
    bool _loading = false;
    bool _saving = false;
    std::optional<QString> _errorText;
    bool _syncing = false;

    // Qt can deliver a changeEvent() while the constructor is still running; the null defaults
    // give such an early call something to test.
    QLabel *_error = nullptr;
    QLineEdit *_title = nullptr;
    QPlainTextEdit *_notes = nullptr;
    QComboBox *_department = nullptr;
    QPushButton *_day = nullptr;
    QPushButton *_startTime = nullptr;
    QPushButton *_endTime = nullptr;
    QPushButton *_endDay = nullptr;
    QComboBox *_interval = nullptr;
    QCheckBox *_repeat = nullptr;
    QWidget *_countField = nullptr;
    QLineEdit *_count = nullptr;
    QLabel *_countLine = nullptr;
    ElidedLabel *_usersSummary = nullptr;
    QPushButton *_pick = nullptr;
    Spinner *_loadingSpinner = nullptr;
    QLabel *_pastNote = nullptr;
    Spinner *_savingSpinner = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_submit = nullptr;
};

} // namespace palvero
