#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QTcpServer;
class QTcpSocket;

namespace palvero {

class EngineContext;

/// One main application per machine: the first instance listens on a loopback port for
/// one-line JSON commands ("activate", "navigate" with "target", "exit"); a later start hands
/// its route over and ends.
///
/// Whoever holds the port must first prove that it knows the per-user key (a random secret
/// kept owner-only in the config folder); the key itself never goes over the wire. One JSON
/// object per line, binary values as hex:
///
///   starter  -> listener  {"nonce": Ns}                             Ns: 32 fresh random bytes
///   listener -> starter   {"nonce": Nl, "proof": P(Ns || Nl)}       Nl: fresh per connection
///   starter  -> listener  {"command": C, "mac": M(Nl || C)}         C: the command's JSON text
///
/// P and M are crypto_auth (HMAC-SHA-512-256) under the crypto_kdf subkeys 1 and 2 (context
/// "pvsingle") of the key's 32 bytes; nonces enter them as raw bytes. The starter sends C only
/// once P verifies, so a program that took the port first learns nothing; the listener takes a
/// command only under its own connection's nonce, so a line recorded on another connection is
/// ignored, like a malformed line or one without a valid "mac".
///
/// The guard is a child of the engine context; while it is not disposed it is the engine's
/// current guard (`current`).
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 43921;
    static constexpr std::chrono::milliseconds kConnectTimeout{250};
    /// How long a starter waits for the holder of the port to prove the key.
    static constexpr std::chrono::milliseconds kProofTimeout{2000};
    /// Name of the key file in the config folder.
    static constexpr const char *kKeyFileName = "single_instance.key";

    ~SingleInstance() override;

    /// Claims the port, or hands the route over ("navigate"; "activate" when the route is none
    /// or blank) and yields none. When the holder of the port does not prove the key, the start
    /// goes on without the guard: it logs WARN and yields a guard that holds no port (`port()`
    /// is 0) and so never receives a command.
    static QCoro::Task<SingleInstance *> tryAcquireOrActivateExisting(
        EngineContext &context, std::optional<QString> route, quint16 port = kPort);
    static QCoro::Task<> activateExisting(EngineContext &context, quint16 port = kPort);
    /// Sends nothing when the trimmed route is empty.
    static QCoro::Task<> navigateExisting(EngineContext &context, QString route,
                                          quint16 port = kPort);
    static QCoro::Task<> requestExit(EngineContext &context, quint16 port = kPort);

    /// The engine's guard that is claimed and not yet disposed; none otherwise.
    static SingleInstance *current(const EngineContext &context);

    /// The per-user key: read from the config folder, or created there (owner-only) on first
    /// use. Empty when the folder cannot be written; then no key is ever proven or accepted.
    static QCoro::Task<QByteArray> loadOrCreateKey(QString configDir);

    /// The port the guard listens on (the OS's choice when claimed with port 0); 0 for a start
    /// without the guard.
    quint16 port() const;

    std::function<void()> onActivate;
    std::function<void(const QString &route)> onNavigate;
    std::function<void()> onExit;

    /// Closes the server (the port is free afterwards) and stops being the current guard.
    QCoro::Task<> dispose();
    bool isDisposed() const { return _disposed; }

private:
    SingleInstance(EngineContext &context, QTcpServer *server, QByteArray key);

    struct Connection;

    /// True when the holder of the port proved the key and was sent the command.
    static QCoro::Task<bool> sendCommand(EngineContext &context, quint16 port, QString type,
                                         std::optional<QString> target);
    void listen();
    void serve(QTcpSocket *socket);
    void handleLine(QTcpSocket *socket, Connection &connection, const QByteArray &line);
    void runCommand(const std::string &commandText);

    QTcpServer *_server;
    // Derived from the per-user key; empty when there is none.
    QByteArray _proofKey;
    QByteArray _commandKey;
    bool _disposed = false;
};

} // namespace palvero
