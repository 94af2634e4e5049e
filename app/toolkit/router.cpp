/*
 * Turns a location string into a page on screen. resolve() follows redirects until a route with a
 * page builder is left, the builder makes or updates the page, and setCurrent() puts it into the
 * stacked widget, records its state and announces a changed location. go() drops the pages kept in
 * _below, push() adds the current one to them, replace() leaves them alone and pop() takes the
 * last one back. The view and the pages are held by QPointer, since their owners may delete them
 * first.
 */
#include "toolkit/router.h"

#include "toolkit/change_notifier.h"

#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtWidgets/QStackedWidget>

namespace palvero {

namespace {

QStringList segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

Router::Router(QList<Route> routes, Redirect topLevelRedirect, QString initialLocation,
               QObject *parent)
    : QObject(parent), _routes(std::move(routes)), _topLevelRedirect(std::move(topLevelRedirect)),
      _initialLocation(std::move(initialLocation)), _view(new QStackedWidget)
{
}

Router::~Router()
{
    // A view that was placed somewhere belongs to its parent; one that never was would leak
    // without this.
    if (_view && !_view->parent())
        delete _view;
}

void Router::setRefreshListenable(ChangeNotifier *notifier)
{
    connect(notifier, &ChangeNotifier::changed, this, &Router::refresh);
}

std::optional<RouteState> Router::match(const QString &pattern, const QString &location)
{
    RouteState state;
    state.location = location;
    const qsizetype mark = location.indexOf(QLatin1Char('?'));
    state.path = mark < 0 ? location : location.left(mark);
    state.query = mark < 0 ? QString() : location.mid(mark + 1);
    state.pattern = pattern;
    // Empty segments are skipped, so "/settings/" matches "/settings". With the pattern
    // "/settings/:category", "/settings/audio%20in?tab=1" gives the query "tab=1" and the
    // parameter category "audio in".
    const QStringList wanted = segmentsOf(pattern);
    const QStringList given = segmentsOf(state.path);
    if (wanted.size() != given.size())
        return std::nullopt;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        // Decoded only after the split, so "a%2Fb" stays one segment and becomes "a/b". Literal
        // segments are compared as written, without decoding.
        if (wanted[i].startsWith(QLatin1Char(':')))
            state.params.insert(wanted[i].mid(1), QUrl::fromPercentEncoding(given[i].toUtf8()));
        else if (wanted[i] != given[i])
            return std::nullopt;
    }
    return state;
}

Router::Resolved Router::resolve(const QString &start) const
{
    QString location = start;
    QSet<QString> seen{location};
    int redirects = 0;
    // Moves on to the target and returns true, or returns false when there is none or it is the
    // present location, which counts as staying.
    const auto follow = [&](const std::optional<QString> &target) {
        if (!target || *target == location)
            return false;
        // Top-level and route redirects share this count: with a limit of 5, five are followed and
        // the sixth throws.
        if (++redirects > _redirectLimit)
            throw RouterError("too many redirects at " + target->toStdString());
        // The start is in the set too, so "/a" to "/b" and back to "/a" throws on the second
        // redirect.
        if (seen.contains(*target))
            throw RouterError("redirect loop at " + target->toStdString());
        seen.insert(*target);
        location = *target;
        return true;
    };
    for (;;) {
        RouteState plain;
        plain.location = location;
        const qsizetype mark = location.indexOf(QLatin1Char('?'));
        plain.path = mark < 0 ? location : location.left(mark);
        plain.query = mark < 0 ? QString() : location.mid(mark + 1);
        // Each new location starts over here, so the top-level redirect also judges the targets of
        // route redirects.
        if (_topLevelRedirect && follow(_topLevelRedirect(plain)))
            continue;
        const Route *found = nullptr;
        std::optional<RouteState> state;
        // The first match in table order wins: a literal pattern must stand before a parameter
        // pattern that would match the same location.
        for (const Route &route : _routes) {
            state = match(route.pattern, location);
            if (state) {
                found = &route;
                break;
            }
        }
        if (!found)
            throw RouterError("no route for " + location.toStdString());
        if (found->redirect && follow(found->redirect(*state)))
            continue;
        if (!found->page)
            throw RouterError("redirect route without a target at " + location.toStdString());
        return {*state, found};
    }
}

void Router::show(const Resolved &resolved)
{
    if (!_view)
        return;
    dropBelow();
    QWidget *reuse = nullptr;
    // Routes without a key all have the empty one, so it must not count as equal.
    if (_page && !resolved.route->pageKey.isEmpty() && resolved.route->pageKey == _pageKey)
        reuse = _page;
    QWidget *page = resolved.route->page(resolved.state, reuse);
    if (page != _page && _page) {
        _view->removeWidget(_page);
        // The old page may be on the call stack (its button signed the user out).
        _page->deleteLater();
    }
    setCurrent(page, resolved.route->pageKey, resolved.state);
}

void Router::setCurrent(QWidget *page, const QString &pageKey, const RouteState &state)
{
    // State and page are set before the signal, so a slot that asks the router sees the new ones.
    _state = state;
    _pageKey = pageKey;
    if (page != _page) {
        _page = page;
        if (page) {
            if (_view->indexOf(page) < 0)
                _view->addWidget(page);
            _view->setCurrentWidget(page);
        }
    }
    if (_location != state.location) {
        _location = state.location;
        Q_EMIT locationChanged(_location);
    }
}

void Router::dropBelow()
{
    for (const Below &below : std::as_const(_below)) {
        if (below.page) {
            _view->removeWidget(below.page);
            below.page->deleteLater();
        }
    }
    _below.clear();
}

void Router::push(const QString &location)
{
    if (!_view)
        return;
    const Resolved resolved = resolve(location);
    // Built before anything is changed: if the builder returns null or throws, the current page
    // and the history stay as they were.
    QWidget *page = resolved.route->page(resolved.state, nullptr);
    if (!page)
        return;
    _below.append({_page, _pageKey, _location, _state});
    // Only the pointer is cleared; the page itself stays in the view, hidden behind the new one.
    _page = nullptr;
    setCurrent(page, resolved.route->pageKey, resolved.state);
}

void Router::replace(const QString &location)
{
    if (!_view)
        return;
    const Resolved resolved = resolve(location);
    QWidget *reuse = nullptr;
    if (_page && !resolved.route->pageKey.isEmpty() && resolved.route->pageKey == _pageKey)
        reuse = _page;
    QWidget *page = resolved.route->page(resolved.state, reuse);
    if (page != _page && _page) {
        _view->removeWidget(_page);
        _page->deleteLater();
    }
    setCurrent(page, resolved.route->pageKey, resolved.state);
}

void Router::pop()
{
    if (_below.isEmpty())
        return;
    const Below below = _below.takeLast();
    if (_page) {
        _view->removeWidget(_page);
        _page->deleteLater();
    }
    _page = nullptr;
    setCurrent(below.page, below.pageKey, below.state);
    // What lay below may no longer be allowed (the user signed out meanwhile).
    refresh();
}

void Router::start()
{
    if (_started)
        return;
    _started = true;
    try {
        go(_initialLocation);
    } catch (const RouterError &) { // the initial location does not resolve: nothing shows until a go
    }
}

void Router::go(const QString &location)
{
    if (_navigating) {
        // A redirect, a page builder or a locationChanged slot may call go() in the middle of a
        // navigation. Only the last such location is kept.
        _queued = location;
        return;
    }
    _started = true;
    _navigating = true;
    try {
        show(resolve(location));
    } catch (...) { // end the navigation, then let the caller see its error
        _navigating = false;
        _queued.reset();
        throw;
    }
    _navigating = false;
    if (_queued) {
        // Taken out before the call, because that navigation may queue a location of its own.
        const QString next = *_queued;
        _queued.reset();
        go(next);
    }
}

void Router::refresh()
{
    if (!_started)
        return;
    try {
        const Resolved resolved = resolve(_location);
        // An unchanged result leaves the page alone, so a notifier that fires often rebuilds
        // nothing.
        if (resolved.state.location != _location || resolved.route->pattern != _state.pattern)
            show(resolved);
    } catch (const std::exception &) { // the location no longer resolves: the page on screen stays
    }
}

} // namespace palvero
