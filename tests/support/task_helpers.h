#pragma once

// Running coroutines to their end from plain test slots. QCoro::waitFor hangs on a task that
// throws, so the tasks are caught inside a coroutine first.

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <exception>
#include <optional>

namespace palvero::test {

/// The task's value; none when it threw, with the error's text in `error`.
template <typename T>
QCoro::Task<std::optional<T>> caught(QCoro::Task<T> task, QString *error = nullptr)
{
    try {
        co_return co_await task;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

/// Runs a task to its end; false when it threw.
inline QCoro::Task<bool> finished(QCoro::Task<> task)
{
    try {
        co_await task;
        co_return true;
    } catch (...) {
        // Only whether it threw matters here; `caught()` is the helper that keeps the reason.
    }
    co_return false;
}

} // namespace palvero::test
