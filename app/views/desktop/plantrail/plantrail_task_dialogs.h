#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace palvero {

class EngineContext;
class PlantrailSubtasksSection;
class PlantrailTaskDialogFrame;
class PlantrailTaskForm;
class PlantrailViewModel;
class Spinner;

/// "Neue Aufgabe": creates the task with title, description and column, then saves the other
/// fields on it. A failed second step keeps the created task, so the next "Erstellen" only
/// saves again.
class PlantrailTaskCreateDialog final : public QDialog {
    Q_OBJECT
public:
    /// `created` receives the new task once both steps succeeded.
    PlantrailTaskCreateDialog(EngineContext &context, PlantrailViewModel &viewModel,
                              std::shared_ptr<std::optional<PlantrailMap>> created,
                              QWidget *parent = nullptr);

    PlantrailTaskForm *form() const { return _form; }
    PlantrailTaskDialogFrame *frame() const { return _frame; }
    QPushButton *createButton() const { return _create; }
    bool isBusy() const { return _busy; }
    QString errorText() const { return _error; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void setBusy(bool busy);
    void setError(const QString &text);
    QCoro::Task<> loadMembers();
    QCoro::Task<> create();

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    std::shared_ptr<std::optional<PlantrailMap>> _created;
    PlantrailTaskDialogFrame *_frame;
    PlantrailTaskForm *_form;
    QProgressBar *_progress;
    QPushButton *_cancel;
    QPushButton *_create;
    Spinner *_createSpinner;
    QString _selectedColumn;
    QString _error;
    bool _busy = false;
    bool _membersLoadStarted = false;
};

/// "Quick edit" of one task: the form is filled from the details this opening loads (the busy
/// layer keeps it closed until then), "Speichern" moves the task when its status changed and
/// saves the fields, the history lists the task's events with "Revert" on status changes.
class PlantrailTaskQuickEditDialog final : public QDialog {
    Q_OBJECT
public:
    struct Outcome {
        bool openFullPage = false;
    };
    PlantrailTaskQuickEditDialog(EngineContext &context, PlantrailViewModel &viewModel,
                                 PlantrailMap task, std::shared_ptr<Outcome> outcome,
                                 QWidget *parent = nullptr);

    PlantrailTaskForm *form() const { return _form; }
    PlantrailTaskDialogFrame *frame() const { return _frame; }
    QPushButton *saveButton() const { return _save; }
    QWidget *busyLayer() const { return _busyLayer; }
    bool isFilled() const { return _filled; }
    bool isSaving() const { return _saving; }
    const std::optional<QString> &targetColumnId() const { return _targetColumn; }
    const std::optional<QString> &openingColumnId() const { return _openingColumn; }
    QString errorText() const { return _error; }
    /// This dialog's column name: the first column whose id text equals the trimmed id.
    QString columnName(const QString &id) const;
    static QString displayUserFromMap(const PlantrailMap &user);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool detailsHeld() const;
    void fill();
    void sync();
    void syncHistory();
    void setError(const QString &text);
    QString eventTitle(const PlantrailMap &event) const;
    QCoro::Task<> load();
    QCoro::Task<> save();
    QCoro::Task<> revert(PlantrailMap event);

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    PlantrailMap _task;
    QString _taskId;
    std::shared_ptr<Outcome> _outcome;
    PlantrailTaskDialogFrame *_frame;
    PlantrailTaskForm *_form;
    PlantrailSubtasksSection *_subtasks;
    QWidget *_busyLayer;
    QPushButton *_close;
    QPushButton *_openPage;
    QPushButton *_save;
    std::optional<QString> _targetColumn;
    std::optional<QString> _openingColumn;
    std::optional<PlantrailMap> _detailsUser;
    PlantrailMaps _shownEvents;
    QList<QPushButton *> _revertButtons;
    QString _error;
    bool _filled = false;
    bool _loadStarted = false;
    bool _loaded = false;
    bool _saving = false;
    /// What the form held when filled: a field emptied since then is cleared on the server.
    bool _hadAssignee = false;
    bool _hadStart = false;
    bool _hadDue = false;
    bool _hadEstimate = false;
};

namespace plantrail_task_dialogs {
/// 860 px of content by 78 % of the window's height.
QSize dialogSize(QWidget *anchor);
/// Opens "Neue Aufgabe" over the window of `anchor` (nothing without a selected project) and,
/// after a creation, the quick edit of the new task; completes when both have closed.
QCoro::Task<> createTask(QWidget *anchor, EngineContext &context, PlantrailViewModel &viewModel);
/// Opens the quick edit of `task` (nothing for a blank id); completes when it has closed.
QCoro::Task<> quickEdit(QWidget *anchor, EngineContext &context, PlantrailViewModel &viewModel,
                        PlantrailMap task);
} // namespace plantrail_task_dialogs

} // namespace palvero
