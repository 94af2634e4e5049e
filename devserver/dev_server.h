#pragma once

#include "devserver/api_routes.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtNetwork/QHostAddress>
#include <QtWebSockets/QWebSocketServer>

#include <chrono>

class QTcpSocket;
class QWebSocket;

namespace devserver {

class ClientConnection;
class Store;

/// The limits of the server; the defaults are those of a running server, tests shorten the times.
struct ServerLimits {
    /// For the head of a request to be complete.
    std::chrono::milliseconds headTimeout{10'000};
    /// For a connection that neither receives nor sends.
    std::chrono::milliseconds idleTimeout{60'000};
    /// Open connections at a time, event sockets included. When they are all taken, or one client
    /// address holds its share, a new connection closes the idlest one without a request under
    /// way (of that address, when it is over its share); with none such it is closed at once.
    int maxConnections = 256;
    std::chrono::milliseconds signInLockPeriod = SignIn::kDefaultLockPeriod;
};

/**
 * The HTTP API and the event socket on one port.
 *
 * Every connection is accepted by a front QTcpServer and followed by a ClientConnection, which
 * reads the first request head itself: a WebSocket upgrade of "/ws" with a valid "token" and a
 * "client_id" goes to the QWebSocketServer, a refused one gets an HTTP error reply, and every
 * other connection is handed to the HTTP server. (The HTTP server of Qt 6.4 has no hook to check a
 * handshake, the token, before it upgrades, and no limit on heads, bodies or idle connections:
 * the ClientConnection enforces those on every request.)
 *
 * Presence: a user is online while at least one of his sockets is open; each change is pushed as
 * "chat.presence.update" to every open socket of the users who share a company with him, with
 * the values of the module that keeps presence settings.
 */
class DevServer final : public QObject, public EventHub {
    Q_OBJECT
public:
    explicit DevServer(Store &store, ServerLimits limits = {}, QObject *parent = nullptr);
    ~DevServer() override;

    /// Listens on the address; port 0 picks a free one. False when the port cannot be bound.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;

    void push(const QString &userId, const Json &event) override;
    QStringList onlineUsers() const override;
    QStringList clientIdsOf(const QString &userId) const override;
    void pushPresenceOf(const QString &userId) override;

private:
    class Front;
    class Http;
    friend class ClientConnection;

    /// The head of the first request of the connection asks for the event socket.
    void routeWebSocket(ClientConnection &connection);
    /// The HTTP server reads the connection from its start.
    void handOverHttp(QTcpSocket *socket);
    QObject *httpServer() const;
    void acceptWebSocket();
    void dropWebSocket(QWebSocket *socket);
    void pushPresence(const QString &userId, bool online);

    Store &_store;
    const ServerLimits _limits;
    ApiRoutes _routes;
    QWebSocketServer _events;
    Http *_http = nullptr;
    Front *_front = nullptr;
    int _openConnections = 0;
    /// The connections counted in _openConnections.
    QList<ClientConnection *> _connections;
    /// Makes room for a connection from `peer`; false when there is none to make.
    bool makeRoomFor(const QHostAddress &peer);
    QHash<QString, QList<QWebSocket *>> _socketsByUser;
    QHash<QWebSocket *, QString> _userBySocket;
    QHash<QWebSocket *, QString> _clientIdBySocket;
};

} // namespace devserver
