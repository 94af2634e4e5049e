#include "api/api.h"

#include "api/backend_endpoints.h"
#include "global/app_settings.h"
#include "global/engine_context.h"

#include <QCoro/QCoroNetworkReply>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkRequest>

#include <memory>

namespace palvero {

namespace {

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

// Codes below 200 are the network and proxy layers: whatever status may have arrived, the reply
// is incomplete.
bool isTransportFailure(QNetworkReply::NetworkError code)
{
    return code > QNetworkReply::NoError && code < QNetworkReply::ContentAccessDenied;
}

} // namespace

Api::Api(EngineContext &context, std::chrono::milliseconds transferTimeout)
    : _context(context), _transferTimeout(transferTimeout)
{
}

QUrl Api::apiUri() const
{
    return _context.backendEndpoints().api(_context.settings().isProd());
}

QByteArray Api::authorizationHeader() const
{
    const auto &token = _context.sessionToken();
    if (!token || token->isEmpty())
        return {};
    return "Bearer " + token->toUtf8();
}

QCoro::Task<std::optional<ApiReply>> Api::get(QString path)
{
    return send("GET", std::move(path), std::nullopt);
}

QCoro::Task<std::optional<ApiReply>> Api::post(QString path, Json body)
{
    return send("POST", std::move(path), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> Api::put(QString path, Json body)
{
    return send("PUT", std::move(path), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> Api::del(QString path, Json body)
{
    return send("DELETE", std::move(path), std::move(body));
}

QCoro::Task<std::optional<ApiReply>> Api::send(QByteArray verb, QString path, std::optional<Json> body)
{
    // Everything taken from `this` is read before the first suspension: the request must not
    // depend on the Api object once it is under way.
    const QUrl base = apiUri();
    const QUrl url = base.resolved(QUrl(path));
    // The bearer token goes to the backend only, whatever a path built from data looks like.
    if (!sameOrigin(base, url))
        throw ApiError(ApiError::Kind::BadPath, QNetworkReply::ProtocolInvalidOperationError,
                       QStringLiteral("Request path leaves the API base"));

    QNetworkRequest request(url);
    if (const QByteArray authorization = authorizationHeader(); !authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(int(_transferTimeout.count()));

    QByteArray payload;
    if (body)
        payload = QByteArray::fromStdString(body->dump(-1, ' ', false, Json::error_handler_t::replace));

    // Declared before the reply so that the reply goes first.
    auto manager = std::make_unique<QNetworkAccessManager>();
    std::unique_ptr<QNetworkReply> reply;
    if (verb == "GET")
        reply.reset(manager->get(request));
    else if (verb == "POST")
        reply.reset(manager->post(request, payload));
    else if (verb == "PUT")
        reply.reset(manager->put(request, payload));
    else
        reply.reset(manager->sendCustomRequest(request, verb, payload));

    co_await reply.get();

    const auto code = reply->error();
    // Nothing else aborts these replies: a cancel is the transfer time-out.
    if (code == QNetworkReply::OperationCanceledError)
        throw ApiError(ApiError::Kind::TimedOut, QNetworkReply::TimeoutError,
                       QStringLiteral("No answer from the server"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(code) || (!status.isValid() && code != QNetworkReply::NoError))
        throw ApiError(ApiError::Kind::Transport, code, reply->errorString());
    if (!status.isValid())
        co_return std::nullopt;

    ApiReply result;
    result.statusCode = status.toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    result.body = QString::fromUtf8(reply->readAll());
    co_return result;
}

} // namespace palvero
