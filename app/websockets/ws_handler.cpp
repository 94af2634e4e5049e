#include "websockets/ws_handler.h"

#include "mervane_shared/json_text.h"
#include "api/backend_endpoints.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/event_dispatcher.h"
#include "mervane_shared/json.h"
#include "toolkit/mounted.h"
#include "toolkit/next_signal.h"
#include "utils/fire_and_forget.h"
#include "utils/query_encoder.h"

#include <QtWebSockets/QWebSocket>

namespace palvero {

WsHandler::WsHandler(EngineContext &context, std::chrono::milliseconds reconnectDelay, QObject *parent)
    : QObject(parent), _context(context)
{
    _reconnectTimer.setSingleShot(true);
    _reconnectTimer.setInterval(reconnectDelay);
    QObject::connect(&_reconnectTimer, &QTimer::timeout, this, [this] {
        if (_token)
            fireAndForget(connect(*_token), _context.log(), QStringLiteral("WebSocket reconnect"));
    });
}

WsHandler::~WsHandler()
{
    _reconnectTimer.stop();
    _token.reset();
    if (_channel)
        _channel->disconnect(this);
}

QUrl WsHandler::_wsUri(const QString &token, const QString &clientId) const
{
    QUrl url = _context.backendEndpoints().ws(_context.settings().isProd());
    url.setQuery(QueryEncoder::query({{QStringLiteral("token"), token},
                                      {QStringLiteral("client_id"), clientId}}),
                 QUrl::StrictMode);
    return url;
}

bool WsHandler::isConnected() const
{
    return _channel && _channel->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<> WsHandler::connect(QString token)
{
    _token = std::move(token);
    if (_connecting)
        co_return;
    _connecting = true;
    _reconnectTimer.stop();
    _closeInternal(false);

    Mounted self(this);
    bool ready = false;
    std::optional<QString> clientId;
    try {
        // Awaited as a named task: GCC 12 mishandles temporaries inside co_await.
        auto reading = _context.settings().getOrCreateClientInstanceId();
        clientId = co_await reading;
    } catch (...) { // an unreadable preferences file only costs this attempt; socket failures are never logged
    }
    if (!self)
        co_return;

    // A close() during the wait leaves no token: there is nothing to connect with.
    if (clientId && _token) {
        auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        _channel = socket;
        _attemptSocket = socket;
        _attemptReady.reset();
        QObject::connect(socket, &QWebSocket::connected, this, [this, socket] { endAttempt(socket, true); });
        QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { endAttempt(socket, false); });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket] { endAttempt(socket, false); });
        socket->open(_wsUri(*_token, *clientId));

        while (!_attemptReady) {
            // Resumes also when this handler is destroyed mid-wait; `self` then reads null.
            co_await NextSignal(this, &WsHandler::attemptEnded);
            if (!self)
                co_return;
        }
        ready = *_attemptReady && _channel == socket;
        _attemptSocket.clear();
        if (ready) {
            socket->disconnect(this);
            QObject::connect(socket, &QWebSocket::textMessageReceived, this, &WsHandler::handleFrame);
            QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { handleEnd(socket); });
            QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket] { handleEnd(socket); });
            // The connection may have ended while the outcome was being delivered.
            if (socket->state() != QAbstractSocket::ConnectedState) {
                ready = false;
                _closeInternal(false);
            }
        } else if (_channel == socket) {
            _closeInternal(false);
        }
    }
    if (!ready)
        _scheduleReconnect();
    _connecting = false;
}

void WsHandler::close()
{
    _closeInternal(true);
}

void WsHandler::_closeInternal(bool forgetToken)
{
    _reconnectTimer.stop();
    if (forgetToken)
        _token.reset();
    QWebSocket *socket = _channel.data();
    _channel.clear();
    if (!socket)
        return;
    socket->disconnect(this);
    // An attempt waiting on this socket must end even if the socket reports nothing more.
    if (socket == _attemptSocket && !_attemptReady) {
        _attemptReady = false;
        Q_EMIT attemptEnded();
    }
    socket->close();
    // Later: this may run inside one of the socket's own signals (a listener closing us).
    socket->deleteLater();
}

void WsHandler::_scheduleReconnect()
{
    if (!_token || _token->isEmpty())
        return;
    _reconnectTimer.start();
}

void WsHandler::endAttempt(QWebSocket *socket, bool ready)
{
    if (socket != _attemptSocket || _attemptReady)
        return;
    _attemptReady = ready;
    Q_EMIT attemptEnded();
}

void WsHandler::handleFrame(const QString &text)
{
    const Json event = mervane_shared::parseJson(text);
    if (!event.is_object())
        return;
    try {
        _context.events().dispatchEvent(event);
    } catch (...) { // a listener's failure must not end the connection, and is not logged
    }
}

void WsHandler::handleEnd(QWebSocket *socket)
{
    if (socket != _channel)
        return;
    _closeInternal(false);
    _scheduleReconnect();
}

} // namespace palvero
