// The time-tracking screen and the "/activity" location: route to state, state to route, and
// the share link the app shell offers.

#include "viewmodels/timetracking/timetracking_screen_view_model.h"

#include "global/session_state.h"
#include "viewmodels/shell/app_shell_view_model.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

namespace palvero {

// Reads one query item of the current location. A missing hook, location or key gives nullopt,
// while a key without a value gives an empty string, so callers can tell the two apart.
std::optional<QString> TimetrackingScreenViewModel::queryValue(const char *key) const
{
    if (!_hooks.route.location)
        return std::nullopt;
    const std::optional<RouteState> location = _hooks.route.location();
    if (!location)
        return std::nullopt;
    // Share links are form-encoded: a "+" is a blank.
    QString query = location->query;
    // `QUrlQuery` leaves a "+" as it is, so it is turned into an encoded blank first:
    // "vac_q=early+shift" gives "early shift". A real plus arrives as "%2B", is not touched here
    // and is decoded at the end.
    query.replace(QLatin1Char('+'), QStringLiteral("%20"));
    const QUrlQuery items(query);
    const QString name = QString::fromLatin1(key);
    if (!items.hasQueryItem(name))
        return std::nullopt;
    return items.queryItemValue(name, QUrl::FullyDecoded);
}

// Brings the tab in line with the route's category. Aliases are reduced to the canonical name
// first, so going from "urlaub" to "vacation" changes nothing. When the user picked the tab and
// the route merely follows, both indexes match already and only `_appliedCategory` moves.
void TimetrackingScreenViewModel::applyCategoryFromRouteIfNeeded(bool animate)
{
    Q_UNUSED(animate); // the tab bar moves without animation
    const int index = timetracking::tabIndexFromCategory(_inputCategory);
    const QString category = timetracking::categoryForTabIndex(index);
    if (category == _appliedCategory)
        return;
    _appliedCategory = category;
    if (index != _controllerIndex) {
        // The tab change notifies listeners, updates the route and loads the tab, so it waits for
        // the event loop instead of running inside the caller. With `this` as context it is
        // dropped if the screen goes first.
        QTimer::singleShot(0, this, [this, index] { setControllerIndex(index); });
        return;
    }
    // The tab bar already stands on this tab; only the shown index catches up, without a route
    // change or a reload.
    if (index != _tabIndex) {
        _tabIndex = index;
        notifyListeners();
    }
}

// Takes over a new category and sub-page from the route. The sub-page is judged by the category
// just received and not by `_tabIndex`, since the tab change may still be waiting in the event
// loop.
void TimetrackingScreenViewModel::setRouteInputs(QString category, std::optional<QString> sub)
{
    // Has to be compared before `category` is moved into the field on the next line.
    const bool categoryChanged = category != _inputCategory;
    _inputCategory = std::move(category);
    _inputSub = std::move(sub);
    if (categoryChanged)
        applyCategoryFromRouteIfNeeded(true);
    const QString canonical = timetracking::categoryForTabIndex(timetracking::tabIndexFromCategory(_inputCategory));
    if (canonical == u"vacation-planning") {
        const QString normalized = timetracking::normalizeVacationSub(_inputSub);
        if (normalized != _vacationSub) {
            _vacationSub = normalized;
            notifyListeners();
            scheduleShareUriSync();
        }
        // Queued behind the tab change that may have been queued above, because the search sync
        // does nothing until `_tabIndex` stands on the vacation tab.
        QTimer::singleShot(0, this, [this] { syncVacationManageSearchFromRouteIfPossible(); });
    } else if (canonical == u"administration") {
        const QString normalized = timetracking::normalizeAdministrationSub(_inputSub);
        if (normalized != _administrationSub) {
            _administrationSub = normalized;
            notifyListeners();
            scheduleShareUriSync();
        }
        QTimer::singleShot(0, this, [this] {
            syncAdministrationMembersSearchFromRouteIfPossible();
            syncAdministrationDepartmentsSearchFromRouteIfPossible();
        });
    }
}

// Copies one query item into the search text `field` refers to, but only while the tab and
// sub-page it belongs to are shown, so the same key cannot alter the search of a page that is not
// open.
void TimetrackingScreenViewModel::syncSearchFromRoute(int tab, const char *sub, const char *key, QString &field)
{
    if (_tabIndex != tab)
        return;
    const QString &shownSub = tab == static_cast<int>(timetracking::ScreenTab::vacation) ? _vacationSub : _administrationSub;
    if (shownSub != QLatin1String(sub))
        return;
    // Without a location the search text stays. With a location that lacks the key, the empty
    // value below clears it.
    if (!_hooks.route.location || !_hooks.route.location())
        return;
    const QString value = queryValue(key).value_or(QString()).trimmed();
    // Stopping on an equal value keeps repeated route updates from notifying listeners and
    // rebuilding the share link.
    if (value == field)
        return;
    field = value;
    notifyListeners();
    scheduleShareUriSync();
}

void TimetrackingScreenViewModel::syncVacationManageSearchFromRouteIfPossible()
{
    syncSearchFromRoute(static_cast<int>(timetracking::ScreenTab::vacation), "manage", "vac_q", _vacationManageSearch);
}

void TimetrackingScreenViewModel::syncAdministrationMembersSearchFromRouteIfPossible()
{
    syncSearchFromRoute(static_cast<int>(timetracking::ScreenTab::administration), "members", "mem_q", _membersSearch);
}

void TimetrackingScreenViewModel::syncAdministrationDepartmentsSearchFromRouteIfPossible()
{
    syncSearchFromRoute(static_cast<int>(timetracking::ScreenTab::administration), "departments", "dept_q", _departmentsSearch);
}

void TimetrackingScreenViewModel::syncAdministrationLocationsSearchFromRouteIfPossible()
{
    syncSearchFromRoute(static_cast<int>(timetracking::ScreenTab::administration), "locations", "q", _locationsSearch);
}

// Guards the route updates below: a tab change made while the app is elsewhere must not pull the
// location back to this screen. Without a location hook the answer is false.
bool TimetrackingScreenViewModel::isInTimetrackingRoute() const
{
    if (!_hooks.route.location)
        return false;
    const std::optional<RouteState> location = _hooks.route.location();
    return location && location->path.startsWith(QLatin1String("/activity"));
}

// Compares the path alone, so a location that already has the target path keeps its query.
void TimetrackingScreenViewModel::navigateTo(const QString &target)
{
    const std::optional<RouteState> location = _hooks.route.location ? _hooks.route.location() : std::nullopt;
    if (location && location->path == target)
        return;
    if (_hooks.route.replace)
        _hooks.route.replace(target);
}

// Writes the tab into the route. The two tabs with sub-pages get their default one, so index 3
// gives "/activity/vacation-planning/requests" and index 0 gives "/activity/bookings".
void TimetrackingScreenViewModel::syncUrlToTabIndex(int index)
{
    if (!isInTimetrackingRoute())
        return;
    QString target = QStringLiteral("/activity/") + timetracking::categoryForTabIndex(index);
    if (index == static_cast<int>(timetracking::ScreenTab::vacation))
        target += QStringLiteral("/requests");
    else if (index == static_cast<int>(timetracking::ScreenTab::administration))
        target += QStringLiteral("/members");
    navigateTo(target);
}

// Takes over a sub-page picked on the screen. With the administration tab open, "standorte"
// becomes "locations" and the route "/activity/administration/locations". The other tabs have no
// sub-pages and return early.
void TimetrackingScreenViewModel::syncUrlToInnerSub(const QString &sub)
{
    QString normalized;
    if (_tabIndex == static_cast<int>(timetracking::ScreenTab::vacation)) {
        normalized = timetracking::normalizeVacationSub(sub);
        if (normalized != _vacationSub) {
            _vacationSub = normalized;
            notifyListeners();
        }
    } else if (_tabIndex == static_cast<int>(timetracking::ScreenTab::administration)) {
        normalized = timetracking::normalizeAdministrationSub(sub);
        if (normalized != _administrationSub) {
            _administrationSub = normalized;
            notifyListeners();
        }
    } else {
        return;
    }
    // Comes before the navigation, which stays the last step, so no member is used after the route
    // has changed.
    scheduleShareUriSync();
    if (isInTimetrackingRoute())
        navigateTo(QStringLiteral("/activity/") + timetracking::categoryForTabIndex(_tabIndex) + QLatin1Char('/') + normalized);
}

// Collects the state for the link and changes nothing. Every input is passed whatever the tab;
// `buildTimetrackingShareUri` turns them into the text.
QString TimetrackingScreenViewModel::buildShareUri() const
{
    timetracking::ShareLinkInputs inputs;
    inputs.tabIndex = _tabIndex;
    inputs.viewedUserId = viewedUserId();
    inputs.viewMode = _range.viewMode;
    inputs.focusedDate = _range.focusedDate;
    inputs.shiftUserIds = _shiftUserIds;
    inputs.shiftDepartmentFilter = _shiftDepartmentFilter;
    inputs.shiftDepartmentIds = _shiftDepartmentIds;
    inputs.shiftFocusedDay = _shiftFocusedDay;
    inputs.vacationSub = _vacationSub;
    inputs.vacationManageSearch = _vacationManageSearch;
    inputs.administrationSub = _administrationSub;
    inputs.membersSearch = _membersSearch;
    inputs.departmentsSearch = _departmentsSearch;
    inputs.locationsSearch = _locationsSearch;
    return timetracking::buildTimetrackingShareUri(inputs);
}

// Merges several changes in one pass of the event loop into one update of the link: the first call
// queues it, later ones find the flag set and return.
void TimetrackingScreenViewModel::scheduleShareUriSync()
{
    if (_shareSyncScheduled)
        return;
    _shareSyncScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the sync runs, so a change made during it can queue another one.
        _shareSyncScheduled = false;
        syncShareUriIfNeeded();
    });
}

// Hands the link to the shell only when its text has changed. Without a shell it returns before
// the text is remembered, so a later call tries again.
void TimetrackingScreenViewModel::syncShareUriIfNeeded()
{
    AppShellViewModel *shell = _hooks.shell ? _hooks.shell() : nullptr;
    if (!shell)
        return;
    const QString text = buildShareUri();
    if (text == _lastShareUriText)
        return;
    _lastShareUriText = text;
    // In strict mode a malformed text gives an invalid URL instead of being silently repaired.
    shell->setShareUri(QUrl(text, QUrl::StrictMode));
}

} // namespace palvero
