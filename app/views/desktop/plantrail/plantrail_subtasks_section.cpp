/*
 * Lists a task's subtasks and lets the user add, tick, rename, delete and drag them, each change
 * going to the view model as a coroutine. The view model holds the subtasks of one task at a time,
 * so its data is used only while its task id equals _taskId. sync() redraws from that state,
 * reusing rows by subtask id; nothing here subscribes to the view model, so its changes show at
 * the next sync(). Two pieces of local state bridge the wait for the server: renames held back by
 * a timer and the order of a drag not yet answered.
 */
#include "views/desktop/plantrail/plantrail_subtasks_section.h"

#include "views/desktop/plantrail/plantrail_line_icons.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include "global/engine_context.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_task_page_logic.h"
#include "viewmodels/plantrail/plantrail_view_model.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

namespace palvero {

using mervane_shared::PlantrailTaskSubtask;

// Builds the fixed parts; the subtask rows come from sync(). _compact shrinks icons and spacing
// and is read again when rows are built.
PlantrailSubtasksSection::PlantrailSubtasksSection(EngineContext &context,
                                                   PlantrailViewModel &viewModel, QString taskId,
                                                   bool compact, QWidget *parent,
                                                   std::chrono::milliseconds renameDelay)
    : QWidget(parent), _context(context), _viewModel(viewModel), _taskId(std::move(taskId)),
      _compact(compact), _renameDelay(renameDelay), _title(new QLabel(this)),
      _count(new QLabel(this)), _refresh(new QToolButton(this)), _spinner(new Spinner(this, 16)),
      _error(new QLabel(this)), _list(new QWidget(this)), _listLayout(new QVBoxLayout(_list)),
      _empty(new QLabel(this)), _newTitle(new QLineEdit(this)), _add(new QPushButton(this))
{
    setObjectName(QStringLiteral("plantrailSubtasksSection"));
    _count->setObjectName(QStringLiteral("subtasksCount"));
    _refresh->setObjectName(QStringLiteral("subtasksRefresh"));
    _error->setObjectName(QStringLiteral("subtasksError"));
    _empty->setObjectName(QStringLiteral("subtasksEmpty"));
    _newTitle->setObjectName(QStringLiteral("subtasksNewTitle"));
    _add->setObjectName(QStringLiteral("subtasksAdd"));
    _list->setObjectName(QStringLiteral("subtasksList"));

    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(bold);
    _error->setWordWrap(true);
    if (_compact)
        _refresh->setIconSize(QSize(14, 14));
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(_compact ? 0 : 2);

    auto *header = new QHBoxLayout;
    header->addWidget(_title, 1);
    header->addWidget(_count);
    header->addWidget(_refresh);
    header->addWidget(_spinner);
    auto *newRow = new QHBoxLayout;
    newRow->addWidget(_newTitle, 1);
    newRow->addWidget(_add);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(_error);
    layout->addWidget(_list);
    layout->addWidget(_empty);
    layout->addLayout(newRow);

    connect(_refresh, &QToolButton::clicked, this, [this] {
        fireAndForget(_viewModel.loadTaskSubtasks(_taskId, true), _context.log(),
                      QStringLiteral("Plantrail subtasks not loaded"));
    });
    // Shared by Enter and the button; create() itself turns away an empty title.
    auto startCreate = [this] {
        fireAndForget(create(), _context.log(), QStringLiteral("Plantrail subtask not created"));
    };
    connect(_newTitle, &QLineEdit::returnPressed, this, startCreate);
    connect(_add, &QPushButton::clicked, this, startCreate);

    sync();
    // Starts the load after the constructor has returned. With this as the timer's context the
    // call is dropped if the section is deleted first.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(_viewModel.loadTaskSubtasks(_taskId), _context.log(),
                      QStringLiteral("Plantrail subtasks not loaded"));
    });
}

// The requests started here outlive the section, which is why sendRename() hands its coroutine all
// it needs and does not let it touch this.
PlantrailSubtasksSection::~PlantrailSubtasksSection()
{
    // A rename still in its debounce is sent rather than lost with the section.
    const QStringList pending = _renames.keys();
    for (const QString &id : pending)
        sendRename(id);
}

void PlantrailSubtasksSection::setTaskId(const QString &taskId)
{
    if (taskId == _taskId)
        return;
    _taskId = taskId;
    // Clears the old task's rows before the load begins: the view model still holds another task,
    // so shown() gives an empty list.
    sync();
    QTimer::singleShot(0, this, [this] {
        // Reads _taskId when the timer fires, so after two quick changes both calls ask for the
        // latest task.
        fireAndForget(_viewModel.loadTaskSubtasks(_taskId, true), _context.log(),
                      QStringLiteral("Plantrail subtasks not loaded"));
    });
}

void PlantrailSubtasksSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons and text colours are the theme's: a switch of the theme draws them anew.
    if (event->type() == QEvent::PaletteChange && _newTitle)
        // After the theme's switch has gone through every widget: rebuilding while the
        // application re-polishes its widgets would delete some under its feet.
        QMetaObject::invokeMethod(this, &PlantrailSubtasksSection::sync, Qt::QueuedConnection);
}

// A load for another task does not count, so it neither shows the spinner nor locks the controls
// here.
bool PlantrailSubtasksSection::loading() const
{
    return _viewModel.isTaskSubtasksLoading() && _viewModel.taskSubtasksTaskId() == _taskId;
}

// The list as the user should see it: the view model's subtasks with the order of an unanswered
// drag laid over them, or none while the view model holds another task.
QList<PlantrailTaskSubtask> PlantrailSubtasksSection::shown() const
{
    const bool mine = _viewModel.taskSubtasksTaskId() == _taskId;
    return plantrail_page::effectiveSubtasks(mine ? _viewModel.taskSubtasks()
                                                  : plantrail_page::Subtasks(),
                                             _pendingOrder);
}

// Returns a default subtask for an unknown id. Its name is empty, so callers that compare names
// then treat any typed text as a change.
PlantrailTaskSubtask PlantrailSubtasksSection::subtaskById(const QString &id) const
{
    for (const PlantrailTaskSubtask &subtask : shown())
        if (subtask.id == id)
            return subtask;
    return {};
}

// Redraws everything from the view model. Rows are reused, which keeps typed text in their fields,
// and are only hidden, not deleted, when their subtask is not listed.
void PlantrailSubtasksSection::sync()
{
    const bool mine = _viewModel.taskSubtasksTaskId() == _taskId;
    const bool busy = loading();
    const int total = mine ? _viewModel.taskSubtasksTotalCount() : 0;
    const int done = mine ? _viewModel.taskSubtasksDoneCount() : 0;

    _title->setText(_context.moduleText(QStringLiteral("plantrail.subtasks.title")));
    // With two of five subtasks done this reads "2 / 5"; without subtasks the counter is hidden.
    _count->setText(QStringLiteral("%1 / %2").arg(done).arg(total));
    _count->setVisible(total >= 1);
    _refresh->setToolTip(_context.moduleText(QStringLiteral("plantrail.reload")));
    _refresh->setEnabled(!busy);
    _spinner->setVisible(busy);
    const QString error = _viewModel.taskSubtasksError().value_or(QString()).trimmed();
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
    plantrail_ui::setErrorColor(_error);
    plantrail_ui::setMuted(_count);
    const ThemeColors colors = themeColorsOf(this);
    const QColor muted = colors.onSurfaceVariant;
    _refresh->setIcon(plantrailLineIcon(PlantrailGlyph::refresh, muted, 18));
    _add->setIcon(plantrailLineIcon(PlantrailGlyph::add, colors.onPrimary, 18));
    _newTitle->setPlaceholderText(_context.moduleText(QStringLiteral("plantrail.subtasks.new")));
    _newTitle->setEnabled(!busy);
    _add->setText(_context.moduleText(QStringLiteral("plantrail.subtasks.add")));
    _add->setEnabled(!busy);

    const QList<PlantrailTaskSubtask> list = shown();
    _empty->setText(_context.moduleText(QStringLiteral("plantrail.subtasks.empty")));
    // While loading, an empty list shows neither rows nor the empty text, as it is not yet known
    // whether there are subtasks.
    _empty->setVisible(list.isEmpty() && !busy);
    _list->setVisible(!list.isEmpty() || busy);

    // All rows are hidden first and those still listed shown again at the end of the loop, so the
    // rest need no search of their own.
    for (Row &row : _rows)
        row.widget->hide();
    // Deletes the layout items; the row widgets belong to _list and are added again in the current
    // order.
    while (_listLayout->count() > 0)
        delete _listLayout->takeAt(0);
    for (const PlantrailTaskSubtask &subtask : list) {
        // A reference into _rows, used within this pass only; the next rowFor() may insert another
        // row.
        Row &row = rowFor(subtask);
        updateTitle(row, subtask);
        {
            // Setting the tick emits toggled, which would send the server's own value back as a
            // change by the user.
            const QSignalBlocker blocker(row.done);
            row.done->setChecked(subtask.isDone);
        }
        QFont font = row.title->font();
        font.setStrikeOut(subtask.isDone);
        row.title->setFont(font);
        if (subtask.isDone)
            plantrail_ui::setMuted(row.title);
        else if (!row.title->styleSheet().isEmpty())
            row.title->setStyleSheet(QString());
        // Switching off the handle also stops dragging, because eventFilter() ignores a disabled
        // one.
        for (QWidget *control : {static_cast<QWidget *>(row.handle),
                                 static_cast<QWidget *>(row.done),
                                 static_cast<QWidget *>(row.title),
                                 static_cast<QWidget *>(row.remove)})
            control->setEnabled(!busy);
        row.remove->setToolTip(_context.moduleText(QStringLiteral("plantrail.delete")));
        row.remove->setIcon(plantrailLineIcon(PlantrailGlyph::remove, muted, 18));
        row.title->setPlaceholderText(QStringLiteral("Subtask"));
        _listLayout->addWidget(row.widget);
        row.widget->show();
    }
}

// Finds the row of a subtask or builds and wires it once. The handlers capture the id and not the
// Row, so they look up the current name when they run.
PlantrailSubtasksSection::Row &PlantrailSubtasksSection::rowFor(const PlantrailTaskSubtask &subtask)
{
    auto it = _rows.find(subtask.id);
    if (it != _rows.end())
        return *it;
    Row row;
    row.widget = new QWidget(_list);
    row.widget->setObjectName(QStringLiteral("subtaskRow_") + subtask.id);
    // A dragged row is moved over its neighbours; the filled background keeps them from showing
    // through.
    row.widget->setAutoFillBackground(true);
    row.handle = new QLabel(row.widget);
    plantrail_icons::setPicture(row.handle, LineIcon::menu);
    row.handle->setObjectName(QStringLiteral("subtaskHandle"));
    row.handle->setCursor(Qt::OpenHandCursor);
    // A label has no signals for dragging, so eventFilter() handles its mouse events. It takes the
    // handle's parent for the row, so the handle must stay a direct child of row.widget.
    row.handle->installEventFilter(this);
    row.done = new QCheckBox(row.widget);
    row.done->setObjectName(QStringLiteral("subtaskDone"));
    row.title = new QLineEdit(subtask.name, row.widget);
    row.title->setObjectName(QStringLiteral("subtaskTitle"));
    row.title->setFrame(false);
    row.remove = new QToolButton(row.widget);
    row.remove->setObjectName(QStringLiteral("subtaskDelete"));
    if (_compact) {
        row.remove->setIconSize(QSize(14, 14));
        row.done->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 12px; height: 12px; }"));
    }
    auto *layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(0, _compact ? 0 : 2, 0, _compact ? 0 : 2);
    layout->addWidget(row.handle);
    layout->addWidget(row.done);
    layout->addWidget(row.title, 1);
    layout->addWidget(row.remove);

    const QString id = subtask.id;
    connect(row.done, &QCheckBox::toggled, this, [this, id](bool checked) {
        fireAndForget(toggle(id, checked), _context.log(),
                      QStringLiteral("Plantrail subtask not updated"));
    });
    // textEdited comes from the user's typing only, unlike textChanged, so the setText() in
    // updateTitle() does not trigger a rename. Empty names and the name already shown are not
    // sent.
    connect(row.title, &QLineEdit::textEdited, this, [this, id](const QString &text) {
        const QString name = text.trimmed();
        if (!name.isEmpty() && name != subtaskById(id).name.trimmed())
            debouncedRename(name, id);
    });
    connect(row.title, &QLineEdit::returnPressed, this, [this, id] {
        const QString name = _rows.value(id).title->text().trimmed();
        if (!name.isEmpty() && name != subtaskById(id).name.trimmed())
            fireAndForget(renameNow(id, name), _context.log(),
                          QStringLiteral("Plantrail subtask not renamed"));
    });
    connect(row.remove, &QToolButton::clicked, this, [this, id] {
        fireAndForget(removeSubtask(id, subtaskById(id).name), _context.log(),
                      QStringLiteral("Plantrail subtask not deleted"));
    });
    // The field was built with this name, so the first updateTitle() finds it unedited.
    _lastNames.insert(id, subtask.name);
    return *_rows.insert(id, row);
}

// Takes over a new name from the server if the field still shows the last one received. With "Buy"
// as the last name and "Buy milk" arriving, a field reading "Buy" is updated, while one reading
// "Buy bread" is kept.
void PlantrailSubtasksSection::updateTitle(Row &row, const PlantrailTaskSubtask &subtask)
{
    // Never overwrite what the user is typing or has typed and not yet had taken over.
    const auto last = _lastNames.constFind(subtask.id);
    const bool unedited = last == _lastNames.cend() || row.title->text() == *last;
    if (!row.title->hasFocus() && unedited && row.title->text() != subtask.name)
        row.title->setText(subtask.name);
    // Recorded even if the field was kept: once the server's name equals the typed text, the field
    // counts as unedited again.
    _lastNames.insert(subtask.id, subtask.name);
}

// Each subtask has its own timer, so typing in one title does not delay another. A further edit
// replaces the name and restarts the wait: with a delay of 500 ms, edits at 0, 200 and 400 ms send
// one rename at 900 ms.
void PlantrailSubtasksSection::debouncedRename(const QString &name, const QString &subtaskId)
{
    PendingRename &pending = _renames[subtaskId];
    if (!pending.timer) {
        pending.timer = new QTimer(this);
        pending.timer->setSingleShot(true);
        connect(pending.timer, &QTimer::timeout, this,
                [this, subtaskId] { sendRename(subtaskId); });
    }
    pending.name = name;
    pending.timer->start(_renameDelay);
}

// Called by the timer and by the destructor, in both cases for an id present in _renames. The
// entry is taken out first, so the same edit is not sent twice.
void PlantrailSubtasksSection::sendRename(const QString &subtaskId)
{
    const PendingRename pending = _renames.take(subtaskId);
    if (pending.timer) {
        pending.timer->stop();
        // Not deleted directly, as this may be running inside that timer's own timeout signal.
        pending.timer->deleteLater();
    }
    // The answer is not looked at: a failure shows in the slot's error.
    fireAndForget(
        [](PlantrailViewModel &model, QString id, QString task, QString name) -> QCoro::Task<> {
            co_await model.updateTaskSubtask(id, task, std::nullopt, name);
        }(_viewModel, subtaskId, _taskId, pending.name),
        _context.log(), QStringLiteral("Plantrail subtask not renamed"));
}

// Uses no member after the await, so it needs no Mounted guard. The nullopt leaves the done state
// out of the update.
QCoro::Task<> PlantrailSubtasksSection::renameNow(QString subtaskId, QString name)
{
    co_await _viewModel.updateTaskSubtask(subtaskId, _taskId, std::nullopt, name);
}

// The field is cleared only after success, so a title that could not be created stays there for
// another try.
QCoro::Task<> PlantrailSubtasksSection::create()
{
    const QString name = _newTitle->text().trimmed();
    if (name.isEmpty())
        co_return;
    // The section may be deleted during the await; members are touched afterwards only if the
    // guard still holds.
    Mounted mounted(this);
    const bool created = co_await _viewModel.createTaskSubtask(name, _taskId);
    if (!mounted)
        co_return;
    if (!created) {
        showSnack(this, _context.moduleText(QStringLiteral("plantrail.subtasks.createFailed")));
        co_return;
    }
    _newTitle->clear();
    _newTitle->setFocus();
}

QCoro::Task<> PlantrailSubtasksSection::toggle(QString subtaskId, bool done)
{
    Mounted mounted(this);
    const bool updated = co_await _viewModel.updateTaskSubtask(subtaskId, _taskId, done);
    if (!mounted)
        co_return;
    if (!updated) {
        showSnack(this, _context.moduleText(QStringLiteral("plantrail.subtasks.updateFailed")));
        // The box already shows the user's tick, so a refused change is undone by redrawing from
        // the view model.
        sync();
    }
}

QCoro::Task<> PlantrailSubtasksSection::removeSubtask(QString subtaskId, QString name)
{
    Mounted mounted(this);
    const QString shownName = name.trimmed().isEmpty() ? QStringLiteral("Subtask") : name.trimmed();
    // The translated text follows the closing quote directly, so any space between them has to
    // come from that text.
    const QString question = QLatin1Char('"') + shownName + QLatin1Char('"') +
                             _context.moduleText(QStringLiteral("plantrail.subtasks.deleteAsk"));
    const QString title = _context.moduleText(QStringLiteral("plantrail.subtasks.deleteTitle"));
    const QString yes = _context.moduleText(QStringLiteral("plantrail.delete"));
    const QString no = _context.moduleText(QStringLiteral("plantrail.cancel"));
    const bool confirmed = co_await ConfirmDialog::ask(this, title, question, yes, no);
    // The dialog can stay open for long, so the guard is checked before _viewModel and _taskId are
    // read again.
    if (!mounted || !confirmed)
        co_return;
    const bool deleted = co_await _viewModel.deleteTaskSubtask(subtaskId, _taskId);
    if (mounted && !deleted)
        showSnack(this, _context.moduleText(QStringLiteral("plantrail.subtasks.deleteFailed")));
}

// Moves a row and shows the new order before the server answers. Without a resulting order nothing
// is drawn or sent.
void PlantrailSubtasksSection::reorder(int oldIndex, int newIndex)
{
    const std::optional<QStringList> ids =
        plantrail_page::reorderedIds(shown(), oldIndex, newIndex);
    if (!ids)
        return;
    // Set before sync(), which reads it through shown() and thus draws the rows in their new
    // places.
    _pendingOrder = *ids;
    sync();
    fireAndForget(commitReorder(*ids), _context.log(),
                  QStringLiteral("Plantrail subtasks not reordered"));
}

QCoro::Task<> PlantrailSubtasksSection::commitReorder(QStringList ids)
{
    Mounted mounted(this);
    const bool reordered = co_await _viewModel.reorderTaskSubtasks(ids, _taskId);
    if (!mounted)
        co_return;
    // From here the view model's own order counts again, whether the request succeeded or not;
    // after a failure the list is also loaded anew.
    _pendingOrder.reset();
    sync();
    if (reordered)
        co_return;
    showSnack(this, _context.moduleText(QStringLiteral("plantrail.subtasks.reorderFailed")));
    co_await _viewModel.loadTaskSubtasks(_taskId, true);
}

// Turns press, move and release on a handle into a reorder. These events are consumed by returning
// true; others take the normal path.
bool PlantrailSubtasksSection::eventFilter(QObject *watched, QEvent *event)
{
    auto *handle = qobject_cast<QLabel *>(watched);
    if (!handle || !handle->isEnabled())
        return QWidget::eventFilter(watched, event);
    QWidget *row = handle->parentWidget();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        _dragRow = row;
        _dragFrom = _listLayout->indexOf(row);
        // Global coordinates, because the handle moves along with its row and local ones would
        // shift under the pointer.
        _dragPressY = static_cast<QMouseEvent *>(event)->globalPosition().toPoint().y();
        row->raise();
        return true;
    case QEvent::MouseMove:
        if (_dragRow == row) {
            const int dy =
                static_cast<QMouseEvent *>(event)->globalPosition().toPoint().y() - _dragPressY;
            row->move(row->x(), _listLayout->itemAt(_dragFrom)->geometry().y() + dy);
        }
        return true;
    case QEvent::MouseButtonRelease:
        // _dragFrom is -1 if the row was not in the layout at the press; the release then changes
        // nothing.
        if (_dragRow == row && _dragFrom >= 0) {
            const int centre = row->geometry().center().y();
            // The target is a gap counted with the dragged row still in the list; past the last
            // centre it is the row count. With centres at 15, 45 and 75, the first row dropped
            // with its centre at 60 gets target 2, the gap before the third. A row released where
            // it was pressed gets its own index plus one.
            int target = _listLayout->count();
            for (int i = 0; i < _listLayout->count(); ++i) {
                if (centre < _listLayout->itemAt(i)->geometry().center().y()) {
                    target = i;
                    break;
                }
            }
            const int from = _dragFrom;
            // The drag ends before reorder(), whose sync() takes the layout apart and would leave
            // _dragFrom pointing at another row.
            _dragRow.clear();
            _dragFrom = -1;
            // Asks for a new layout pass, so the row returns to its slot even if reorder() finds
            // nothing to change and skips sync().
            _listLayout->invalidate();
            reorder(from, target);
        }
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace palvero
