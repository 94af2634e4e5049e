#include "views/desktop/plantrail/plantrail_list_tab.h"

#include "global/engine_context.h"
#include "toolkit/clock.h"
#include "toolkit/dialog_host.h"
#include "toolkit/row_actions.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_board_rules.h"
#include "views/desktop/plantrail/plantrail_inline_subtasks.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_task_dialogs.h"
#include "views/desktop/plantrail/plantrail_task_helpers.h"

#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace list_tab_parts {

using plantrail_board::kUnassignedId;
using plantrail_ui::text;

QToolButton *foldButton(QWidget *parent, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(32, 32);
    button->setAutoRaise(true);
    return button;
}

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
    QSizePolicy keep = fold->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    fold->setSizePolicy(keep);
    fold->hide();
    line->addWidget(fold);
    auto *cells = new QHBoxLayout;
    cells->setSpacing(8);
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

struct PlantrailListTab::Row {
    QWidget *widget = nullptr;
    QToolButton *fold = nullptr;
    QWidget *proper = nullptr;
    QGraphicsOpacityEffect *fade = nullptr;
    QPropertyAnimation *fadeAnimation = nullptr;
    ElidedLabel *name = nullptr;
    ElidedLabel *assignee = nullptr;
    ElidedLabel *due = nullptr;
    ElidedLabel *priority = nullptr;
    QToolButton *menu = nullptr;
    PlantrailInlineSubtasks *subtasks = nullptr;
    PlantrailMap task;
    bool pending = false;
    bool overdue = false;
};

struct PlantrailListTab::Group {
    QWidget *widget = nullptr;
    QToolButton *fold = nullptr;
    QLabel *title = nullptr;
    QLabel *count = nullptr;
    QWidget *body = nullptr;
    QVBoxLayout *bodyLayout = nullptr;
    QStringList order;
};

PlantrailListTab::PlantrailListTab(EngineContext &context, PlantrailViewModel &viewModel,
                                   Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _callbacks(std::move(callbacks)),
      _pages(new QStackedWidget(this)),
      _noProject(new plantrail_ui::ContentPlaceholder(text(context, "plantrail.screen.list"),
                                                      text(context, "plantrail.screen.listTab.noProject"))),
      _noTasks(new plantrail_ui::ContentPlaceholder(text(context, "plantrail.screen.list"),
                                                    text(context, "plantrail.screen.listTab.noTasks"))),
      _content(new QWidget), _contentLayout(new QVBoxLayout(_content)),
      _keyboardRows(new KeyboardRows([this] { return shownRowWidgets(); }, this))
{
    setObjectName(QStringLiteral("plantrailListTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    auto *toolbar = new QHBoxLayout;
    toolbar->addStretch(1);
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
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("plantrailListScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _contentLayout->setContentsMargins(0, 0, 8, 8);
    _contentLayout->setSpacing(8);
    _columnTitles = columnTitles(_content, context);
    _contentLayout->addWidget(_columnTitles);
    _contentLayout->addStretch(1);
    scroll->setWidget(_content);
    _pages->addWidget(_noProject);
    _pages->addWidget(_noTasks);
    _pages->addWidget(scroll);
    auto *toolbarHost = new QWidget(this);
    toolbarHost->setObjectName(QStringLiteral("plantrailListToolbar"));
    toolbarHost->setLayout(toolbar);
    layout->addWidget(toolbarHost);
    layout->addWidget(_pages, 1);
    sync();
}

PlantrailListTab::~PlantrailListTab()
{
    for (Row *row : std::as_const(_rows))
        delete row;
    for (Group *group : std::as_const(_groups))
        delete group;
}

std::shared_ptr<QString> PlantrailListTab::subtaskNameFor(const QString &taskId)
{
    const QString key = taskId.trimmed();
    auto &name = _subtaskNames[key];
    if (!name)
        name = std::make_shared<QString>();
    return name;
}

PlantrailListTab::Group &PlantrailListTab::groupFor(const QString &columnId)
{
    if (Group *group = _groups.value(columnId))
        return *group;
    auto *group = new Group;
    group->widget = new QWidget(_content);
    group->widget->setObjectName(QStringLiteral("list-group-") + columnId);
    auto *layout = new QVBoxLayout(group->widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    group->fold = foldButton(group->widget, QStringLiteral("plantrailListGroupFold"));
    connect(group->fold, &QToolButton::clicked, this, [this, columnId] {
        setColumnExpanded(columnId, !_columnExpanded.value(columnId, true));
    });
    header->addWidget(group->fold);
    group->title = new QLabel(group->widget);
    group->title->setObjectName(QStringLiteral("plantrailListGroupTitle"));
    group->title->setTextFormat(Qt::PlainText);
    plantrail_ui::setBold(group->title);
    header->addWidget(group->title);
    group->count = new QLabel(group->widget);
    group->count->setObjectName(QStringLiteral("plantrailListGroupCount"));
    group->count->setFixedHeight(20);
    group->count->setAlignment(Qt::AlignCenter);
    header->setSpacing(8);
    header->addWidget(group->count, 0, Qt::AlignVCenter);
    header->addStretch(1);
    layout->addLayout(header);
    group->body = new QWidget(group->widget);
    group->bodyLayout = new QVBoxLayout(group->body);
    group->bodyLayout->setContentsMargins(0, 0, 0, 0);
    group->bodyLayout->setSpacing(0);
    layout->addWidget(group->body);
    _groups.insert(columnId, group);
    return *group;
}

PlantrailListTab::Row &PlantrailListTab::rowFor(const QString &taskId)
{
    if (Row *row = _rows.value(taskId))
        return *row;
    auto *row = new Row;
    row->widget = new QWidget(_content);
    row->widget->setObjectName(QStringLiteral("list-task-") + taskId);
    auto *outer = new QVBoxLayout(row->widget);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    row->fold = foldButton(row->widget, QStringLiteral("plantrailListTaskFold"));
    connect(row->fold, &QToolButton::clicked, this, [this, taskId] {
        setTaskExpanded(taskId, !_taskExpanded.value(taskId, false));
    });
    top->addWidget(row->fold);
    row->proper = new QWidget(row->widget);
    row->proper->setObjectName(QStringLiteral("plantrailListTaskRow"));
    row->fade = new QGraphicsOpacityEffect(row->proper);
    row->fade->setOpacity(1.0);
    row->proper->setGraphicsEffect(row->fade);
    row->fadeAnimation = new QPropertyAnimation(row->fade, "opacity", row->proper);
    row->fadeAnimation->setDuration(120);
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
    row->menu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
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
    properLayout->addLayout(cells);
    properLayout->addWidget(plantrail_ui::divider(row->proper));
    top->addWidget(row->proper, 1);
    outer->addLayout(top);
    _rows.insert(taskId, row);
    return *row;
}

void PlantrailListTab::syncRow(Row &row, const PlantrailMap &task)
{
    const QString taskId = task.trimmedId();
    const bool pending = _viewModel.isTaskMovePending(taskId);
    const bool expanded = _taskExpanded.value(taskId, false) && !taskId.isEmpty();
    if (!(task == row.task) || row.name->fullText().isEmpty()) {
        row.task = task;
        row.name->setFullText(task.text("name"));
        row.assignee->setFullText(plantrail_board::assigneeLabel(task));
        row.due->setFullText(plantrail_board::dueDateLabel(task));
        row.priority->setFullText(plantrail_board::priorityLabel(task));
    }
    const bool overdue = plantrail_board::isDueDateOverdue(task, _context.clock().today());
    if (overdue != row.overdue || row.due->styleSheet().isEmpty()) {
        row.overdue = overdue;
        if (overdue)
            plantrail_ui::setErrorColor(row.due);
        else
            row.due->setStyleSheet(QStringLiteral("color: palette(text);"));
        plantrail_ui::setBold(row.due, overdue);
    }
    row.fold->setEnabled(!taskId.isEmpty());
    setFolded(row.fold, expanded, text(_context, "plantrail.screen.listTab.foldSubtasks"),
              text(_context, "plantrail.screen.listTab.unfoldSubtasks"));
    row.menu->setEnabled(!taskId.isEmpty() && !pending);
    if (pending != row.pending) {
        row.pending = pending;
        row.fadeAnimation->stop();
        row.fadeAnimation->setStartValue(row.fade->opacity());
        row.fadeAnimation->setEndValue(pending ? 0.65 : 1.0);
        row.fadeAnimation->start();
    }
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

void PlantrailListTab::sync()
{
    if (_viewModel.selectedProjectId().value_or(QString()).trimmed().isEmpty()) {
        _pages->setCurrentWidget(_noProject);
        return;
    }
    const QList<plantrail_board::ListGroup> groups =
        plantrail_board::listGroups(_viewModel.columns(), _viewModel.tasks());
    QSet<QString> liveRows;
    QSet<QString> liveGroups;
    QStringList groupOrder;
    for (const plantrail_board::ListGroup &listGroup : groups) {
        Group &group = groupFor(listGroup.columnId);
        liveGroups.insert(listGroup.columnId);
        groupOrder << listGroup.columnId;
        const bool expanded = _columnExpanded.value(listGroup.columnId, true);
        setFolded(group.fold, expanded, text(_context, "plantrail.screen.listTab.foldStatus"),
                  text(_context, "plantrail.screen.listTab.unfoldStatus"));
        group.title->setText(plantrail_board::listColumnName(_viewModel.columns(), listGroup.columnId)
                                 .value_or(text(_context, "plantrail.unassigned")));
        group.count->setText(QString::number(listGroup.tasks.size()));
        plantrail_ui::setPill(group.count);
        group.body->setVisible(expanded);
        QStringList order;
        for (const PlantrailMap &task : listGroup.tasks) {
            QString key = task.trimmedId();
            while (liveRows.contains(key))
                key += u'#';
            liveRows.insert(key);
            order << key;
            syncRow(rowFor(key), task);
        }
        if (order != group.order) {
            group.order = order;
            while (group.bodyLayout->count() > 0)
                delete group.bodyLayout->takeAt(0);
            for (const QString &key : std::as_const(order))
                group.bodyLayout->addWidget(_rows.value(key)->widget);
        }
    }
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (!liveRows.contains(it.key())) {
            delete (*it)->widget;
            delete *it;
            it = _rows.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _groups.begin(); it != _groups.end();) {
        if (!liveGroups.contains(it.key())) {
            // Its rows moved to other groups or were dropped above.
            for (Row *row : std::as_const(_rows)) {
                if (row->widget->parentWidget() == (*it)->body)
                    row->widget->setParent(_content);
            }
            delete (*it)->widget;
            delete *it;
            it = _groups.erase(it);
        } else {
            ++it;
        }
    }
    if (groupOrder != _groupOrder) {
        _groupOrder = groupOrder;
        while (_contentLayout->count() > 0)
            delete _contentLayout->takeAt(0);
        _contentLayout->addWidget(_columnTitles);
        for (const QString &id : std::as_const(groupOrder))
            _contentLayout->addWidget(_groups.value(id)->widget);
        _contentLayout->addStretch(1);
    }
    _pages->setCurrentIndex(groups.isEmpty() ? 1 : 2);
}

void PlantrailListTab::setColumnExpanded(const QString &columnId, bool expanded)
{
    _columnExpanded.insert(columnId, expanded);
    sync();
}

void PlantrailListTab::setTaskExpanded(const QString &taskId, bool expanded)
{
    _taskExpanded.insert(taskId, expanded);
    sync();
}

QList<QWidget *> PlantrailListTab::shownRowWidgets() const
{
    QList<QWidget *> rows;
    for (const QString &groupId : _groupOrder) {
        if (const Group *group = _groups.value(groupId)) {
            for (const QString &key : group->order) {
                if (const Row *row = _rows.value(key))
                    rows.append(row->proper);
            }
        }
    }
    return rows;
}

QStringList PlantrailListTab::shownGroups() const
{
    return _groupOrder;
}

PlantrailInlineSubtasks *PlantrailListTab::inlineSubtasks(const QString &taskId) const
{
    const Row *row = _rows.value(taskId);
    return row ? row->subtasks : nullptr;
}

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
