#pragma once

#include "api/api_reply.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace palvero {

/// The outcome of a backend request waited for with a time limit.
struct BoundedReply {
    /// The limit passed before the request ended; the request goes on unobserved.
    bool timedOut = false;
    /// The reply when the request ended in time (none when it brought no status).
    std::optional<ApiReply> reply;
};

/// Waits for a request that is already under way at most `limit`. A late answer is dropped;
/// an error the request raised in time is raised here.
QCoro::Task<BoundedReply> awaitWithin(QCoro::Task<std::optional<ApiReply>> request,
                                      std::chrono::milliseconds limit);

} // namespace palvero
