#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtWebSockets/QWebSocket>

#include <memory>
#include <utility>

class QTcpServer;
class QWebSocketServer;

namespace palvero::test {

/// Header fields in the order they were sent or are to be sent; names keep their spelling.
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

/// One HTTP request as the fake backend received it.
struct RecordedRequest {
    QByteArray method;  ///< e.g. "GET", "DELETE"
    QByteArray target;  ///< the request target exactly as sent: path and query, not decoded
    HttpHeaders headers;
    QByteArray body;    ///< the body bytes, de-chunked when sent chunked

    /// The target without its query ("/api/x" of "/api/x?a=1"), still encoded.
    QByteArray path() const;
    /// The query without the "?" ("a=1" of "/api/x?a=1"), still encoded; empty when none.
    QByteArray query() const;
    /// The first header of this name, compared without regard to case; empty when missing.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    /// The body parsed as JSON; a discarded value (`is_discarded()`) when it is not JSON.
    Json json() const;
};

class ReplyGate;

/// What the fake backend answers to one request. Build it with `reply()` or `replyRaw()`.
class FakeReply final {
public:
    enum class Mode { Answer, Held, Dropped };

    /// Adds a header field (after the ones given so far).
    FakeReply withHeader(QByteArray name, QByteArray value) const;
    /// Sends the answer only after this many milliseconds.
    FakeReply withDelay(int ms) const;
    /// Sends the answer only once the test calls `ReplyHandle::release()` (then after any delay).
    FakeReply held() const;
    /// Closes the connection without an answer: the client sees RemoteHostClosedError with no
    /// status code and no body, and does not send the request again.
    FakeReply dropped() const;
    /// Keeps the reply in its route: it answers every further match instead of only the next.
    FakeReply repeated() const;

    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    int delayMs = 0;
    Mode mode = Mode::Answer;
    bool repeat = false;
};

/// An answer with a JSON body and "Content-Type: application/json".
FakeReply reply(int status, const Json &body);
/// An answer without a body (e.g. 204).
FakeReply reply(int status);
/// An answer with these exact body bytes and header fields (no Content-Type is added).
FakeReply replyRaw(int status, QByteArray body, HttpHeaders headers = {});

/// The test's hold on one scripted reply, returned by `FakeBackend::on()`.
class ReplyHandle final {
public:
    ReplyHandle() = default;
    /// Lets a held reply go: it is sent now, or as soon as its request arrives.
    void release();
    /// Whether a request has arrived and waits for `release()`.
    bool isWaiting() const;
    /// How many requests this reply has been used for.
    int matchCount() const;

private:
    friend class FakeBackend;
    explicit ReplyHandle(std::shared_ptr<ReplyGate> gate) : _gate(std::move(gate)) {}
    std::shared_ptr<ReplyGate> _gate;
};

/**
 * An HTTP/1.1 and WebSocket backend on loopback ports picked by the OS, for tests.
 *
 * HTTP: every request is recorded (`requests()`) and answered from a script. `on()` queues a
 * reply for a method and a path (the target without its query, compared as sent); replies of one
 * route go out first in, first out. An exact route wins over a prefix route, a longer prefix over
 * a shorter one. A request no queued reply matches gets the default reply: 404 with a JSON
 * "error". Connections are kept alive and carry any number of requests, one after the other.
 *
 * WebSocket: a separate server at `wsUrl()`. Clients are numbered 0, 1, ... in the order they
 * connected; each keeps its request target and the frames it sent, also after it closed.
 */
class FakeBackend final : public QObject {
    Q_OBJECT
public:
    enum class PathMatch { Exact, Prefix };

    explicit FakeBackend(QObject *parent = nullptr);
    ~FakeBackend() override;

    /// Whether both servers listen; false when the OS gave no port, or while the HTTP one refuses.
    bool isListening() const;
    /// "http://127.0.0.1:<port>/"
    QUrl httpBase() const;
    /// "ws://127.0.0.1:<port>/ws"
    QUrl wsUrl() const;

    /// Queues a reply for requests of `method` ("GET", ...) whose path matches `path`.
    ReplyHandle on(QByteArray method, QByteArray path, FakeReply reply,
                   PathMatch match = PathMatch::Exact);
    /// Replaces the answer to requests nothing in the script matches.
    void setDefaultReply(FakeReply reply);

    QList<RecordedRequest> requests() const { return _requests; }
    /// The newest request; an empty one when there is none.
    RecordedRequest lastRequest() const;
    /// Returns the recorded requests and forgets them.
    QList<RecordedRequest> takeRequests();
    /// Forgets the recorded requests and WebSocket frames, drops the script and restores the
    /// default reply. Open connections stay open.
    void clear();

    /// HTTP connections accepted so far, open or closed.
    int httpConnectionCount() const { return _httpConnections; }
    /// Requests received and not yet answered in full (held, delayed or being sent).
    int requestsInFlight() const { return _inFlight; }
    /// The most requests that were in flight at one time since the start or the last clear();
    /// with a path, of those to that path (without its query).
    int mostRequestsInFlight(const QByteArray &path = {}) const
    {
        return path.isEmpty() ? _mostInFlight : _mostInFlightByPath.value(path);
    }

    /// The HTTP server as if stopped (true) or started again (false) on the same port: while it
    /// refuses, the open connections are cut and a new one is refused (ConnectionRefusedError).
    /// The WebSocket server is left as it is.
    void setRefusing(bool refusing);

    /// WebSocket clients accepted so far, open or closed.
    int wsConnectionCount() const { return int(_wsClients.size()); }
    /// WebSocket clients open now.
    int wsOpenCount() const;
    /// Path and query the client asked for when it connected (e.g. "/ws?token=t&client_id=c").
    QString wsRequestTarget(int client) const;
    /// Text frames received from one client, or from all clients in arrival order (-1).
    QStringList wsTextFrames(int client = -1) const;
    /// Binary frames received from one client, or from all clients in arrival order (-1).
    QList<QByteArray> wsBinaryFrames(int client = -1) const;
    /// Sends a frame to one open client, or to every open client (-1).
    void wsSendText(const QString &text, int client = -1);
    void wsSendBinary(const QByteArray &data, int client = -1);
    /// Closes one client's connection, or every open one (-1), with this close code.
    void wsClose(int client,
                 QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal,
                 const QString &reason = {});

Q_SIGNALS:
    /// A request was read in full and recorded (before its answer goes out).
    void requestReceived();
    void wsClientConnected(int client);
    void wsClientDisconnected(int client);
    void wsTextReceived(int client, const QString &text);
    void wsBinaryReceived(int client, const QByteArray &data);

private:
    friend class HttpConnection;
    struct Route {
        QByteArray method;
        QByteArray path;
        PathMatch match;
        QList<std::pair<FakeReply, std::shared_ptr<ReplyGate>>> queue;
    };
    struct WsClient {
        QPointer<QWebSocket> socket; // null once closed
        QString target;
    };

    // Records the request and picks its answer.
    std::pair<FakeReply, std::shared_ptr<ReplyGate>> dispatch(RecordedRequest request);
    void answering(const QByteArray &path, bool started);
    void acceptHttp();
    void acceptWs();
    QList<QWebSocket *> wsTargets(int client) const;

    QTcpServer *_http = nullptr;
    quint16 _httpPort = 0;
    QWebSocketServer *_ws = nullptr;
    QList<Route> _routes;
    FakeReply _defaultReply;
    QList<RecordedRequest> _requests;
    int _httpConnections = 0;
    int _inFlight = 0;
    int _mostInFlight = 0;
    QHash<QByteArray, int> _inFlightByPath;
    QHash<QByteArray, int> _mostInFlightByPath;
    QList<WsClient> _wsClients;
    QList<std::pair<int, QString>> _wsText;
    QList<std::pair<int, QByteArray>> _wsBinary;
};

} // namespace palvero::test

Q_DECLARE_METATYPE(palvero::test::FakeReply)
