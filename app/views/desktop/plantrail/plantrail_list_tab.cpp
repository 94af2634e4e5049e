/*
 * Shows a project's tasks in foldable groups while building widgets for just part of them. sync()
 * reads the view model into lookup tables and an ordered list of slots, relayout() gives each slot
 * a top and a height, and realize() makes rows for the slots near the view and deletes most
 * others. Data or fold changes enter at sync(), size changes at relayout(), scrolling at
 * realize(), and each stage leads on to the next. Because a row may be deleted and rebuilt at any
 * scroll, what must last, such as fold states and subtask names, sits in maps keyed by id.
 */
#include "views/desktop/plantrail/plantrail_list_tab.h"

#include "global/engine_context.h"
#include "toolkit/clock.h"
#include "toolkit/dialog_host.h"
#include "toolkit/row_actions.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_board_rules.h"
#include "views/desktop/plantrail/plantrail_inline_subtasks.h"
#include "views/desktop/plantrail/plantrail_lazy_slots.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_task_dialogs.h"
#include "views/desktop/plantrail/plantrail_task_helpers.h"

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

namespace list_tab_parts {

using plantrail_board::kUnassignedId;
using plantrail_ui::text;

// The fixed size matters for alignment: the title line hides one of these as a spacer, so its
// cells start at the same x as the rows' cells.
QToolButton *foldButton(QWidget *parent, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(32, 32);
    button->setAutoRaise(true);
    return button;
}

// The tip names what the next click will do, so an expanded part gets the fold text.
void setFolded(QToolButton *button, bool expanded, const QString &foldTip, const QString &unfoldTip)
{
    plantrail_icons::setIcon(button, expanded ? PlantrailScreenIcon::expandLess
                                              : PlantrailScreenIcon::expandMore);
    button->setToolTip(expanded ? foldTip : unfoldTip);
}

// What each cell of the rows below holds, laid out as a row is: past the fold button, in the
// rows' proportions, and short of their menu button.
QWidget *columnTitles(QWidget *parent, EngineContext &context)
{
    auto *titles = new QWidget(parent);
    titles->setObjectName(QStringLiteral("plantrailListColumnTitles"));
    auto *line = new QHBoxLayout(titles);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto *fold = foldButton(titles, QString());
    // A hidden widget normally gives up its place in a layout. Retaining its size keeps the 32 px,
    // plus the spacing, free at the left of the titles.
    QSizePolicy keep = fold->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    fold->setSizePolicy(keep);
    fold->hide();
    line->addWidget(fold);
    auto *cells = new QHBoxLayout;
    cells->setSpacing(8);
    // The numbers are stretch shares out of 23: 460 px to divide gives about 200, 120, 80 and 60,
    // unless a cell's minimum size gets in the way. rowFor() gives its cells the same shares, and
    // the two must change together or titles and cells drift apart.
    const std::pair<const char *, int> columns[] = {{"plantrail.screen.taskForm.title", 10},
                                                    {"plantrail.screen.taskForm.assignee", 6},
                                                    {"plantrail.screen.listTab.due", 4},
                                                    {"plantrail.screen.taskForm.priority", 3}};
    for (const auto &[key, stretch] : columns) {
        auto *title = new ElidedLabel(titles);
        title->setObjectName(QStringLiteral("plantrailListColumnTitle"));
        title->setFullText(text(context, key));
        plantrail_ui::setMuted(title);
        cells->addWidget(title, stretch);
    }
    // As wide as a row's menu button, which it stands for.
    auto *menu = new QToolButton(titles);
    plantrail_icons::setIcon(menu, LineIcon::moreVertical);
    menu->setAutoRaise(true);
    QSizePolicy keepMenu = menu->sizePolicy();
    keepMenu.setRetainSizeWhenHidden(true);
    menu->setSizePolicy(keepMenu);
    menu->hide();
    cells->addWidget(menu);
    line->addLayout(cells, 1);
    return titles;
}

} // namespace list_tab_parts

using namespace list_tab_parts;

// The struct is owned by `_rows`, its widgets by their Qt parents. Button and menu handlers hold a
// plain pointer to the Row, so when a row is dropped its widget is deleted before the struct.
struct PlantrailListTab::Row {
    QWidget *widget = nullptr;
    QToolButton *fold = nullptr;
    QWidget *proper = nullptr;
    // The animation deletes itself when it stops, so a plain pointer would dangle after each fade.
    QPointer<QPropertyAnimation> fadeAnimation;
    ElidedLabel *name = nullptr;
    ElidedLabel *assignee = nullptr;
    ElidedLabel *due = nullptr;
    ElidedLabel *priority = nullptr;
    QToolButton *menu = nullptr;
    // Null while the row is folded. realize() also reads it as a reason to keep the row, and
    // relayout() as a reason to measure it on its own.
    PlantrailInlineSubtasks *subtasks = nullptr;
    // The copy last drawn: syncRow() compares against it, and the handlers read it when they fire,
    // so they act on the current task and not the one the row was made with.
    PlantrailMap task;
    // False until the first syncRow(), which then fills every label even if the task equals a
    // default one.
    bool synced = false;
    bool pending = false;
    bool overdue = false;
};

// Header and body are placed by hand inside `widget`. `order` lists the keys of all the group's
// tasks even while it is folded, whereas slots exist just for expanded groups.
struct PlantrailListTab::Group {
    QWidget *widget = nullptr;
    QWidget *header = nullptr;
    QToolButton *fold = nullptr;
    QLabel *title = nullptr;
    QLabel *count = nullptr;
    // Holds the group's rows at places set by the tab, not by a layout.
    QWidget *body = nullptr;
    QStringList order;
    bool expanded = true;
};

namespace {

// Taken off the viewport's width in both relayout() and realize(), so that rows end where their
// group and the titles do.
const int kContentRightMargin = 8;
const int kContentSpacing = 8;

// heightForWidth() is asked first because content that wraps needs more height in a narrow view; a
// negative answer falls back to the size hint.
int heightAt(const QWidget *widget, int width)
{
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    return height >= 0 ? height : widget->sizeHint().height();
}

// Every row's menu button and due date share these rules, so that no row carries a sheet of
// its own: an overdue date's error colour is the only one set on the label itself.
const auto kRowSheet = QStringLiteral("QToolButton#plantrailListTaskMenu::menu-indicator { image: none; }"
                                      "ElidedLabel#plantrailListTaskDue { color: palette(text); }");

} // namespace

PlantrailListTab::PlantrailListTab(EngineContext &context, PlantrailViewModel &viewModel,
                                   Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _callbacks(std::move(callbacks)),
      _pages(new QStackedWidget(this)),
      _noProject(new plantrail_ui::ContentPlaceholder(text(context, "plantrail.screen.list"),
                                                      text(context, "plantrail.screen.listTab.noProject"))),
      _noTasks(new plantrail_ui::ContentPlaceholder(text(context, "plantrail.screen.list"),
                                                    text(context, "plantrail.screen.listTab.noTasks"))),
      _scroll(new QScrollArea), _content(new QWidget),
      _keyboardRows(new KeyboardRows([this] { return shownRowWidgets(); }, this))
{
    setObjectName(QStringLiteral("plantrailListTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    auto *toolbar = new QHBoxLayout;
    toolbar->addStretch(1);
    // Each entry holds a pointer to the callback member, not a copy. It is read at the click, so
    // an empty callback makes the button do nothing, and it stays valid because `_callbacks` lives
    // as long as the tab.
    const std::tuple<const char *, const char *, plantrail_icons::Shape, std::function<void()> *>
        buttons[] = {{"plantrailListNewTask", "plantrail.screen.kanban.newTask",
                      PlantrailScreenIcon::addTask, &_callbacks.onCreateTask},
                     {"plantrailListRefresh", "plantrail.screen.kanban.refresh", LineIcon::refresh,
                      &_callbacks.onRefresh}};
    for (const auto &[name, tip, icon, action] : buttons) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(text(context, tip));
        plantrail_icons::setIcon(button, icon, plantrail_icons::Ink::muted, 20);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [action] {
            if (*action)
                (*action)();
        });
        toolbar->addWidget(button);
    }
    _noProject->setObjectName(QStringLiteral("plantrailListNoProject"));
    _noTasks->setObjectName(QStringLiteral("plantrailListNoTasks"));
    _scroll->setObjectName(QStringLiteral("plantrailListScroll"));
    // The content is sized here from the rows' heights: no layout holds hundreds of them.
    _scroll->setWidgetResizable(false);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->installEventFilter(this);
    _content->setStyleSheet(kRowSheet);
    _content->installEventFilter(this);
    // Made before the content enters the scroll area, since style, font or resize events from then
    // on can run relayout(), which places these titles.
    _columnTitles = columnTitles(_content, context);
    _scroll->setWidget(_content);
    // Scrolling changes no heights, so the slots stay as they are and only the set of made rows is
    // revised.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &PlantrailListTab::realize);
    // The order fixes the page numbers: sync() picks 1 for no tasks and 2 for the list by index.
    // Adding the pages also gives these parentless widgets their owner.
    _pages->addWidget(_noProject);
    _pages->addWidget(_noTasks);
    _pages->addWidget(_scroll);
    auto *toolbarHost = new QWidget(this);
    toolbarHost->setObjectName(QStringLiteral("plantrailListToolbar"));
    toolbarHost->setLayout(toolbar);
    layout->addWidget(toolbarHost);
    layout->addWidget(_pages, 1);
    sync();
}

// Deletes just the bookkeeping structs; the widgets they point to are children of the tab and go
// with it.
PlantrailListTab::~PlantrailListTab()
{
    for (Row *row : std::as_const(_rows))
        delete row;
    for (Group *group : std::as_const(_groups))
        delete group;
}

// Returns one shared string per task id, made on first request. Folding a task deletes its
// subtasks widget, but the map keeps the string, so unfolding hands the same one to the new
// widget.
std::shared_ptr<QString> PlantrailListTab::subtaskNameFor(const QString &taskId)
{
    const QString key = taskId.trimmed();
    auto &name = _subtaskNames[key];
    if (!name)
        name = std::make_shared<QString>();
    return name;
}

// Finds or makes the group. Groups are allocated singly and the hash holds pointers, so the
// returned reference stays valid when further groups are inserted.
PlantrailListTab::Group &PlantrailListTab::groupFor(const QString &columnId)
{
    if (Group *group = _groups.value(columnId))
        return *group;
    auto *group = new Group;
    group->widget = new QWidget(_content);
    group->widget->setObjectName(QStringLiteral("list-group-") + columnId);
    group->header = new QWidget(group->widget);
    auto *header = new QHBoxLayout(group->header);
    header->setContentsMargins(0, 0, 0, 0);
    group->fold = foldButton(group->header, QStringLiteral("plantrailListGroupFold"));
    // The handler holds the column id and not the group. A column without an entry counts as
    // expanded, here as in sync(), so the first click folds it.
    connect(group->fold, &QToolButton::clicked, this, [this, columnId] {
        setColumnExpanded(columnId, !_columnExpanded.value(columnId, true));
    });
    header->addWidget(group->fold);
    group->title = new QLabel(group->header);
    group->title->setObjectName(QStringLiteral("plantrailListGroupTitle"));
    group->title->setTextFormat(Qt::PlainText);
    plantrail_ui::setBold(group->title);
    header->addWidget(group->title);
    group->count = new QLabel(group->header);
    group->count->setObjectName(QStringLiteral("plantrailListGroupCount"));
    group->count->setFixedHeight(20);
    group->count->setAlignment(Qt::AlignCenter);
    header->setSpacing(8);
    header->addWidget(group->count, 0, Qt::AlignVCenter);
    header->addStretch(1);
    group->body = new QWidget(group->widget);
    group->body->setObjectName(QStringLiteral("plantrailListGroupBody"));
    // An unfolded row's subtasks that grow or shrink ask their parent for a new layout.
    group->body->installEventFilter(this);
    // A child added to a parent already on screen stays hidden until shown. This one call also
    // brings up the header and body made above.
    group->widget->show();
    _groups.insert(columnId, group);
    return *group;
}

// Finds or makes the row for a key. A new row has no texts yet, so callers follow with syncRow().
// Its parent comes from `_groupOfRow`, which sync() must have filled before this runs.
PlantrailListTab::Row &PlantrailListTab::rowFor(const QString &key)
{
    if (Row *row = _rows.value(key))
        return *row;
    auto *row = new Row;
    const Group *group = _groups.value(_groupOfRow.value(key));
    row->widget = new QWidget(group ? group->body : _content);
    row->widget->setObjectName(QStringLiteral("list-task-") + key);
    auto *outer = new QVBoxLayout(row->widget);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    row->fold = foldButton(row->widget, QStringLiteral("plantrailListTaskFold"));
    connect(row->fold, &QToolButton::clicked, this, [this, row] {
        // The fold state goes by the task's id, not the row's key, so two rows that carry the same
        // id fold and unfold together.
        const QString taskId = row->task.trimmedId();
        setTaskExpanded(taskId, !_taskExpanded.value(taskId, false));
    });
    top->addWidget(row->fold);
    row->proper = new QWidget(row->widget);
    row->proper->setObjectName(QStringLiteral("plantrailListTaskRow"));
    auto *properLayout = new QVBoxLayout(row->proper);
    properLayout->setContentsMargins(0, 4, 0, 0);
    properLayout->setSpacing(4);
    auto *cells = new QHBoxLayout;
    cells->setSpacing(8);
    const auto cell = [&](const char *name, int stretch) {
        auto *label = new ElidedLabel(row->proper);
        label->setObjectName(QString::fromLatin1(name));
        cells->addWidget(label, stretch);
        return label;
    };
    row->name = cell("plantrailListTaskName", 10);
    plantrail_ui::setBold(row->name);
    row->assignee = cell("plantrailListTaskAssignee", 6);
    row->due = cell("plantrailListTaskDue", 4);
    row->priority = cell("plantrailListTaskPriority", 3);
    row->menu = new QToolButton(row->proper);
    row->menu->setObjectName(QStringLiteral("plantrailListTaskMenu"));
    row->menu->setToolTip(text(_context, "plantrail.screen.kanban.actions"));
    plantrail_icons::setIcon(row->menu, LineIcon::moreVertical);
    row->menu->setAutoRaise(true);
    row->menu->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(row->menu);
    QAction *edit = menu->addAction(text(_context, "plantrail.screen.kanban.quickEdit"));
    edit->setObjectName(QStringLiteral("action_quickEdit"));
    QAction *open = menu->addAction(text(_context, "plantrail.screen.listTab.openTask"));
    open->setObjectName(QStringLiteral("action_open"));
    QAction *archive = menu->addAction(text(_context, "plantrail.screen.kanban.archive"));
    archive->setObjectName(QStringLiteral("action_archive"));
    row->menu->setMenu(menu);
    connect(edit, &QAction::triggered, this, [this, row] {
        fireAndForget(plantrail_task_dialogs::quickEdit(this, _context, _viewModel, row->task),
                      _context.log(), QStringLiteral("Plantrail quick edit failed"));
    });
    connect(open, &QAction::triggered, this, [this, row] {
        plantrail_tasks::openFullTaskPage(this, _context, _viewModel, row->task);
    });
    connect(archive, &QAction::triggered, this, [this, row] {
        fireAndForget(archiveTaskDialog(row->task.trimmedId()), _context.log(),
                      QStringLiteral("Plantrail task not archived"));
    });
    cells->addWidget(row->menu);
    // A task row opens as a board card does, and like the card not while its move is in flight.
    _keyboardRows->addRow(
        row->proper,
        [this, row] {
            if (!_viewModel.isTaskMovePending(row->task.trimmedId()))
                plantrail_tasks::openFullTaskPage(this, _context, _viewModel, row->task);
        },
        [row] { popupButtonMenu(row->menu); });
    // After the keyboard's own filter, so that this one sees a row's keys first.
    row->proper->installEventFilter(this);
    properLayout->addLayout(cells);
    properLayout->addWidget(plantrail_ui::divider(row->proper));
    top->addWidget(row->proper, 1);
    outer->addLayout(top);
    _rows.insert(key, row);
    return *row;
}

void PlantrailListTab::dropRow(const QString &key)
{
    Row *row = _rows.take(key);
    if (!row)
        return;
    delete row->widget;
    delete row;
}

// Brings a row to the state of `task`, touching labels, due colour and fade just where they differ
// from what was last drawn. That makes it cheap to call on every made row at each sync().
void PlantrailListTab::syncRow(Row &row, const PlantrailMap &task)
{
    const QString taskId = task.trimmedId();
    const bool pending = _viewModel.isTaskMovePending(taskId);
    // A task without an id can't unfold, as its fold state and subtasks are both looked up by id.
    const bool expanded = _taskExpanded.value(taskId, false) && !taskId.isEmpty();
    const bool fresh = !row.synced;
    row.synced = true;
    if (fresh || !(task == row.task)) {
        row.task = task;
        row.name->setFullText(task.text("name"));
        row.assignee->setFullText(plantrail_board::assigneeLabel(task));
        row.due->setFullText(plantrail_board::dueDateLabel(task));
        row.priority->setFullText(plantrail_board::priorityLabel(task));
    }
    // Checked apart from the task comparison, because a due date can become overdue when the day
    // changes while the task stays the same.
    const bool overdue = plantrail_board::isDueDateOverdue(task, _context.clock().today());
    if (overdue != row.overdue || fresh) {
        row.overdue = overdue;
        // Clearing the label's own sheet lets the shared row sheet colour it again. The check for
        // an empty sheet avoids a needless restyle of a row that has just been made.
        if (overdue)
            plantrail_ui::setErrorColor(row.due);
        else if (!row.due->styleSheet().isEmpty())
            row.due->setStyleSheet(QString());
        plantrail_ui::setBold(row.due, overdue);
    }
    row.fold->setEnabled(!taskId.isEmpty());
    setFolded(row.fold, expanded, text(_context, "plantrail.screen.listTab.foldSubtasks"),
              text(_context, "plantrail.screen.listTab.unfoldSubtasks"));
    row.menu->setEnabled(!taskId.isEmpty() && !pending);
    // A new row starts as not pending, so an ordinary one skips this block and gets no effect at
    // all.
    if (pending != row.pending) {
        row.pending = pending;
        // The fade exists only while a move is in flight or the row comes back from it.
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(row.proper->graphicsEffect());
        if (!fade) {
            fade = new QGraphicsOpacityEffect(row.proper);
            fade->setOpacity(1.0);
            row.proper->setGraphicsEffect(fade);
        }
        // An animation stopped early doesn't emit finished(), so a fade-back cut short by a new
        // move leaves the effect in place for the next animation.
        if (row.fadeAnimation)
            row.fadeAnimation->stop();
        // A row made while its task is already moving, such as one scrolled back into view, takes
        // the faded look at once instead of appearing to start the move anew.
        if (fresh) {
            fade->setOpacity(0.65);
        } else {
            auto *animation = new QPropertyAnimation(fade, "opacity", fade);
            animation->setDuration(120);
            // Starting from the present opacity avoids a jump on reversal: a fade caught at 0.8
            // goes from 0.8 back to 1.0.
            animation->setStartValue(fade->opacity());
            animation->setEndValue(pending ? 0.65 : 1.0);
            if (!pending) {
                QWidget *proper = row.proper;
                connect(animation, &QPropertyAnimation::finished, proper,
                        [proper] { proper->setGraphicsEffect(nullptr); });
            }
            row.fadeAnimation = animation;
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    // Subtasks exist just while the row is unfolded, so folded rows cost no extra widgets. They
    // join the row's own layout, which is how the row's height comes to include them.
    if (expanded && !row.subtasks) {
        row.subtasks = new PlantrailInlineSubtasks(_context, _viewModel, taskId,
                                                   subtaskNameFor(taskId), row.widget);
        row.widget->layout()->addWidget(row.subtasks);
    } else if (!expanded && row.subtasks) {
        delete row.subtasks;
        row.subtasks = nullptr;
    }
    if (row.subtasks)
        row.subtasks->sync();
}

// Goes from the row's key to its task's id before reading the fold state, since the two differ for
// repeated ids. An unknown key counts as folded.
bool PlantrailListTab::isUnfolded(const QString &key) const
{
    const auto found = _taskOf.constFind(key);
    if (found == _taskOf.constEnd())
        return false;
    const QString taskId = found->trimmedId();
    return !taskId.isEmpty() && _taskExpanded.value(taskId, false);
}

// Rebuilds the tables from the view model, then updates or removes the widgets already made. Fold
// states are read from their maps each time, so calling it again with unchanged data is harmless.
void PlantrailListTab::sync()
{
    // With no project chosen the tables and rows stay as they were behind the placeholder page,
    // until the next sync() that finds a project.
    if (_viewModel.selectedProjectId().value_or(QString()).trimmed().isEmpty()) {
        _pages->setCurrentWidget(_noProject);
        return;
    }
    const QList<plantrail_board::ListGroup> groups =
        plantrail_board::listGroups(_viewModel.columns(), _viewModel.tasks());
    QHash<QString, PlantrailMap> taskOf;
    QHash<QString, QString> groupOfRow;
    QList<Slot> slots;
    QHash<QString, int> slotOf;
    QSet<QString> liveGroups;
    QStringList groupOrder;
    for (const plantrail_board::ListGroup &listGroup : groups) {
        Group &group = groupFor(listGroup.columnId);
        liveGroups.insert(listGroup.columnId);
        groupOrder << listGroup.columnId;
        group.expanded = _columnExpanded.value(listGroup.columnId, true);
        setFolded(group.fold, group.expanded, text(_context, "plantrail.screen.listTab.foldStatus"),
                  text(_context, "plantrail.screen.listTab.unfoldStatus"));
        group.title->setText(plantrail_board::listColumnName(_viewModel.columns(), listGroup.columnId)
                                 .value_or(text(_context, "plantrail.unassigned")));
        group.count->setText(QString::number(listGroup.tasks.size()));
        plantrail_ui::setPill(group.count);
        group.body->setVisible(group.expanded);
        group.order.clear();
        for (const PlantrailMap &task : listGroup.tasks) {
            // Keys must be unique although ids may repeat or be empty: a second task with id 7
            // gets the key 7#, a third 7##, and a second task without an id gets #.
            QString key = task.trimmedId();
            while (taskOf.contains(key))
                key += u'#';
            taskOf.insert(key, task);
            groupOfRow.insert(key, listGroup.columnId);
            group.order << key;
            // Tasks in a folded group get no slot, so a key's absence from `_slotOf` tells the
            // other methods that its group is folded. Slots are added in display order, which
            // makes their tops rise along the list.
            if (group.expanded) {
                slotOf.insert(key, int(slots.size()));
                slots.append(Slot{key});
            }
        }
    }
    // These go in before any row is touched: rowFor() finds the parent through `_groupOfRow`, and
    // isUnfolded() reads `_taskOf`.
    _taskOf = std::move(taskOf);
    _groupOfRow = std::move(groupOfRow);
    _slots = std::move(slots);
    _slotOf = std::move(slotOf);
    _groupOrder = groupOrder;
    // Made rows follow their task: gone, moved to another group, or changed in place.
    for (auto it = _rows.begin(); it != _rows.end();) {
        const auto task = _taskOf.constFind(it.key());
        if (task == _taskOf.constEnd()) {
            delete (*it)->widget;
            delete *it;
            it = _rows.erase(it);
            continue;
        }
        // The group is certain to exist, as groupFor() ran above for each listed column.
        // Reparenting hides the widget; realize() shows it again at its new place.
        QWidget *body = _groups.value(_groupOfRow.value(it.key()))->body;
        if ((*it)->widget->parentWidget() != body)
            (*it)->widget->setParent(body);
        syncRow(**it, *task);
        ++it;
    }
    // An unfolded row keeps its subtasks and their operations, wherever the list is scrolled.
    for (auto it = _taskOf.cbegin(); it != _taskOf.cend(); ++it) {
        if (!_rows.contains(it.key()) && isUnfolded(it.key()))
            syncRow(rowFor(it.key()), *it);
    }
    // Groups go last, after rows have moved to their new bodies. Deleting a group's widget deletes
    // its children too, and a row still inside would leave `_rows` pointing at a dead widget.
    for (auto it = _groups.begin(); it != _groups.end();) {
        if (!liveGroups.contains(it.key())) {
            delete (*it)->widget;
            delete *it;
            it = _groups.erase(it);
        } else {
            ++it;
        }
    }
    _pages->setCurrentIndex(groups.isEmpty() ? 1 : 2);
    relayout();
}

// Measures one real folded row and uses its height for all of them, so hundreds of rows get places
// without being made. If every slot is unfolded and nothing is cached it returns 0, which no slot
// then needs. A sample row out of view is removed by the next realize().
int PlantrailListTab::foldedRowHeight()
{
    if (_rowHeight > 0)
        return _rowHeight;
    for (const Slot &slot : std::as_const(_slots)) {
        if (isUnfolded(slot.key))
            continue;
        Row &row = rowFor(slot.key);
        syncRow(row, _taskOf.value(slot.key));
        // Applies the style first, since the size hint depends on its font and margins.
        row.widget->ensurePolished();
        _rowHeight = row.widget->sizeHint().height();
        break;
    }
    return _rowHeight;
}

// Gives each slot its top and height and sizes the content to match. Resizing the content can show
// the scroll bar and so resize the viewport, which would call back in here; the flag drops such
// calls.
void PlantrailListTab::relayout()
{
    if (_relayingOut)
        return;
    _relayingOut = true;
    const int width = std::max(0, _scroll->viewport()->width() - kContentRightMargin);
    const int folded = foldedRowHeight();
    _columnTitles->setGeometry(0, 0, width, _columnTitles->sizeHint().height());
    int y = _columnTitles->height() + kContentSpacing;
    for (const QString &id : std::as_const(_groupOrder)) {
        Group &group = *_groups.value(id);
        const int headerHeight = group.header->sizeHint().height();
        group.header->setGeometry(0, 0, width, headerHeight);
        int bodyHeight = 0;
        if (group.expanded) {
            // Slot tops count from the content's top. With titles 20 px high, a header of 32 and
            // rows of 40, the first group starts at 28 and its rows at 60 and 100; its body is 80
            // high, so the next group starts at 28 + 112 + 8 = 148.
            for (const QString &key : std::as_const(group.order)) {
                Slot &slot = _slots[_slotOf.value(key)];
                const Row *row = _rows.value(key);
                slot.top = y + headerHeight + bodyHeight;
                // An unfolded row is measured at the real width because its subtasks set its
                // height; the rest share the folded height without needing a widget.
                slot.height = row && row->subtasks ? heightAt(row->widget, width) : folded;
                bodyHeight += slot.height;
            }
        }
        group.body->setGeometry(0, headerHeight, width, bodyHeight);
        group.widget->setGeometry(0, y, width, headerHeight + bodyHeight);
        y += headerHeight + bodyHeight + kContentSpacing;
    }
    // The last spacing stands for the content's bottom margin.
    _content->resize(_scroll->viewport()->width(), std::max(y, _scroll->viewport()->height()));
    // Cleared before the call below, which returns at once while the flag is set.
    _relayingOut = false;
    realize();
}

void PlantrailListTab::realize()
{
    if (_relayingOut)
        return;
    const int width = std::max(0, _scroll->viewport()->width() - kContentRightMargin);
    const int seen = _scroll->viewport()->height();
    // A view 600 px high scrolled to 1000 covers 700 to 1900.
    const int at = _scroll->verticalScrollBar()->value();
    // A margin of half a view on either side: a wheel step finds its rows already there.
    const int from = at - seen / 2;
    const int to = at + seen + seen / 2;
    const auto [first, last] = plantrail_lazy::slotsWithin(_slots, from, to);

    QSet<QString> near;
    for (auto it = first; it != last; ++it)
        near.insert(it->key);
    // Kept wherever the list has scrolled to: unfolded rows, the row holding the focus, and the
    // rows a folded group had made, hidden with it.
    const QWidget *focus = QApplication::focusWidget();
    for (auto it = _rows.begin(); it != _rows.end();) {
        const Row *row = *it;
        // Deleting an unfolded row would end the work of its subtasks, and deleting the focused
        // one would lose the keyboard's place. The `_slotOf` test is what spares the rows of
        // folded groups.
        if (near.contains(it.key()) || row->subtasks || !_slotOf.contains(it.key()) ||
            row->widget->isAncestorOf(focus)) {
            ++it;
        } else {
            // The widget goes first, as its handlers still point to the Row.
            delete row->widget;
            delete row;
            it = _rows.erase(it);
        }
    }
    for (const QString &key : std::as_const(near)) {
        if (!_rows.contains(key))
            syncRow(rowFor(key), _taskOf.value(key));
    }

    // Places, and the keyboard's order down the groups and their rows as they are shown.
    QWidget *previous = nullptr;
    // `near` is a set without order, so placing and tab order need this separate walk in display
    // order. The first call passes null, which Qt ignores.
    for (const QString &id : std::as_const(_groupOrder)) {
        const Group &group = *_groups.value(id);
        QWidget::setTabOrder(previous, group.fold);
        previous = group.fold;
        if (!group.expanded)
            continue;
        // Slots count from the content's top but rows are children of the body, so the body's
        // offset comes off: a slot top of 100 in a body at 60 puts the row at 40.
        const int bodyTop = group.widget->y() + group.body->y();
        for (const QString &key : group.order) {
            Row *row = _rows.value(key);
            if (!row)
                continue;
            const Slot &slot = _slots[_slotOf.value(key)];
            row->widget->setGeometry(0, slot.top - bodyTop, width, slot.height);
            // Needed for rows just made or moved to another group, which start out hidden.
            row->widget->show();
            QWidget::setTabOrder(previous, row->fold);
            QWidget::setTabOrder(row->fold, row->proper);
            QWidget::setTabOrder(row->proper, row->menu);
            previous = row->menu;
        }
    }
}

// Watches four kinds of object. The viewport and content are matched by pointer, but bodies and
// rows by object name, since there are many; renaming them where they are made would silently end
// their handling here. No event is consumed.
bool PlantrailListTab::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (watched == _scroll->viewport()) {
        if (type == QEvent::Resize)
            relayout();
    } else if (watched == _content) {
        if (type == QEvent::FontChange || type == QEvent::StyleChange) {
            // The cached height belongs to the old font or style, and relayout() would reuse it if
            // it weren't cleared first.
            _rowHeight = 0;
            relayout();
        }
    } else if (watched->objectName() == u"plantrailListGroupBody") {
        if (type == QEvent::LayoutRequest)
            relayout();
    } else if (watched->objectName() == u"plantrailListTaskRow") {
        auto *row = static_cast<QWidget *>(watched);
        // The keyboard walks to a row in view, where its neighbours are made.
        if (type == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
            _scroll->ensureWidgetVisible(row, 0, 0);
        else if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // The row may have been scrolled far away while it kept the focus. Scrolling back runs
            // realize(), so its neighbours exist by the time the keyboard's own filter looks for
            // them.
            if (key == Qt::Key_Up || key == Qt::Key_Down)
                _scroll->ensureWidgetVisible(row, 0, 0);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The choice is stored by column id and outlives the group's widgets, so a column that empties and
// later returns keeps its state.
void PlantrailListTab::setColumnExpanded(const QString &columnId, bool expanded)
{
    _columnExpanded.insert(columnId, expanded);
    sync();
}

// Expects a trimmed id, because every lookup in the map uses the task's trimmed one.
void PlantrailListTab::setTaskExpanded(const QString &taskId, bool expanded)
{
    _taskExpanded.insert(taskId, expanded);
    sync();
}

// Gives the keyboard its rows from top to bottom. Slots without a made row are skipped, so the
// answer changes as the list scrolls.
QList<QWidget *> PlantrailListTab::shownRowWidgets() const
{
    QList<QWidget *> rows;
    for (const Slot &slot : _slots) {
        if (const Row *row = _rows.value(slot.key))
            rows.append(row->proper);
    }
    return rows;
}

// Null means that no row is made at present, not that the task is absent; scrollToTask() makes the
// row first.
QWidget *PlantrailListTab::rowWidget(const QString &taskId) const
{
    const Row *row = _rows.value(taskId.trimmed());
    return row ? row->widget : nullptr;
}

// Returns null for an unknown task and for one in a folded group, as neither has a slot.
QWidget *PlantrailListTab::scrollToTask(const QString &taskId)
{
    const int at = _slotOf.value(taskId.trimmed(), -1);
    if (at < 0)
        return nullptr;
    const Slot &slot = _slots[at];
    QScrollBar *bar = _scroll->verticalScrollBar();
    bar->setValue(plantrail_lazy::scrolledToShow(bar->value(), _scroll->viewport()->height(), slot.top, slot.height));
    // Called outright because the scroll bar signals nothing when its value stays the same, and
    // the row must exist before it is returned.
    realize();
    return rowWidget(slot.key);
}

QStringList PlantrailListTab::shownGroups() const
{
    return _groupOrder;
}

// Null when the row is folded or not made. Unlike rowWidget(), it takes the id as given, without
// trimming.
PlantrailInlineSubtasks *PlantrailListTab::inlineSubtasks(const QString &taskId) const
{
    const Row *row = _rows.value(taskId);
    return row ? row->subtasks : nullptr;
}

// The id is taken by value because the coroutine goes on after the caller's argument is gone,
// waiting for the dialog to close.
QCoro::Task<> PlantrailListTab::archiveTaskDialog(QString taskId)
{
    taskId = taskId.trimmed();
    if (taskId.isEmpty())
        co_return;
    PlantrailViewModel &model = _viewModel;
    auto *dialog = new PlantrailBusyConfirmDialog(
        _context, text(_context, "plantrail.screen.listTab.archiveTitle"),
        text(_context, "plantrail.screen.listTab.archiveText"), text(_context, "plantrail.screen.delete"),
        text(_context, "plantrail.screen.listTab.archiveFailed"),
        [&model, taskId]() { return model.archiveTask(taskId); });
    dialog->setObjectName(QStringLiteral("plantrailListArchiveDialog"));
    co_await DialogHost::openAndWait(this, dialog);
}

} // namespace palvero
