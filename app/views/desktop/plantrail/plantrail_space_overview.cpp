/*
 * Shows one space as three cards: its projects, its files grouped by project, and the workload of
 * each project. The constructor builds the widgets, fills them from what the view model already
 * holds and queues the first loads for a later turn of the event loop. The loaders called here do
 * not touch the widgets; their results appear when sync() reads the view model again and redraws
 * the title and the cards. The current space id decides which cached data is read. Clicks, keys
 * and menus on a project row end in one handler, which calls the host or opens a dialog.
 */
#include "views/desktop/plantrail/plantrail_space_overview.h"

#include "global/engine_context.h"
#include "toolkit/flow_layout.h"
#include "toolkit/mounted.h"
#include "toolkit/row_actions.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_screen_logic.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_edit_dialogs.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_workload_card.h"

#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace overview_parts {

using namespace plantrail_ui;

// The project id sits in the first user role of a resource item, and syncResources() uses the next
// two for the label and the count text. The code that opens a group reads the id back by this
// role, so both sides must keep the same one.
constexpr int kProjectIdRole = Qt::UserRole;

// Callers pass a LineIcon or a PlantrailScreenIcon, and both convert to Shape. The button belongs
// to parent but is in no layout yet, so the caller has to add it.
QToolButton *iconButton(QWidget *parent, const plantrail_icons::Shape &icon, const QString &tip,
                        const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    plantrail_icons::setIcon(button, icon);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

/// A card with a bold title row; the caller adds the buttons and the body.
struct Card {
    QFrame *frame;
    QHBoxLayout *header;
    // The frame's own layout, which already holds the header as its first item, so whatever is
    // added here lands below the title row.
    QVBoxLayout *body;
};

Card makeCard(QWidget *parent, const QString &title, const QString &name)
{
    QFrame *frame = card(parent);
    frame->setObjectName(name);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *label = new QLabel(title, frame);
    setBold(label);
    // The title takes the spare width, so buttons added to the header later line up at the right
    // edge.
    header->addWidget(label, 1);
    layout->addLayout(header);
    return {frame, header, layout};
}

// Starts hidden, so a message appears when one of the sync methods finds a reason for it and not
// before.
QLabel *hiddenLabel(QWidget *parent, const QString &name, const QString &text = {})
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->hide();
    return label;
}

/// A project row of the overview: click opens it, the menu opens, edits or deletes it.
class ProjectRow final : public QWidget {
public:
    // The row keeps the action callback and its menu button, not the project itself, so the
    // callback must know which project it stands for. A click, Enter and the menu all reach it
    // with a word such as "open".
    ProjectRow(EngineContext &context, const PlantrailMap &project,
               std::function<void(const QString &)> action, QWidget *parent)
        : QWidget(parent), _action(std::move(action))
    {
        setObjectName(QStringLiteral("plantrailOverviewProject_") + project.trimmedId());
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 4, 0, 4);
        layout->addWidget(plantrail_icons::picture(this, PlantrailScreenIcon::viewKanban,
                                                   plantrail_icons::Ink::muted, 20),
                          0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = new ElidedLabel(this);
        name->setObjectName(QStringLiteral("plantrailProjectName"));
        name->setFullText(project.text("name"));
        texts->addWidget(name);
        // Key and description take a line each and a blank one is dropped: key "OPS" with
        // description "Daily work" gives two lines, a blank key gives one. With both blank no
        // label is made and the row shows just the name.
        QStringList parts;
        for (const char *key : {"project_key", "description"}) {
            const QString part = project.text(key).trimmed();
            if (!part.isEmpty())
                parts.append(part);
        }
        if (!parts.isEmpty()) {
            auto *subtitle = new ElidedLabel(this);
            subtitle->setObjectName(QStringLiteral("plantrailProjectSubtitle"));
            subtitle->setMaximumLines(2);
            subtitle->setFullText(parts.join(u'\n'));
            setMuted(subtitle);
            texts->addWidget(subtitle);
        }
        layout->addLayout(texts, 1);
        _menu = actionMenuButton(this, context, [this](const QString &value) { _action(value); });
        layout->addWidget(_menu);
    }

    /// A click, Enter and the menu key, for the overview to hand to its keyboard rows.
    void open() { _action(QStringLiteral("open")); }
    void showMenu() { popupButtonMenu(_menu); }

private:
    std::function<void(const QString &)> _action;
    QToolButton *_menu;
};

} // namespace overview_parts

using namespace overview_parts;

// The id is trimmed here and in setSpaceId() because the sync methods compare it with trimmed ids.
// The host may leave any callback empty, as each is tested before it is called.
PlantrailSpaceOverview::PlantrailSpaceOverview(EngineContext &context, PlantrailViewModel &viewModel,
                                               QString spaceId, PlantrailOverviewCallbacks callbacks,
                                               QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _spaceId(spaceId.trimmed()),
      _callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("plantrailSpaceOverview"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("plantrailOverviewScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    // Made without a parent, because the scroll area takes ownership in setWidget().
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    _title = new QLabel(page);
    _title->setObjectName(QStringLiteral("plantrailOverviewTitle"));
    _title->setProperty("styleRole", QStringLiteral("titleLarge"));
    header->addWidget(_title, 1);
    _members = iconButton(page, PlantrailScreenIcon::group,
                          plantrail_ui::text(_context, "plantrail.screen.members"),
                          QStringLiteral("plantrailOverviewMembers"));
    connect(_members, &QToolButton::clicked, this, [this] {
        if (_callbacks.onManageMembers)
            _callbacks.onManageMembers();
    });
    header->addWidget(_members);
    layout->addLayout(header);

    // Projects.
    Card projects = makeCard(page, plantrail_ui::text(_context, "plantrail.screen.projects"),
                             QStringLiteral("plantrailProjectsCard"));
    _projectsCard = projects.frame;
    auto *newProject = iconButton(_projectsCard, LineIcon::add,
                                  plantrail_ui::text(_context, "plantrail.screen.newProjectButton"),
                                  QStringLiteral("plantrailNewProject"));
    connect(newProject, &QToolButton::clicked, this, [this] {
        if (_callbacks.onCreateProject)
            _callbacks.onCreateProject();
    });
    auto *reloadProjects =
        iconButton(_projectsCard, LineIcon::refresh,
                   plantrail_ui::text(_context, "plantrail.screen.reloadProjects"),
                   QStringLiteral("plantrailReloadProjects"));
    // The button passes true where loadAll() leaves the argument at its default. The coroutine
    // runs detached: a failure that escapes it is logged under this text, while the error the user
    // sees is read from the view model in syncProjects().
    connect(reloadProjects, &QToolButton::clicked, this, [this] {
        fireAndForget(_viewModel.loadProjectsForSpace(_spaceId, true), _context.log(),
                      QStringLiteral("Plantrail projects not loaded"));
    });
    projects.header->addWidget(newProject);
    projects.header->addWidget(reloadProjects);
    _projectsError = hiddenLabel(_projectsCard, QStringLiteral("plantrailProjectsError"));
    _projectsEmpty = hiddenLabel(_projectsCard, QStringLiteral("plantrailProjectsEmpty"),
                                 plantrail_ui::text(_context, "plantrail.screen.noProjects"));
    projects.body->addWidget(_projectsError);
    projects.body->addWidget(_projectsEmpty);
    _projectRows = new QVBoxLayout;
    _projectRows->setSpacing(0);
    // The rows are collected anew from the layout at each call, so the keyboard follows the order
    // on screen and no second list has to be kept in step with rebuilds. This object must exist
    // before sync() runs, since syncProjects() registers its new rows with it.
    _keyboardRows = new KeyboardRows(
        [this] {
            QList<QWidget *> rows;
            for (int at = 0; at < _projectRows->count(); ++at) {
                // The layout also holds dividers, which the cast filters out. It has to be a
                // dynamic_cast, as ProjectRow has no Q_OBJECT macro and qobject_cast needs one.
                if (auto *row = dynamic_cast<ProjectRow *>(_projectRows->itemAt(at)->widget()))
                    rows.append(row);
            }
            return rows;
        },
        this);
    projects.body->addLayout(_projectRows);
    _projectsVeil = new LoadingOverlay(
        _projectsCard, plantrail_ui::text(_context, "plantrail.screen.loadingProjects"), 360);
    layout->addWidget(_projectsCard);

    // Resources.
    Card resources = makeCard(page, plantrail_ui::text(_context, "plantrail.tab.resources"),
                              QStringLiteral("plantrailResourcesCard"));
    _resourcesCard = resources.frame;
    auto *reloadResources =
        iconButton(_resourcesCard, LineIcon::refresh,
                   plantrail_ui::text(_context, "plantrail.screen.reloadResources"),
                   QStringLiteral("plantrailReloadResources"));
    connect(reloadResources, &QToolButton::clicked, this, [this] {
        fireAndForget(_viewModel.loadSpaceAttachments(_spaceId, true), _context.log(),
                      QStringLiteral("Plantrail files not loaded"));
    });
    resources.header->addWidget(reloadResources);
    _resourcesError = hiddenLabel(_resourcesCard, QStringLiteral("plantrailResourcesError"));
    _resourcesEmpty = hiddenLabel(_resourcesCard, QStringLiteral("plantrailResourcesEmpty"),
                                  plantrail_ui::text(_context, "plantrail.screen.noSpaceFiles"));
    _resourceList = new QListWidget(_resourcesCard);
    _resourceList->setObjectName(QStringLiteral("plantrailResourceGroups"));
    _resourceList->setMaximumHeight(380);
    _resourceList->setFrameShape(QFrame::NoFrame);
    _resourceList->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Shared by the mouse and the keyboard path, so both open a group in the same way. The space
    // id is read when the group is opened, the project id comes from the item.
    const auto openGroup = [this](const QModelIndex &index) {
        if (_callbacks.onOpenProjectResources)
            _callbacks.onOpenProjectResources(_spaceId, index.data(kProjectIdRole).toString());
    };
    // The signal hands over an item while openGroup works on an index, hence the conversion.
    connect(_resourceList, &QListWidget::itemClicked, this,
            [this, openGroup](QListWidgetItem *item) { openGroup(_resourceList->indexFromItem(item)); });
    // Enter opens the current group as a click does.
    new ItemViewRowActions(_resourceList, openGroup, {});
    resources.body->addWidget(_resourcesError);
    resources.body->addWidget(_resourcesEmpty);
    resources.body->addWidget(_resourceList);
    _resourcesVeil = new LoadingOverlay(
        _resourcesCard, plantrail_ui::text(_context, "plantrail.screen.loadingResources"), 360);
    layout->addWidget(_resourcesCard);

    // Workload.
    Card workload = makeCard(page, plantrail_ui::text(_context, "plantrail.screen.workload"),
                             QStringLiteral("plantrailWorkloadSection"));
    _workloadCard = workload.frame;
    auto *reloadWorkload =
        iconButton(_workloadCard, LineIcon::refresh,
                   plantrail_ui::text(_context, "plantrail.screen.reloadWorkload"),
                   QStringLiteral("plantrailReloadWorkload"));
    connect(reloadWorkload, &QToolButton::clicked, this, [this] {
        fireAndForget(_viewModel.loadWorkloadByProjectForSpace(_spaceId, true), _context.log(),
                      QStringLiteral("Plantrail workload not loaded"));
    });
    workload.header->addWidget(reloadWorkload);
    _workloadError = hiddenLabel(_workloadCard, QStringLiteral("plantrailWorkloadError"));
    _workloadEmpty = hiddenLabel(_workloadCard, QStringLiteral("plantrailWorkloadEmptyProjects"),
                                 plantrail_ui::text(_context, "plantrail.screen.noProjects"));
    _workloadArea = new QWidget(_workloadCard);
    _workloadArea->setObjectName(QStringLiteral("plantrailWorkloadArea"));
    _workloadFlow = new FlowLayout(_workloadArea, 12, 12);
    _workloadFlow->setContentsMargins(0, 0, 0, 0);
    workload.body->addWidget(_workloadError);
    workload.body->addWidget(_workloadEmpty);
    workload.body->addWidget(_workloadArea);
    _workloadVeil = new LoadingOverlay(
        _workloadCard, plantrail_ui::text(_context, "plantrail.screen.loadingWorkload"), 360);
    layout->addWidget(_workloadCard);
    // Takes the height left over, so the cards stay at the top when the page is shorter than the
    // view.
    layout->addStretch();

    // Runs after the widgets are made because it writes to all three cards, and before the loads
    // so that cached data shows at once. This first load does not force the files; the one after a
    // change of space does.
    sync();
    scheduleLoads(false);
}

// The new id must be in place before sync() and scheduleLoads() read it. Forgetting the two
// remembered lists makes the rows rebuild even when the new space's list compares equal to the old
// one, as two empty lists do. An id that differs just by outer blanks, such as " A " for "A",
// changes nothing and starts no load.
void PlantrailSpaceOverview::setSpaceId(const QString &spaceId)
{
    const QString id = spaceId.trimmed();
    if (id == _spaceId)
        return;
    _spaceId = id;
    _shownProjects.reset();
    _shownWorkloadProjects.reset();
    sync();
    scheduleLoads(true);
}

void PlantrailSpaceOverview::scheduleLoads(bool forceAttachments)
{
    const QString spaceId = _spaceId;
    // The zero timer lets the current event finish first, and with this widget as its context it
    // is dropped if the widget is destroyed. Switching to B and at once to C queues two timers:
    // the one for B finds that _spaceId is now C and starts nothing, so just C is loaded.
    QTimer::singleShot(0, this, [this, spaceId, forceAttachments] {
        if (spaceId == _spaceId)
            fireAndForget(loadAll(spaceId, forceAttachments), _context.log(),
                          QStringLiteral("Plantrail space overview not loaded"));
    });
}

// Runs the loaders one after the other, so one that throws keeps the later ones from starting. The
// id is taken by value, as the coroutine outlives the caller's string and _spaceId may change
// while it waits.
QCoro::Task<> PlantrailSpaceOverview::loadAll(QString spaceId, bool forceAttachments)
{
    // The widget can be destroyed during a co_await, so this guard is tested before the next
    // loader is started.
    Mounted mounted(this);
    PlantrailViewModel &model = _viewModel;
    co_await model.loadProjectsForSpace(spaceId);
    if (!mounted)
        co_return;
    co_await model.loadWorkloadByProjectForSpace(spaceId);
    if (!mounted)
        co_return;
    co_await model.loadSpaceAttachments(spaceId, forceAttachments);
}

void PlantrailSpaceOverview::sync()
{
    // Stays empty when the space is not in the view model or has a blank name, and the title then
    // falls back to the plain overview text.
    QString name;
    for (const PlantrailMap &space : _viewModel.spaces()) {
        if (space.trimmedId() == _spaceId) {
            name = space.text("name").trimmed();
            break;
        }
    }
    _title->setText(name.isEmpty()
                        ? plantrail_ui::text(_context, "plantrail.screen.overview")
                        : plantrail_ui::text(_context, "plantrail.screen.overviewOf") + name);
    syncProjects();
    syncResources();
    syncWorkload();
}

void PlantrailSpaceOverview::syncProjects()
{
    const PlantrailMaps projects = _viewModel.projectsForSpace(_spaceId);
    const bool loading = _viewModel.isProjectsForSpaceLoading(_spaceId);
    const auto error = _viewModel.projectsForSpaceError(_spaceId);
    // Labels and overlay are updated before the comparison below, because loading and error can
    // change while the project list stays the same.
    _projectsError->setText(error.value_or(QString()));
    _projectsError->setVisible(error.has_value());
    setErrorColor(_projectsError);
    _projectsEmpty->setVisible(!loading && projects.isEmpty());
    setMuted(_projectsEmpty);
    _projectsVeil->setLoading(loading);
    // An unset optional differs even from an empty list, so the first call, and the first after
    // setSpaceId(), always gets past this test.
    if (_shownProjects == projects)
        return;
    _shownProjects = projects;
    while (QLayoutItem *item = _projectRows->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // deleteLater() leaves the old row a child of the card until the event loop runs, so
            // it is hidden now to keep it from showing among the new rows. Deleting it at once
            // could destroy a row whose own click or menu handler is still running.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting that item does not delete the
        // widget it held.
        delete item;
    }
    for (qsizetype i = 0; i < projects.size(); ++i) {
        const PlantrailMap project = projects[i];
        // Dividers go between rows, not around them: three projects give row, divider, row,
        // divider, row.
        if (i > 0)
            _projectRows->addWidget(divider(_projectsCard));
        // The action is called long after this loop has ended, so it holds its own copy of the
        // project.
        auto *row = new ProjectRow(
            _context, project, [this, project](const QString &action) { projectAction(project, action); },
            _projectsCard);
        _keyboardRows->addRow(row, [row] { row->open(); }, [row] { row->showMenu(); });
        _projectRows->addWidget(row);
    }
}

// Opening is left to the host, while editing and deleting run here as detached dialogs; other
// words are ignored. A project without an id is dropped first, as the host could not tell which
// one to open.
void PlantrailSpaceOverview::projectAction(const PlantrailMap &project, const QString &action)
{
    const QString projectId = project.trimmedId();
    if (projectId.isEmpty())
        return;
    if (action == u"open") {
        if (_callbacks.onOpenProject)
            _callbacks.onOpenProject(_spaceId, projectId);
    } else if (action == u"edit") {
        fireAndForget(plantrail_dialogs::editProject(this, _viewModel, _context, project, _spaceId),
                      _context.log(), QStringLiteral("Plantrail project dialog failed"));
    } else if (action == u"delete") {
        fireAndForget(
            plantrail_dialogs::deleteProject(this, _viewModel, _context, project, _spaceId),
            _context.log(), QStringLiteral("Plantrail project dialog failed"));
    }
}

void PlantrailSpaceOverview::syncResources()
{
    // The view model holds the files of one space at a time and tells whose they are. While it
    // holds those of space A and this page shows B, A's files, loading state and error are all
    // ignored, so the card does not show them under the wrong title.
    const bool mine = _viewModel.spaceAttachmentsSpaceId().value_or(QString()).trimmed() == _spaceId;
    const PlantrailMaps attachments = mine ? _viewModel.spaceAttachments() : PlantrailMaps();
    const bool loading = mine && _viewModel.isSpaceAttachmentsLoading();
    const auto error = mine ? _viewModel.spaceAttachmentsError() : std::nullopt;
    _resourcesError->setText(error.value_or(QString()));
    _resourcesError->setVisible(error.has_value());
    setErrorColor(_resourcesError);
    const auto groups = plantrail_screen::resourceGroups(attachments);
    // The list stays visible during a load even without groups, so the empty text does not flash
    // up before the answer is there.
    const bool showList = loading || !groups.isEmpty();
    _resourceList->setVisible(showList);
    _resourcesEmpty->setVisible(!showList);
    setMuted(_resourcesEmpty);
    _resourcesVeil->setLoading(loading);
    _resourceList->clear();
    for (const auto &group : groups) {
        // Giving the list to the constructor appends the item, which setItemWidget() below relies
        // on. The item has no display text of its own; what the user sees is the row widget.
        auto *item = new QListWidgetItem(_resourceList);
        item->setData(kProjectIdRole, group.projectId);
        item->setData(Qt::UserRole + 1, group.label);
        item->setData(Qt::UserRole + 2, plantrail_screen::filesCountText(group.count));
        // The list does not take an item's height from the widget placed on it, so the height is
        // set here.
        item->setSizeHint(QSize(0, 34));
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(6, 0, 8, 0);
        rowLayout->addWidget(plantrail_icons::picture(row, PlantrailScreenIcon::folder));
        auto *label = new ElidedLabel(row);
        label->setFullText(group.label);
        setBold(label);
        rowLayout->addWidget(label, 1);
        auto *count = new QLabel(plantrail_screen::filesCountText(group.count), row);
        count->setObjectName(QStringLiteral("plantrailResourceCount"));
        QFont small = count->font();
        // A tenth smaller than the normal font: 10 points become 9.
        small.setPointSizeF(small.pointSizeF() * 0.9);
        count->setFont(small);
        setMuted(count);
        rowLayout->addWidget(count);
        // The list owns the row widget from here on.
        _resourceList->setItemWidget(item, row);
    }
    // Counts 35 pixels a group plus 4, with room for at least one and a cap of 380: no group gives
    // 39, three give 109, and eleven would give 389 and are cut to 380, after which the list
    // scrolls.
    _resourceList->setFixedHeight(std::min(380, std::max(1, _resourceList->count()) * 35 + 4));
}

// Cards are made anew when the project list changes, but they get their data at every call, since
// the workload and the loading state can change on their own.
void PlantrailSpaceOverview::syncWorkload()
{
    const PlantrailMaps projects = _viewModel.projectsForSpace(_spaceId);
    const bool loading = _viewModel.isWorkloadByProjectForSpaceLoading(_spaceId);
    const auto error = _viewModel.workloadByProjectForSpaceError(_spaceId);
    const PlantrailProjectsWorkload workload = _viewModel.workloadByProjectForSpace(_spaceId);
    _workloadError->setText(error.value_or(QString()));
    _workloadError->setVisible(error.has_value());
    setErrorColor(_workloadError);
    _workloadEmpty->setVisible(!loading && projects.isEmpty());
    setMuted(_workloadEmpty);
    _workloadVeil->setLoading(loading);
    // This needs its own remembered list. sync() runs syncProjects() first, which has already
    // stored the new projects in _shownProjects, so a comparison with that one would find no
    // change.
    if (_shownWorkloadProjects != projects) {
        _shownWorkloadProjects = projects;
        while (QLayoutItem *item = _workloadFlow->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        for (qsizetype i = 0; i < projects.size(); ++i)
            _workloadFlow->addWidget(new PlantrailWorkloadCard(_context, _workloadArea));
    }
    for (qsizetype i = 0; i < projects.size(); ++i) {
        // Card i belongs to project i. The cast is unchecked, so the flow layout must hold
        // workload cards and nothing else, one per project and in the same order.
        auto *card = static_cast<PlantrailWorkloadCard *>(_workloadFlow->itemAt(int(i))->widget());
        const PlantrailMap &project = projects[i];
        card->setData(project.text("name"), _viewModel.columns(),
                      workload.value(project.trimmedId()), loading);
    }
    _workloadArea->setVisible(!projects.isEmpty());
}

} // namespace palvero
