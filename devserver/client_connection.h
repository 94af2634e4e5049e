#pragma once

#include "devserver/api_routes.h"
#include "devserver/request_framer.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtHttpServer/QHttpServerResponder>

#include <QtNetwork/QHostAddress>

#include <chrono>
#include <deque>
#include <optional>

class QTcpSocket;

namespace devserver {

class DevServer;

/// A request the HTTP server has read, waiting for its answer.
struct Exchange {
    QByteArray method;
    /// The whole path, for the log.
    QString path;
    /// None for a path outside "/api/".
    std::optional<ApiRequest> api;
    QHttpServerResponder responder;
    /// The "Host" header, for the paths outside "/api/" that name the server in their answers.
    QByteArray host = {};
    /// The query, for the paths outside "/api/" that read one.
    QUrlQuery query = {};
    /// The client sent "Connection: close": the connection ends after this answer.
    bool closeAfter = false;
    /// The path holds an encoded "/", which no route takes as a separator.
    bool unroutable = false;
};

/// Prints one line of the request log: the path only, as queries may carry the token.
void logRequest(const QByteArray &method, const QString &path, int status);

/**
 * One accepted connection.
 *
 * Every byte it receives passes a RequestFramer before the HTTP server reads it: this slot is
 * connected first, so it sees the bytes first. Its time limits: the head of a request must be
 * complete within the head timeout of its first byte (of the connection, for the first request),
 * and a connection that receives and sends nothing for the idle timeout is closed. Its requests
 * are answered in the order they came, also when a sign-in answers later.
 */
class ClientConnection final : public QObject {
    Q_OBJECT
public:
    ClientConnection(QTcpSocket *socket, DevServer &server);
    ~ClientConnection() override;

    static ClientConnection *of(QTcpSocket *socket);

    QTcpSocket *socket() const { return _socket; }
    const RequestFramer &framer() const { return _framer; }

    void answer(Exchange exchange);
    /// Answers with an HTTP error and takes no further request; the connection closes once the
    /// client has had time to read the answer.
    void refuse(int status, const char *message);
    /// From now on the socket belongs to the event socket server; only the count of open
    /// connections still follows it.
    void becomeWebSocket();

    /// No request of it is under way and it is no event socket: a full server may close it.
    bool evictable() const;
    /// When it last received or sent a byte.
    std::chrono::steady_clock::time_point lastActive() const { return _lastActive; }
    const QHostAddress &peer() const { return _peer; }
    /// Closes it to make room for a new connection.
    void evict() { closeNow(); }

private:
    enum class Mode { FirstHead, Http, WebSocket, Refused };

    void readIncoming();
    void answerNext();
    void write(Exchange &exchange, const ApiAnswer &answer);
    /// Answers a path outside "/api/" from a module's raw route, else 404.
    void writeRaw(Exchange &exchange);
    void closeNow();
    /// Takes no further request and closes once the answer written last has gone out.
    void closeAfterAnswer();
    void socketClosed();
    void release();

    QTcpSocket *const _socket;
    DevServer &_server;
    RequestFramer _framer;
    Mode _mode = Mode::FirstHead;
    bool _handingOver = false;
    bool _counted = true;
    QTimer _headTimer;
    QTimer _idleTimer;
    QTimer _lingerTimer;
    std::deque<Exchange> _waiting;
    bool _answering = false;
    bool _pumping = false;
    QHostAddress _peer;
    std::chrono::steady_clock::time_point _lastActive = std::chrono::steady_clock::now();
};

} // namespace devserver
