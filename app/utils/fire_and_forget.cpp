#include "utils/fire_and_forget.h"

#include "utils/session_log.h"

#include <exception>

namespace palvero {

namespace {

QCoro::Task<> runLogged(QCoro::Task<> task, SessionLog &log, QString what,
                        std::function<void(const QString &)> onFailure)
{
    // The engine, and its log with it, may be gone by the time a slow task fails.
    const std::weak_ptr<const void> logAlive = log.lifetime();
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) { // any failure: reported below with its reason
        failure = std::current_exception();
    }
    if (!failure || logAlive.expired())
        co_return;
    const QString reason = exceptionReason(failure);
    log.error(what + QStringLiteral(": ") + reason);
    if (onFailure)
        onFailure(reason);
}

} // namespace

void fireAndForget(QCoro::Task<> task, SessionLog &log, QString what,
                   std::function<void(const QString &reason)> onFailure)
{
    // The wrapper runs on by itself once its own task object is dropped here.
    runLogged(std::move(task), log, std::move(what), std::move(onFailure));
}

QString exceptionReason(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) { // not a standard exception: there is no text to give
        return QStringLiteral("unknown error");
    }
}

} // namespace palvero
