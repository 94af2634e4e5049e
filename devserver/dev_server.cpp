#include "devserver/dev_server.h"

#include "devserver/store.h"

#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocket>

#include <cstdio>

namespace devserver {

namespace {

constexpr qint64 kMaxHeadBytes = 64 * 1024;
const QByteArray kJsonType = QByteArrayLiteral("application/json");

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    default:
        return "OTHER";
    }
}

void logLine(const QByteArray &method, const QString &path, int status)
{
    // Paths only: queries may carry the token.
    std::printf("%s %s %d\n", method.constData(), qPrintable(path), status);
    std::fflush(stdout);
}

QByteArray errorJson(const char *message)
{
    return QByteArray::fromStdString(Json{{"error", message}}.dump());
}

} // namespace

class DevServer::Http final : public QAbstractHttpServer {
public:
    Http(ApiRoutes &routes, QObject *parent) : QAbstractHttpServer(parent), _routes(routes) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        const QString path = request.url().path();
        const QByteArray method = methodName(request.method());
        ApiAnswer answer{404, Json{{"error", "Unknown path"}}};
        if (path.startsWith(QLatin1String("/api/"))) {
            QByteArray authorization;
            for (const auto &[name, value] : request.headers())
                if (name.compare("authorization", Qt::CaseInsensitive) == 0)
                    authorization = value;
            answer = _routes.handle({method, path.mid(5), request.query(), authorization, request.body()});
        }
        makeResponder(request, socket)
            .write(QByteArray::fromStdString(answer.body.dump()), {{"Content-Type", kJsonType}},
                   QHttpServerResponder::StatusCode(answer.status));
        logLine(method, path, answer.status);
        return true;
    }

    // Reached only by a WebSocket upgrade on a connection that already served HTTP.
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        makeResponder(request, socket)
            .write(errorJson("Unknown path"), {{"Content-Type", kJsonType}}, QHttpServerResponder::StatusCode::NotFound);
    }

private:
    ApiRoutes &_routes;
};

class DevServer::Front final : public QTcpServer {
public:
    Front(DevServer &owner, QObject *parent) : QTcpServer(parent), _owner(owner) {}

    void handOver(QTcpSocket *socket) { addPendingConnection(socket); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [socket] { socket->deleteLater(); });
    }

private:
    void readHead(QTcpSocket *socket)
    {
        // Peeked, not read: whoever takes the connection parses the request itself.
        const QByteArray head = socket->peek(kMaxHeadBytes);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0 && head.size() < kMaxHeadBytes)
            return;
        socket->disconnect(this);
        if (end < 0) {
            _owner.refuse(socket, QString(), 431, "Request Header Fields Too Large", "Request head too large");
            return;
        }
        _owner.routeConnection(socket, head.left(end));
    }

    DevServer &_owner;
};

DevServer::DevServer(Store &store, QObject *parent)
    : QObject(parent),
      _store(store),
      _routes(store),
      _events(QStringLiteral("palvero-devserver"), QWebSocketServer::NonSecureMode)
{
    _http = new Http(_routes, this);
    connect(&_events, &QWebSocketServer::newConnection, this, &DevServer::acceptWebSocket);
}

DevServer::~DevServer()
{
    for (QWebSocket *socket : _userBySocket.keys())
        socket->disconnect(this);
}

bool DevServer::listen(const QHostAddress &address, quint16 port)
{
    auto *front = new Front(*this, this);
    if (!front->listen(address, port)) {
        std::fprintf(stderr, "palvero-devserver: cannot listen on port %u: %s\n", unsigned(port),
                     qPrintable(front->errorString()));
        delete front;
        return false;
    }
    _front = front;
    _http->bind(front);
    return true;
}

quint16 DevServer::port() const
{
    return _front ? _front->serverPort() : 0;
}

void DevServer::routeConnection(QTcpSocket *socket, const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    bool upgrade = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("upgrade", Qt::CaseInsensitive) == 0)
            upgrade = line.mid(colon + 1).trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
    }
    if (!upgrade) {
        _front->handOver(socket);
        // The HTTP server waits for readyRead, and the head is already buffered.
        Q_EMIT socket->readyRead();
        return;
    }

    const QUrl target = QUrl::fromEncoded(requestLine.value(1));
    const QUrlQuery query(target);
    if (target.path() != QLatin1String("/ws")) {
        refuse(socket, target.path(), 404, "Not Found", "Unknown path");
        return;
    }
    if (!_store.userForToken(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded))) {
        refuse(socket, target.path(), 401, "Unauthorized", "Missing or invalid token");
        return;
    }
    if (query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded).isEmpty()) {
        refuse(socket, target.path(), 400, "Bad Request", "\"client_id\" must be given in the query");
        return;
    }
    logLine("GET", QStringLiteral("/ws"), 101);
    _events.handleConnection(socket);
    Q_EMIT socket->readyRead();
}

void DevServer::refuse(QTcpSocket *socket, const QString &path, int status, const char *reason, const char *message)
{
    const QByteArray body = errorJson(message);
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + kJsonType +
                  "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
    logLine("GET", path, status);
}

void DevServer::acceptWebSocket()
{
    while (QWebSocket *socket = _events.nextPendingConnection()) {
        socket->setParent(this);
        const QUrlQuery query(socket->requestUrl());
        const auto userId = _store.userForToken(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded));
        if (!userId) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            continue;
        }
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { dropWebSocket(socket); });
        // Frames from the client carry nothing the server acts on.
        _userBySocket.insert(socket, *userId);
        auto &sockets = _socketsByUser[*userId];
        sockets.append(socket);
        if (sockets.size() == 1)
            pushPresence(*userId, true);
    }
}

void DevServer::dropWebSocket(QWebSocket *socket)
{
    const QString userId = _userBySocket.take(socket);
    socket->deleteLater();
    auto it = _socketsByUser.find(userId);
    if (it == _socketsByUser.end())
        return;
    it->removeAll(socket);
    if (!it->isEmpty())
        return;
    _socketsByUser.erase(it);
    pushPresence(userId, false);
}

void DevServer::pushPresence(const QString &userId, bool online)
{
    const Json event = {{"request_id", "chat.presence.update"},
                        {"payload",
                         {{"user_id", userId.toStdString()},
                          {"online", online},
                          {"ui_status", online ? "online" : "offline"},
                          {"afk", false},
                          {"visibility_scope", "global"},
                          {"selected_company_id", ""}}}};
    const QString frame = QString::fromStdString(event.dump());
    try {
        for (const QString &companion : _store.companionsOf(userId))
            for (QWebSocket *socket : _socketsByUser.value(companion))
                socket->sendTextMessage(frame);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "palvero-devserver: presence push failed: %s\n", error.what());
    }
}

} // namespace devserver
