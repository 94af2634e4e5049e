#pragma once

#include "toolkit/route_state.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <stdexcept>

class QStackedWidget;
class QWidget;

namespace palvero {

class ChangeNotifier;

/// Location-based navigation: a table of path patterns ("/settings/:category"), a top-level
/// redirect that runs before every navigation, route redirects, a limit on redirects in a row,
/// and a refresh that re-evaluates the current location when a notifier changes. Shows the
/// page of the current location in `view()`.
class Router final : public QObject {
    Q_OBJECT
public:
    /// A location to go to instead, or none to stay.
    using Redirect = std::function<std::optional<QString>(const RouteState &)>;
    /// Builds the page; `reuse` is the page on screen when it has the same non-empty page key,
    /// and may be updated and returned.
    using PageBuilder = std::function<QWidget *(const RouteState &, QWidget *reuse)>;

    struct Route {
        QString pattern;
        PageBuilder page;  ///< none: the route only redirects
        Redirect redirect; ///< none: no redirect of its own
        QString pageKey;   ///< equal keys keep the page across locations
    };

    static constexpr int kDefaultRedirectLimit = 5;

    Router(QList<Route> routes, Redirect topLevelRedirect, QString initialLocation,
           QObject *parent = nullptr);
    ~Router() override;

    void setRedirectLimit(int limit) { _redirectLimit = limit; }
    /// Re-evaluates the current location whenever the notifier changes.
    void setRefreshListenable(ChangeNotifier *notifier);

    /// The widget that shows the current page; the caller places it and may take ownership.
    QStackedWidget *view() const { return _view; }
    QWidget *currentPage() const { return _page; }
    const QString &location() const { return _location; }
    const RouteState &state() const { return _state; }

    /// Goes to the initial location (once); errors are swallowed.
    void start();
    /// Resolves the redirects and shows the page. Throws `RouterError`; a call made while a
    /// navigation is being resolved runs right after it.
    void go(const QString &location);
    /// Shows the location's page above the current one, which stays for `pop`. Throws
    /// `RouterError`. A `go`, or a refresh that moves elsewhere, drops the pages below.
    void push(const QString &location);
    /// Shows the location in place of the current one without a new history entry: the pages
    /// below stay, and a page with the same page key is kept and only gets the new location.
    /// Throws `RouterError`.
    void replace(const QString &location);
    bool canPop() const { return !_below.isEmpty(); }
    /// Back to the page below, re-evaluated as on a refresh; nothing when there is none.
    void pop();
    /// Re-evaluates the current location; errors are swallowed and the page stays.
    void refresh();

    /// Splits a location into path and query and matches it against a pattern.
    static std::optional<RouteState> match(const QString &pattern, const QString &location);

Q_SIGNALS:
    void locationChanged(const QString &location);

private:
    struct Resolved {
        RouteState state;
        const Route *route = nullptr;
    };
    /// A page kept below the current one.
    struct Below {
        QPointer<QWidget> page;
        QString pageKey;
        QString location;
        RouteState state;
    };

    Resolved resolve(const QString &location) const;
    void show(const Resolved &resolved);
    void dropBelow();
    void setCurrent(QWidget *page, const QString &pageKey, const RouteState &state);

    QList<Route> _routes;
    Redirect _topLevelRedirect;
    QString _initialLocation;
    int _redirectLimit = kDefaultRedirectLimit;
    QPointer<QStackedWidget> _view;
    QPointer<QWidget> _page;
    QString _pageKey;
    QString _location;
    RouteState _state;
    QList<Below> _below;
    bool _started = false;
    bool _navigating = false;
    std::optional<QString> _queued;
};

} // namespace palvero
