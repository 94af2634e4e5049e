#include "api/api.h"

#include "api/backend_endpoints.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "mervane_shared/json_text.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkRequest>

#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

// The awaiting coroutine resumes inside the object's own `finished()`; deleting it there would
// pull it from under its emitter.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Counts a call as under way for as long as its coroutine frame lives; the frame's locals go
// before its caller resumes.
class CallUnderWay final {
public:
    explicit CallUnderWay(std::shared_ptr<std::atomic_int> count) : _count(std::move(count)) { ++*_count; }
    ~CallUnderWay() { --*_count; }
    CallUnderWay(const CallUnderWay &) = delete;
    CallUnderWay &operator=(const CallUnderWay &) = delete;

private:
    std::shared_ptr<std::atomic_int> _count;
};

// The last holder may be a call that just resumed inside a reply's `finished()`: the manager
// then goes one turn later, with its replies.
void releaseManager(QNetworkAccessManager *manager)
{
    if (manager->findChildren<QNetworkReply *>().isEmpty())
        delete manager;
    else
        manager->deleteLater();
}

} // namespace

QByteArray httpVerbName(HttpVerb verb)
{
    switch (verb) {
    case HttpVerb::Get:
        return QByteArrayLiteral("GET");
    case HttpVerb::Post:
        return QByteArrayLiteral("POST");
    case HttpVerb::Put:
        return QByteArrayLiteral("PUT");
    case HttpVerb::Delete:
        return QByteArrayLiteral("DELETE");
    }
    Q_UNREACHABLE();
}

Api::Api(EngineContext &context, std::chrono::milliseconds transferTimeout)
    : Api(context, transferTimeout, ReplyLimits{})
{
}

Api::Api(EngineContext &context, std::chrono::milliseconds transferTimeout, ReplyLimits limits)
    : _context(context), _transferTimeout(transferTimeout), _limits(limits),
      _network(new QNetworkAccessManager, &releaseManager)
{
}

Api::~Api() = default;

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

QCoro::Task<std::optional<ApiReply>> Api::get(QString path, TimeLimit limit)
{
    return send(HttpVerb::Get, std::move(path), std::nullopt, limit);
}

QCoro::Task<std::optional<ApiReply>> Api::post(QString path, Json body, TimeLimit limit)
{
    return send(HttpVerb::Post, std::move(path), std::move(body), limit);
}

QCoro::Task<std::optional<ApiReply>> Api::put(QString path, Json body, TimeLimit limit)
{
    return send(HttpVerb::Put, std::move(path), std::move(body), limit);
}

QCoro::Task<std::optional<ApiReply>> Api::del(QString path, Json body, TimeLimit limit)
{
    return send(HttpVerb::Delete, std::move(path), std::move(body), limit);
}

namespace {

struct Transferred {
    int statusCode = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// The request to `path` below `base`, with the token when one is set.
QNetworkRequest backendRequest(const QUrl &base, const QString &path, const QByteArray &authorization,
                               std::chrono::milliseconds transferTimeout)
{
    const QUrl url = base.resolved(QUrl(path));
    // The bearer token goes to the backend only, whatever a path built from data looks like.
    if (!sameOrigin(base, url))
        throw ApiError(ApiError::Kind::BadPath, QNetworkReply::ProtocolInvalidOperationError,
                       QStringLiteral("Request path leaves the API base"));
    QNetworkRequest request(url);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    request.setTransferTimeout(int(transferTimeout.count()));
    return request;
}

// Gathers the body as it comes, so the reply's own buffer never holds more than a chunk, and
// stops the reply once the body would pass `maxBytes`: at once when the head announces more,
// else as soon as that much has come. What was received is dropped with the reply.
class BodyReader final {
public:
    BodyReader(QNetworkReply *reply, qint64 maxBytes) : _reply(reply), _maxBytes(maxBytes)
    {
        _head = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] { checkAnnounced(); });
        _data = QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { take(); });
    }
    // The reply is deleted later and could still signal.
    ~BodyReader()
    {
        QObject::disconnect(_head);
        QObject::disconnect(_data);
    }
    BodyReader(const BodyReader &) = delete;
    BodyReader &operator=(const BodyReader &) = delete;

    bool passed() const { return _passed; }
    /// What came, with whatever was still buffered once the reply finished.
    QByteArray finish()
    {
        take();
        return std::move(_body);
    }

private:
    void checkAnnounced()
    {
        const QVariant announced = _reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > _maxBytes)
            refuse();
    }
    void take()
    {
        if (_passed)
            return;
        const qint64 available = _reply->bytesAvailable();
        if (available <= 0)
            return;
        if (_body.size() + available > _maxBytes) {
            refuse();
            return;
        }
        if (_body.isEmpty()) {
            const QVariant announced = _reply->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid())
                _body.reserve(qsizetype(qMin(announced.toLongLong(), _maxBytes)));
        }
        _body.append(_reply->read(available));
    }
    // An abort finishes the reply at once, and the awaiting call would resume and end inside
    // this object's own slot: it waits for the next turn of the event loop instead. Nothing more
    // is read meanwhile.
    void refuse()
    {
        if (_passed)
            return;
        _passed = true;
        _body = QByteArray();
        QMetaObject::invokeMethod(_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    QNetworkReply *_reply;
    qint64 _maxBytes;
    bool _passed = false;
    QByteArray _body;
    QMetaObject::Connection _head;
    QMetaObject::Connection _data;
};

// Takes everything by value: the call must not depend on the Api object once it is under way.
// `maxBytes` bounds the body; `tooLarge` is the message of a body beyond it.
QCoro::Task<std::optional<Transferred>> transfer(std::shared_ptr<QNetworkAccessManager> network,
                                                 QNetworkRequest request, HttpVerb verb,
                                                 std::optional<QByteArray> payload, Api::TimeLimit limit,
                                                 qint64 maxBytes, QString tooLarge)
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    switch (verb) {
    case HttpVerb::Get:
        reply.reset(network->get(request));
        break;
    case HttpVerb::Post:
        reply.reset(network->post(request, payload.value_or(QByteArray())));
        break;
    case HttpVerb::Put:
        reply.reset(network->put(request, payload.value_or(QByteArray())));
        break;
    case HttpVerb::Delete:
        reply.reset(network->sendCustomRequest(request, httpVerbName(verb), payload.value_or(QByteArray())));
        break;
    }

    // The reply's own timer: it cannot outlive the reply, and it is stopped once the reply is in.
    QTimer *deadline = nullptr;
    if (limit) {
        deadline = new QTimer(reply.get());
        deadline->setSingleShot(true);
        deadline->setTimerType(Qt::PreciseTimer);
        QObject::connect(deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
        deadline->start(*limit);
    }

    BodyReader body(reply.get(), maxBytes);

    co_await reply.get();
    if (deadline)
        deadline->stop();

    if (body.passed())
        throw ApiError(ApiError::Kind::TooLarge, QNetworkReply::UnknownContentError, tooLarge);
    const auto code = reply->error();
    // Nothing else aborts these replies: a cancel is the transfer time-out or the call's limit.
    if (code == QNetworkReply::OperationCanceledError)
        throw ApiError(ApiError::Kind::TimedOut, QNetworkReply::TimeoutError,
                       QStringLiteral("No answer from the server"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(code) || (!status.isValid() && code != QNetworkReply::NoError))
        throw ApiError(ApiError::Kind::Transport, code, reply->errorString());
    if (!status.isValid())
        co_return std::nullopt;

    Transferred result;
    result.statusCode = status.toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    result.body = body.finish();
    if (body.passed())
        throw ApiError(ApiError::Kind::TooLarge, QNetworkReply::UnknownContentError, tooLarge);
    co_return result;
}

// "… larger than 48 MiB", "… larger than 512 KiB": the limit in the unit it is given in.
QString sizeText(qint64 bytes)
{
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Small bodies decode faster than a hop to a worker thread and back.
constexpr qsizetype kDecodeInPlaceBytes = 64 * 1024;

struct DecodedBody {
    QString text;
    std::shared_ptr<const Json> json;
};

// A decoded answer of megabytes is a tree of small pieces; freed, they stay with the allocator,
// and the program's memory stays as high as at its peak. Such a tree hands them back as it goes.
constexpr qsizetype kReturnHeapBytes = 1024 * 1024;

struct DeleteAndReturnHeap {
    void operator()(const Json *json) const
    {
        delete json;
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }
};

DecodedBody decodeBody(const QByteArray &bytes)
{
    DecodedBody decoded;
    decoded.text = QString::fromUtf8(bytes);
    if (bytes.size() >= kReturnHeapBytes)
        decoded.json = std::shared_ptr<const Json>(new Json(mervane_shared::parseJson(decoded.text)), DeleteAndReturnHeap());
    else
        decoded.json = std::make_shared<const Json>(mervane_shared::parseJson(decoded.text));
    return decoded;
}

} // namespace

QCoro::Task<std::optional<ApiReply>> Api::send(HttpVerb verb, QString path, std::optional<Json> body, TimeLimit limit,
                                               Headers headers)
{
    const CallUnderWay underWay(_underWay);
    QNetworkRequest request = backendRequest(apiUri(), path, authorizationHeader(), _transferTimeout);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (verb == HttpVerb::Delete && !body)
        body = Json::object();
    std::optional<QByteArray> payload;
    if (body)
        payload = QByteArray::fromStdString(body->dump(-1, ' ', false, Json::error_handler_t::replace));

    auto transferred = co_await transfer(
        _network, std::move(request), verb, std::move(payload), limit, _limits.json,
        QStringLiteral("The server's answer is too large (more than %1)").arg(sizeText(_limits.json)));
    if (!transferred)
        co_return std::nullopt;
    DecodedBody decoded;
    if (transferred->body.size() <= kDecodeInPlaceBytes) {
        decoded = decodeBody(transferred->body);
    } else {
        // A big body would hold the GUI thread for many frames.
        QFuture<DecodedBody> decoding = QtConcurrent::run(&decodeBody, transferred->body);
        decoded = co_await decoding;
    }
    ApiReply result;
    result.statusCode = transferred->statusCode;
    result.headers = std::move(transferred->headers);
    result.body = std::move(decoded.text);
    result.bytes = std::move(transferred->body);
    result.decoded = std::move(decoded.json);
    co_return result;
}

QCoro::Task<std::optional<ApiFileReply>> Api::getFile(QString path, TimeLimit limit, FileHeaders headers)
{
    const CallUnderWay underWay(_underWay);
    QNetworkRequest request = backendRequest(apiUri(), path, authorizationHeader(), _transferTimeout);
    if (headers == FileHeaders::Api)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    auto transferred = co_await transfer(
        _network, std::move(request), HttpVerb::Get, std::nullopt, limit, _limits.file,
        QStringLiteral("The file is too large to download (more than %1)").arg(sizeText(_limits.file)));
    if (!transferred)
        co_return std::nullopt;
    co_return ApiFileReply{transferred->statusCode, std::move(transferred->headers), std::move(transferred->body)};
}

} // namespace palvero
