#pragma once

#include "api/api_error.h"
#include "api/api_reply.h"
#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <optional>

namespace palvero {

class EngineContext;

/**
 * The engine's thin client of the backend's JSON API.
 *
 * Each call resolves `path` (relative, without a leading slash, with any query the caller
 * built with `QueryEncoder`) against `apiUri()` as the environment setting stands at that
 * moment, sends "Authorization: Bearer <sessionToken>" (left out while no token is set) and
 * "Content-Type: application/json", and answers the reply whatever its status. Requests with a
 * body send it as compact UTF-8 JSON. Nothing is retried or interpreted.
 *
 * A request that brings no HTTP reply raises `ApiError` at `co_await`; so does one that makes
 * no progress for the transfer time-out. Callers with a shorter limit of their own keep it.
 * The answer is none only in the unusual case of a finished reply that carries no status.
 *
 * Every request runs on a network client of its own that goes away with its reply, so calls
 * may overlap freely and outlive the `Api` object.
 */
class Api final {
public:
    static constexpr std::chrono::milliseconds kTransferTimeout{60'000};

    explicit Api(EngineContext &context, std::chrono::milliseconds transferTimeout = kTransferTimeout);
    Api(const Api &) = delete;
    Api &operator=(const Api &) = delete;

    QCoro::Task<std::optional<ApiReply>> get(QString path);
    /// `body` is a JSON object.
    QCoro::Task<std::optional<ApiReply>> post(QString path, Json body);
    QCoro::Task<std::optional<ApiReply>> put(QString path, Json body);
    /// The DELETE request (`delete` is taken in C++). It always carries a body: the ids, or {}.
    QCoro::Task<std::optional<ApiReply>> del(QString path, Json body = Json::object());

    /// The API base of the current environment.
    QUrl apiUri() const;
    /// The value of the "Authorization" header for the current token; empty while none is set.
    QByteArray authorizationHeader() const;

    std::chrono::milliseconds transferTimeout() const { return _transferTimeout; }

private:
    QCoro::Task<std::optional<ApiReply>> send(QByteArray verb, QString path, std::optional<Json> body);

    EngineContext &_context;
    std::chrono::milliseconds _transferTimeout;
};

} // namespace palvero
