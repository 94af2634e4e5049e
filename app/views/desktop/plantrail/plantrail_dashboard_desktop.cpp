/*
 * Shows cards of figures and panels of lists over all spaces, and loads what the enabled ones
 * need. The preferences give the enabled ids, `neededLoads` turns them into kinds of request, and
 * `ensureAllSpacesDataLoaded` queues these per space for a few runners. `sync` takes in changed
 * state: it schedules a load when the company or the set of spaces differs, and a rebuild in any
 * case. `rebuild` matches the widgets to the enabled ids, computes the figures once and writes
 * them into the items. Much of this is put off to a later turn of the event loop, and coroutines
 * leave the dashboard alone once it is gone.
 */
#include "views/desktop/plantrail/plantrail_dashboard_desktop.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "toolkit/flow_layout.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_dashboard_figures.h"
#include "viewmodels/plantrail/plantrail_dashboard_prefs.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_dashboard_customize_dialog.h"
#include "views/desktop/plantrail/plantrail_dashboard_items.h"
#include "views/desktop/plantrail/plantrail_dashboard_rows.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/shared/module_dashboard_page_parts.h"

#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <deque>
#include <vector>

namespace palvero {

namespace {

using Group = PlantrailDashboardWidgetGroup;
using namespace plantrail_dashboard;

// Marks finished work on the card and in the column rows; unlike the other accents it does not
// follow the theme.
const QColor kGreen(0x2e, 0x9d, 0x4f);

/// The kinds of load of all spaces; which of them run follows from the enabled items.
enum Need : int {
    // Each value is a bit of its own, so needs combine with `|` and are compared with `& ~`: with
    // 10 loaded and 11 needed, 11 & ~10 leaves 1, the member count.
    needMembers = 1,
    needColumns = 2,
    needProjects = 4,
    needWorkload = 8,
    needProjectsWorkload = 16,
};

// The task cards and the column panel each give 2 | 8 = 10, the project panel 4 | 16 = 20. Ids
// that give 0, such as `kpi_spaces`, are drawn from the view model's list of spaces and need no
// load per space.
int needsOf(const QString &id)
{
    if (id == u"kpi_projects")
        return needProjects;
    if (id == u"kpi_tasks_total" || id == u"kpi_tasks_open" || id == u"kpi_tasks_done" ||
        id == u"panel_workload_by_column")
        return needColumns | needWorkload;
    if (id == u"kpi_members")
        return needMembers;
    if (id == u"panel_projects_workload")
        return needProjects | needProjectsWorkload;
    return 0;
}

/// A quick action: its drawn icon beside its label.
QPushButton *quickAction(QWidget *parent, const plantrail_icons::Shape &icon, plantrail_icons::Ink ink,
                         const QString &label)
{
    auto *button = new QPushButton(parent);
    plantrail_icons::setIcon(button, icon, ink);
    button->setText(label);
    return button;
}

QLabel *centred(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("panelEmpty"));
    label->setAlignment(Qt::AlignCenter);
    plantrail_ui::setMuted(label);
    return label;
}

} // namespace

/// A card or panel as built, with the parts an update changes.
struct PlantrailDashboardDesktop::Shown {
    // A guarded pointer, since the item also has a Qt parent that may delete it first. The plain
    // pointers below name children of the item and are valid just as long as it is.
    QPointer<PlantrailDashboardItem> item;
    QLabel *value = nullptr;
    /// Panels: the centred text shown in place of the list ("—", "Keine Daten", ...).
    QLabel *placeholder = nullptr;
    PlantrailDashboardRows *rows = nullptr;
    // Set for the quick actions panel alone, which in turn has neither placeholder nor rows.
    QPushButton *createProject = nullptr;
    QPointer<PlantrailLoadingLayer> layer;

    ~Shown()
    {
        // Takes the child widgets along. If the parent has already deleted the item, the pointer
        // is null and this does nothing.
        delete item.data();
    }

    void setLoading(bool loading)
    {
        // Made and deleted rather than hidden: a veil left hidden would still count as one.
        if (loading && !layer) {
            layer = new PlantrailLoadingLayer(item);
            // Over an item already shown, a new child shows only when told.
            layer->show();
        } else if (!loading && layer) {
            // Deleting clears the guarded pointer, so a repeated `setLoading(false)` finds no
            // layer and does nothing.
            delete layer.data();
        }
    }

    /// Shows `text` in place of the list, or the list when `text` is empty.
    void showPlaceholder(const QString &text)
    {
        // Needs a placeholder, which the quick actions panel lacks; `updatePanel` returns for that
        // panel before it gets here.
        placeholder->setText(text);
        placeholder->setVisible(!text.isEmpty());
        if (rows)
            rows->setVisible(text.isEmpty());
    }
};

// The enabled lists start with the defaults, so the page has something to show until
// `loadDashboardPrefs` has read the stored ones. Members are initialised in the order of their
// declaration, so each area has to be declared before the flow built on it.
PlantrailDashboardDesktop::PlantrailDashboardDesktop(EngineContext &context,
                                                     PlantrailViewModel &viewModel,
                                                     PlantrailDashboardCallbacks callbacks,
                                                     QWidget *parent,
                                                     std::chrono::milliseconds longPress)
    : QWidget(parent), _context(context), _viewModel(viewModel), _callbacks(std::move(callbacks)),
      _longPress(longPress), _enabledSmall(plantrailDashboardDefaults(Group::small)),
      _enabledLarge(plantrailDashboardDefaults(Group::large)), _scroll(new QScrollArea(this)),
      _title(new QLabel(QStringLiteral("Dashboard"))), _refresh(new QToolButton),
      _customize(new QToolButton), _kpiArea(new QWidget), _kpiFlow(new FlowLayout(_kpiArea, kGap, kGap)),
      _panelArea(new QWidget), _panelFlow(new FlowLayout(_panelArea, kGap, kGap))
{
    setObjectName(QStringLiteral("PlantrailDashboardDesktop"));
    _title->setObjectName(QStringLiteral("dashboardTitle"));
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _refresh->setObjectName(QStringLiteral("dashboardRefresh"));
    _refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    _customize->setObjectName(QStringLiteral("dashboardCustomize"));
    plantrail_icons::setIcon(_customize, LineIcon::settings);
    _kpiArea->setObjectName(QStringLiteral("dashboardKpis"));
    _panelArea->setObjectName(QStringLiteral("dashboardPanels"));

    auto *page = new QWidget;
    auto *header = new QHBoxLayout;
    header->addWidget(_title, 1);
    header->addWidget(_refresh);
    header->addWidget(_customize);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(16, 16, 16, 16);
    // No spacing of its own: the gaps of 12 and 16 px added between the parts are then the whole
    // distance.
    pageLayout->setSpacing(0);
    pageLayout->addLayout(header);
    pageLayout->addSpacing(12);
    pageLayout->addWidget(_kpiArea);
    pageLayout->addSpacing(16);
    pageLayout->addWidget(_panelArea);
    // Takes up the spare height, so that a short page stays at the top instead of spreading its
    // parts.
    pageLayout->addStretch(1);
    // The page follows the viewport's width, which gives the flows a width to lay out in; there is
    // no scrolling sideways.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scroll);

    connect(_refresh, &QToolButton::clicked, this, [this] {
        fireAndForget(refresh(), _context.log(), QStringLiteral("Plantrail dashboard not refreshed"));
    });
    connect(_customize, &QToolButton::clicked, this, [this] {
        fireAndForget(showPlantrailDashboardCustomizeDialog(_context, this), _context.log(),
                      QStringLiteral("Plantrail dashboard not customised"));
    });
    // A change of the preferences' revision reads both lists again; that path also loads whatever
    // the newly enabled items need.
    connect(&PlantrailDashboardPrefs::of(_context).revision(), &ChangeNotifier::changed, this, [this] {
        fireAndForget(loadDashboardPrefs(), _context.log(),
                      QStringLiteral("Plantrail dashboard preferences not loaded"));
    });
    connect(&_context.session(), &ChangeNotifier::changed, this,
            &PlantrailDashboardDesktop::onSessionChanged);
    connect(&_context.localizationScope(), &ChangeNotifier::changed, this,
            &PlantrailDashboardDesktop::sync);
    connect(&_rebuildTimer, &QTimer::timeout, this, &PlantrailDashboardDesktop::rebuild);
    _rebuildTimer.setSingleShot(true);

    fireAndForget(loadDashboardPrefs(), _context.log(),
                  QStringLiteral("Plantrail dashboard preferences not loaded"));
    // Comes before `sync`, which builds its data key from the company id recorded here.
    onSessionChanged();
    sync();
}

PlantrailDashboardDesktop::~PlantrailDashboardDesktop()
{
    // The items go before the flows that list them.
    _shown.clear();
}


bool PlantrailDashboardDesktop::german() const
{
    return plantrailDashboardIsGerman(_context.localizationScope().locale());
}

// The parameter `german` hides the method of the same name, hence `this->german()`. The literals
// hold umlauts and are decoded as UTF-8.
QString PlantrailDashboardDesktop::text(const char *german, const char *english) const
{
    return QString::fromUtf8(this->german() ? german : english);
}

void PlantrailDashboardDesktop::onSessionChanged()
{
    // The session notifies of more than the company, so an unchanged company ends here.
    // `_companySeen` tells "no company yet recorded" from "recorded as none": at a start without a
    // company both ids are empty, and the first load must still be scheduled.
    const std::optional<QString> company = _context.session().selectedCompanyId();
    if (_companySeen && company == _lastCompanyId)
        return;
    _companySeen = true;
    _lastCompanyId = company;
    // An empty key differs from whatever `sync` builds next, so the new company's spaces get their
    // load even if `sync` runs later.
    _dataKey.reset();
    scheduleAllSpacesLoad();
}

// The timer is bound to the dashboard and lapses with it. Several calls in a row are harmless:
// while one load runs, the others fold into a single further round.
void PlantrailDashboardDesktop::scheduleAllSpacesLoad()
{
    // After the next frame, and only while the dashboard is still shown then.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(ensureAllSpacesDataLoaded(), _context.log(),
                      QStringLiteral("Plantrail dashboard data not loaded"));
    });
}

QCoro::Task<> PlantrailDashboardDesktop::loadDashboardPrefs()
{
    Mounted mounted(this);
    // Read or not, a load of all spaces that waited for the enabled items runs now, and one runs
    // for what newly enabled items show.
    struct Settle {
        // A reference to the coroutine's own guard, which is declared before `settle` and
        // therefore destroyed after it.
        Mounted<PlantrailDashboardDesktop> &dashboard;
        // As a destructor it runs on every way out: after both reads, after an early return and
        // when a read throws. On success `rebuild` has already run and the new lists are in place.
        ~Settle()
        {
            if (!dashboard)
                return;
            PlantrailDashboardDesktop &self = *dashboard.get();
            self._prefsRead = true;
            // Loaded needs of 10 and needed loads of 11 leave 1, so a load is scheduled; after
            // items were merely switched off nothing is left over. Before the first load
            // `_loadedNeeds` is empty and the waiting flag alone decides.
            if (self._loadAfterPrefs || (self._loadedNeeds && (self.neededLoads() & ~*self._loadedNeeds))) {
                self._loadAfterPrefs = false;
                self.scheduleAllSpacesLoad();
            }
        }
    } settle{mounted};
    PlantrailDashboardPrefs prefs = PlantrailDashboardPrefs::of(_context);
    auto readingSmall = prefs.loadSmallEnabledWidgetIds();
    const std::optional<QStringList> small = co_await readingSmall;
    // The preferences store may be gone together with the dashboard.
    if (!mounted)
        co_return;
    auto readingLarge = prefs.loadLargeEnabledWidgetIds();
    const std::optional<QStringList> large = co_await readingLarge;
    if (!mounted)
        co_return;
    // Both lists change together after the second read, so no rebuild in between can mix a new
    // list with an old one.
    _enabledSmall = plantrailDashboardEnabledIds(small, plantrailDashboardDefaults(Group::small));
    _enabledLarge = plantrailDashboardEnabledIds(large, plantrailDashboardDefaults(Group::large));
    rebuild();
}

bool PlantrailDashboardDesktop::spacesSettled() const
{
    // Read, or failed to be read: a failure leaves nothing to wait for.
    return !_viewModel.isBusy() && (_viewModel.spacesLoaded() || _viewModel.error());
}

int PlantrailDashboardDesktop::neededLoads() const
{
    // Items that need the same data cost one load: three task cards together still give 10.
    int needs = 0;
    for (const QString &id : _enabledSmall)
        needs |= needsOf(id);
    for (const QString &id : _enabledLarge)
        needs |= needsOf(id);
    return needs;
}

/// The loads of one load of all spaces still to start, shared by its runners.
struct PlantrailDashboardDesktop::SpaceLoads {
    struct Load {
        // Holds a single `Need` bit, never a combination, because `runLoads` switches on it.
        int kind;
        // Empty for the member count, which one call fetches for all spaces.
        QString spaceId;
    };
    // Shared ownership keeps the queue alive until the last runner has ended, even if the
    // dashboard is destroyed before.
    std::deque<Load> pending;
};

// One of several runners emptying the same queue: it takes the front load, waits for it and goes
// on until nothing is left. A slow space thus holds up one runner while the others carry on.
QCoro::Task<> PlantrailDashboardDesktop::runLoads(std::shared_ptr<SpaceLoads> loads)
{
    // The view model may go together with the dashboard: stop once the dashboard is gone.
    Mounted mounted(this);
    PlantrailViewModel &model = _viewModel;
    // The guard is tested before each load, so the reference to the view model is not used after a
    // wait in which the dashboard went away.
    while (mounted && !loads->pending.empty()) {
        // Copied and taken off the queue before the wait. Runners give way to each other at a
        // `co_await`, so no two of them fetch the same load.
        const SpaceLoads::Load load = loads->pending.front();
        loads->pending.pop_front();
        switch (load.kind) {
        case needMembers:
            co_await model.loadUniqueMembersCountAllSpaces();
            break;
        case needColumns:
            co_await model.loadColumnsForSpace(load.spaceId);
            break;
        case needProjects:
            co_await model.loadProjectsForSpace(load.spaceId);
            break;
        case needWorkload:
            co_await model.loadWorkloadForSpace(load.spaceId);
            break;
        case needProjectsWorkload:
            co_await model.loadWorkloadByProjectForSpace(load.spaceId);
            break;
        }
    }
}

// The one place that starts the loads over all spaces. A call that comes too early leaves a flag
// and returns, and whoever removes the obstacle calls again, so callers may ask at any time
// without checking first.
QCoro::Task<> PlantrailDashboardDesktop::ensureAllSpacesDataLoaded()
{
    // Until the enabled items are known, it is not known what to ask for.
    if (!_prefsRead) {
        // Picked up by `loadDashboardPrefs` when it ends, whether or not its reads succeeded.
        _loadAfterPrefs = true;
        co_return;
    }
    // A refresh under way or still to come replaces the spaces and empties the caches and the
    // member count: what was loaded now would be asked for again once it ends.
    if (!spacesSettled()) {
        // Picked up by `sync` once the spaces are settled. The flag is needed because a refresh
        // may bring back the same ids, and then the data key alone would not start a load.
        _loadWhenSpacesRead = true;
        co_return;
    }
    const auto spaceIdsNow = [this] {
        QStringList ids;
        for (const PlantrailMap &space : _viewModel.spaces())
            if (const QString id = space.trimmedId(); !id.isEmpty())
                ids.append(id);
        return ids;
    };
    // Read anew after each round too, since spaces may come or go while the requests run.
    QStringList spaceIds = spaceIdsNow();
    PlantrailViewModel &model = _viewModel;
    if (spaceIds.isEmpty()) {
        // Without spaces there is nothing to fetch per space, so the needs count as loaded;
        // otherwise each reading of the preferences would schedule another empty load. When a
        // space appears, the data key changes and `sync` starts the real one.
        _loadedNeeds = _loadedNeeds.value_or(0) | neededLoads();
        if (neededLoads() & needMembers)
            co_await model.loadUniqueMembersCountAllSpaces();
        co_return;
    }
    // One load at a time. One asked for meanwhile (a refresh that emptied the caches the running
    // load has already passed) runs once more afterwards instead of being lost.
    if (_loadingAllSpaces) {
        // Read at the end of the running load's round. However many calls arrive meanwhile, they
        // add one round, not one each.
        _allSpacesLoadAgain = true;
        co_return;
    }
    Mounted mounted(this);
    _loadingAllSpaces = true;
    // Clears the flags on every way out, an exception included. If `_loadingAllSpaces` were left
    // set, later calls would return early and nothing more would be loaded. The flags belong to
    // the dashboard, so a dashboard already gone is left alone.
    struct Clear {
        Mounted<PlantrailDashboardDesktop> &dashboard;
        ~Clear()
        {
            if (dashboard) {
                dashboard->_loadingAllSpaces = false;
                dashboard->_allSpacesLoadAgain = false;
            }
        }
    } clear{mounted};
    do {
        // Cleared before the round reads its needs, so that a request made during this round still
        // counts for the next.
        _allSpacesLoadAgain = false;
        const int needs = neededLoads();
        // Noted before the requests start: if the preferences change meanwhile,
        // `loadDashboardPrefs` compares the new needs with what this round asks for.
        _loadedNeeds = needs;
        // A few requests at a time over every space rather than one chain per space: the first
        // figures come in after one answer, and a company of many spaces does not flood the
        // backend. The view model skips what is cached or already loading.
        auto loads = std::make_shared<SpaceLoads>();
        if (needs & needMembers)
            loads->pending.push_back({needMembers, QString()});
        // Queued kind by kind, not space by space: needs of 10 over spaces a and b give columns a,
        // columns b, workload a, workload b.
        for (const Need kind : {needColumns, needProjects, needWorkload, needProjectsWorkload})
            if (needs & kind)
                for (const QString &id : std::as_const(spaceIds))
                    loads->pending.push_back({kind, id});
        std::vector<QCoro::Task<>> runners;
        // Fixed before the first runner starts, because runners shorten the queue at once. Two
        // loads get two runners at most, and an empty queue gets none.
        const auto count = std::min<std::size_t>(kLoadsAtOnce, loads->pending.size());
        // A `QCoro::Task` starts when it is called, so all runners are under way before the first
        // is waited for.
        for (std::size_t i = 0; i < count; ++i)
            runners.push_back(runLoads(loads));
        // Waiting in turn does not slow anything: a runner that ended earlier is simply passed
        // over when its turn comes.
        for (QCoro::Task<> &runner : runners)
            co_await runner;
        if (!mounted)
            co_return;
        spaceIds = spaceIdsNow();
    } while (_allSpacesLoadAgain);
}

// The view model's own refresh has to end first, since it replaces the spaces that the second step
// goes through.
QCoro::Task<> PlantrailDashboardDesktop::refresh()
{
    Mounted mounted(this);
    co_await _viewModel.refresh();
    if (mounted)
        co_await ensureAllSpacesDataLoaded();
}

// Safe to call as often as state changes: the texts are set again, a load starts only for a
// reason, and rebuilds are gathered by the timer.
void PlantrailDashboardDesktop::sync()
{
    _refresh->setToolTip(text("Aktualisieren", "Refresh"));
    _customize->setToolTip(text("Dashboard anpassen", "Customize dashboard"));
    _refresh->setEnabled(!_viewModel.isBusy());

    QStringList spaceIds;
    for (const PlantrailMap &space : _viewModel.spaces())
        if (const QString id = space.trimmedId(); !id.isEmpty())
            spaceIds.append(id);
    // Sorted, so that the same spaces in another order give the same key and no new load.
    std::sort(spaceIds.begin(), spaceIds.end());
    // Company "c1" with spaces "b" and "a" gives "c1::a,b"; without a company it is "::a,b".
    const QString key = _lastCompanyId.value_or(QString()) + QStringLiteral("::") +
                        spaceIds.join(u',');
    // Two reasons to load: another company or set of spaces, or a load put off in
    // `ensureAllSpacesDataLoaded` that can run now.
    if (key != _dataKey || (_loadWhenSpacesRead && spacesSettled())) {
        _dataKey = key;
        // Cleared before the load is scheduled. If the spaces are unsettled again by then, the
        // load sets it once more.
        _loadWhenSpacesRead = false;
        scheduleAllSpacesLoad();
    }
    // Follows even when the key is unchanged, since counts and names can change while the ids stay
    // the same.
    scheduleRebuild();
}

void PlantrailDashboardDesktop::scheduleRebuild()
{
    // The view model notifies as each of a load's requests starts and ends: the items follow
    // once per turn of the event loop, whatever came in meanwhile.
    if (!_rebuildTimer.isActive())
        _rebuildTimer.start(0);
}

// Ties the item to the shared `_hold`, which `rebuild` asks for leave before it touches any
// widget. Every card and panel passes through here when it is built.
void PlantrailDashboardDesktop::hold(PlantrailDashboardItem *item)
{
    holdModuleDashboardItem(item, this, _hold, [this] { rebuild(); });
}

void PlantrailDashboardDesktop::restyle()
{
    // Titles, icons and accents are set when an item is built: a new theme builds them anew.
    _shown.clear();
    rebuild();
}

// Works from the current state alone and may be called at any time. Items are placed before they
// are updated, so that new ones get their figures in the same pass.
void PlantrailDashboardDesktop::rebuild()
{
    // Must come before any change, because the steps below may delete or move items.
    if (!_hold.admit())
        return;
    // This run covers what a pending timer would have done, so the timer is dropped.
    _rebuildTimer.stop();
    // Titles and subtitles are fixed when an item is built, so a change of language discards all
    // items and `placeItems` makes them anew.
    if (_builtGerman != german()) {
        _builtGerman = german();
        _shown.clear();
    }
    // Computed once per pass and shared, so all cards and panels show the same state.
    const PlantrailDashboardFigures figures =
        computePlantrailDashboardFigures(PlantrailDashboardSource::of(_viewModel));
    placeItems(_kpiFlow, _enabledSmall, true);
    placeItems(_panelFlow, _enabledLarge, false);
    // An enabled id may have no entry: `buildCard` gives null for ids that are unknown or belong
    // to a panel, and such ids are passed over.
    for (const QString &id : std::as_const(_enabledSmall))
        if (const auto it = _shown.find(id); it != _shown.end())
            updateCard(*it->second, figures);
    for (const QString &id : std::as_const(_enabledLarge))
        if (const auto it = _shown.find(id); it != _shown.end())
            updatePanel(*it->second, figures);
    layoutPanels();
}

// Brings one flow in line with its list of ids in two passes: the first drops what is no longer
// enabled, the second builds what is lacking and moves each item to its place.
void PlantrailDashboardDesktop::placeItems(FlowLayout *flow, const QStringList &ids, bool small)
{
    // Items no longer enabled go; the ones still enabled stay and only move to their places.
    const QWidget *area = small ? _kpiArea : _panelArea;
    // Cards and panels share `_shown`, so entries whose parent is the other area are skipped.
    // `erase` returns the next entry, hence no increment in the loop's head.
    for (auto it = _shown.begin(); it != _shown.end();) {
        PlantrailDashboardItem *item = it->second->item;
        if (item && (item->parentWidget() != area || ids.contains(it->first))) {
            ++it;
            continue;
        }
        // Taken out of the flow first, because erasing the entry deletes the widget.
        if (item)
            flow->removeWidget(item);
        it = _shown.erase(it);
    }
    // Counts the items that exist, not the ids: for a, x, b with x unknown, a takes place 0 and b
    // place 1.
    int place = 0;
    for (const QString &id : ids) {
        auto it = _shown.find(id);
        if (it == _shown.end()) {
            Shown *built = small ? buildCard(id) : buildPanel(id);
            if (!built)
                continue;
            // Takes over the plain pointer that `buildCard` or `buildPanel` released.
            it = _shown.emplace(id, std::unique_ptr<Shown>(built)).first;
            flow->addWidget(built->item);
        }
        // The item is searched for anew each time, since earlier moves shift the positions. For a
        // flow of a, b, c and the ids c, a, b, the item c goes from 2 to 0, after which a and b
        // already stand right.
        for (int i = 0; i < flow->count(); ++i)
            if (flow->itemAt(i)->widget() == it->second->item) {
                flow->moveItem(i, place);
                break;
            }
        ++place;
    }
}

double PlantrailDashboardDesktop::panelWidth() const
{
    // Needs the namespace: the plain name would find this method and recurse.
    return plantrail_dashboard::panelWidth(_panelArea->width());
}

void PlantrailDashboardDesktop::layoutPanels()
{
    layoutModuleDashboardPanels(_panelFlow, _panelArea, panelWidth(), kPanelHeight);
}

void PlantrailDashboardDesktop::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Accents, tracks and muted texts are the theme's: a switch of the theme builds them anew.
    if (event->type() == QEvent::PaletteChange && _panelFlow)
        // After the theme's switch has gone through every widget: rebuilding while the
        // application re-polishes its widgets would delete some under its feet.
        QMetaObject::invokeMethod(this, &PlantrailDashboardDesktop::restyle, Qt::QueuedConnection);
}

void PlantrailDashboardDesktop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Put off to the next turn, after the resize has been passed down to the panel area inside the
    // scrolled page, from whose width the panels are measured.
    QTimer::singleShot(0, this, &PlantrailDashboardDesktop::layoutPanels);
}

// Makes the fixed parts of a card. The value label stays empty here and is filled by `updateCard`
// in the same rebuild. Null means that the id is not a card's, and `placeItems` then skips it.
PlantrailDashboardDesktop::Shown *PlantrailDashboardDesktop::buildCard(const QString &id)
{
    const auto registry = plantrailDashboardWidgetRegistry();
    const auto def = std::find_if(registry.cbegin(), registry.cend(),
                                  [&id](const auto &entry) { return entry.id == id; });
    if (def == registry.cend() || def->group != Group::small)
        return nullptr;
    const ThemeColors colors = themeColorsOf(this);
    // The defaults serve `kpi_tasks_total` and `kpi_members`; the branches below change just what
    // differs for the others.
    QString subtitle = text("Über alle Spaces", "Across all spaces");
    QColor accent = colors.primary;
    if (id == u"kpi_spaces") {
        subtitle = text("Gesamt", "Total");
    } else if (id == u"kpi_projects") {
        // Falls back on the secondary colour for a theme without a tertiary one.
        accent = colors.tertiary.isValid() ? colors.tertiary : colors.secondary;
    } else if (id == u"kpi_tasks_open") {
        subtitle = text("Nicht erledigt", "Not done");
        accent = colors.secondary;
    } else if (id == u"kpi_tasks_done") {
        subtitle = text("Fertig", "Completed");
        accent = kGreen;
    }

    // Owned until the release at the end, so a failure on the way deletes the half-built item too.
    auto shown = std::make_unique<Shown>();
    auto *card = new PlantrailDashboardItem(id, _longPress, _kpiArea);
    shown->item = card;
    card->setFixedSize(kCardWidth, kCardHeight);
    QWidget *titleRow = moduleDashboardCardTitleRow(card, plantrailDashboardPicture(def->icon, accent),
                                                    def->title(german()),
                                                    text("Zum Sortieren ziehen", "Drag to reorder"));
    shown->value = new QLabel(card);
    shown->value->setObjectName(QStringLiteral("cardValue"));
    QFont big = shown->value->font();
    // Relative to the label's own font: 10 pt becomes 22 pt.
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setWeight(QFont::DemiBold);
    shown->value->setFont(big);
    auto *subtitleLabel = moduleDashboardCutLabel(subtitle, card);
    subtitleLabel->setObjectName(QStringLiteral("cardSubtitle"));
    plantrail_ui::setMuted(subtitleLabel);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(titleRow);
    layout->addStretch(1);
    layout->addWidget(shown->value);
    layout->addWidget(subtitleLabel);
    hold(card);
    // The capture of `card` is sound because the connection ends with the card that sends the
    // signal.
    connect(card, &PlantrailDashboardItem::dropped, this,
            [this, card](const QPoint &at) { dropped(card, true, at); });
    return shown.release();
}

void PlantrailDashboardDesktop::updateCard(Shown &card, const PlantrailDashboardFigures &figures)
{
    const QString &id = card.item->id();
    const bool busy = _viewModel.isBusy();
    bool loading = busy;
    // Figures of spaces that could not be read are unknown, not zero.
    const bool known = _viewModel.spacesLoaded();
    // Applies to figures that rest on the spaces: "0" when they were read and there is nothing to
    // count, a dash when they were not read.
    const auto figure = [known](qsizetype count) {
        return known ? QString::number(count) : QStringLiteral("—");
    };
    QString value;
    if (id == u"kpi_spaces") {
        value = figure(_viewModel.spaces().size());
    } else if (id == u"kpi_projects") {
        value = figure(figures.projects.size());
    } else if (id == u"kpi_tasks_total") {
        value = figure(figures.tasksTotal);
    } else if (id == u"kpi_tasks_open") {
        value = figure(figures.tasksOpen);
    } else if (id == u"kpi_tasks_done") {
        value = figure(figures.tasksDone);
    } else if (id == u"kpi_members") {
        // The member count is loaded on its own, so it has its own "unknown" and its own loading
        // state instead of `known`.
        const auto count = _viewModel.uniqueMembersCountAllSpaces();
        value = count ? QString::number(*count) : QStringLiteral("—");
        loading = busy || _viewModel.isUniqueMembersCountLoading();
    }
    // Rebuilds are frequent during a load; an unchanged value is left alone.
    if (card.value->text() != value)
        card.value->setText(value);
    card.setLoading(loading);
}

// Looks up the id as `buildCard` does, but accepts the large group. Quick actions get fixed
// buttons; the other panels get a placeholder and a list, of which `updatePanel` shows one at a
// time.
PlantrailDashboardDesktop::Shown *PlantrailDashboardDesktop::buildPanel(const QString &id)
{
    const auto registry = plantrailDashboardWidgetRegistry();
    const auto def = std::find_if(registry.cbegin(), registry.cend(),
                                  [&id](const auto &entry) { return entry.id == id; });
    if (def == registry.cend() || def->group != Group::large)
        return nullptr;

    auto shown = std::make_unique<Shown>();
    auto *panel = new PlantrailDashboardItem(id, _longPress, _panelArea);
    shown->item = panel;
    const ModuleDashboardPanelFrame frame = moduleDashboardPanelFrame(
        panel, def->title(german()), text("Zum Sortieren ziehen", "Drag to reorder"));
    QWidget *content = frame.content;
    QVBoxLayout *contentLayout = frame.contentLayout;

    if (id == u"panel_quick_actions") {
        auto *buttons = new QWidget(content);
        auto *flow = new FlowLayout(buttons, kGap, kGap);
        auto *spaces = quickAction(buttons, PlantrailScreenIcon::viewList, plantrail_icons::Ink::onPrimary,
                                   text("Spaces öffnen", "Open spaces"));
        spaces->setObjectName(QStringLiteral("quickShowSpaces"));
        spaces->setDefault(true);
        auto *space = quickAction(buttons, LineIcon::add, plantrail_icons::Ink::primary,
                                  text("Space erstellen", "Create space"));
        space->setObjectName(QStringLiteral("quickCreateSpace"));
        auto *project = quickAction(buttons, LineIcon::folderOpen, plantrail_icons::Ink::primary,
                                    text("Projekt erstellen", "Create project"));
        project->setObjectName(QStringLiteral("quickCreateProject"));
        shown->createProject = project;
        flow->addWidget(spaces);
        flow->addWidget(space);
        flow->addWidget(project);
        connect(spaces, &QPushButton::clicked, this, [this] {
            // A callback may be left unset, and calling an empty `std::function` would throw.
            if (_callbacks.onShowSpaces)
                _callbacks.onShowSpaces();
        });
        connect(space, &QPushButton::clicked, this, [this] {
            if (_callbacks.onCreateSpace)
                _callbacks.onCreateSpace();
        });
        connect(project, &QPushButton::clicked, this, [this] {
            if (_callbacks.onCreateProject)
                _callbacks.onCreateProject();
        });
        contentLayout->addWidget(buttons);
        contentLayout->addStretch(1);
    } else {
        shown->placeholder = centred(content);
        contentLayout->addWidget(shown->placeholder);
        shown->rows = new PlantrailDashboardRows(content);
        // Hidden until `updatePanel` has rows for it; `showPlaceholder` with an empty text brings
        // it up.
        shown->rows->hide();
        contentLayout->addWidget(shown->rows);
    }

    finishModuleDashboardPanel(panel, frame, false);
    hold(panel);
    connect(panel, &PlantrailDashboardItem::dropped, this,
            [this, panel](const QPoint &at) { dropped(panel, false, at); });
    return shown.release();
}

void PlantrailDashboardDesktop::updatePanel(Shown &panel, const PlantrailDashboardFigures &figures)
{
    const QString &id = panel.item->id();
    if (id == u"panel_quick_actions") {
        // A project needs a space to go into, so the button waits for the first one.
        panel.createProject->setEnabled(!_viewModel.spaces().isEmpty());
        return;
    }
    panel.setLoading(_viewModel.isBusy());
    if (!_viewModel.spacesLoaded()) {
        // Nothing to count while the spaces could not be read: no "no data" for an unknown.
        panel.showPlaceholder(QStringLiteral("—"));
        return;
    }
    const ThemeColors colors = themeColorsOf(this);
    if (id == u"panel_workload_by_column") {
        const auto rows = columnRows(figures.columns);
        if (rows.isEmpty()) {
            panel.showPlaceholder(text("Keine Daten", "No data"));
            return;
        }
        panel.showPlaceholder(QString());
        QStringList keys;
        // A finished column "Review" has the key "1|review", an open one "0|review", so the two do
        // not share a row.
        for (const PlantrailColumnAggregate &row : rows)
            keys.append((row.done ? QStringLiteral("1|") : QStringLiteral("0|")) + row.name.toLower());
        // Shares are taken against the first row: with 8 there, a count of 2 gives 0.25. The lower
        // bound of 1 avoids a division by zero when the first count is 0.
        const int largest = std::max(1, rows.first().count);
        QColor track = colors.surfaceContainerHighest;
        track.setAlpha(120);
        // The second function fills the widgets the first one made, so its cast matches. It holds
        // `rows` by value, and its index counts in the order of `keys`.
        panel.rows->setRows(
            keys, [](const QString &) { return new PlantrailColumnRow(nullptr); },
            [rows, largest, track, primary = colors.primary](QWidget *widget, qsizetype index) {
                const PlantrailColumnAggregate &row = rows.at(index);
                static_cast<PlantrailColumnRow *>(widget)->set(row.name, row.count,
                                                               double(row.count) / largest,
                                                               row.done ? kGreen : primary, track);
            });
    } else if (id == u"panel_projects_workload") {
        if (figures.projects.isEmpty()) {
            panel.showPlaceholder(text("Keine Projekte", "No projects"));
            return;
        }
        panel.showPlaceholder(QString());
        const auto rows = projectRows(figures);
        QStringList keys;
        for (const PlantrailProjectEntry &row : rows)
            keys.append(row.id);
        panel.rows->setRows(
            keys,
            [](const QString &key) {
                auto *row = new PlantrailProjectRow(nullptr);
                row->setObjectName(QStringLiteral("projectRow_") + key);
                return row;
            },
            [this, rows](QWidget *widget, qsizetype index) {
                const PlantrailProjectEntry &row = rows.at(index);
                // Left empty when the project has no space id or nobody listens, so such a row
                // gets no action.
                std::function<void()> open;
                if (!row.spaceId.isEmpty() && _callbacks.onOpenProject) {
                    // The ids are copied, because `row` refers to a list that a click much later
                    // may no longer find.
                    open = [this, spaceId = row.spaceId, projectId = row.id] {
                        fireAndForget(_callbacks.onOpenProject(spaceId, projectId), _context.log(),
                                      QStringLiteral("Plantrail project not opened"));
                    };
                }
                static_cast<PlantrailProjectRow *>(widget)->set(row.name, row.total, std::move(open));
            });
    } else if (id == u"panel_spaces_overview") {
        if (_viewModel.spaces().isEmpty()) {
            panel.showPlaceholder(text("Keine Spaces", "No spaces"));
            return;
        }
        panel.showPlaceholder(QString());
        const auto rows = spaceRows(_viewModel.spaces());
        // With no selection this is an empty string, compared with each row's id to mark the
        // selected space.
        const QString selected = _viewModel.selectedSpaceId().value_or(QString()).trimmed();
        QStringList keys;
        for (const PlantrailSpaceEntry &row : rows)
            keys.append(row.id);
        panel.rows->setRows(
            keys,
            [](const QString &key) {
                auto *row = new PlantrailSpaceRow(nullptr);
                row->setObjectName(QStringLiteral("spaceRow_") + key);
                return row;
            },
            [this, rows, selected](QWidget *widget, qsizetype index) {
                const PlantrailSpaceEntry &row = rows.at(index);
                // Unlike the project rows, each row gets an action here, and the callback is
                // tested at the click.
                static_cast<PlantrailSpaceRow *>(widget)->set(row.name, row.id == selected, [this, id = row.id] {
                    if (_callbacks.onOpenSpace)
                        fireAndForget(_callbacks.onOpenSpace(id), _context.log(),
                                      QStringLiteral("Plantrail space not opened"));
                });
            });
    }
}

void PlantrailDashboardDesktop::dropped(QWidget *item, bool small, const QPoint &globalPos)
{
    const auto places = moduleDashboardDropMove(small ? _kpiFlow : _panelFlow,
                                                small ? _kpiArea : _panelArea, item, globalPos);
    if (!places) {
        // Nothing to move: a rebuild sets the item back in its old place.
        QTimer::singleShot(0, this, &PlantrailDashboardDesktop::rebuild);
        return;
    }
    // The signal comes from the item itself. Waiting a turn lets its handler finish before a
    // rebuild moves or deletes widgets, and `places` is copied for that reason.
    QTimer::singleShot(0, this, [this, places, small] {
        if (small)
            reorderSmall(places->first, places->second);
        else
            reorderLarge(places->first, places->second);
    });
}

void PlantrailDashboardDesktop::reorderSmall(int from, int to)
{
    if (from == to)
        return;
    _enabledSmall = moved(_enabledSmall, from, to);
    // Shows the new order at once; the save follows, and its failure goes to the log while the
    // page keeps the order.
    rebuild();
    fireAndForget(PlantrailDashboardPrefs::of(_context).saveSmallEnabledWidgetIdsSilent(_enabledSmall),
                  _context.log(), QStringLiteral("Plantrail dashboard order not saved"));
}

void PlantrailDashboardDesktop::reorderLarge(int from, int to)
{
    // A drop on its own place costs neither a rebuild nor a save.
    if (from == to)
        return;
    // Cards and panels keep separate lists and are saved separately, so moving a panel leaves the
    // cards' order alone.
    _enabledLarge = moved(_enabledLarge, from, to);
    rebuild();
    fireAndForget(PlantrailDashboardPrefs::of(_context).saveLargeEnabledWidgetIdsSilent(_enabledLarge),
                  _context.log(), QStringLiteral("Plantrail dashboard order not saved"));
}

} // namespace palvero
