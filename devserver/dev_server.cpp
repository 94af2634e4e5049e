/*
 * Accepts every connection on one port, splits them between the HTTP server and the event socket,
 * and pushes events to signed-in users. Front wraps each accepted socket in a ClientConnection,
 * which later sends it on through routeWebSocket() or handOverHttp(). Http turns a parsed request
 * into an Exchange and gives it back to the ClientConnection to answer. The three socket hashes
 * are filled by acceptWebSocket() and emptied by dropWebSocket(), and the push and presence
 * methods read them. listen() has to succeed before anything can be handed over, since it sets
 * _front.
 */
#include "devserver/dev_server.h"

#include "devserver/client_connection.h"
#include "devserver/dev_module.h"
#include "devserver/store.h"

#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocket>

#include <algorithm>
#include <cstdio>

namespace devserver {

namespace {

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

// The "Connection" header is a list of tokens.
bool asksToClose(const QByteArray &value)
{
    // "keep-alive, Close" splits into "keep-alive" and " Close"; trimming and ignoring case make
    // the second one match.
    for (const QByteArray &token : value.split(','))
        if (token.trimmed().compare("close", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

class DevServer::Http final : public QAbstractHttpServer {
public:
    explicit Http(QObject *parent) : QAbstractHttpServer(parent) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // Each path through this method returns true, which tells the HTTP server that the request
        // is taken, so missingHandler() is not called for it.
        ClientConnection *connection = ClientConnection::of(socket);
        if (!connection)
            return true;
        Exchange exchange{methodName(request.method()), request.url().path(), std::nullopt,
                          makeResponder(request, socket)};
        // Header names are compared without regard to case. A repeated "Host" leaves the last
        // value, while one "close" among several "Connection" headers is enough and is not undone
        // by a later one.
        for (const auto &[name, value] : request.headers()) {
            if (name.compare("host", Qt::CaseInsensitive) == 0)
                exchange.host = value;
            else if (name.compare("connection", Qt::CaseInsensitive) == 0)
                exchange.closeAfter = exchange.closeAfter || asksToClose(value);
        }
        exchange.query = request.query();
        // Decoding would turn "%2F" into a separator that the client never sent.
        const QString encodedPath = request.url().path(QUrl::FullyEncoded);
        // "/api/a%2Fb" would decode to "/api/a/b", a different route. Such a path keeps its
        // encoded form and is marked unroutable, and no ApiRequest is built for it.
        if (encodedPath.contains(QLatin1String("%2F"), Qt::CaseInsensitive)) {
            exchange.path = encodedPath;
            exchange.unroutable = true;
            connection->answer(std::move(exchange));
            return true;
        }
        // mid(5) below cuts off the five characters of "/api/", so "/api/users" becomes "users".
        // Other paths reach the connection without an ApiRequest.
        if (exchange.path.startsWith(QLatin1String("/api/"))) {
            QByteArray authorization;
            QByteArray idempotencyKey;
            for (const auto &[name, value] : request.headers()) {
                if (name.compare("authorization", Qt::CaseInsensitive) == 0)
                    authorization = value;
                else if (name.compare("idempotency-key", Qt::CaseInsensitive) == 0)
                    idempotencyKey = value;
            }
            // The request object is reused for the connection's next request: keep copies.
            exchange.api = ApiRequest{exchange.method, exchange.path.mid(5), request.query(), authorization,
                                      request.body(), exchange.host, idempotencyKey};
        }
        connection->answer(std::move(exchange));
        return true;
    }

    // Reached only by a WebSocket upgrade on a connection that already served HTTP.
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        makeResponder(request, socket)
            .write(QByteArray::fromStdString(Json{{"error", "Unknown path"}}.dump()),
                   {{"Content-Type", QByteArrayLiteral("application/json")}}, QHttpServerResponder::StatusCode::NotFound);
    }
};

// Sockets do not enter the pending queue on arrival, as they would in a plain QTcpServer. The HTTP
// server bound to this one therefore sees a connection only after handOver().
class DevServer::Front final : public QTcpServer {
public:
    Front(DevServer &owner, QObject *parent) : QTcpServer(parent), _owner(owner) {}

    // addPendingConnection() is protected in QTcpServer, so DevServer needs this way in.
    void handOver(QTcpSocket *socket) { addPendingConnection(socket); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The peer address is known only once the descriptor is set, so this check cannot come
        // earlier. A refused socket is aborted, not closed gracefully, to free its place at once.
        if (!_owner.makeRoomFor(socket->peerAddress())) {
            socket->abort();
            delete socket;
            return;
        }
        new ClientConnection(socket, _owner);
    }

private:
    DevServer &_owner;
};

DevServer::DevServer(Store &store, ServerLimits limits, QObject *parent)
    : QObject(parent),
      _store(store),
      _limits(limits),
      _routes(store, limits.signInLockPeriod),
      _events(QStringLiteral("palvero-devserver"), QWebSocketServer::NonSecureMode)
{
    _http = new Http(this);
    _routes.setEventHub(this);
    connect(&_events, &QWebSocketServer::newConnection, this, &DevServer::acceptWebSocket);
    // The first run comes a minute after the start, not at the start itself.
    auto *minute = new QTimer(this);
    minute->setInterval(60'000);
    connect(minute, &QTimer::timeout, this, [this] {
        for (const DevModule &module : devModules()) {
            if (!module.everyMinute)
                continue;
            // Caught per module, so one that fails does not keep the following ones from their
            // turn, and no exception travels into the Qt event loop.
            try {
                module.everyMinute(_store);
            } catch (const std::exception &error) { // the next minute tries again
                std::fprintf(stderr, "palvero-devserver: %s: %s\n", module.name, error.what());
            }
        }
    });
    minute->start();
}

DevServer::~DevServer()
{
    // Sockets still open are children of this object and die after its members. Without the
    // disconnect, their "disconnected" signal could run dropWebSocket() on hashes that are already
    // gone.
    for (QWebSocket *socket : _userBySocket.keys())
        socket->disconnect(this);
    // The connections count themselves out as they go, which needs this object whole.
    delete _http;
}

bool DevServer::listen(const QHostAddress &address, quint16 port)
{
    auto *front = new Front(*this, this);
    if (!front->listen(address, port)) {
        std::fprintf(stderr, "palvero-devserver: cannot listen on port %u: %s\n", unsigned(port),
                     qPrintable(front->errorString()));
        // _front stays null on failure, so port() goes on returning 0. The error text has to be
        // read before this delete.
        delete front;
        return false;
    }
    _front = front;
    _http->bind(front);
    return true;
}

// With the default limit of 256 the share is 256 - 64 = 192 connections; the lower bound of 1
// covers tiny limits. A peer at its share must give up one of its own connections even when the
// server has free places. A peer below it may displace anyone's once the server is full.
bool DevServer::makeRoomFor(const QHostAddress &peer)
{
    // One address may hold three quarters, so that one client cannot crowd out all the others.
    const int share = std::max(1, _limits.maxConnections - _limits.maxConnections / 4);
    int ofPeer = 0;
    for (const ClientConnection *connection : std::as_const(_connections))
        ofPeer += connection->peer().isEqual(peer) ? 1 : 0;
    const bool peerFull = ofPeer >= share;
    if (!peerFull && _openConnections < _limits.maxConnections)
        return true;
    ClientConnection *idlest = nullptr;
    for (ClientConnection *connection : std::as_const(_connections)) {
        if (!connection->evictable() || (peerFull && !connection->peer().isEqual(peer)))
            continue;
        // The smallest lastActive() is the longest quiet; on a tie the earlier entry in the list
        // stays chosen.
        if (!idlest || connection->lastActive() < idlest->lastActive())
            idlest = connection;
    }
    // Each candidate is busy, so the caller drops the new connection instead.
    if (!idlest)
        return false;
    // One eviction makes up for one newcomer, so the counts are not taken again.
    idlest->evict();
    return true;
}

quint16 DevServer::port() const
{
    // The port really bound, which matters when listen() was asked for port 0.
    return _front ? _front->serverPort() : 0;
}

QObject *DevServer::httpServer() const
{
    return _http;
}

void DevServer::handOverHttp(QTcpSocket *socket)
{
    // This has to come before the signal below: the HTTP server must hold the socket first, or the
    // signal goes unheard and a client that has sent its whole request waits in vain.
    _front->handOver(socket);
    // The HTTP server waits for readyRead, and the head is already buffered.
    Q_EMIT socket->readyRead();
}

void DevServer::routeWebSocket(ClientConnection &connection)
{
    // The checks run before the handshake, so a refused client gets a plain HTTP status: 404 for
    // the path, then 401 for the token, then 400 for the missing client id.
    const QUrl target = QUrl::fromEncoded(connection.framer().target());
    const QUrlQuery query(target);
    if (target.path() != QLatin1String("/ws")) {
        connection.refuse(404, "Unknown path");
        return;
    }
    if (!_store.userForToken(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded))) {
        connection.refuse(401, "Missing or invalid token");
        return;
    }
    if (query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded).isEmpty()) {
        connection.refuse(400, "\"client_id\" must be given in the query");
        return;
    }
    logRequest("GET", QStringLiteral("/ws"), 101);
    // Fetched before becomeWebSocket(); the connection object is not touched after that call.
    QTcpSocket *socket = connection.socket();
    connection.becomeWebSocket();
    _events.handleConnection(socket);
    // The handshake request is already buffered, so the WebSocket server has to be told to read
    // it.
    Q_EMIT socket->readyRead();
}

void DevServer::acceptWebSocket()
{
    // One signal may stand for several waiting sockets, so the queue is drained.
    while (QWebSocket *socket = _events.nextPendingConnection()) {
        socket->setParent(this);
        const QUrlQuery query(socket->requestUrl());
        // routeWebSocket() passes on no user, so the token is looked up again here; it may also
        // have lost its validity since then.
        const auto userId = _store.userForToken(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded));
        if (!userId) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            continue;
        }
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { dropWebSocket(socket); });
        // Frames from the client carry nothing the server acts on.
        _userBySocket.insert(socket, *userId);
        _clientIdBySocket.insert(socket, query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded));
        auto &sockets = _socketsByUser[*userId];
        sockets.append(socket);
        // Only the first socket of a user changes his presence; a second window stays silent.
        if (sockets.size() == 1)
            pushPresence(*userId, true);
    }
}

void DevServer::dropWebSocket(QWebSocket *socket)
{
    const QString userId = _userBySocket.take(socket);
    _clientIdBySocket.remove(socket);
    // Deleted later because this runs inside the socket's own "disconnected" signal.
    socket->deleteLater();
    auto it = _socketsByUser.find(userId);
    if (it == _socketsByUser.end())
        return;
    it->removeAll(socket);
    if (!it->isEmpty())
        return;
    // The entry has to go, not just its sockets: onlineUsers() and pushPresenceOf() take a key in
    // this hash to mean online.
    _socketsByUser.erase(it);
    pushPresence(userId, false);
}

void DevServer::push(const QString &userId, const Json &event)
{
    const QString frame = QString::fromStdString(event.dump());
    // Iterates over a copy of the list. A user without sockets gets nothing, and the event is not
    // kept for later.
    for (QWebSocket *socket : _socketsByUser.value(userId))
        socket->sendTextMessage(frame);
}

QStringList DevServer::onlineUsers() const
{
    return _socketsByUser.keys();
}

QStringList DevServer::clientIdsOf(const QString &userId) const
{
    QStringList ids;
    // One id per open socket, so a client id used by two sockets appears twice.
    for (QWebSocket *socket : _socketsByUser.value(userId))
        ids.append(_clientIdBySocket.value(socket));
    return ids;
}

void DevServer::pushPresenceOf(const QString &userId)
{
    pushPresence(userId, _socketsByUser.contains(userId));
}

void DevServer::pushPresence(const QString &userId, bool online)
{
    try {
        Json payload = {{"user_id", userId.toStdString()},
                        {"online", online},
                        {"ui_status", online ? "online" : "offline"},
                        {"afk", false},
                        {"visibility_scope", "global"},
                        {"selected_company_id", ""}};
        // The first module that offers a payload replaces the default one above as a whole; the
        // two are not merged.
        for (const DevModule &module : devModules())
            if (module.presencePayload) {
                payload = module.presencePayload(_store, *this, userId, online);
                break;
            }
        const Json event = {{"request_id", "chat.presence.update"}, {"payload", std::move(payload)}};
        const QString frame = QString::fromStdString(event.dump());
        for (const QString &companion : _store.companionsOf(userId))
            for (QWebSocket *socket : _socketsByUser.value(companion))
                socket->sendTextMessage(frame);
    } catch (const std::exception &error) {
        // A failed push is only logged, so the connect or disconnect that caused it still runs to
        // its end.
        std::fprintf(stderr, "palvero-devserver: presence push failed: %s\n", error.what());
    }
}

} // namespace devserver
