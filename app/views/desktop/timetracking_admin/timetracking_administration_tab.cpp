/*
 * Shows the administration area as a tab bar above a page stack whose indexes match. The screen
 * pushes its state in through setInputs, which compares it with the previous state, moves the
 * signal connections to new view models, passes a part on to the organization tab and refreshes
 * the pages. Server loads begin only once inputs with a log have arrived and the widget is
 * visible, whichever happens last. A route change moves the bar and a click on the bar reports
 * back to the route; a flag keeps the first from triggering the second.
 */
#include "views/desktop/timetracking_admin/timetracking_administration_tab.h"

#include "toolkit/clock.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking/timetracking_closing_view_model.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"
#include "viewmodels/timetracking_admin/administration_rules.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "views/desktop/timetracking_admin/admin_widgets.h"
#include "views/desktop/timetracking_admin/timetracking_organization_tab.h"

#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace aw = admin_widgets;

// Year and month come from the system date here because no clock has been passed in yet; the first
// setInputs sets both again from today().
TimetrackingAdministrationTab::TimetrackingAdministrationTab(QWidget *parent)
    : QWidget(parent), _membersYear(QDate::currentDate().year()), _closeMonth(QDate::currentDate().month()),
      _layout(new QVBoxLayout(this)), _tabBar(new QTabBar(this)), _pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("TimetrackingAdministrationTab"));
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(12);
    _tabBar->setObjectName(QStringLiteral("administrationSubTabs"));
    _tabBar->setExpanding(false);
    _tabBar->setUsesScrollButtons(true);
    _tabBar->setElideMode(Qt::ElideNone);
    for (const char *label : {"Mitglieder", "Abteilungen", "Standorte", "Monatsabschluss"})
        _tabBar->addTab(QString::fromUtf8(label));
    _pages->setObjectName(QStringLiteral("administrationSubPages"));
    // The pages must be built in the order of the tab labels, since onInnerTabChanged uses the
    // tab's index directly as the page's index.
    buildMembersPage();
    buildDepartmentsPage();
    buildLocationsPage();
    buildClosingPage();
    _layout->addWidget(_tabBar);
    _layout->addWidget(_pages, 1);
    // Connected only after the tabs exist: QTabBar emits currentChanged when its first tab is
    // added, and that must not reach the handler during setup.
    connect(_tabBar, &QTabBar::currentChanged, this, &TimetrackingAdministrationTab::onInnerTabChanged);
    // With default inputs there is no manager, so this hides the bar and selects the locations
    // page until setInputs says otherwise.
    rebuildController();
}

TimetrackingAdministrationTab::~TimetrackingAdministrationTab() = default;

QDate TimetrackingAdministrationTab::today() const
{
    return _inputs.clock ? _inputs.clock->today() : QDate::currentDate();
}

int TimetrackingAdministrationTab::currentIndex() const
{
    return _inputs.manager ? _tabBar->currentIndex() : admin_rules::kLocationsIndex;
}

void TimetrackingAdministrationTab::start(QCoro::Task<> task, const QString &what)
{
    if (_inputs.log)
        fireAndForget(std::move(task), *_inputs.log, what);
}

// Puts bar, pages and _appliedSub in line at once, without waiting for a click. Without manager
// rights _appliedSub gets the name of index 0 although the locations show; that does no harm, as
// setInputs runs this again when the rights change.
void TimetrackingAdministrationTab::rebuildController()
{
    // A manager's bar starts at the route's sub-tab; everybody else sees the locations alone.
    const int index = _inputs.manager ? admin_rules::innerIndexFromSub(_inputs.sub) : 0;
    // setCurrentIndex emits currentChanged synchronously, so the flag has to surround the call.
    // onInnerTabChanged then still switches the page but does not report the route's own change
    // back to it.
    _applyingRoute = true;
    _tabBar->setCurrentIndex(_inputs.manager ? index : admin_rules::kLocationsIndex);
    _applyingRoute = false;
    _tabBar->setVisible(_inputs.manager);
    // Set directly as well, because the bar emits nothing when its index stays the same.
    _pages->setCurrentIndex(_inputs.manager ? index : admin_rules::kLocationsIndex);
    _appliedSub = admin_rules::subForInnerIndex(index);
}

void TimetrackingAdministrationTab::onInnerTabChanged(int index)
{
    // QTabBar reports -1 when it has no current tab.
    if (index < 0)
        return;
    _pages->setCurrentIndex(index);
    if (_applyingRoute || !_inputs.manager)
        return;
    // _appliedSub is left alone here. When the route answers a click with the new name,
    // applySubFromRouteIfNeeded stores it, finds the bar already on that index and stops.
    if (_inputs.onSubChanged)
        _inputs.onSubChanged(admin_rules::subForInnerIndex(index));
    if (index == admin_rules::kLocationsIndex)
        maybeRefreshLocations();
}

void TimetrackingAdministrationTab::applySubFromRouteIfNeeded()
{
    if (!_inputs.manager)
        return;
    // The name goes to an index and back, so that different route texts for the same sub-tab
    // compare as equal.
    const int index = admin_rules::innerIndexFromSub(_inputs.sub);
    const QString name = admin_rules::subForInnerIndex(index);
    if (name == _appliedSub)
        return;
    _appliedSub = name;
    if (index == _tabBar->currentIndex())
        return;
    // Runs on the next turn of the event loop, outside the setInputs call that led here. Having
    // `this` as context drops the call if the tab is destroyed first, and the manager flag is read
    // again because it may have changed meanwhile.
    QTimer::singleShot(0, this, [this, index] {
        if (!_inputs.manager)
            return;
        _applyingRoute = true;
        _tabBar->setCurrentIndex(index);
        _applyingRoute = false;
    });
}

// Fills an empty list only: locations already held are kept, while a company that has none is
// asked again on each visit.
void TimetrackingAdministrationTab::maybeRefreshLocations()
{
    TimetrackingGpsLocationsViewModel *gps = _inputs.gpsLocations;
    if (!gps || gps->busy() || !gps->locations().isEmpty())
        return;
    start(gps->refresh(_inputs.companyId), QStringLiteral("GPS locations"));
}

void TimetrackingAdministrationTab::setInputs(Inputs inputs)
{
    // The new inputs are in place before anything is compared, so every handler triggered below
    // already reads them; `old` serves for comparison only.
    const Inputs old = std::exchange(_inputs, std::move(inputs));
    const bool first = !_hasInputs;
    _hasInputs = true;
    // A changed pointer moves the connection, so a replaced view model no longer refreshes this
    // tab. On the first call the stored connection is still empty and disconnect does nothing.
    if (first || old.vacation != _inputs.vacation) {
        disconnect(_vacationConnection);
        if (_inputs.vacation)
            _vacationConnection = connect(_inputs.vacation, &ChangeNotifier::changed, this, [this] {
                syncMembers();
                syncDepartments();
            });
    }
    if (first || old.closing != _inputs.closing) {
        disconnect(_closingConnection);
        if (_inputs.closing)
            _closingConnection =
                connect(_inputs.closing, &ChangeNotifier::changed, this, &TimetrackingAdministrationTab::syncClosing);
    }
    if (first || old.gpsLocations != _inputs.gpsLocations) {
        disconnect(_gpsConnection);
        if (_inputs.gpsLocations)
            _gpsConnection = connect(_inputs.gpsLocations, &ChangeNotifier::changed, this,
                                     &TimetrackingAdministrationTab::syncLocationsHeader);
    }
    TimetrackingOrganizationTab::Inputs organization;
    organization.companyId = _inputs.companyId;
    organization.manage = _inputs.manager;
    organization.vm = _inputs.gpsLocations;
    organization.onSearchChanged = _inputs.onLocationsSearchChanged;
    // The braces fill the environment by position, so their order has to follow the order of its
    // fields.
    organization.env = {_inputs.clock, _inputs.log, _inputs.geocoderBase, {}, _inputs.tileBase};
    _organization->setInputs(std::move(organization));

    if (first) {
        _membersYear = today().year();
        _closeMonth = today().month();
        rebuildController();
        // Stored before the fields are filled, because setText emits textChanged at once and a
        // listener should find the query in place.
        _membersQuery = _inputs.membersSearch.trimmed();
        _departmentsQuery = _inputs.departmentsSearch.trimmed();
        _membersSearch->setText(_membersQuery);
        _departmentsSearch->setText(_departmentsQuery);
        syncAll();
        maybeStartFirstLoads();
        return;
    }
    // rebuildController already reads the route's sub-tab, so a simultaneous change of `sub` needs
    // no second step.
    if (old.manager != _inputs.manager)
        rebuildController();
    else if (old.sub != _inputs.sub)
        applySubFromRouteIfNeeded();
    // The route's search texts win only when they changed there and differ from the fields.
    if (_inputs.membersSearch.trimmed() != old.membersSearch.trimmed()
        && _inputs.membersSearch.trimmed() != _membersSearch->text().trimmed())
        _membersSearch->setText(_inputs.membersSearch);
    // Compared without outer spaces: if the route returns "Bau" while the field holds "Bau ", the
    // field keeps the space the user has just typed.
    if (_inputs.departmentsSearch.trimmed() != old.departmentsSearch.trimmed()
        && _inputs.departmentsSearch.trimmed() != _departmentsSearch->text().trimmed())
        _departmentsSearch->setText(_inputs.departmentsSearch);
    // Both marks belong to the previous company and are cleared before syncAll. A reload is queued
    // only if the first loads have begun; otherwise those will pick up the new id themselves.
    if (old.companyId != _inputs.companyId) {
        _closingEditorsCompany.reset();
        _closingLoadedCompany.reset();
        if (_firstLoadsDone) {
            const QString companyId = _inputs.companyId;
            // After quick changes from A to B to C, the call queued for B finds C in the inputs
            // and does nothing, so only C is loaded.
            QTimer::singleShot(0, this, [this, companyId] {
                if (companyId == _inputs.companyId && isVisible())
                    startLoads(true);
            });
        }
    }
    syncAll();
}

void TimetrackingAdministrationTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    maybeStartFirstLoads();
}

// Called from both setInputs and showEvent, as either can come last. The flag is set before the
// timer is queued, so repeated calls cannot queue a second load.
void TimetrackingAdministrationTab::maybeStartFirstLoads()
{
    if (_firstLoadsDone || !_hasInputs || !_inputs.log || !isVisible())
        return;
    _firstLoadsDone = true;
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            startLoads(false);
    });
}

void TimetrackingAdministrationTab::startLoads(bool anySubTab)
{
    const QString companyId = _inputs.companyId;
    if (_inputs.manager) {
        if (_inputs.vacation) {
            start(_inputs.vacation->refreshMembers(companyId, _membersYear), QStringLiteral("Members load"));
            start(_inputs.vacation->refreshDepartments(companyId), QStringLiteral("Departments load"));
        }
        if (_inputs.closing)
            start(refreshClosing(companyId), QStringLiteral("Closing load"));
    }
    if (anySubTab || !_inputs.manager || _tabBar->currentIndex() == admin_rules::kLocationsIndex)
        maybeRefreshLocations();
}

// The caller must make sure that the closing view model is set, as startLoads does. The id is
// taken by value because the coroutine outlives the call.
QCoro::Task<> TimetrackingAdministrationTab::refreshClosing(QString companyId)
{
    QPointer<TimetrackingAdministrationTab> self(this);
    QPointer<TimetrackingClosingViewModel> closing(_inputs.closing);
    QCoro::Task<> load = closing->refresh(companyId);
    co_await std::move(load);
    // Both pointers turn null if their object is destroyed during the wait. An answer for a
    // company that is no longer current, or one that ended in an error, must not count as loaded.
    if (!self || !closing || companyId != _inputs.companyId || closing->errorText())
        co_return;
    _closingLoadedCompany = companyId;
    // The view model's own signal may have run syncClosing before the company was marked as
    // loaded, so it runs once more.
    syncClosing();
}

void TimetrackingAdministrationTab::syncAll()
{
    syncMembers();
    syncDepartments();
    syncLocationsHeader();
    syncClosing();
}

void TimetrackingAdministrationTab::buildLocationsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("administrationLocationsPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 8);
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    _locationsCount = new QLabel(header);
    _locationsCount->setObjectName(QStringLiteral("locationsCount"));
    QFont bold = _locationsCount->font();
    bold.setBold(true);
    bold.setPointSizeF(9);
    _locationsCount->setFont(bold);
    _locationsSpinner = new Spinner(header, 14);
    _locationsSpinner->hide();
    _locationsRefresh = aw::iconButton(QStringLiteral("locationsRefresh"), LineIcon::refresh,
                                       QStringLiteral("Aktualisieren"), header);
    _locationsCreate = aw::filledIconButton(QStringLiteral("locationsCreate"), LineIcon::add, QStringLiteral("GPS-Standort"), header);
    row->addWidget(_locationsCount);
    row->addWidget(_locationsSpinner);
    row->addStretch(1);
    row->addWidget(_locationsRefresh);
    row->addWidget(_locationsCreate);
    // The header sits in its own scroll area, so a narrow window scrolls it sideways instead of
    // squeezing its buttons. Without a vertical bar, its height must be fixed from the size hint.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(header);
    scroll->setFixedHeight(header->sizeHint().height() + 4);
    layout->addWidget(scroll);
    _organization = new TimetrackingOrganizationTab(page);
    layout->addWidget(_organization, 1);
    // Unlike maybeRefreshLocations this reloads a filled list too; syncLocationsHeader disables
    // the button while a load runs.
    connect(_locationsRefresh, &QToolButton::clicked, this, [this] {
        if (_inputs.gpsLocations)
            start(_inputs.gpsLocations->refresh(_inputs.companyId), QStringLiteral("GPS locations"));
    });
    connect(_locationsCreate, &QPushButton::clicked, this,
            [this] { start(_organization->openCreateDialog(), QStringLiteral("GPS location create")); });
    _pages->addWidget(page);
}

// Without a view model the count reads 0 and refreshing is disabled. Creating depends on manager
// rights alone.
void TimetrackingAdministrationTab::syncLocationsHeader()
{
    TimetrackingGpsLocationsViewModel *gps = _inputs.gpsLocations;
    const bool busy = gps && gps->busy();
    _locationsCount->setText(QString::number(gps ? gps->locations().size() : 0) + QStringLiteral(" GPS-Standorte"));
    _locationsSpinner->setVisible(busy);
    _locationsRefresh->setEnabled(gps && !busy);
    _locationsCreate->setVisible(_inputs.manager);
}

} // namespace palvero
