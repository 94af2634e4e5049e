/*
 * Asks for confirmation in a dialog that runs a slow action while it stays open, and lists one
 * task's subtasks as rows to tick, drag, delete and add. The rows are redrawn from state: a
 * handler changes the busy ids, the creating flag or the local order and calls sync(), which reads
 * the view model's cache again and fits the widgets to it. Requests are coroutines started through
 * fireAndForget. The widget may be deleted while they wait, so those that come back to it carry a
 * Mounted or QPointer guard. Loading starts with the first show event, and a dragged order lies
 * over the cached one until its request has ended.
 */
#include "views/desktop/plantrail/plantrail_inline_subtasks.h"

#include "global/engine_context.h"
#include "utils/session_log.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_board_rules.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace inline_subtask_parts {

using plantrail_ui::text;

} // namespace inline_subtask_parts

using namespace inline_subtask_parts;

// --- busy confirmation ---------------------------------------------------------------------------

PlantrailBusyConfirmDialog::PlantrailBusyConfirmDialog(EngineContext &context, const QString &title,
                                                       const QString &message,
                                                       const QString &confirmText,
                                                       const QString &failureText,
                                                       std::function<QCoro::Task<bool>()> action,
                                                       QWidget *parent)
    : QDialog(parent), _context(context), _action(std::move(action)), _failureText(failureText),
      _error(new QLabel(this)), _progress(new QProgressBar(this)),
      _cancel(new QPushButton(text(context, "plantrail.screen.cancel"), this)),
      _confirm(new QPushButton(confirmText, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("plantrailDialogTitle"));
    plantrail_ui::setBold(heading);
    layout->addWidget(heading);
    auto *body = new QLabel(message, this);
    body->setObjectName(QStringLiteral("plantrailDialogMessage"));
    // Messages can contain text typed by the user, such as a subtask name; as plain text, a name
    // like <b>x</b> is shown as typed and not read as markup.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setMinimumWidth(380);
    layout->addWidget(body);
    _error->setObjectName(QStringLiteral("plantrailDialogError"));
    _error->setWordWrap(true);
    _error->hide();
    layout->addWidget(_error);
    // An empty range of 0 to 0 makes QProgressBar show endless movement, as the action reports no
    // progress.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(3);
    _progress->hide();
    layout->addWidget(_progress);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancel->setObjectName(QStringLiteral("plantrailDialogCancel"));
    _confirm->setObjectName(QStringLiteral("plantrailDialogConfirm"));
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // run() sets _busy before its first co_await, so a second click cannot start the action twice.
    connect(_confirm, &QPushButton::clicked, this, [this] {
        if (!_busy)
            fireAndForget(run(), _context.log(), QStringLiteral("Plantrail dialog failed"));
    });
}

// Tests isHidden() and not isVisible(), which would also be false while the dialog itself is not
// on screen. The hidden test matters on a retry: run() hides the label but leaves the old text in
// it.
QString PlantrailBusyConfirmDialog::errorText() const
{
    return _error->isHidden() ? QString() : _error->text();
}

void PlantrailBusyConfirmDialog::setBusy(bool busy)
{
    _busy = busy;
    _progress->setVisible(busy);
    _cancel->setEnabled(!busy);
    _confirm->setEnabled(!busy);
}

// Only a true result closes the dialog. False and an exception end alike: the dialog stays open
// with `failureText` and both buttons on again, so the user can retry or cancel. The reason for an
// exception goes to the log, not to the user.
QCoro::Task<> PlantrailBusyConfirmDialog::run()
{
    Mounted mounted(this);
    setBusy(true);
    _error->hide();
    bool done = false;
    try {
        auto action = _action();
        done = co_await action;
    } catch (...) {
        _context.log().warn(_failureText + u' ' + exceptionReason(std::current_exception()));
    }
    // The dialog may have been deleted while the action ran; accept() and the widgets below would
    // then belong to a dead object.
    if (!mounted)
        co_return;
    if (done) {
        accept();
        co_return;
    }
    setBusy(false);
    _error->setText(_failureText);
    _error->show();
    plantrail_ui::setErrorColor(_error);
}

// --- inline subtasks -----------------------------------------------------------------------------

PlantrailInlineSubtasks::PlantrailInlineSubtasks(EngineContext &context,
                                                 PlantrailViewModel &viewModel, QString taskId,
                                                 std::shared_ptr<QString> newName, QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _taskId(taskId.trimmed()),
      _newName(std::move(newName)), _loading(new QWidget(this)), _failure(new QWidget(this)),
      _empty(new QLabel(text(context, "plantrail.screen.inlineSubtasks.empty"), this)),
      _list(new QWidget(this)), _listLayout(new QVBoxLayout(_list)), _name(new QLineEdit(this)),
      _add(new QPushButton(text(context, "plantrail.screen.inlineSubtasks.add"), this)),
      _addSpinner(new Spinner(_add, 14))
{
    // The id was trimmed in the initialiser, so the object name and the view model calls use the
    // same trimmed form.
    setObjectName(QStringLiteral("plantrailInlineSubtasks-") + _taskId);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 4, 8, 8);
    layout->setSpacing(4);

    auto *loadingRow = new QHBoxLayout(_loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->addWidget(new Spinner(_loading, 16));
    auto *loadingText = new QLabel(text(context, "plantrail.screen.inlineSubtasks.loading"), _loading);
    plantrail_ui::setMuted(loadingText);
    loadingRow->addWidget(loadingText);
    loadingRow->addStretch(1);
    _loading->setObjectName(QStringLiteral("plantrailInlineSubtasksLoading"));
    layout->addWidget(_loading);

    auto *failureRow = new QHBoxLayout(_failure);
    failureRow->setContentsMargins(0, 0, 0, 0);
    failureRow->addWidget(plantrail_icons::picture(_failure, PlantrailScreenIcon::error,
                                                   plantrail_icons::Ink::error));
    auto *failureText = new QLabel(text(context, "plantrail.screen.inlineSubtasks.loadFailed"), _failure);
    plantrail_ui::setErrorColor(failureText);
    failureRow->addWidget(failureText);
    auto *retry = new QPushButton(text(context, "plantrail.screen.inlineSubtasks.retry"), _failure);
    retry->setObjectName(QStringLiteral("plantrailInlineSubtasksRetry"));
    retry->setFlat(true);
    // Forces the load, unlike the first one from showEvent().
    connect(retry, &QPushButton::clicked, this, [this] {
        fireAndForget(load(true), _context.log(), QStringLiteral("Plantrail subtasks not loaded"));
    });
    failureRow->addWidget(retry);
    failureRow->addStretch(1);
    _failure->setObjectName(QStringLiteral("plantrailInlineSubtasksFailure"));
    layout->addWidget(_failure);

    _empty->setObjectName(QStringLiteral("plantrailInlineSubtasksEmpty"));
    plantrail_ui::setMuted(_empty);
    layout->addWidget(_empty);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(0);
    layout->addWidget(_list);

    auto *addRow = new QHBoxLayout;
    _name->setObjectName(QStringLiteral("plantrailInlineSubtaskName"));
    _name->setPlaceholderText(text(context, "plantrail.screen.inlineSubtasks.hint"));
    // Takes over what was typed before the row was last folded; the handler below writes each
    // change back to the shared string. The pointer must not be null.
    _name->setText(*_newName);
    connect(_name, &QLineEdit::textChanged, this, [this](const QString &value) { *_newName = value; });
    connect(_name, &QLineEdit::returnPressed, this, [this] {
        fireAndForget(createSubtask(), _context.log(), QStringLiteral("Plantrail subtask not created"));
    });
    addRow->addWidget(_name, 1);
    _add->setObjectName(QStringLiteral("plantrailInlineSubtaskAdd"));
    plantrail_icons::setIcon(_add, LineIcon::add, plantrail_icons::Ink::onPrimary);
    // The spinner is a child of the button and sits in no layout, so sync() has to place it by
    // hand.
    _addSpinner->hide();
    connect(_add, &QPushButton::clicked, this, [this] {
        fireAndForget(createSubtask(), _context.log(), QStringLiteral("Plantrail subtask not created"));
    });
    addRow->addWidget(_add);
    layout->addLayout(addRow);
    // Sets the first visibility of the four areas, and shows subtasks that are already cached
    // without waiting for the load.
    sync();
}

// Loads on the first show only: hiding and showing the widget again does not ask again.
void PlantrailInlineSubtasks::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_loadStarted)
        return;
    // Set before the timer fires, so a second show event in between cannot queue another load.
    _loadStarted = true;
    // After the first frame, as the row has just unfolded.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(load(false), _context.log(), QStringLiteral("Plantrail subtasks not loaded"));
    });
}

// Touches no member after the wait, so it needs no guard. It does not redraw either: what was
// loaded appears with the next sync().
QCoro::Task<> PlantrailInlineSubtasks::load(bool force)
{
    co_await _viewModel.loadSubtasksForTask(_taskId, force);
}

// Starts from the same merge of cache and _localOrder as sync(), so that reorder() applies a drag
// to the order on screen and not to the cached one.
QStringList PlantrailInlineSubtasks::shownIds() const
{
    QStringList ids;
    for (const auto &subtask :
         plantrail_board::effectiveSubtasks(_viewModel.subtasksForTask(_taskId), _localOrder))
        ids << subtask.id;
    return ids;
}

// Finds the row of a subtask or builds it, hidden spinners included. A new row is not in
// _listLayout yet; sync() puts it there. The reference points into the hash and may dangle after
// the next insertion, so use it before asking for another row.
PlantrailInlineSubtasks::Row &PlantrailInlineSubtasks::rowFor(const QString &id)
{
    auto found = _rows.find(id);
    if (found != _rows.end())
        return *found;
    Row row;
    row.widget = new QWidget(_list);
    row.widget->setObjectName(QStringLiteral("subtask-") + id);
    auto *layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
    row.handle = plantrail_icons::picture(row.widget, PlantrailScreenIcon::dragIndicator);
    row.handle->setObjectName(QStringLiteral("plantrailInlineSubtaskHandle"));
    row.handle->setCursor(Qt::OpenHandCursor);
    // Dragging is handled in eventFilter(), which recognises the handle by the object name set
    // above.
    row.handle->installEventFilter(this);
    layout->addWidget(row.handle);
    row.check = new QToolButton(row.widget);
    row.check->setObjectName(QStringLiteral("plantrailInlineSubtaskCheck"));
    row.check->setAutoRaise(true);
    layout->addWidget(row.check);
    row.checkSpinner = new Spinner(row.widget, 16);
    row.checkSpinner->hide();
    layout->addWidget(row.checkSpinner);
    row.name = new ElidedLabel(row.widget);
    row.name->setObjectName(QStringLiteral("plantrailInlineSubtaskTitle"));
    layout->addWidget(row.name, 1);
    row.remove = new QToolButton(row.widget);
    row.remove->setObjectName(QStringLiteral("plantrailInlineSubtaskDelete"));
    row.remove->setAutoRaise(true);
    plantrail_icons::setIcon(row.remove, LineIcon::deleteOutline, plantrail_icons::Ink::error);
    row.remove->setToolTip(text(_context, "plantrail.screen.delete"));
    layout->addWidget(row.remove);
    row.removeSpinner = new Spinner(row.widget, 16);
    row.removeSpinner->hide();
    layout->addWidget(row.removeSpinner);
    // Looks the subtask up at the click because the row is reused across syncs: a state captured
    // here would go stale after the first toggle. An open subtask (isDone false) sends true. An id
    // that has left the cache does nothing.
    connect(row.check, &QToolButton::clicked, this, [this, id] {
        for (const auto &subtask : _viewModel.subtasksForTask(_taskId)) {
            if (subtask.id == id) {
                fireAndForget(toggleDone(id, !subtask.isDone), _context.log(),
                              QStringLiteral("Plantrail subtask not updated"));
                return;
            }
        }
    });
    // The name is looked up at the click too, so the question quotes the current one after a
    // rename.
    connect(row.remove, &QToolButton::clicked, this, [this, id] {
        for (const auto &subtask : _viewModel.subtasksForTask(_taskId)) {
            if (subtask.id == id) {
                fireAndForget(deleteSubtaskDialog(id, subtask.name), _context.log(),
                              QStringLiteral("Plantrail subtask not deleted"));
                return;
            }
        }
    });
    return *_rows.insert(id, row);
}

// Brings the widgets in line with the cache, the local order and the busy flags. Rows are kept by
// id, so a redraw does not rebuild them; the layout is refilled only when the order has changed.
void PlantrailInlineSubtasks::sync()
{
    const auto shown = plantrail_board::effectiveSubtasks(_viewModel.subtasksForTask(_taskId), _localOrder);
    const bool loading = _viewModel.isSubtasksForTaskLoading(_taskId);
    const QString error = _viewModel.subtasksForTaskError(_taskId).value_or(QString());
    // Exactly one of the four areas is visible. Rows win over the other states: a reload that is
    // running or has failed leaves the known subtasks on screen, without the loading or failure
    // line.
    _loading->setVisible(loading && shown.isEmpty());
    _failure->setVisible(!loading && !error.trimmed().isEmpty() && shown.isEmpty());
    _empty->setVisible(!loading && error.trimmed().isEmpty() && shown.isEmpty());
    _list->setVisible(!shown.isEmpty());

    QStringList order;
    QSet<QString> kept;
    for (const auto &subtask : shown) {
        // One id has one row widget, which can take only one place in the layout, so a repeated id
        // counts at its first position.
        if (kept.contains(subtask.id))
            continue;
        kept.insert(subtask.id);
        order << subtask.id;
        Row &row = rowFor(subtask.id);
        const bool toggling = _togglingIds.contains(subtask.id);
        const bool deleting = _deletingIds.contains(subtask.id);
        plantrail_icons::setIcon(row.check,
                                 subtask.isDone ? PlantrailScreenIcon::checkBox
                                                : PlantrailScreenIcon::checkBoxBlank,
                                 subtask.isDone ? plantrail_icons::Ink::primary
                                                : plantrail_icons::Ink::muted);
        row.check->setToolTip(text(_context, subtask.isDone ? "plantrail.screen.inlineSubtasks.markOpen"
                                                            : "plantrail.screen.inlineSubtasks.markDone"));
        // Button and spinner swap places while the request runs; the same goes for the delete
        // button below.
        row.check->setVisible(!toggling);
        row.check->setEnabled(!toggling);
        row.checkSpinner->setVisible(toggling);
        row.remove->setVisible(!deleting);
        row.remove->setEnabled(!deleting);
        row.removeSpinner->setVisible(deleting);
        QFont font = row.name->font();
        font.setStrikeOut(subtask.isDone);
        row.name->setFont(font);
        // A row may have been done at the last sync, so an open one must have its muted style
        // taken off again.
        if (subtask.isDone)
            plantrail_ui::setMuted(row.name);
        else
            row.name->setStyleSheet(QString());
        row.name->setFullText(subtask.name);
    }
    // Drops the rows whose subtask is gone. erase() returns the next entry, hence no increment in
    // that branch. If the deleted row was being dragged, the QPointer _dragRow turns null and
    // eventFilter() ignores the rest of the drag.
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (!kept.contains(it.key())) {
            delete it->widget;
            it = _rows.erase(it);
        } else {
            ++it;
        }
    }
    // Deleting an item from takeAt() removes only the layout's entry; the row widget still belongs
    // to _list and is added again in the new order.
    if (order != _rowOrder) {
        _rowOrder = order;
        while (_listLayout->count() > 0)
            delete _listLayout->takeAt(0);
        for (const QString &id : std::as_const(order))
            _listLayout->addWidget(_rows.value(id).widget);
    }
    // Only the button is switched off. The name field stays usable, so Return can still reach
    // createSubtask(), which checks _creating itself.
    _add->setEnabled(!_creating);
    if (_creating)
        _add->setIcon(QIcon());
    else
        plantrail_icons::setIcon(_add, LineIcon::add, plantrail_icons::Ink::onPrimary);
    _addSpinner->setVisible(_creating);
    // Centres the 14-pixel spinner vertically where the icon was: in a button 30 high, y is (30 -
    // 14) / 2 = 8.
    _addSpinner->move(8, (_add->height() - 14) / 2);
}

// Adds a subtask with the trimmed name. A blank name, or a call while another creation runs, is
// ignored.
QCoro::Task<> PlantrailInlineSubtasks::createSubtask()
{
    const QString name = _name->text().trimmed();
    if (name.isEmpty() || _creating)
        co_return;
    Mounted mounted(this);
    _creating = true;
    sync();
    bool created = false;
    try {
        auto creating = _viewModel.createTaskSubtask(name, _taskId);
        created = co_await creating;
    } catch (...) {
        // Without this reset the button would stay off and each later call would return at the
        // check above. The exception then goes on to the caller.
        if (mounted) {
            _creating = false;
            sync();
        }
        throw;
    }
    if (!mounted)
        co_return;
    _creating = false;
    // Cleared only on success, so a refused name can be sent again. The clearing also empties the
    // shared string, through textChanged.
    if (created)
        _name->clear();
    sync();
}

// Busy state is kept per id: different subtasks can be toggled at the same time, while a second
// toggle of the same one is dropped. The arguments are taken by value because the coroutine goes
// on after the caller's have ended. The tick is never set here; sync() draws what the cache says
// after the request.
QCoro::Task<> PlantrailInlineSubtasks::toggleDone(QString subtaskId, bool done)
{
    if (_togglingIds.contains(subtaskId))
        co_return;
    Mounted mounted(this);
    _togglingIds.insert(subtaskId);
    sync();
    try {
        auto updating = _viewModel.updateTaskSubtask(subtaskId, _taskId, done);
        co_await updating;
    } catch (...) {
        // The id must leave the set on failure too, or the spinner would stay and the row could
        // not be toggled again.
        if (mounted) {
            _togglingIds.remove(subtaskId);
            sync();
        }
        throw;
    }
    if (!mounted)
        co_return;
    _togglingIds.remove(subtaskId);
    sync();
}

// Takes the row's index and the gap it was dropped into, both counted in the list with the row
// still at its old place.
void PlantrailInlineSubtasks::reorder(int from, int gap)
{
    const QStringList ids = plantrail_board::movedIds(shownIds(), from, gap);
    // A click on the handle, or a drag back into the row's own place, changes no order.
    if (ids == shownIds()) {
        sync();
        return;
    }
    // Shows the new order before the server has answered; commitReorder() drops it again.
    _localOrder = ids;
    sync();
    fireAndForget(commitReorder(ids), _context.log(), QStringLiteral("Plantrail subtasks not reordered"));
}

// Sends the order and, if it is refused, loads the subtasks afresh. An empty list sends nothing
// and only drops the local order.
QCoro::Task<> PlantrailInlineSubtasks::commitReorder(QStringList ids)
{
    Mounted mounted(this);
    // The view model has its own guard: the reload is still due when this widget has been folded
    // away during the request. For the same reason the task id is copied to a local.
    Mounted<PlantrailViewModel> model(&_viewModel);
    const QString taskId = _taskId;
    if (!ids.isEmpty()) {
        auto reordering = _viewModel.reorderTaskSubtasks(ids, taskId);
        const bool reordered = co_await reordering;
        if (!reordered && model) {
            // The server's order comes back.
            auto reloading = model->loadSubtasksForTask(taskId, true);
            co_await reloading;
        }
    }
    if (!mounted)
        co_return;
    // Dropped only after the reload, so the list does not fall back to the old cached order while
    // it waits.
    _localOrder.reset();
    sync();
}

// Opens the question; the deletion itself runs as the dialog's action. The id enters _deletingIds
// only after the confirming click, so cancelling leaves no trace in the row.
QCoro::Task<> PlantrailInlineSubtasks::deleteSubtaskDialog(QString subtaskId, QString name)
{
    if (_deletingIds.contains(subtaskId))
        co_return;
    // The action works on these copies and not on `this`, as the widget may be gone when it runs.
    // The view model is held by reference and must outlive the request.
    QPointer<PlantrailInlineSubtasks> self(this);
    const QString taskId = _taskId;
    PlantrailViewModel &model = _viewModel;
    auto *dialog = new PlantrailBusyConfirmDialog(
        _context, text(_context, "plantrail.screen.inlineSubtasks.deleteTitle"),
        u'"' + name + u'"' + text(_context, "plantrail.screen.inlineSubtasks.deleteText"),
        text(_context, "plantrail.screen.delete"),
        text(_context, "plantrail.screen.inlineSubtasks.deleteFailed"),
        [self, subtaskId, taskId, &model]() -> QCoro::Task<bool> {
            // The inner lambda captures nothing and gets everything as parameters. A coroutine
            // keeps its parameters in its frame, but captures live in the lambda object, here a
            // temporary that is gone after the first suspension.
            return [](QPointer<PlantrailInlineSubtasks> owner, QString subtask, QString task,
                      PlantrailViewModel &vm) -> QCoro::Task<bool> {
                if (owner) {
                    owner->_deletingIds.insert(subtask);
                    owner->sync();
                }
                auto deleting = vm.deleteTaskSubtask(subtask, task);
                const bool deleted = co_await deleting;
                if (owner) {
                    owner->_deletingIds.remove(subtask);
                    owner->sync();
                }
                // False makes the dialog stay open and show its failure text.
                co_return deleted;
            }(self, subtaskId, taskId, model);
        });
    dialog->setObjectName(QStringLiteral("plantrailSubtaskDeleteDialog"));
    // The result is not needed: when the dialog closes with success, the deletion has already been
    // done.
    co_await DialogHost::openAndWait(this, dialog);
}

// Drags a row by its handle. The press stores the starting values, moves shift the row freely over
// the layout, and the release turns the pointer's position into a gap for reorder(). Global
// coordinates are needed because the handle travels with the row, so local ones would shift under
// the pointer.
bool PlantrailInlineSubtasks::eventFilter(QObject *watched, QEvent *event)
{
    auto *handle = qobject_cast<QLabel *>(watched);
    if (!handle || handle->objectName() != u"plantrailInlineSubtaskHandle")
        return QWidget::eventFilter(watched, event);
    QWidget *row = handle->parentWidget();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        _dragRow = row;
        // Gives -1 for a row that is not in the layout; moves and the release then do nothing.
        _dragFrom = _listLayout->indexOf(row);
        _dragPressY = static_cast<QMouseEvent *>(event)->globalPosition().toPoint().y();
        _dragStartY = row->y();
        // Keeps the dragged row painted above the rows it passes.
        row->raise();
        return true;
    case QEvent::MouseMove:
        if (_dragRow == row && _dragFrom >= 0) {
            const int dy = static_cast<QMouseEvent *>(event)->globalPosition().toPoint().y() - _dragPressY;
            // A row standing at 30, pressed at global y 200 with the pointer now at 225, goes to
            // 30 + 25 = 55.
            row->move(row->x(), _dragStartY + dy);
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (_dragRow == row && _dragFrom >= 0) {
            // From the pointer, not from where the row stands: a layout pass since the last move
            // may have put it back into its slot.
            const int dy = static_cast<QMouseEvent *>(event)->globalPosition().toPoint().y() - _dragPressY;
            const int centre = _dragStartY + dy + row->height() / 2;
            // The gap is the index of the first other row whose centre lies below the dragged
            // one's, or the count when there is none. With three rows 30 high at 0, 30 and 60, the
            // first one dragged down by 40 has its centre at 55: past the second (44), before the
            // third (74), so the gap is 2.
            int gap = _listLayout->count();
            for (int i = 0; i < _listLayout->count(); ++i) {
                if (i != _dragFrom && centre < _listLayout->itemAt(i)->geometry().center().y()) {
                    gap = i;
                    break;
                }
            }
            // The drag is closed before reorder() calls sync(), so no drag state is left when the
            // rows are laid out.
            const int from = _dragFrom;
            _dragRow.clear();
            _dragFrom = -1;
            // The row was moved behind the layout's back. Unless marked dirty, a box layout given
            // the same rectangle again does not place its items anew.
            _listLayout->invalidate();
            reorder(from, gap);
        }
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace palvero
