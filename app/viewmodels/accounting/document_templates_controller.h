#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>

namespace palvero {

/// The link between the accounting screen and its document template page: while the page is
/// shown it binds its dirty test and its leave question here, and clears them when it ends.
class DocumentTemplatesController final : public QObject {
    Q_OBJECT
public:
    using DirtyTest = std::function<bool()>;
    using ConfirmExit = std::function<QCoro::Task<bool>()>;

    explicit DocumentTemplatesController(QObject *parent = nullptr) : QObject(parent) {}

    void bind(DirtyTest isDirty, ConfirmExit confirmExit)
    {
        _isDirty = std::move(isDirty);
        _confirmExit = std::move(confirmExit);
    }
    void clear()
    {
        _isDirty = nullptr;
        _confirmExit = nullptr;
    }

    /// False when nothing is bound.
    bool isDirty() const { return _isDirty && _isDirty(); }
    /// True (the caller may leave) when nothing is bound; otherwise the page's answer.
    QCoro::Task<bool> confirmExitIfDirty()
    {
        if (!_confirmExit)
            co_return true;
        ConfirmExit confirmExit = _confirmExit;
        auto asking = confirmExit();
        co_return co_await asking;
    }

private:
    DirtyTest _isDirty;
    ConfirmExit _confirmExit;
};

} // namespace palvero
