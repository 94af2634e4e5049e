#pragma once

#include "toolkit/route_state.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtWidgets/QStackedWidget>

#include <functional>
#include <optional>

namespace palvero {

/// A stack of pages in one place of the window: `push` shows a page above the others and
/// completes with the result the page is popped with (none when it is popped without one or the
/// navigator goes away). The bottom page, the initial route, is never popped.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    /// Builds the page of a named route; none when the name has no route.
    using RouteFactory = std::function<QWidget *(const RouteSettings &)>;

    explicit Navigator(RouteFactory factory, const QString &initialRoute = QStringLiteral("/"),
                       QWidget *parent = nullptr);
    ~Navigator() override;

    QCoro::Task<std::optional<QVariant>> push(QWidget *page);
    /// Completes with none at once when the name has no route.
    QCoro::Task<std::optional<QVariant>> pushNamed(QString name, QVariant arguments = {});
    /// Removes the top page and completes its push with the result; nothing on the bottom page.
    void pop(std::optional<QVariant> result = std::nullopt);
    /// Puts `page` in place of the top page (the bottom page when it is the only one); the
    /// replaced page's push completes with none.
    void replaceTop(QWidget *page);
    /// Pops every page above the bottom one.
    void popUntilFirst();
    /// Makes `page` the only page; the pushes of the removed pages complete with none.
    void pushAndRemoveAll(QWidget *page);
    bool canPop() const { return _entries.size() > 1; }
    int depth() const { return static_cast<int>(_entries.size()); }
    QWidget *topPage() const;

private:
    class Completion;
    struct Entry {
        QWidget *page;
        Completion *completion;
    };
    QList<Entry> _entries;
    RouteFactory _factory;
};

} // namespace palvero
