#include "devserver/client_connection.h"

#include "devserver/dev_module.h"

#include "devserver/dev_server.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpSocket>

#include <cstdio>
#include <memory>

namespace devserver {

namespace {

// A refused client may still be sending. Closing under it would reset the connection before it
// reads the answer, so what it sends is read and dropped for this long first.
constexpr std::chrono::milliseconds kLinger{2'000};

const QByteArray kJsonType = QByteArrayLiteral("application/json");

const char *reasonPhrase(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Error";
    }
}

} // namespace

void logRequest(const QByteArray &method, const QString &path, int status)
{
    std::printf("%s %s %d\n", method.constData(), qPrintable(path), status);
    std::fflush(stdout);
}

ClientConnection::ClientConnection(QTcpSocket *socket, DevServer &server)
    : QObject(socket), _socket(socket), _server(server)
{
    ++_server._openConnections;
    _server._connections.append(this);
    _peer = socket->peerAddress();
    for (QTimer *timer : {&_headTimer, &_idleTimer, &_lingerTimer})
        timer->setSingleShot(true);
    connect(&_headTimer, &QTimer::timeout, this, &ClientConnection::closeNow);
    connect(&_lingerTimer, &QTimer::timeout, this, &ClientConnection::closeNow);
    connect(&_idleTimer, &QTimer::timeout, this, [this] {
        // A client waiting for its answer is not idle.
        if (_answering)
            _idleTimer.start();
        else
            closeNow();
    });
    _headTimer.setInterval(server._limits.headTimeout);
    _idleTimer.setInterval(server._limits.idleTimeout);
    _lingerTimer.setInterval(kLinger);
    // Connected before the HTTP server connects its own, so this slot sees every byte first.
    connect(socket, &QTcpSocket::readyRead, this, &ClientConnection::readIncoming);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        _lastActive = std::chrono::steady_clock::now();
        if (_mode == Mode::Http)
            _idleTimer.start();
    });
    connect(socket, &QTcpSocket::disconnected, this, &ClientConnection::socketClosed);
    // Whoever takes the connection reads the first head again from the start.
    socket->startTransaction();
    _headTimer.start();
    _idleTimer.start();
}

ClientConnection::~ClientConnection()
{
    release();
}

ClientConnection *ClientConnection::of(QTcpSocket *socket)
{
    return socket->findChild<ClientConnection *>(QString(), Qt::FindDirectChildrenOnly);
}

void ClientConnection::readIncoming()
{
    // The hand-over below emits readyRead again for bytes already seen.
    if (_handingOver)
        return;
    if (_mode == Mode::Refused) {
        _socket->skip(_socket->bytesAvailable());
        return;
    }
    _lastActive = std::chrono::steady_clock::now();
    _idleTimer.start();
    // Before the hand-over the bytes are read inside the transaction; after it, the HTTP server
    // reads them right after this slot, so they are only peeked at.
    const QByteArray fresh = _mode == Mode::FirstHead ? _socket->read(_socket->bytesAvailable())
                                                      : _socket->peek(_socket->bytesAvailable());
    bool handOver = false;
    for (qsizetype pos = 0; pos < fresh.size();) {
        const RequestFramer::Step step = _framer.feed(fresh.constData() + pos, fresh.size() - pos);
        pos += step.consumed;
        if (step.refusal) {
            refuse(step.refusal->status, step.refusal->message);
            return;
        }
        if (!step.headComplete)
            continue;
        _headTimer.stop();
        if (_mode == Mode::FirstHead) {
            if (_framer.asksForWebSocket()) {
                _server.routeWebSocket(*this);
                return;
            }
            _mode = Mode::Http;
            handOver = true;
        }
    }
    if (_framer.insideHead() && !_headTimer.isActive())
        _headTimer.start();
    if (handOver) {
        _socket->rollbackTransaction();
        _handingOver = true;
        _server.handOverHttp(_socket);
        _handingOver = false;
    }
}

void ClientConnection::answer(Exchange exchange)
{
    if (_mode != Mode::Http)
        return;
    _waiting.push_back(std::move(exchange));
    answerNext();
}

void ClientConnection::answerNext()
{
    // A route that answers at once calls back in here.
    if (_pumping)
        return;
    _pumping = true;
    while (!_answering && !_waiting.empty() && _mode == Mode::Http) {
        auto exchange = std::make_shared<Exchange>(std::move(_waiting.front()));
        _waiting.pop_front();
        if (exchange->unroutable) {
            write(*exchange, {404, Json{{"error", "Unknown path"}}});
            continue;
        }
        if (!exchange->api) {
            writeRaw(*exchange);
            continue;
        }
        _answering = true;
        _server._routes.handle(*exchange->api, [self = QPointer<ClientConnection>(this), exchange](ApiAnswer answer) {
            if (!self)
                return;
            self->_answering = false;
            self->write(*exchange, answer);
            self->answerNext();
        });
    }
    _pumping = false;
}

void ClientConnection::write(Exchange &exchange, const ApiAnswer &answer)
{
    if (_mode != Mode::Http || _socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (answer.raw) {
        // The header list of write() is fixed at compile time; these come from the route.
        exchange.responder.writeStatusLine(QHttpServerResponder::StatusCode(answer.status));
        for (const auto &[name, value] : answer.headers)
            exchange.responder.writeHeader(name, value);
        if (exchange.closeAfter)
            exchange.responder.writeHeader("Connection", "close");
        exchange.responder.writeHeader("Content-Length", QByteArray::number(answer.raw->size()));
        exchange.responder.writeBody(*answer.raw);
    } else if (exchange.closeAfter) {
        exchange.responder.write(QByteArray::fromStdString(answer.body.dump()),
                                 {{"Content-Type", kJsonType}, {"Connection", "close"}},
                                 QHttpServerResponder::StatusCode(answer.status));
    } else {
        exchange.responder.write(QByteArray::fromStdString(answer.body.dump()), {{"Content-Type", kJsonType}},
                                 QHttpServerResponder::StatusCode(answer.status));
    }
    logRequest(exchange.method, exchange.path, answer.status);
    if (exchange.closeAfter)
        closeAfterAnswer();
}

void ClientConnection::writeRaw(Exchange &exchange)
{
    const DevRawRoute *route = findDevRawRoute(exchange.method, exchange.path);
    if (!route) {
        write(exchange, {404, Json{{"error", "Unknown path"}}});
        return;
    }
    if (_mode != Mode::Http || _socket->state() != QAbstractSocket::ConnectedState)
        return;
    RawAnswer answer;
    try {
        answer = route->handler({exchange.method, exchange.path, exchange.host, exchange.query});
    } catch (const std::exception &error) {
        std::fprintf(stderr, "palvero-devserver: %s %s failed: %s\n", exchange.method.constData(),
                     qPrintable(exchange.path), error.what());
        answer = {500, kJsonType, QByteArray::fromStdString(errorBody("Internal server error").dump())};
    }
    if (exchange.closeAfter)
        exchange.responder.write(answer.body, {{"Content-Type", answer.contentType}, {"Connection", "close"}},
                                 QHttpServerResponder::StatusCode(answer.status));
    else
        exchange.responder.write(answer.body, {{"Content-Type", answer.contentType}},
                                 QHttpServerResponder::StatusCode(answer.status));
    logRequest(exchange.method, exchange.path, answer.status);
    if (exchange.closeAfter)
        closeAfterAnswer();
}

void ClientConnection::closeAfterAnswer()
{
    if (_mode != Mode::Http)
        return;
    // What the client sends after a "Connection: close" request is no request of it.
    QObject::disconnect(_socket, &QTcpSocket::readyRead, _server.httpServer(), nullptr);
    _mode = Mode::Refused;
    _waiting.clear();
    _headTimer.stop();
    _idleTimer.stop();
    // Closes once the answer is written; the socket's disconnected() then deletes it.
    _socket->disconnectFromHost();
}

void ClientConnection::refuse(int status, const char *message)
{
    if (_mode == Mode::Refused || _mode == Mode::WebSocket)
        return;
    if (_mode == Mode::Http)
        QObject::disconnect(_socket, &QTcpSocket::readyRead, _server.httpServer(), nullptr);
    _mode = Mode::Refused;
    _waiting.clear();
    _headTimer.stop();
    _idleTimer.stop();
    // Drops what was read in a transaction, this object's or the HTTP server's unfinished request.
    if (_socket->isTransactionStarted())
        _socket->commitTransaction();

    const QByteArray body = QByteArray::fromStdString(Json{{"error", message}}.dump());
    _socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\nContent-Type: "
                   + kJsonType + "\r\nContent-Length: " + QByteArray::number(body.size())
                   + "\r\nConnection: close\r\n\r\n" + body);
    const QString path = QUrl::fromEncoded(_framer.target()).path();
    logRequest(_framer.method().isEmpty() ? QByteArray("-") : _framer.method(), path.isEmpty() ? QStringLiteral("-") : path,
               status);
    _socket->skip(_socket->bytesAvailable());
    _lingerTimer.start();
}

void ClientConnection::becomeWebSocket()
{
    _mode = Mode::WebSocket;
    _headTimer.stop();
    _idleTimer.stop();
    disconnect(_socket, &QTcpSocket::readyRead, this, nullptr);
    disconnect(_socket, &QTcpSocket::bytesWritten, this, nullptr);
    _socket->rollbackTransaction();
}

void ClientConnection::closeNow()
{
    release();
    _socket->abort();
    // Also when the HTTP server has cut every connection of the socket after a parse error.
    _socket->deleteLater();
}

void ClientConnection::socketClosed()
{
    release();
    _headTimer.stop();
    _idleTimer.stop();
    _lingerTimer.stop();
    // The event socket deletes its own.
    if (_mode != Mode::WebSocket)
        _socket->deleteLater();
}

void ClientConnection::release()
{
    if (std::exchange(_counted, false)) {
        --_server._openConnections;
        _server._connections.removeOne(this);
    }
}

bool ClientConnection::evictable() const
{
    return _counted && (_mode == Mode::FirstHead || _mode == Mode::Http || _mode == Mode::Refused) && !_answering &&
           _waiting.empty();
}

} // namespace devserver
