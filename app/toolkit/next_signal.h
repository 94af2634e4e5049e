#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace palvero {

/// Resumes `handle` once the deletions under way have run: from the application's deferred
/// deletes, never inside the destructor that asked for it. By then whatever was taking the
/// owners of the resumed coroutine apart has finished, and their `Mounted` guards read null.
inline void resumeAfterDeletions(std::coroutine_handle<> handle)
{
    class Resumer final : public QObject {
    public:
        explicit Resumer(std::coroutine_handle<> waiting) : _waiting(waiting) {}
        ~Resumer() override { _waiting.resume(); }

    private:
        std::coroutine_handle<> _waiting;
    };
    if (!QCoreApplication::instance()) {
        handle.resume();
        return;
    }
    (new Resumer(handle))->deleteLater();
}

namespace next_signal_detail {

template <typename... Args>
struct Outcome {
    using type = std::optional<std::tuple<std::decay_t<Args>...>>;
};
template <typename Arg>
struct Outcome<Arg> {
    using type = std::optional<std::decay_t<Arg>>;
};
template <>
struct Outcome<> {
    using type = bool;
};

} // namespace next_signal_detail

/// Awaits the next `signal` of `object`. Unlike QCoro's `qCoro(object, signal)`, whose awaiter
/// is never resumed when the object is destroyed first, this completes either way: with the
/// signal's argument (true for a signal without one), or empty (false) once `object` went away
/// without sending it. After the signal it resumes through a queued call, as QCoro does; after
/// the destruction through `resumeAfterDeletions`.
template <typename T, typename... Args>
class NextSignal final {
public:
    using Result = typename next_signal_detail::Outcome<Args...>::type;

    NextSignal(T *object, void (T::*signal)(Args...)) : _object(object), _signal(signal) {}

    bool await_ready() const noexcept { return _object.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto state = _state;
        state->waiting = waiting;
        state->fired = QObject::connect(
            _object.data(), _signal, _object.data(),
            [state](const std::decay_t<Args> &...args) {
                if (state->settled)
                    return;
                state->settled = true;
                if constexpr (sizeof...(Args) == 0)
                    state->result = true;
                else if constexpr (sizeof...(Args) == 1)
                    state->result.emplace(args...);
                else
                    state->result.emplace(std::make_tuple(args...));
                QObject::disconnect(state->gone);
                QObject::disconnect(state->fired);
                if (auto *app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(app, [state] { state->waiting.resume(); }, Qt::QueuedConnection);
                else
                    state->waiting.resume();
            },
            Qt::DirectConnection);
        state->gone = QObject::connect(_object.data(), &QObject::destroyed, [state] {
            if (state->settled)
                return;
            state->settled = true;
            resumeAfterDeletions(state->waiting);
        });
    }

    Result await_resume() { return std::move(_state->result); }

private:
    struct State {
        std::coroutine_handle<> waiting;
        bool settled = false;
        Result result{};
        QMetaObject::Connection fired;
        QMetaObject::Connection gone;
    };

    QPointer<T> _object;
    void (T::*_signal)(Args...);
    std::shared_ptr<State> _state = std::make_shared<State>();
};

template <typename T, typename... Args>
NextSignal(T *, void (T::*)(Args...)) -> NextSignal<T, Args...>;

} // namespace palvero
