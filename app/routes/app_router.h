#pragma once

#include "global/route_rules.h"
#include "toolkit/navigator.h"
#include "toolkit/router.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QWidget;

namespace palvero {

class EngineContext;

/// The main application's router: the route table, the authentication redirect and the
/// refresh on the session state. The screens come in through `Pages`. Owned by the root
/// application (its pages use it); the engine context knows it as `router()`.
class AppRouter final : public QObject {
    Q_OBJECT
public:
    struct Pages {
        std::function<QWidget *()> login;
        std::function<QWidget *(const QString &category)> profile;
        std::function<QWidget *(const QString &category)> settings;
        /// The page for the selected company; `reuse` is the page on screen, which a change of
        /// category keeps.
        std::function<QWidget *(const QString &category, QWidget *reuse)> companySettings;
        std::function<QWidget *(const QString &category, const std::optional<QString> &sub)>
            timetracking;
        /// The nested navigator of the signed-in area.
        std::function<QWidget *()> authedApp;
    };

    /// Becomes the engine's current router.
    AppRouter(EngineContext &context, Pages pages, QObject *owner);
    ~AppRouter() override;

    Router &router() { return *_router; }
    /// Goes to the location; throws `RouterError`.
    void go(const QString &location) { _router->go(location); }
    /// Shows the location above the current page; throws `RouterError`.
    void push(const QString &location) { _router->push(location); }
    bool canPop() const { return _router->canPop(); }
    void pop() { _router->pop(); }

    /// The nested navigator of the signed-in area, when it is on screen.
    Navigator *appNavigator() const { return _appNavigator; }
    void setAppNavigator(Navigator *navigator) { _appNavigator = navigator; }

private:
    EngineContext &_context;
    Router *_router;
    QPointer<Navigator> _appNavigator;
};

} // namespace palvero
