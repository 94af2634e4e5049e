#pragma once

#include "api/api_error.h"
#include "api/api_reply.h"
#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace palvero {

class EngineContext;

/// The HTTP method of a backend call.
enum class HttpVerb { Get, Post, Put, Delete };

/// "GET", "POST", "PUT", "DELETE".
QByteArray httpVerbName(HttpVerb verb);

/**
 * The engine's thin client of the backend's JSON API.
 *
 * Each call resolves `path` (relative, without a leading slash, with any query the caller
 * built with `QueryEncoder`) against `apiUri()` as the environment setting stands at that
 * moment, sends "Authorization: Bearer <sessionToken>" (left out while no token is set) and
 * "Content-Type: application/json", and answers the reply whatever its status. Requests with a
 * body send it as compact UTF-8 JSON. Nothing is retried or interpreted.
 *
 * A request that brings no HTTP reply raises `ApiError` at `co_await`: `TimedOut` when it made
 * no progress for the transfer time-out or, with a `limit`, did not end within it (the request
 * is aborted then); `Transport` for the network layer's failures; `TooLarge` for a reply whose
 * body would pass its kind's limit (`ReplyLimits`: refused by its Content-Length or as soon as
 * that many bytes have come, so the rest is never read). The answer is none only in the unusual
 * case of a finished reply that carries no status.
 *
 * The body is decoded (UTF-8 text and JSON) off the GUI thread; the call resumes on the thread
 * that awaits it, with `ApiReply::json()` ready.
 *
 * All calls share one network client, so connections and TLS sessions are reused. Calls may
 * overlap freely and outlive the `Api` object: the client stays until the last one has ended.
 */
class Api final {
public:
    static constexpr std::chrono::milliseconds kTransferTimeout{60'000};
    /// The largest JSON answer taken whole. The largest one loaded in one piece is a general
    /// ledger over three years: about 60,000 postings of a company of 25 people at some 350
    /// bytes each, 21 MB; the limit leaves room for twice that.
    static constexpr qint64 kMaxReplyBytes = qint64(48) << 20;
    /// The largest file taken by `getFile` (a PDF, a logo, an attachment), as large as an update
    /// package may be.
    static constexpr qint64 kMaxFileBytes = qint64(256) << 20;

    /// The body limits by kind of reply; a test or an embedder may set smaller ones.
    struct ReplyLimits {
        qint64 json = kMaxReplyBytes;
        qint64 file = kMaxFileBytes;
    };
    /// A bound on the whole call, from sending to the last byte; none leaves only the transfer
    /// time-out.
    using TimeLimit = std::optional<std::chrono::milliseconds>;
    /// Header fields a call sends besides the two every call sends.
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    explicit Api(EngineContext &context, std::chrono::milliseconds transferTimeout = kTransferTimeout);
    Api(EngineContext &context, std::chrono::milliseconds transferTimeout, ReplyLimits limits);
    ~Api();
    Api(const Api &) = delete;
    Api &operator=(const Api &) = delete;

    /// `body` is a JSON object; a GET sends none, a DELETE without one sends {}. `headers` go
    /// out beside the two every call sends.
    QCoro::Task<std::optional<ApiReply>> send(HttpVerb verb, QString path, std::optional<Json> body = std::nullopt,
                                              TimeLimit limit = std::nullopt, Headers headers = {});

    QCoro::Task<std::optional<ApiReply>> get(QString path, TimeLimit limit = std::nullopt);
    QCoro::Task<std::optional<ApiReply>> post(QString path, Json body, TimeLimit limit = std::nullopt);
    QCoro::Task<std::optional<ApiReply>> put(QString path, Json body, TimeLimit limit = std::nullopt);
    /// The DELETE request (`delete` is taken in C++). It always carries a body: the ids, or {}.
    QCoro::Task<std::optional<ApiReply>> del(QString path, Json body = Json::object(), TimeLimit limit = std::nullopt);

    /// Which headers a file download sends: those of every API call, or "Authorization" alone
    /// for a download that stands for a link (an attachment).
    enum class FileHeaders { Api, AuthorizationOnly };

    /// A file download: GET whose body is gathered as it comes, undecoded, up to the file limit
    /// (`TooLarge` beyond it). Failures as for `send`.
    QCoro::Task<std::optional<ApiFileReply>> getFile(QString path, TimeLimit limit = std::nullopt,
                                                     FileHeaders headers = FileHeaders::AuthorizationOnly);

    /// The API base of the current environment.
    QUrl apiUri() const;
    /// The value of the "Authorization" header for the current token; empty while none is set.
    QByteArray authorizationHeader() const;

    std::chrono::milliseconds transferTimeout() const { return _transferTimeout; }
    ReplyLimits replyLimits() const { return _limits; }
    /// Takes effect with the next call; the engine makes its `Api` on first use, so a test
    /// sets its limits here.
    void setReplyLimits(ReplyLimits limits) { _limits = limits; }

    /// Calls sent whose caller has not yet resumed with their outcome. Once it is back to what it
    /// was, every reply that came meanwhile has been taken in up to the callers' next wait.
    int callsUnderWay() const { return _underWay->load(); }

private:
    EngineContext &_context;
    std::chrono::milliseconds _transferTimeout;
    ReplyLimits _limits;
    /// Shared with the calls under way, which keep it alive past this object.
    std::shared_ptr<QNetworkAccessManager> _network;
    /// Shared with the calls like the manager, so a call that outlives this object can count down.
    std::shared_ptr<std::atomic_int> _underWay = std::make_shared<std::atomic_int>(0);
};

} // namespace palvero
