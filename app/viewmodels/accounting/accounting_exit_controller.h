#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>

namespace palvero {

/// Lets the accounting screen answer whether its page may be left; bound while it is shown.
class AccountingExitController final : public QObject {
    Q_OBJECT
public:
    using Confirmation = std::function<QCoro::Task<bool>()>;

    explicit AccountingExitController(QObject *parent = nullptr) : QObject(parent) {}

    void bind(Confirmation confirmation) { _confirmation = std::move(confirmation); }
    void unbind() { _confirmation = nullptr; }

    /// True without a bound confirmation; otherwise the screen's answer.
    QCoro::Task<bool> confirmExitIfDirty()
    {
        if (!_confirmation)
            co_return true;
        Confirmation confirmation = _confirmation;
        auto asking = confirmation();
        co_return co_await asking;
    }

private:
    Confirmation _confirmation;
};

} // namespace palvero
