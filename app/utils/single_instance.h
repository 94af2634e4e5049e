#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace palvero {

class EngineContext;

/// One main application per machine: the first instance listens on a loopback port for
/// one-line JSON commands ("activate", "navigate" with "target", "exit"); a later start hands
/// its route over and ends.
///
/// Every line also carries "key", a random per-user secret kept owner-only in the config
/// folder; a line without the right key is ignored like a malformed one, so other users and
/// programs on the machine cannot drive the application.
///
/// The guard is a child of the engine context; while it is not disposed it is the engine's
/// current guard (`current`).
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 43921;
    static constexpr std::chrono::milliseconds kConnectTimeout{250};
    /// Name of the key file in the config folder.
    static constexpr const char *kKeyFileName = "single_instance.key";

    ~SingleInstance() override;

    /// Claims the port, or hands the route over ("navigate"; "activate" when the route is none
    /// or blank) and yields none.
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
    /// use. Empty when the folder cannot be written; then no command is ever accepted.
    static QCoro::Task<QByteArray> loadOrCreateKey(QString configDir);

    /// The port the guard listens on (the OS's choice when claimed with port 0).
    quint16 port() const;

    std::function<void()> onActivate;
    std::function<void(const QString &route)> onNavigate;
    std::function<void()> onExit;

    /// Closes the server (the port is free afterwards) and stops being the current guard.
    QCoro::Task<> dispose();
    bool isDisposed() const { return _disposed; }

private:
    SingleInstance(EngineContext &context, QTcpServer *server, QByteArray key);

    static QCoro::Task<> sendCommand(EngineContext &context, quint16 port, QString type,
                                     std::optional<QString> target);
    void listen();
    void serve(QTcpSocket *socket);
    void handleLine(const QByteArray &line);

    QTcpServer *_server;
    QByteArray _key;
    bool _disposed = false;
};

} // namespace palvero
