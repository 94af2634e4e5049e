/*
 * Shows which tasks one task depends on and which it blocks, and adds or removes such links
 * through the view model. Each notification of the model and each change of the dialog's own state
 * goes through sync(), which rebuilds a list only when its lines differ from those last shown,
 * refreshes the task choice and locks the inputs while an add runs. add() and remove() are
 * coroutines that wait for the model and then refresh the dependencies. After a wait they must
 * check that the dialog still exists and is open before they touch it.
 */
#include "views/desktop/plantrail/plantrail_dependencies_dialog.h"

#include "global/engine_context.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_dependency_arrows.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_line_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace palvero {

using namespace plantrail_gantt;

namespace dependencies_dialog_parts {

constexpr std::chrono::milliseconds kRefusalDuration{4000};
// The lower-case text is the item data passed to the model, the upper-case one is shown: "fs"
// appears as "FS". The first entry is also what add() returns to afterwards.
constexpr const char *kTypes[] = {"fs", "ss", "ff", "sf"};

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    plantrail_ui::setBold(label);
    return label;
}

// A layout item does not own its widget, so both are deleted. Deleting at once leaves count() at
// 0, which sync() takes as the sign to fill the list again.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
}

} // namespace dependencies_dialog_parts

using namespace dependencies_dialog_parts;

// The id is trimmed because it is compared with the trimmed ids of the tasks, for instance to
// leave this task out of the choice.
PlantrailDependenciesDialog::PlantrailDependenciesDialog(EngineContext &context,
                                                         PlantrailViewModel &viewModel,
                                                         const QString &taskId, QWidget *behind,
                                                         QWidget *parent)
    : QDialog(parent), _context(context), _viewModel(viewModel), _taskId(taskId.trimmed()),
      _behind(behind)
{
    setObjectName(QStringLiteral("plantrailDependenciesDialog"));
    setWindowTitle(plantrail_ui::text(context, "plantrail.screen.dependencies.title"));
    setFixedWidth(kWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 16);
    outer->setSpacing(12);
    auto *title = new QLabel(windowTitle(), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("plantrailDependenciesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(plantrail_ui::text(context, "plantrail.screen.dependencies.dependsOn"), content));
    _dependsOn = new QVBoxLayout;
    _dependsOn->setSpacing(6);
    column->addLayout(_dependsOn);
    column->addSpacing(8);
    column->addWidget(heading(plantrail_ui::text(context, "plantrail.screen.dependencies.blocked"), content));
    _blocked = new QVBoxLayout;
    _blocked->setSpacing(6);
    column->addLayout(_blocked);
    column->addSpacing(8);
    column->addWidget(plantrail_ui::divider(content));
    column->addWidget(heading(plantrail_ui::text(context, "plantrail.screen.dependencies.add"), content));

    auto *inputs = new QGridLayout;
    inputs->setHorizontalSpacing(12);
    inputs->setVerticalSpacing(4);
    _task = new QComboBox(content);
    _task->setObjectName(QStringLiteral("plantrailDependencyTask"));
    _type = new QComboBox(content);
    _type->setObjectName(QStringLiteral("plantrailDependencyType"));
    for (const char *type : kTypes)
        _type->addItem(QString::fromLatin1(type).toUpper(), QString::fromLatin1(type));
    _lag = new QLineEdit(QStringLiteral("0"), content);
    _lag->setObjectName(QStringLiteral("plantrailDependencyLag"));
    // Only a hint to input methods: other text can still be typed, and lagOf() turns it into 0.
    _lag->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    inputs->addWidget(plantrail_ui::fieldLabel(plantrail_ui::text(context, "plantrail.screen.dependencies.task"), content), 0, 0);
    inputs->addWidget(plantrail_ui::fieldLabel(plantrail_ui::text(context, "plantrail.screen.dependencies.type"), content), 0, 1);
    inputs->addWidget(plantrail_ui::fieldLabel(plantrail_ui::text(context, "plantrail.screen.dependencies.lag"), content), 0, 2);
    inputs->addWidget(_task, 1, 0);
    inputs->addWidget(_type, 1, 1);
    inputs->addWidget(_lag, 1, 2);
    inputs->setColumnStretch(0, 7);
    inputs->setColumnStretch(1, 3);
    inputs->setColumnStretch(2, 3);
    column->addLayout(inputs);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _close = new QPushButton(plantrail_ui::text(context, "plantrail.screen.dependencies.close"), this);
    _close->setObjectName(QStringLiteral("plantrailDependenciesClose"));
    _add = new QPushButton(plantrail_ui::text(context, "plantrail.screen.dependencies.addButton"), this);
    _add->setObjectName(QStringLiteral("plantrailDependencyAdd"));
    // Keeps the button from shrinking below this width when sync() blanks its text for the
    // spinner.
    _add->setMinimumWidth(88);
    _addSpinner = new Spinner(_add, 18);
    _addSpinner->hide();
    actions->addWidget(_close);
    actions->addWidget(_add);
    outer->addLayout(actions);
    setMinimumHeight(420);

    // `activated` fires for a choice by the user only, so the setCurrentIndex() calls in
    // fillTasks() do not come back here. The blank first entry has an empty id and stands for no
    // selection.
    connect(_task, &QComboBox::activated, this, [this](int index) {
        const QString id = _task->itemData(index).toString();
        _selectedPredecessorId = plantrail_ui::noneWhenEmpty(id);
        sync();
    });
    connect(_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(_add, &QPushButton::clicked, this, [this] {
        fireAndForget(add(), _context.log(), QStringLiteral("Plantrail dependency not added"));
    });
    // The dialog object can outlive its closing, so the coroutines need this flag besides the
    // check that the object exists.
    connect(this, &QDialog::finished, this, [this] { _closed = true; });
    connect(&_viewModel, &ChangeNotifier::changed, this, &PlantrailDependenciesDialog::sync);
    // Last, because sync() uses the layouts, fields and buttons made above.
    sync();
}

// Surrounding blanks are ignored and a sign is allowed: " -2 " gives -2, while "1.5", an empty
// text or a number too large for int gives 0.
int PlantrailDependenciesDialog::lagOf(const QString &text)
{
    bool ok = false;
    const int lag = text.trimmed().toInt(&ok, 10);
    return ok ? lag : 0;
}

// Falls back to the id when the task is not among the model's tasks or its name is blank, so a
// line always names its other end by something the model gave.
QString PlantrailDependenciesDialog::taskNameById(const QString &id) const
{
    for (const PlantrailMap &task : _viewModel.tasks()) {
        if (task.trimmedId() == id) {
            const QString name = task.text("name").trimmed();
            return name.isEmpty() ? id : name;
        }
    }
    return id;
}

// For a link with predecessor A and successor B, the dialog of B lists A when `dependsOn` is true,
// and the dialog of A lists B when it is false.
QList<PlantrailDependenciesDialog::Line> PlantrailDependenciesDialog::linesOf(bool dependsOn) const
{
    QList<Line> lines;
    for (const PlantrailMap &dependency : _viewModel.taskDependencies()) {
        const QString mine = dependsOn ? depSuccessorTaskId(dependency) : depPredecessorTaskId(dependency);
        if (mine != _taskId)
            continue;
        const QString other = dependsOn ? depPredecessorTaskId(dependency) : depSuccessorTaskId(dependency);
        Line line;
        line.id = depId(dependency);
        line.text = dependencyLabel(depType(dependency), depLagDays(dependency)) +
                    QStringLiteral(" · ") + taskNameById(other);
        // Part of the line's equality, so a removal that starts or ends makes sync() rebuild the
        // list and swap the button and the spinner.
        line.pending = _viewModel.isDependencyPending(line.id);
        lines.append(line);
    }
    return lines;
}

void PlantrailDependenciesDialog::fillLines(QVBoxLayout *layout, const QList<Line> &lines)
{
    clearLayout(layout);
    // The dash is a widget in the layout, so count() is no longer 0 and sync() does not rebuild an
    // empty list each time.
    if (lines.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("—"));
        none->setObjectName(QStringLiteral("plantrailDependencyNone"));
        plantrail_ui::setMuted(none);
        layout->addWidget(none);
        return;
    }
    for (const Line &line : lines) {
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("plantrailDependencyLine"));
        box->setProperty("dependencyId", line.id);
        // The selector names the frame, so the border does not spread to the widgets inside it.
        box->setStyleSheet(QStringLiteral(
            "#plantrailDependencyLine { border: 1px solid palette(mid); border-radius: 10px; }"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 6, 6, 6);
        auto *text = new ElidedLabel(box);
        text->setObjectName(QStringLiteral("plantrailDependencyLineText"));
        text->setFullText(line.text);
        plantrail_ui::setBold(text);
        row->addWidget(text, 1);
        if (line.pending) {
            auto *spinner = new Spinner(box, 16);
            spinner->setObjectName(QStringLiteral("plantrailDependencyRemoving"));
            row->addWidget(spinner);
        } else {
            auto *remove = new QToolButton(box);
            remove->setObjectName(QStringLiteral("plantrailDependencyRemove"));
            // The colour is fixed into the icon here, which is why changeEvent() has to rebuild
            // the lines.
            remove->setIcon(plantrailLineIcon(PlantrailGlyph::remove,
                                              themeColorsOf(this).onSurfaceVariant, 18));
            remove->setIconSize(QSize(18, 18));
            remove->setToolTip(plantrail_ui::text(_context, "plantrail.screen.dependencies.remove"));
            remove->setAutoRaise(true);
            remove->setEnabled(!line.id.isEmpty());
            const QString id = line.id;
            connect(remove, &QToolButton::clicked, this, [this, id] { removeDependency(id); });
            row->addWidget(remove);
        }
        layout->addWidget(box);
    }
}

void PlantrailDependenciesDialog::fillTasks()
{
    const PlantrailMaps &tasks = _viewModel.tasks();
    // With unchanged tasks the entries stay and only the current index is set again from the
    // selection. `_tasksShown` starts without a value, so even an empty task list gets its blank
    // entry on the first call.
    if (_tasksShown == tasks && _task->count() > 0) {
        const int at = _selectedPredecessorId ? _task->findData(*_selectedPredecessorId) : 0;
        _task->setCurrentIndex(std::max(0, at));
        return;
    }
    _tasksShown = tasks;
    _task->clear();
    // Index 0 means no selection. Tasks without an id are skipped below, as their empty data would
    // look the same as this entry's.
    _task->addItem(QString(), QString());
    for (const PlantrailMap &task : tasks) {
        const QString id = task.trimmedId();
        if (id.isEmpty() || id == _taskId)
            continue;
        const QString name = task.text("name").trimmed();
        _task->addItem(name.isEmpty() ? id : name, id);
    }
    // When the chosen task has gone from the list, findData() gives -1: the selection is dropped,
    // the blank entry shown and Add disabled by sync(), so no id is sent that the field does not
    // show.
    const int at = _selectedPredecessorId ? _task->findData(*_selectedPredecessorId) : 0;
    if (at < 0)
        _selectedPredecessorId.reset();
    _task->setCurrentIndex(std::max(0, at));
}

void PlantrailDependenciesDialog::sync()
{
    const QList<Line> dependsOn = linesOf(true);
    // The count covers the first call and the one after a theme change: a task without
    // dependencies has an empty list equal to the remembered one, yet its dash must still be made.
    if (dependsOn != _dependsOnShown || _dependsOn->count() == 0) {
        _dependsOnShown = dependsOn;
        fillLines(_dependsOn, dependsOn);
    }
    const QList<Line> blocked = linesOf(false);
    if (blocked != _blockedShown || _blocked->count() == 0) {
        _blockedShown = blocked;
        fillLines(_blocked, blocked);
    }
    fillTasks();
    _task->setEnabled(!_busy);
    _type->setEnabled(!_busy);
    _lag->setEnabled(!_busy);
    _close->setEnabled(!_busy);
    _add->setEnabled(_selectedPredecessorId.has_value() && !_busy);
    _add->setText(_busy ? QString()
                        : plantrail_ui::text(_context, "plantrail.screen.dependencies.addButton"));
    // The spinner sits in no layout, so it is centred by hand: on a button 88 wide it starts at
    // (88 - 18) / 2 = 35.
    _addSpinner->move((_add->width() - 18) / 2, (_add->height() - 18) / 2);
    _addSpinner->setVisible(_busy);
}

void PlantrailDependenciesDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The remove icons take the new theme's colour; queued, as the switch re-polishes widgets.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // No line has changed, so the emptied layouts are what makes sync() rebuild both
                // lists.
                _dependsOnShown.clear();
                _blockedShown.clear();
                clearLayout(_dependsOn);
                clearLayout(_blocked);
                sync();
            },
            Qt::QueuedConnection);
}

// Reports what sync() last put on screen rather than asking the model again.
QStringList PlantrailDependenciesDialog::dependsOnLines() const
{
    QStringList out;
    for (const Line &line : _dependsOnShown)
        out.append(line.text);
    return out.isEmpty() ? QStringList{QStringLiteral("—")} : out;
}

QStringList PlantrailDependenciesDialog::blockedLines() const
{
    QStringList out;
    for (const Line &line : _blockedShown)
        out.append(line.text);
    return out.isEmpty() ? QStringList{QStringLiteral("—")} : out;
}

// A line without an id cannot be addressed, and a second press while its removal runs is dropped.
void PlantrailDependenciesDialog::removeDependency(const QString &dependencyId)
{
    if (dependencyId.isEmpty() || _viewModel.isDependencyPending(dependencyId))
        return;
    fireAndForget(remove(dependencyId), _context.log(),
                  QStringLiteral("Plantrail dependency not removed"));
}

// The id is taken by value, as the coroutine can run on after the caller's string is gone. `_busy`
// is left alone, so several removals can run side by side, each told apart by its pending state.
QCoro::Task<> PlantrailDependenciesDialog::remove(QString dependencyId)
{
    Mounted mounted(this);
    PlantrailViewModel &model = _viewModel;
    const bool deleted = co_await model.deleteTaskDependency(dependencyId);
    if (!deleted || !mounted || _closed)
        co_return;
    co_await model.refreshTaskDependencies(false);
}

QCoro::Task<> PlantrailDependenciesDialog::add()
{
    if (_busy || !_selectedPredecessorId)
        co_return;
    // Set before the first wait, so that a second press ends at the check above.
    _busy = true;
    sync();
    Mounted mounted(this);
    PlantrailViewModel &model = _viewModel;
    const QString type = _type->currentData().toString().isEmpty()
                             ? QStringLiteral("fs")
                             : _type->currentData().toString();
    // Copied before the wait, since a notification during it can run fillTasks() and clear the
    // selection.
    const QString predecessor = *_selectedPredecessorId;
    const int lag = lagOf(_lag->text());
    const QString taskId = _taskId;
    std::optional<PlantrailMap> created;
    try {
        created = co_await model.createTaskDependency(type, predecessor, lag, taskId);
    } catch (...) {
        // The inputs are unlocked only if the dialog is still there; the exception goes on to the
        // caller either way.
        if (mounted && !_closed) {
            _busy = false;
            sync();
        }
        throw;
    }
    // `mounted` must be tested first: `_closed` is a member and may not be read once the dialog is
    // gone.
    if (!mounted || _closed)
        co_return;
    // No result means a refusal. The chosen task, type and lag stay as they are, so the user can
    // change one and try again. `_behind` may have been destroyed meanwhile, in which case no
    // message appears.
    if (!created) {
        if (_behind)
            showSnack(_behind, plantrail_ui::text(_context, "plantrail.screen.dependencies.refused"),
                      kRefusalDuration);
        _busy = false;
        sync();
        co_return;
    }
    // `_busy` stays set during this refresh, so the inputs are not free before it has finished.
    co_await model.refreshTaskDependencies(false);
    if (!mounted || _closed)
        co_return;
    // With the selection cleared, the sync() below returns the task field to its blank entry and
    // keeps Add disabled until a new choice.
    _selectedPredecessorId.reset();
    _type->setCurrentIndex(0);
    _lag->setText(QStringLiteral("0"));
    _busy = false;
    sync();
}

namespace plantrail_dialogs {

QCoro::Task<> showDependencies(QWidget *anchor, EngineContext &context,
                               PlantrailViewModel &viewModel, PlantrailMap task)
{
    const QString id = task.trimmedId();
    if (id.isEmpty() || !anchor)
        co_return;
    // `anchor` is passed as the widget that shows a refusal; the dialog itself is created without
    // a parent.
    auto *dialog = new PlantrailDependenciesDialog(context, viewModel, id, anchor);
    // Three quarters of the window's height, but at least 420: a window of 800 gives 600, one of
    // 500 gives 420 instead of 375.
    dialog->resize(PlantrailDependenciesDialog::kWidth,
                   std::max(420, anchor->window()->height() * 3 / 4));
    co_await DialogHost::openAndWait(anchor, dialog, true);
}

} // namespace plantrail_dialogs

} // namespace palvero
