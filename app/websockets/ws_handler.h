#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <chrono>
#include <optional>

class QWebSocket;

namespace palvero {

class EngineContext;

/**
 * The engine's receive-only connection to the backend's event socket.
 *
 * `connect` remembers the token and opens "<ws address>?token=..&client_id=.." for the current
 * environment; every JSON object that arrives as a text frame goes to the engine's
 * `EventDispatcher`. Other frames, and errors of listeners, are ignored. While a token is
 * remembered, a failed attempt or the end of the connection brings a new `connect` after the
 * reconnect delay, with no limit; `close` forgets the token and cancels that. Nothing of it is
 * logged or shown: the address carries the token.
 */
class WsHandler final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReconnectDelay{2'000};

    explicit WsHandler(EngineContext &context, std::chrono::milliseconds reconnectDelay = kReconnectDelay,
                       QObject *parent = nullptr);
    ~WsHandler() override;

    /// Remembers the token and connects, replacing any current connection. Completes when the
    /// attempt has ended, connected or not. While another attempt is under way it only
    /// remembers the token, which that attempt uses if it has not yet built its address.
    QCoro::Task<> connect(QString token);
    /// Stops reconnecting, forgets the token and closes the connection.
    void close();

    /// The address of the current environment with the query "token" and "client_id", each
    /// percent-encoded.
    QUrl _wsUri(const QString &token, const QString &clientId) const;

    bool isConnected() const;
    bool isConnecting() const { return _connecting; }
    bool isReconnectPending() const { return _reconnectTimer.isActive(); }

Q_SIGNALS:
    /// The pending attempt has its outcome; internal to `connect`.
    void attemptEnded();

private:
    void _closeInternal(bool forgetToken);
    void _scheduleReconnect();
    void endAttempt(QWebSocket *socket, bool ready);
    void handleFrame(const QString &text);
    void handleEnd(QWebSocket *socket);

    EngineContext &_context;
    std::optional<QString> _token;
    QPointer<QWebSocket> _channel;
    QTimer _reconnectTimer;
    bool _connecting = false;
    // The socket of the attempt under way and its outcome, once known.
    QPointer<QWebSocket> _attemptSocket;
    std::optional<bool> _attemptReady;
};

} // namespace palvero
