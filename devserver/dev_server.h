#pragma once

#include "devserver/api_routes.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtNetwork/QHostAddress>
#include <QtWebSockets/QWebSocketServer>

#include <memory>

class QTcpSocket;
class QWebSocket;

namespace devserver {

class Store;

/**
 * The HTTP API and the event socket on one port.
 *
 * Every connection is accepted by a front QTcpServer that reads the request head first: a
 * WebSocket upgrade of "/ws" with a valid "token" and a "client_id" goes to the QWebSocketServer,
 * a refused one gets an HTTP error reply, and every other connection is handed to the HTTP server.
 * (The HTTP server of Qt 6.4 has no hook to check a handshake, the token, before it upgrades.)
 *
 * Presence: a user is online while at least one of his sockets is open; each change is pushed as
 * "chat.presence.update" to every open socket of the users who share a company with him.
 */
class DevServer final : public QObject {
    Q_OBJECT
public:
    explicit DevServer(Store &store, QObject *parent = nullptr);
    ~DevServer() override;

    /// Listens on the address; port 0 picks a free one. False when the port cannot be bound.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;

private:
    class Front;
    class Http;

    /// The head of the first request of a connection is complete.
    void routeConnection(QTcpSocket *socket, const QByteArray &head);
    /// Answers the connection with an HTTP error and closes it.
    void refuse(QTcpSocket *socket, const QString &path, int status, const char *reason, const char *message);
    void acceptWebSocket();
    void dropWebSocket(QWebSocket *socket);
    void pushPresence(const QString &userId, bool online);

    Store &_store;
    ApiRoutes _routes;
    QWebSocketServer _events;
    Http *_http = nullptr;
    Front *_front = nullptr;
    QHash<QString, QList<QWebSocket *>> _socketsByUser;
    QHash<QWebSocket *, QString> _userBySocket;
};

} // namespace devserver
