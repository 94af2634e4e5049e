/*
 * Runs the creation of a task in two steps: the view model first makes the task from title,
 * description and column, then saves the remaining form fields under the id it got back. The
 * dialog puts a form into a frame, and `sync()` refreshes both whenever the view model notifies.
 * `_selectedColumn` outlives each rebuild of the status list and decides where the task goes. The
 * coroutines can outlast the dialog, so they check their guards after an await before touching it.
 * `createTask` opens the dialog and, once it was accepted, passes the new task on to the quick
 * edit.
 */
#include "views/desktop/plantrail/plantrail_task_dialogs.h"

#include "global/engine_context.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_board_rules.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_task_form.h"
#include "views/desktop/plantrail/plantrail_task_helpers.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace task_create_parts {

using plantrail_board::kUnassignedId;
using plantrail_ui::text;

// The column preselected for a new task. With no columns, or when the first one's id is blank, it
// is `kUnassignedId`, so `_selectedColumn` starts with something the status list can show.
QString firstColumnId(const PlantrailMaps &columns)
{
    const QString id = columns.isEmpty() ? QString() : columns.first().text("id").trimmed();
    return id.isEmpty() ? kUnassignedId : id;
}

} // namespace task_create_parts

using namespace task_create_parts;

PlantrailTaskCreateDialog::PlantrailTaskCreateDialog(
    EngineContext &context, PlantrailViewModel &viewModel,
    std::shared_ptr<std::optional<PlantrailMap>> created, QWidget *parent)
    : QDialog(parent), _context(context), _viewModel(viewModel), _created(std::move(created)),
      _frame(new PlantrailTaskDialogFrame(context, text(context, "plantrail.screen.taskForm.newTask"), this)),
      _form(new PlantrailTaskForm(context, viewModel, nullptr)), _progress(new QProgressBar(this)),
      _cancel(new QPushButton(text(context, "plantrail.screen.cancel"), this)),
      _create(new QPushButton(text(context, "plantrail.screen.create"), this)),
      _createSpinner(new Spinner(_create, 16)), _selectedColumn(firstColumnId(viewModel.columns()))
{
    setObjectName(QStringLiteral("plantrailTaskCreateDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
    _progress->setObjectName(QStringLiteral("plantrailDialogProgress"));
    // A range of 0 to 0 makes the bar run without a percentage, since neither step reports its
    // progress.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(3);
    _progress->hide();
    // The frame's layout holds the title row at 0, the message at 1 and the form area at 2, so
    // index 2 puts the bar right above the form. Reordering the rows in the frame's constructor
    // would move it.
    static_cast<QVBoxLayout *>(_frame->layout())->insertWidget(2, _progress);
    // The form was created without a parent; the scroll area takes ownership of it here.
    _frame->formScroll()->setWidget(_form);

    auto *heading = new QLabel(text(context, "plantrail.screen.taskForm.subtasks"), _form);
    plantrail_ui::setBold(heading);
    _form->tail()->addWidget(heading);
    auto *note = new QLabel(text(context, "plantrail.screen.taskForm.subtasksLater"), _form);
    note->setWordWrap(true);
    plantrail_ui::setMuted(note);
    _form->tail()->addWidget(note);
    auto *noHistory = new QLabel(text(context, "plantrail.screen.taskForm.noHistory"), _frame->history());
    noHistory->setObjectName(QStringLiteral("plantrailNoHistory"));
    plantrail_ui::setMuted(noHistory);
    _frame->historyBox()->addWidget(noHistory);
    _frame->historyBox()->addStretch(1);

    _cancel->setObjectName(QStringLiteral("plantrailDialogCancel"));
    _cancel->setFlat(true);
    _create->setObjectName(QStringLiteral("plantrailDialogConfirm"));
    plantrail_icons::setIcon(_create, PlantrailScreenIcon::addTask, plantrail_icons::Ink::onPrimary);
    _create->setDefault(true);
    _createSpinner->hide();
    _frame->actions()->addWidget(_cancel);
    _frame->actions()->addWidget(_create);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_create, &QPushButton::clicked, this, [this] {
        if (!_busy)
            fireAndForget(create(), _context.log(), QStringLiteral("Plantrail task not created"));
    });
    // `statusChanged` comes only from a choice by the user, so the `setStatus` calls in `sync()`
    // do not lead back here. The column is stored first because `sync()` writes the chip from it.
    connect(_form, &PlantrailTaskForm::statusChanged, this, [this] {
        _selectedColumn = _form->status();
        sync();
    });
    connect(&_viewModel, &ChangeNotifier::changed, this, [this] { sync(); });
    // Columns go in before the status, which can only be selected once its row exists.
    _form->setColumns(_viewModel.columns());
    _form->setStatus(_selectedColumn);
    sync();
    _form->titleField()->setFocus();
}

void PlantrailTaskCreateDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; the flag keeps the members from being loaded again
    // each time.
    if (!_membersLoadStarted) {
        _membersLoadStarted = true;
        fireAndForget(loadMembers(), _context.log(), QStringLiteral("Plantrail members not loaded"));
    }
}

QCoro::Task<> PlantrailTaskCreateDialog::loadMembers()
{
    Mounted mounted(this);
    co_await _viewModel.refreshSpaceMembers(false);
    if (mounted)
        sync();
}

// Brings the lists and the chip in line with the view model without losing what the user chose.
// The status is read before `setColumns` rebuilds the list. If the chosen column has vanished, the
// list goes blank, but `_selectedColumn` stays and is selected again by a later `sync()` once the
// column is back.
void PlantrailTaskCreateDialog::sync()
{
    const QString chosen = _form->status();
    _form->setColumns(_viewModel.columns());
    _form->setStatus(chosen.isEmpty() ? _selectedColumn : chosen);
    _form->setAssignees(plantrail_tasks::assigneeEntries(_viewModel.spaceMembers()));
    _frame->chip()->setText(text(_context, "plantrail.screen.taskForm.statusChip") +
                            plantrail_tasks::columnName(_context, _viewModel.columns(), _selectedColumn));
}

// Locks the lists, dates and buttons while a creation runs. Title, description, estimate and tags
// stay editable: `create()` has read them by then, so later edits count only for another press.
void PlantrailTaskCreateDialog::setBusy(bool busy)
{
    _busy = busy;
    _progress->setVisible(busy);
    _cancel->setEnabled(!busy);
    _create->setEnabled(!busy);
    // The spinner takes the icon's place.
    _create->setIconSize(busy ? QSize(16, 16) : QSize(18, 18));
    if (busy)
        _create->setIcon(QIcon());
    else
        plantrail_icons::setIcon(_create, PlantrailScreenIcon::addTask, plantrail_icons::Ink::onPrimary);
    _createSpinner->setVisible(busy);
    // Placed by hand because the button has no layout; at a height of 32 the 16 px spinner sits at
    // y = 8.
    _createSpinner->move(10, (_create->height() - 16) / 2);
    _form->statusField()->setEnabled(!busy);
    _form->priorityField()->setEnabled(!busy);
    _form->assigneeField()->setEnabled(!busy);
    _form->setDatesEnabled(!busy);
}

void PlantrailTaskCreateDialog::setError(const QString &text)
{
    _error = text;
    _frame->setMessage(text);
}

// Checks the input, reads the whole form, then creates and saves. All form values are copied
// before the first await, because the form may be gone afterwards.
QCoro::Task<> PlantrailTaskCreateDialog::create()
{
    const QString title = _form->titleField()->text().trimmed();
    const QString description = _form->descriptionField()->toPlainText().trimmed();
    if (title.isEmpty()) {
        setError(text(_context, "plantrail.screen.taskForm.titleEmpty"));
        co_return;
    }
    // Two levels of optional: an empty outer result means the text was not accepted, while the
    // inner value is handed on as it is, so having no estimate is not an error.
    const auto estimate = plantrail_board::parseEstimate(_form->estimateField()->text());
    if (!estimate) {
        setError(text(_context, "plantrail.screen.taskForm.estimateInvalid"));
        co_return;
    }
    const std::optional<QStringList> tags = plantrail_board::parseTags(_form->tagsField()->text());
    const QString columnId = _selectedColumn.trimmed();
    // "Unassigned" is a row of the list but not a column to send, so it becomes `nullopt`, as does
    // a blank id; " c1 " is sent as "c1".
    const std::optional<QString> column =
        columnId == kUnassignedId || columnId.isEmpty() ? std::nullopt : std::optional<QString>(columnId);
    const std::optional<QString> assignee = _form->assignee();
    const std::optional<QDateTime> start = _form->start();
    const std::optional<QDateTime> due = _form->due();
    const std::optional<QString> priority = _form->priority();
    const std::optional<QString> noneOrDescription = plantrail_ui::noneWhenEmpty(description);

    // The steps run to their end even when the dialog is closed meanwhile.
    Mounted mounted(this);
    // Guarded apart from the dialog: a closed dialog still lets the second step run, a vanished
    // view model ends it.
    Mounted<PlantrailViewModel> model(&_viewModel);
    // The log and the messages are fetched now, since reaching them later would go through `this`.
    SessionLog &log = _context.log();
    const QString failedText = text(_context, "plantrail.screen.taskForm.createFailed");
    const QString noIdText = text(_context, "plantrail.screen.taskForm.createNoId");
    const QString saveFailedText = text(_context, "plantrail.screen.saveFailed");
    setBusy(true);
    setError({});

    // Every press creates anew, with the column chosen now; a task whose second step failed
    // stays on the board.
    std::optional<PlantrailMap> task;
    try {
        auto creating = _viewModel.createTaskAndReturn(column, noneOrDescription, title);
        // An exception is only logged. `task` then stays empty and takes the same path as a
        // creation that returned nothing.
        task = co_await creating;
    } catch (...) {
        log.warn(QStringLiteral("Plantrail task not created: ") +
                 exceptionReason(std::current_exception()));
    }
    if (!model)
        co_return;
    if (!task) {
        if (mounted) {
            setBusy(false);
            setError(failedText);
        }
        co_return;
    }
    const QString taskId = task->trimmedId();
    // The second step addresses the task by its id, so it cannot run without one.
    if (taskId.isEmpty()) {
        if (mounted) {
            setBusy(false);
            setError(noIdText);
        }
        co_return;
    }
    // Called through `model`, not `_viewModel`: the latter is a member of a dialog that may no
    // longer exist here.
    auto saving = model->saveTaskDetails(
        FieldUpdate<QString>::fromOptional(assignee), noneOrDescription,
        FieldUpdate<QDateTime>::fromOptional(due), FieldUpdate<double>::fromOptional(*estimate),
        title, FieldUpdate<QString>::fromOptional(priority),
        FieldUpdate<QDateTime>::fromOptional(start), tags, taskId);
    const bool saved = co_await saving;
    if (!mounted || !model)
        co_return;
    setBusy(false);
    if (saved) {
        *_created = *task;
        accept();
        co_return;
    }
    setError(_viewModel.taskDetailsError().value_or(saveFailedText));
}

namespace plantrail_task_dialogs {

QCoro::Task<> createTask(QWidget *anchor, EngineContext &context, PlantrailViewModel &viewModel)
{
    if (viewModel.selectedProjectId().value_or(QString()).trimmed().isEmpty())
        co_return;
    Mounted shown(anchor);
    Mounted<PlantrailViewModel> model(&viewModel);
    // Shared between this coroutine and the dialog, so the result can still be read after the
    // dialog is destroyed.
    auto created = std::make_shared<std::optional<PlantrailMap>>();
    auto *dialog = new PlantrailTaskCreateDialog(context, viewModel, created);
    dialog->setFixedSize(plantrail_task_dialogs::dialogSize(anchor));
    const int result = co_await DialogHost::openAndWait(anchor, dialog);
    // Closing the dialog early gives a result other than `Accepted`, so no quick edit follows even
    // if the task was created.
    if (!shown || !model || result != QDialog::Accepted || !*created)
        co_return;
    co_await quickEdit(anchor, context, viewModel, **created);
}

} // namespace plantrail_task_dialogs
} // namespace palvero
