#include "utils/single_instance.h"

#include "global/engine_context.h"
#include "mervane_shared/json.h"
#include "toolkit/clock.h"
#include "utils/app_data_dirs.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroIODevice>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSaveFile>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <memory>

namespace palvero {

namespace {

constexpr int kKeyBytes = 32;
// A peer that never ends its line must not make us buffer without bound.
constexpr qsizetype kMaxLineBytes = 64 * 1024;
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

bool isWellFormedKey(const QByteArray &key)
{
    if (key.size() != kKeyBytes * 2)
        return false;
    for (const char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Qt replaces every malformed, overlong or surrogate sequence, so only valid UTF-8 survives the
// round trip unchanged.
bool isStrictUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

bool equalsInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QByteArray readOrCreateKeyFile(const QString &configDir)
{
    if (!QDir().mkpath(configDir))
        return {};
    const QString path = QDir(configDir).filePath(QLatin1String(SingleInstance::kKeyFileName));
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray key = existing.read(kKeyBytes * 4).trimmed();
        existing.close();
        if (isWellFormedKey(key)) {
            if (existing.permissions() & ~(kOwnerOnly | QFile::ReadUser | QFile::WriteUser))
                existing.setPermissions(kOwnerOnly);
            return key;
        }
    }
    QByteArray raw(kKeyBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    const QByteArray key = raw.toHex();
    // Two first starts at the same moment must agree on one key: the exclusive create decides,
    // and the loser reads the winner's key.
    QFile created(path);
    if (!existing.exists() && created.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly)) {
        const bool written = created.write(key) == key.size() && created.flush();
        created.close();
        return written ? key : QByteArray();
    }
    if (created.open(QIODevice::ReadOnly)) {
        const QByteArray other = created.read(kKeyBytes * 4).trimmed();
        if (isWellFormedKey(other))
            return other;
        created.close();
    }
    QSaveFile replacement(path);
    if (!replacement.open(QIODevice::WriteOnly))
        return {};
    replacement.setPermissions(kOwnerOnly);
    replacement.write(key);
    if (!replacement.commit())
        return {};
    QFile::setPermissions(path, kOwnerOnly);
    return key;
}

} // namespace

SingleInstance::SingleInstance(EngineContext &context, QTcpServer *server, QByteArray key)
    : QObject(&context), _server(server), _key(std::move(key))
{
    _server->setParent(this);
}

SingleInstance::~SingleInstance() = default;

QCoro::Task<QByteArray> SingleInstance::loadOrCreateKey(QString configDir)
{
    auto future = QtConcurrent::run(readOrCreateKeyFile, configDir);
    co_return co_await future;
}

SingleInstance *SingleInstance::current(const EngineContext &context)
{
    const auto guards = context.findChildren<SingleInstance *>(QString(), Qt::FindDirectChildrenOnly);
    for (SingleInstance *guard : guards) {
        if (!guard->_disposed)
            return guard;
    }
    return nullptr;
}

quint16 SingleInstance::port() const
{
    return _server->serverPort();
}

QCoro::Task<SingleInstance *> SingleInstance::tryAcquireOrActivateExisting(
    EngineContext &context, std::optional<QString> route, quint16 port)
{
    QPointer<EngineContext> guardContext(&context);
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(QHostAddress::LocalHost, port)) {
        const QString target = route.value_or(QString()).trimmed();
        if (!target.isEmpty()) {
            auto sending = navigateExisting(context, target, port);
            co_await sending;
        } else {
            auto sending = activateExisting(context, port);
            co_await sending;
        }
        co_return nullptr;
    }
    // Listening starts at once so that no start racing us finds the port free; connections
    // that arrive before the key is read wait in the backlog.
    server->pauseAccepting();
    const QString configDir = context.dataDirs().configDir().absolutePath();
    auto loading = loadOrCreateKey(configDir);
    QByteArray key = co_await loading;
    if (!guardContext)
        co_return nullptr;
    auto *guard = new SingleInstance(context, server.release(), std::move(key));
    guard->listen();
    co_return guard;
}

QCoro::Task<> SingleInstance::activateExisting(EngineContext &context, quint16 port)
{
    auto sending = sendCommand(context, port, QStringLiteral("activate"), std::nullopt);
    co_await sending;
}

QCoro::Task<> SingleInstance::navigateExisting(EngineContext &context, QString route, quint16 port)
{
    const QString target = route.trimmed();
    if (target.isEmpty())
        co_return;
    auto sending = sendCommand(context, port, QStringLiteral("navigate"), target);
    co_await sending;
}

QCoro::Task<> SingleInstance::requestExit(EngineContext &context, quint16 port)
{
    auto sending = sendCommand(context, port, QStringLiteral("exit"), std::nullopt);
    co_await sending;
}

QCoro::Task<> SingleInstance::sendCommand(EngineContext &context, quint16 port, QString type,
                                          std::optional<QString> target)
{
    try {
        const QString now =
            context.clock().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        const QString configDir = context.dataDirs().configDir().absolutePath();
        auto loading = loadOrCreateKey(configDir);
        const QByteArray key = co_await loading;
        Json command = {{"type", type.toStdString()}, {"ts", now.toStdString()}};
        if (target)
            command["target"] = target->toStdString();
        command["key"] = key.toStdString();
        const QByteArray line = QByteArray::fromStdString(command.dump()) + '\n';

        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        // The wrapper outlives each wait it starts.
        auto socketWaits = qCoro(socket.get());
        auto connecting = socketWaits.waitForConnected(kConnectTimeout);
        const bool connected = co_await connecting;
        if (!connected) {
            socket->abort();
            co_return;
        }
        socket->write(line);
        auto writing = socketWaits.waitForBytesWritten(kConnectTimeout);
        co_await writing;
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            auto closing = socketWaits.waitForDisconnected(kConnectTimeout);
            co_await closing;
        }
    } catch (...) {
        // The hand-over is best effort: nothing is retried and the caller is not told.
    }
}

void SingleInstance::listen()
{
    connect(_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = _server->nextPendingConnection())
            serve(socket);
    });
    _server->resumeAccepting();
}

void SingleInstance::serve(QTcpSocket *socket)
{
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    auto takeLines = [this, socket, buffer](bool final) {
        for (;;) {
            qsizetype end = buffer->indexOf('\n');
            if (end < 0) {
                if (!final || buffer->isEmpty())
                    break;
                end = buffer->size();
            }
            QByteArray line = buffer->left(end);
            buffer->remove(0, std::min(end + 1, buffer->size()));
            if (line.endsWith('\r'))
                line.chop(1);
            // Strict UTF-8: a broken byte ends this connection, not the guard.
            if (!isStrictUtf8(line)) {
                buffer->clear();
                socket->abort();
                return;
            }
            handleLine(line);
            if (_disposed)
                return;
        }
        if (buffer->size() > kMaxLineBytes) {
            buffer->clear();
            socket->abort();
        }
    };
    connect(socket, &QTcpSocket::readyRead, this, [socket, buffer, takeLines] {
        buffer->append(socket->readAll());
        takeLines(false);
    });
    connect(socket, &QTcpSocket::disconnected, this, [socket, buffer, takeLines] {
        if (!buffer->isEmpty())
            takeLines(true);
        socket->deleteLater();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [socket, buffer](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            return; // the disconnected signal reads the rest
        buffer->clear();
        socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0) {
        buffer->append(socket->readAll());
        takeLines(false);
    }
}

void SingleInstance::handleLine(const QByteArray &line)
{
    const Json command = Json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (command.is_discarded() || !command.is_object())
        return;
    const auto keyMember = command.find("key");
    if (_key.isEmpty() || keyMember == command.end() || !keyMember->is_string())
        return;
    if (!equalsInConstantTime(QByteArray::fromStdString(keyMember->get<std::string>()), _key))
        return;
    const auto typeMember = command.find("type");
    if (typeMember == command.end() || !typeMember->is_string())
        return;
    const std::string type = typeMember->get<std::string>();
    try {
        if (type == "activate") {
            if (onActivate)
                onActivate();
        } else if (type == "navigate") {
            QString target;
            const auto targetMember = command.find("target");
            if (targetMember != command.end()) {
                if (targetMember->is_string())
                    target = QString::fromStdString(targetMember->get<std::string>());
                else if (!targetMember->is_null())
                    target = QString::fromStdString(targetMember->dump());
            }
            target = target.trimmed();
            if (!target.isEmpty()) {
                if (onNavigate)
                    onNavigate(target);
            } else if (onActivate) {
                onActivate();
            }
        } else if (type == "exit") {
            if (onExit)
                onExit();
        }
    } catch (...) {
        // A handler's failure must not end the guard.
    }
}

QCoro::Task<> SingleInstance::dispose()
{
    if (_disposed)
        co_return;
    _disposed = true;
    _server->close();
    for (QTcpSocket *socket : findChildren<QTcpSocket *>())
        socket->abort();
    deleteLater();
}

} // namespace palvero
