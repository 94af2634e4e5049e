#include "toolkit/navigator.h"

#include "toolkit/next_signal.h"

#include <QtCore/QPointer>

namespace palvero {

/// Carries a popped page's result to its `push`; lives apart from the navigator so that the
/// result can be delivered after the navigator has gone.
class Navigator::Completion final : public QObject {
    Q_OBJECT
public:
    std::optional<QVariant> result;
    void complete(std::optional<QVariant> value)
    {
        // Not `result = std::move(value)`: GCC then warns that the variant of an empty optional
        // may be read uninitialised, on the branch an empty optional never takes.
        if (value)
            result.emplace(std::move(*value));
        else
            result.reset();
        Q_EMIT completed();
    }
Q_SIGNALS:
    void completed();
};

Navigator::Navigator(RouteFactory factory, const QString &initialRoute, QWidget *parent)
    : QStackedWidget(parent), _factory(std::move(factory))
{
    QWidget *root = _factory ? _factory(RouteSettings{initialRoute, {}}) : nullptr;
    if (!root)
        root = new QWidget;
    addWidget(root);
    _entries.append(Entry{root, nullptr});
}

Navigator::~Navigator()
{
    // Pushes still waiting complete with none, on a clean stack after this navigator is gone.
    for (const Entry &entry : std::as_const(_entries)) {
        if (!entry.completion)
            continue;
        Completion *completion = entry.completion;
        QMetaObject::invokeMethod(
            completion,
            [completion] { completion->complete(std::nullopt); },
            Qt::QueuedConnection);
    }
}

QWidget *Navigator::topPage() const
{
    return _entries.isEmpty() ? nullptr : _entries.last().page;
}

QCoro::Task<std::optional<QVariant>> Navigator::push(QWidget *page)
{
    QPointer<Completion> completion = new Completion;
    addWidget(page);
    setCurrentWidget(page);
    _entries.append(Entry{page, completion.data()});
    // The completion is deleted here only, once the push has resumed; an awaiter that also
    // resumes on the object's destruction keeps a push from waiting for good all the same.
    co_await NextSignal(completion.data(), &Completion::completed);
    if (!completion)
        co_return std::nullopt;
    std::optional<QVariant> result = completion->result;
    completion->deleteLater();
    co_return result;
}

QCoro::Task<std::optional<QVariant>> Navigator::pushNamed(QString name, QVariant arguments)
{
    QWidget *page = _factory ? _factory(RouteSettings{name, arguments}) : nullptr;
    if (!page)
        co_return std::nullopt;
    auto pushing = push(page);
    co_return co_await pushing;
}

void Navigator::pop(std::optional<QVariant> result)
{
    if (!canPop())
        return;
    const Entry entry = _entries.takeLast();
    removeWidget(entry.page);
    entry.page->deleteLater();
    setCurrentWidget(_entries.last().page);
    if (entry.completion)
        entry.completion->complete(std::move(result));
}

void Navigator::replaceTop(QWidget *page)
{
    const Entry old = _entries.takeLast();
    addWidget(page);
    setCurrentWidget(page);
    _entries.append(Entry{page, nullptr});
    removeWidget(old.page);
    // The old page may be on the call stack (its button asked for the replacement).
    old.page->deleteLater();
    if (old.completion)
        old.completion->complete(std::nullopt);
}

void Navigator::popUntilFirst()
{
    while (canPop())
        pop();
}

void Navigator::pushAndRemoveAll(QWidget *page)
{
    const QList<Entry> removed = std::exchange(_entries, {});
    addWidget(page);
    setCurrentWidget(page);
    _entries.append(Entry{page, nullptr});
    for (const Entry &entry : removed) {
        removeWidget(entry.page);
        entry.page->deleteLater();
        if (entry.completion)
            entry.completion->complete(std::nullopt);
    }
}

} // namespace palvero

#include "navigator.moc"
