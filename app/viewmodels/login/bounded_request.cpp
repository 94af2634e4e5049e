/*
 * Races a running request against a time limit. One coroutine awaits the request and records its
 * reply or exception in a shared object, then signals; the waiter wakes on that signal or the
 * timeout, whichever comes first.
 */
#include "viewmodels/login/bounded_request.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QObject>

#include <exception>
#include <memory>

namespace palvero {

namespace {

/// Shared between the waiter and the request, which may outlive the waiter.
class RequestRace final : public QObject {
    Q_OBJECT
public:
    bool settled = false;
    std::optional<ApiReply> reply;
    std::exception_ptr error;
Q_SIGNALS:
    void ended();
};

QCoro::Task<> settle(std::shared_ptr<RequestRace> race, QCoro::Task<std::optional<ApiReply>> request)
{
    try {
        race->reply = co_await request;
    } catch (...) {
        race->error = std::current_exception();
    }
    race->settled = true;
    Q_EMIT race->ended();
}

} // namespace

QCoro::Task<BoundedReply> awaitWithin(QCoro::Task<std::optional<ApiReply>> request,
                                      std::chrono::milliseconds limit)
{
    auto race = std::make_shared<RequestRace>();
    auto running = settle(race, std::move(request));
    // A request that finished without suspending has already emitted `ended`; waiting for it now
    // would last the whole limit and report a timeout.
    if (!race->settled) {
        auto waiting = qCoro(race.get(), &RequestRace::ended, limit);
        const auto ended = co_await waiting;
        if (!ended)
            co_return BoundedReply{true, std::nullopt};
    }
    if (race->error)
        std::rethrow_exception(race->error);
    co_return BoundedReply{false, std::move(race->reply)};
}

} // namespace palvero

#include "bounded_request.moc"
