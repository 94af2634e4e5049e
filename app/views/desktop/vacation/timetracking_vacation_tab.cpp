/*
 * Holds the vacation sub-tabs above a stack of three pages and hands the screen's inputs on to the
 * forms, the lists and the manage page. Inputs arrive through setInputs, which compares them with
 * the stored ones and acts on the differences; between calls the view model's change signal
 * refreshes forms and lists. Tab bar and route can each move the selection, and _currentSub and
 * _applyingRoute keep one from echoing the other. Loads run as coroutines started from the event
 * loop, the first ones once the tab is visible and has its inputs.
 */
#include "views/desktop/vacation/timetracking_vacation_tab.h"

#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "views/desktop/vacation/vacation_manage_page.h"
#include "views/desktop/vacation/vacation_own_list.h"
#include "views/desktop/vacation/vacation_request_actions.h"
#include "views/desktop/vacation/vacation_request_forms.h"

#include <QtCore/QTimer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace vacation_tab_detail {

/// A form, a divider and the list below it, scrolling as one.
QScrollArea *formPage(const QString &objectName, QWidget *form, QWidget *list)
{
    // Created without a parent: setWidget below hands it to the scroll area, and the layout takes
    // over form and list, so the returned page owns them all.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(form);
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("vacationDivider"));
    layout->addWidget(divider);
    layout->addWidget(list);
    layout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

} // namespace vacation_tab_detail

// The lists and the manage page receive _actions, so it has to be declared before them in the
// class; members are initialised in declaration order.
TimetrackingVacationTab::TimetrackingVacationTab(QWidget *parent)
    : QWidget(parent), _layout(new QVBoxLayout(this)), _pages(new QStackedWidget(this)),
      _requestForm(new VacationRequestForm), _sickForm(new SickNoteForm), _actions(new VacationRequestActions(this)),
      _requestsList(new VacationOwnList(
          QStringLiteral("vacationMyRequestsList"), QStringLiteral("Meine Urlaubsanträge"),
          QStringLiteral("Keine Urlaubsanträge"),
          [](const mervane_shared::VacationRequest &r) { return r.type != mervane_shared::VacationRequestType::sick; },
          _actions)),
      _sickList(new VacationOwnList(
          QStringLiteral("vacationMySickNotesList"), QStringLiteral("Meine Krankmeldungen"),
          QStringLiteral("Keine Krankmeldungen"),
          [](const mervane_shared::VacationRequest &r) { return r.type == mervane_shared::VacationRequestType::sick; },
          _actions)),
      _manage(new VacationManagePage(_actions))
{
    // One year for both own lists.
    connect(_requestsList, &VacationOwnList::yearChosen, _sickList, &VacationOwnList::setSelectedYear);
    connect(_sickList, &VacationOwnList::yearChosen, _requestsList, &VacationOwnList::setSelectedYear);
    setObjectName(QStringLiteral("TimetrackingVacationTab"));
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _pages->setObjectName(QStringLiteral("vacationSubPages"));
    // The order of the pages is the index that innerIndexFromSub returns: 0 requests, 1 sick, 2
    // manage.
    _pages->addWidget(vacation_tab_detail::formPage(QStringLiteral("vacationRequestsPage"), _requestForm, _requestsList));
    _pages->addWidget(vacation_tab_detail::formPage(QStringLiteral("vacationSickPage"), _sickForm, _sickList));
    _pages->addWidget(_manage);
    // Runs here with default inputs, so _tabBar is set from now on and later code may use it
    // without a null check.
    rebuildTabBar();
    _layout->addWidget(_pages, 1);
}

TimetrackingVacationTab::~TimetrackingVacationTab() = default;

int TimetrackingVacationTab::innerIndexFromSub(const QString &sub, bool canManage)
{
    // Case and outer spaces do not matter: " Krank " gives 1.
    const QString key = sub.trimmed().toLower();
    static const QStringList sick{QStringLiteral("sick"), QStringLiteral("krank"), QStringLiteral("krankmeldung")};
    if (sick.contains(key))
        return 1;
    // Without the right to manage, "manage" falls through to 0, the requests.
    if (key == u"manage" && canManage)
        return 2;
    // "requests" and its German spellings, and everything else.
    return 0;
}

QString TimetrackingVacationTab::subForInnerIndex(int index, bool canManage)
{
    // Out-of-range indexes go to the nearest tab: 2 without canManage becomes 1 and gives "sick",
    // -1 becomes 0 and gives "requests".
    switch (std::clamp(index, 0, canManage ? 2 : 1)) {
    case 1:
        return QStringLiteral("sick");
    case 2:
        return QStringLiteral("manage");
    default:
        return QStringLiteral("requests");
    }
}

void TimetrackingVacationTab::rebuildTabBar()
{
    // The selection comes from the route's name, not from the old bar, so a manager who loses that
    // role while on "manage" lands on index 0.
    const int index = innerIndexFromSub(_inputs.sub, _inputs.manager);
    // A new bar, so that nothing of the old one's selection carries over.
    delete _tabBar;
    _tabBar = new QTabBar(this);
    _tabBar->setObjectName(QStringLiteral("vacationSubTabs"));
    _tabBar->setExpanding(false);
    _tabBar->setUsesScrollButtons(true);
    _tabBar->setElideMode(Qt::ElideNone);
    _tabBar->setDrawBase(true);
    _tabBar->addTab(QStringLiteral("Urlaubsanträge"));
    _tabBar->addTab(QStringLiteral("Krankmeldung"));
    // The manage page stays in the stack for everybody; without this tab there is no index that
    // leads to it.
    if (_inputs.manager)
        _tabBar->addTab(QStringLiteral("Manage"));
    _tabBar->setCurrentIndex(index);
    // Set by hand, as the new bar's signal is not connected yet.
    _pages->setCurrentIndex(index);
    _currentSub = subForInnerIndex(index, _inputs.manager);
    // Connected after the tabs are added and the index is set, so that building the bar is not
    // reported to the screen as the user's choice.
    connect(_tabBar, &QTabBar::currentChanged, this, &TimetrackingVacationTab::onInnerTabChanged);
    _layout->insertWidget(0, _tabBar);
}

void TimetrackingVacationTab::onInnerTabChanged(int index)
{
    // A tab bar reports -1 when it has no current tab.
    if (index < 0)
        return;
    _pages->setCurrentIndex(index);
    // The screen passes the name back as the route's, which makes it current here.
    if (!_applyingRoute && _inputs.onSubChanged)
        _inputs.onSubChanged(subForInnerIndex(index, _inputs.manager));
}

void TimetrackingVacationTab::applySubFromRouteIfNeeded()
{
    // Both names go through the index first, so that "krank" and "sick" count as the same and an
    // unknown name equals "requests".
    const int index = innerIndexFromSub(_inputs.sub, _inputs.manager);
    const QString name = subForInnerIndex(index, _inputs.manager);
    if (name == _currentSub)
        return;
    _currentSub = name;
    // The usual case after a click: the bar has already moved and the route only confirms it.
    if (index == _tabBar->currentIndex())
        return;
    // With `this` as context the call is dropped if the tab is destroyed first. The bar may be
    // rebuilt before it runs, so an index of 2 is checked against a bar that may now have two
    // tabs.
    QTimer::singleShot(0, this, [this, index] {
        if (index >= _tabBar->count())
            return;
        // Moving the bar calls onInnerTabChanged at once; the flag lets it switch the page without
        // reporting the route's own change back.
        _applyingRoute = true;
        _tabBar->setCurrentIndex(index);
        _applyingRoute = false;
    });
}

void TimetrackingVacationTab::setInputs(Inputs inputs)
{
    const Inputs old = std::exchange(_inputs, std::move(inputs));
    const bool first = !_hasInputs;
    _hasInputs = true;
    // The old connection has to go before a new one is made, or the previous view model would go
    // on triggering refreshes.
    if (first || old.viewModel != _inputs.viewModel) {
        disconnect(_vmConnection);
        if (_inputs.viewModel)
            _vmConnection = connect(_inputs.viewModel, &ChangeNotifier::changed, this, [this] {
                syncForms();
                syncLists();
            });
    }
    const VacationFormContext context{_inputs.viewModel, _inputs.clock, _inputs.log, _inputs.companyId};
    // On the first call `old` holds only defaults, so comparing would miss inputs that equal them;
    // everything is set up unconditionally.
    if (first) {
        rebuildTabBar();
        _searchText = _inputs.manageSearch.trimmed();
        _requestForm->setContext(context);
        _sickForm->setContext(context);
        setListContexts();
        maybeStartFirstLoads();
        return;
    }
    // rebuildTabBar reads the route's name itself, so a change of both role and name needs no
    // second step.
    if (old.manager != _inputs.manager)
        rebuildTabBar();
    else if (old.sub != _inputs.sub)
        applySubFromRouteIfNeeded();
    // Text typed into the manage page is already in _searchText when the screen passes it back, so
    // it compares equal here and the field is left alone while the user types.
    if (_inputs.manageSearch.trimmed() != _searchText) {
        _searchText = _inputs.manageSearch.trimmed();
        _manage->setSearch(_searchText);
    }
    if (old.companyId != _inputs.companyId || old.clock != _inputs.clock || old.log != _inputs.log) {
        _requestForm->setContext(context);
        _sickForm->setContext(context);
    }
    // The role counts too: syncLists leaves out the manage page for non-managers, and setContext
    // brings it up to date when the role is gained.
    if (old.viewModel != _inputs.viewModel || old.companyId != _inputs.companyId || old.clock != _inputs.clock
        || old.log != _inputs.log || old.manager != _inputs.manager)
        setListContexts();
    // Before the first loads start there is nothing to reload, as they read the company when their
    // timer fires. The company is compared again in the timer: on a quick switch from A to B to C,
    // the reload for B is skipped.
    if (old.companyId != _inputs.companyId && _firstLoadsStarted) {
        const QString companyId = _inputs.companyId;
        QTimer::singleShot(0, this, [this, companyId] {
            if (_inputs.log && companyId == _inputs.companyId)
                fireAndForget(reloadForCompany(companyId), *_inputs.log, QStringLiteral("Vacation company switch"));
        });
    }
}

void TimetrackingVacationTab::syncForms()
{
    _requestForm->sync();
    _sickForm->sync();
}

void TimetrackingVacationTab::setListContexts()
{
    _actions->setContext({_inputs.viewModel, _inputs.clock, _inputs.log, _inputs.companyId});
    // Through `_inputs`, so that the screen's newest callbacks are the ones called.
    const std::function<void()> reload = [this] {
        if (_inputs.reload)
            _inputs.reload();
    };
    _requestsList->setContext(_inputs.viewModel, _inputs.clock, reload);
    _sickList->setContext(_inputs.viewModel, _inputs.clock, reload);
    // Before setContext, which syncs, so that the rows are built once with the right filter.
    _manage->setSearch(_searchText);
    _manage->setContext(_inputs.viewModel, reload, [this](const QString &text) {
        // Stored before the screen is told, since the screen may answer with setInputs, which
        // compares against it.
        _searchText = text;
        if (_inputs.onManageSearchChanged)
            _inputs.onManageSearchChanged(text);
    });
}

void TimetrackingVacationTab::syncLists()
{
    _requestsList->sync();
    _sickList->sync();
    if (_inputs.manager)
        _manage->sync();
}

void TimetrackingVacationTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    maybeStartFirstLoads();
}

void TimetrackingVacationTab::maybeStartFirstLoads()
{
    // Inputs and first showing can come in either order, so both setInputs and showEvent call this
    // and the later one passes the check.
    if (_firstLoadsStarted || !_hasInputs || !_inputs.viewModel || !_inputs.log || !isVisible())
        return;
    // Set before the timer fires, so that hiding and showing the tab in between does not start the
    // loads twice.
    _firstLoadsStarted = true;
    QTimer::singleShot(0, this, [this] {
        fireAndForget(firstLoads(_inputs.companyId), *_inputs.log, QStringLiteral("Vacation tab first loads"));
    });
}

QCoro::Task<> TimetrackingVacationTab::firstLoads(QString companyId)
{
    // Checked after a co_await, since the tab may be destroyed while the load runs. What is needed
    // later (view model, year, company) is held in locals and the by-value parameter.
    Mounted self(this);
    TimetrackingVacationViewModel *vm = _inputs.viewModel;
    const int year = _inputs.clock ? _inputs.clock->today().year() : QDate::currentDate().year();
    // The loads run one after the other. An exception from the settings or the departments ends
    // the task and skips what follows; only the allowance's is swallowed.
    QCoro::Task<> settings = vm->refreshMySettings(companyId);
    co_await std::move(settings);
    if (!self)
        co_return;
    QCoro::Task<> departments = vm->refreshDepartments(companyId);
    co_await std::move(departments);
    if (!self)
        co_return;
    try {
        QCoro::Task<mervane_shared::VacationAllowance> allowance = vm->refreshMyAllowance(companyId, year);
        co_await std::move(allowance);
    } catch (...) { // by design: the form shows that the allowance is not loaded
    }
}

// The allowances and workdays of the company left behind are gone (see the view model); the
// form's year and the settings are loaded for the new one.
QCoro::Task<> TimetrackingVacationTab::reloadForCompany(QString companyId)
{
    Mounted self(this);
    TimetrackingVacationViewModel *vm = _inputs.viewModel;
    if (!vm)
        co_return;
    // Runs on its own beside the settings, so neither waits for the other.
    fireAndForget(vm->refreshDepartments(companyId), *_inputs.log, QStringLiteral("Vacation departments reload"));
    // Read before the first suspension, while the form is certain to exist.
    const int year = _requestForm->formYear();
    QCoro::Task<> settings = vm->refreshMySettings(companyId);
    co_await std::move(settings);
    // If the company changed again during the wait, the allowance is left to the reload started
    // for the newer one.
    if (!self || companyId != _inputs.companyId)
        co_return;
    try {
        QCoro::Task<mervane_shared::VacationAllowance> allowance = vm->refreshMyAllowance(companyId, year);
        co_await std::move(allowance);
    } catch (...) { // by design: the form shows that the allowance is not loaded
    }
}

} // namespace palvero
