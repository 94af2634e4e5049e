#pragma once

#include "views/desktop/shell/app_shell.h"
#include "views/desktop/timetracking/timetracking_scope.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <optional>

class QStackedLayout;

namespace palvero {

class EngineContext;

/// The page of the activity routes. Without a signed-in user it shows only a centred progress
/// indicator; with one, the app shell around the time-tracking scope and screen. It follows
/// the session: the shell takes the new user, companies and selection by itself, while the
/// scope and the screen stay (a company switch does not restart the screen).
class TimetrackingRouteScreen final : public QWidget {
    Q_OBJECT
public:
    /// The canonical category and sub-page of the route.
    TimetrackingRouteScreen(EngineContext &context, QString category, std::optional<QString> sub,
                            QWidget *parent = nullptr);
    ~TimetrackingRouteScreen() override;

    const QString &category() const { return _category; }
    const std::optional<QString> &sub() const { return _sub; }
    /// The route moved within its pattern: the kept screen gets the new inputs.
    void setInputs(QString category, std::optional<QString> sub);

    AppShell *shell() const { return _shell; }
    TimetrackingScope *scope() const { return _scope; }

private:
    void sync();

    EngineContext &_context;
    QString _category;
    std::optional<QString> _sub;
    QStackedLayout *_stack;
    QWidget *_waiting;
    QPointer<AppShell> _shell;
    QPointer<TimetrackingScope> _scope;
};

} // namespace palvero
