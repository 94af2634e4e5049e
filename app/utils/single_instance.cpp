/*
 * Lets a second start of the program hand its route to the one already running, with a loopback
 * TCP port as the lock. A start that can listen on the port becomes the guard: connections go from
 * listen to serve, which cuts their bytes into lines, then to handleLine and runCommand. A start
 * that cannot listen plays the other side in sendCommand. Both sides derive the same two subkeys
 * from one key file, and they must keep the same order of messages: nonce, proof, command. The
 * engine context owns the guard, which in turn owns the server and its accepted sockets.
 */
#include "utils/single_instance.h"

#include "global/engine_context.h"
#include "mervane_shared/json.h"
#include "mervane_shared/json_text.h"
#include "toolkit/clock.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroIODevice>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSaveFile>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <memory>

#include <sodium.h>

namespace palvero {

namespace {

constexpr int kKeyBytes = 32;
constexpr qsizetype kNonceBytes = 32;
// Separate subkeys for the two directions keep a listener's proof from ever passing as a starter's
// command tag. Both programs must use the same ids and context, or their tags will not match even
// with the same key file.
constexpr quint64 kProofKeyId = 1;
constexpr quint64 kCommandKeyId = 2;
constexpr char kKeyContext[crypto_kdf_CONTEXTBYTES + 1] = "pvsingle";
// A peer that never ends its line must not make us buffer without bound.
constexpr qsizetype kMaxLineBytes = 64 * 1024;
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Only lowercase hex passes, which is what toHex writes: 32 bytes make exactly 64 characters. An
// uppercase digit makes the whole key count as malformed, and readOrCreateKeyFile then replaces
// it.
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

const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

/// One of the subkeys of the hex key from the key file; empty without a usable key.
QByteArray derivedKey(const QByteArray &hexKey, quint64 id)
{
    static_assert(crypto_kdf_KEYBYTES == kKeyBytes && crypto_auth_KEYBYTES == kKeyBytes);
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (!isWellFormedKey(hexKey) || sodium_init() < 0)
        return {};
    const QByteArray master = QByteArray::fromHex(hexKey);
    QByteArray subkey(crypto_auth_KEYBYTES, Qt::Uninitialized);
    if (crypto_kdf_derive_from_key(reinterpret_cast<unsigned char *>(subkey.data()), crypto_auth_KEYBYTES, id,
                                   kKeyContext, bytesOf(master))
        != 0)
        return {};
    return subkey;
}

// Reads a full 32 bytes from the key without checking its size, so callers must rule out an empty
// key first, as sendCommand and handleLine do.
QByteArray authenticator(const QByteArray &key, const QByteArray &message)
{
    QByteArray tag(crypto_auth_BYTES, Qt::Uninitialized);
    crypto_auth(reinterpret_cast<unsigned char *>(tag.data()), bytesOf(message),
                static_cast<unsigned long long>(message.size()), bytesOf(key));
    return tag;
}

bool verifies(const QByteArray &key, const QByteArray &message, const QByteArray &tag)
{
    // The size checks come first because crypto_auth_verify takes no lengths for the tag and the
    // key and reads a fixed number of bytes from both. An empty key, the result of a failed
    // derivation, therefore verifies nothing.
    return !key.isEmpty() && tag.size() == crypto_auth_BYTES
        && crypto_auth_verify(bytesOf(tag), bytesOf(message), static_cast<unsigned long long>(message.size()),
                              bytesOf(key))
        == 0;
}

QByteArray freshNonce()
{
    QByteArray nonce(kNonceBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(nonce.begin(), nonce.end());
    return nonce;
}

std::string hexText(const QByteArray &bytes)
{
    return bytes.toHex().toStdString();
}

/// The bytes of a member that holds exactly `size` bytes in hex; none for anything else.
std::optional<QByteArray> hexMember(const Json &message, const char *name, qsizetype size)
{
    const auto member = message.find(name);
    if (member == message.end() || !member->is_string())
        return std::nullopt;
    const std::string &text = member->get_ref<const std::string &>();
    if (static_cast<qsizetype>(text.size()) != size * 2)
        return std::nullopt;
    // fromHex skips characters that are not hex digits instead of failing, so they are refused
    // here; otherwise the result could be shorter than `size`. Uppercase is accepted, unlike in
    // the key file.
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return std::nullopt;
    }
    return QByteArray::fromHex(QByteArray::fromStdString(text));
}

// The dump is compact and escapes line breaks inside strings, so the only newline is the one added
// here, and the reader can split on it.
QByteArray lineOf(const Json &message)
{
    return QByteArray::fromStdString(message.dump()) + '\n';
}

// Tries in turn to read a good key, to create the file exclusively, to read a key that another
// process has just created, and finally to replace a malformed file. It does blocking file work,
// so loadOrCreateKey runs it on a worker thread.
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
            // Qt reports the current user's access in the User flags beside the Owner flags, so
            // both are masked out. A file with mode 0644 still shows the group and other read bits
            // and is narrowed to 0600.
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
        // A key that did not fully reach the file must not be used: another process would read
        // something else and no proof between the two would match.
        return written ? key : QByteArray();
    }
    if (created.open(QIODevice::ReadOnly)) {
        const QByteArray other = created.read(kKeyBytes * 4).trimmed();
        if (isWellFormedKey(other))
            return other;
        created.close();
    }
    // Reached when the file is there but holds no well-formed key. QSaveFile writes to a temporary
    // file and renames it on commit, so a reader finds either the old content or the whole new
    // key. An earlier write error makes commit fail, which is why write is not checked by itself.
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

/// What the listener knows of one connection: its own nonce, and whether it has answered.
struct SingleInstance::Connection {
    QByteArray nonce = freshNonce();
    bool answered = false;
};

// Takes ownership of the server, which may be null. The port-less guard passes an empty key as
// well, which leaves both subkeys empty.
SingleInstance::SingleInstance(EngineContext &context, QTcpServer *server, QByteArray key)
    : QObject(&context), _server(server), _proofKey(derivedKey(key, kProofKeyId)),
      _commandKey(derivedKey(key, kCommandKeyId))
{
    if (_server)
        _server->setParent(this);
}

SingleInstance::~SingleInstance() = default;

// The folder is taken by value because the coroutine may still be suspended when the caller's
// string is gone.
QCoro::Task<QByteArray> SingleInstance::loadOrCreateKey(QString configDir)
{
    auto future = QtConcurrent::run(readOrCreateKeyFile, configDir);
    co_return co_await future;
}

SingleInstance *SingleInstance::current(const EngineContext &context)
{
    const auto guards = context.findChildren<SingleInstance *>(QString(), Qt::FindDirectChildrenOnly);
    for (SingleInstance *guard : guards) {
        // A disposed guard stays a child of the context until its deferred deletion runs, so it
        // has to be skipped here.
        if (!guard->_disposed)
            return guard;
    }
    return nullptr;
}

quint16 SingleInstance::port() const
{
    return _server ? _server->serverPort() : 0;
}

QCoro::Task<SingleInstance *> SingleInstance::tryAcquireOrActivateExisting(
    EngineContext &context, std::optional<QString> route, quint16 port)
{
    // The context may be destroyed while this coroutine is suspended. The QPointer becomes null in
    // that case and is checked after each wait, before the context is used again.
    QPointer<EngineContext> guardContext(&context);
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(QHostAddress::LocalHost, port)) {
        const QString target = route.value_or(QString()).trimmed();
        auto sending = target.isEmpty() ? sendCommand(context, port, QStringLiteral("activate"), std::nullopt)
                                        : sendCommand(context, port, QStringLiteral("navigate"), target);
        const bool handedOver = co_await sending;
        if (handedOver || !guardContext)
            co_return nullptr;
        // Whoever holds the port is not our own instance: it must not be able to keep us from
        // starting, and it has learnt nothing.
        context.log().warn(QStringLiteral("Single instance: the holder of port %1 did not prove the key; "
                                          "starting without the guard")
                               .arg(port));
        co_return new SingleInstance(context, nullptr, {});
    }
    // Listening starts at once so that no start racing us finds the port free; connections
    // that arrive before the key is read wait in the backlog.
    server->pauseAccepting();
    const QString configDir = context.dataDirs().configDir().absolutePath();
    auto loading = loadOrCreateKey(configDir);
    QByteArray key = co_await loading;
    if (!guardContext)
        co_return nullptr;
    // The guard's constructor becomes the server's owner, so the unique_ptr has to let go of it
    // here. The server is still paused at this point, and no connection is served until listen
    // resumes it.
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

QCoro::Task<bool> SingleInstance::sendCommand(EngineContext &context, quint16 port, QString type,
                                              std::optional<QString> target)
{
    // Declared outside the try block so that an exception after the proof still yields true. A
    // failure before the proof yields false, and tryAcquireOrActivateExisting then starts without
    // the guard.
    bool proven = false;
    try {
        const QString now =
            context.clock().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        const QString configDir = context.dataDirs().configDir().absolutePath();
        auto loading = loadOrCreateKey(configDir);
        const QByteArray key = co_await loading;
        const QByteArray proofKey = derivedKey(key, kProofKeyId);
        const QByteArray commandKey = derivedKey(key, kCommandKeyId);
        if (proofKey.isEmpty() || commandKey.isEmpty())
            co_return false; // nobody could prove a key we do not have
        Json command = {{"type", type.toStdString()}, {"ts", now.toStdString()}};
        if (target)
            command["target"] = target->toStdString();
        // The command is serialised once and later sent as a string inside the outer JSON. The tag
        // covers exactly these bytes, so the listener can check it without having to reproduce the
        // same member order or spacing.
        const std::string commandText = command.dump();

        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        // The wrapper outlives each wait it starts.
        auto socketWaits = qCoro(socket.get());
        auto connecting = socketWaits.waitForConnected(kConnectTimeout);
        const bool connected = co_await connecting;
        if (!connected) {
            socket->abort();
            co_return false;
        }
        // A new nonce for each attempt means that a proof recorded from an earlier exchange does
        // not verify in this one.
        const QByteArray nonce = freshNonce();
        socket->write(lineOf({{"nonce", hexText(nonce)}}));

        // One deadline covers the whole answer, however many pieces it comes in. If the first
        // piece arrives after 1500 ms, the next wait gets at most the remaining 500 ms.
        const QDeadlineTimer deadline(kProofTimeout);
        while (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxLineBytes || deadline.hasExpired()) {
                socket->abort();
                co_return false;
            }
            auto reading = socketWaits.waitForReadyRead(
                std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
            // A wait that timed out is not yet a failure: the line may have been completed in the
            // meantime.
            if (!co_await reading && !socket->canReadLine()) {
                socket->abort();
                co_return false;
            }
        }
        const QByteArray answerLine = socket->readLine(kMaxLineBytes);
        const Json answer = mervane_shared::parseJson(answerLine);
        const auto listenerNonce = answer.is_object() ? hexMember(answer, "nonce", kNonceBytes) : std::nullopt;
        const auto proof = answer.is_object() ? hexMember(answer, "proof", crypto_auth_BYTES) : std::nullopt;
        // The order, starter's nonce and then listener's nonce, must match the one in handleLine.
        // Until this check passes, nothing but the nonce has been sent.
        if (!listenerNonce || !proof || !verifies(proofKey, nonce + *listenerNonce, *proof)) {
            socket->abort();
            co_return false;
        }
        proven = true;

        const QByteArray signedPart = *listenerNonce + QByteArray::fromStdString(commandText);
        socket->write(lineOf({{"command", commandText}, {"mac", hexText(authenticator(commandKey, signedPart))}}));
        auto writing = socketWaits.waitForBytesWritten(kConnectTimeout);
        co_await writing;
        socket->disconnectFromHost();
        // If the socket has already closed, no further disconnect will come to end the wait.
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            auto closing = socketWaits.waitForDisconnected(kConnectTimeout);
            co_await closing;
        }
    } catch (...) {
        // The hand-over is best effort: nothing is retried.
    }
    // Once our own instance has answered, it is the one that runs, even if the command was lost.
    co_return proven;
}

void SingleInstance::listen()
{
    connect(_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may stand for several pending connections, so the queue is
        // emptied each time. The signal is connected before accepting resumes, so that no
        // connection from the backlog is missed.
        while (QTcpSocket *socket = _server->nextPendingConnection())
            serve(socket);
    });
    _server->resumeAccepting();
}

void SingleInstance::serve(QTcpSocket *socket)
{
    // As a direct child of the guard, the socket is found and aborted by dispose.
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    auto connection = std::make_shared<Connection>();
    // Handles each complete line in the buffer and keeps the unfinished rest for the next read.
    // With "A\nB" it handles A and keeps B; when `final` is set, after the disconnect, B counts as
    // a line too.
    auto takeLines = [this, socket, buffer, connection](bool final) {
        for (;;) {
            qsizetype end = buffer->indexOf('\n');
            if (end < 0) {
                if (!final || buffer->isEmpty())
                    break;
                end = buffer->size();
            }
            QByteArray line = buffer->left(end);
            // The last line may lack its newline, and then `end` equals the buffer size. For 5
            // bytes without a newline, min(6, 5) removes exactly those 5.
            buffer->remove(0, std::min(end + 1, buffer->size()));
            if (line.endsWith('\r'))
                line.chop(1);
            // Strict UTF-8: a broken byte ends this connection, not the guard.
            if (!isStrictUtf8(line)) {
                // The buffer is cleared before the abort because abort emits disconnected, whose
                // handler would otherwise parse what is left.
                buffer->clear();
                socket->abort();
                return;
            }
            handleLine(socket, *connection, line);
            // A handler run by this line, such as onExit, may have disposed the guard, and the
            // lines still buffered must then not be run.
            if (_disposed)
                return;
        }
        // Checked after the complete lines are taken out, so the limit applies to a single
        // unfinished line and not to the size of one read.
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
    // Bytes that arrived before readyRead was connected may not be signalled again, so they are
    // handled at once.
    if (socket->bytesAvailable() > 0) {
        buffer->append(socket->readAll());
        takeLines(false);
    }
}

// Each connection has two stages. Until a valid nonce has been answered, no command is looked at;
// afterwards only commands with a valid tag count, and another nonce is ignored. Lines that do not
// fit are dropped without a reply, and the connection stays open.
void SingleInstance::handleLine(QTcpSocket *socket, Connection &connection, const QByteArray &line)
{
    const Json message = mervane_shared::parseJson(line);
    if (message.is_discarded() || !message.is_object())
        return;
    if (!connection.answered) {
        // The first thing a starter sends is its nonce; without a key we can prove nothing.
        const auto starterNonce = hexMember(message, "nonce", kNonceBytes);
        if (!starterNonce || _proofKey.isEmpty())
            return;
        connection.answered = true;
        const QByteArray proof = authenticator(_proofKey, *starterNonce + connection.nonce);
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->write(lineOf({{"nonce", hexText(connection.nonce)}, {"proof", hexText(proof)}}));
        return;
    }
    const auto commandMember = message.find("command");
    const auto mac = hexMember(message, "mac", crypto_auth_BYTES);
    if (commandMember == message.end() || !commandMember->is_string() || !mac)
        return;
    const std::string &commandText = commandMember->get_ref<const std::string &>();
    // The tag is checked over the command's raw text before that text is parsed, so runCommand
    // only sees text from a holder of the key.
    if (!verifies(_commandKey, connection.nonce + QByteArray::fromStdString(commandText), *mac))
        return;
    runCommand(commandText);
}

void SingleInstance::runCommand(const std::string &commandText)
{
    const Json command = mervane_shared::parseJson(commandText);
    if (command.is_discarded() || !command.is_object())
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
            // A target that is not a string is used as its JSON text, so 42 becomes "42". A
            // missing, null or blank target leaves nothing to navigate to, and the command acts
            // like "activate".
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
    // Set before anything is closed, so that `current` no longer returns this guard and takeLines
    // stops after its present line.
    _disposed = true;
    if (_server)
        _server->close();
    for (QTcpSocket *socket : findChildren<QTcpSocket *>())
        socket->abort();
    // Deletion is deferred because a command handler may call dispose while takeLines is still on
    // the stack and about to read _disposed. Pointers to the guard must not be kept past the
    // return to the event loop.
    deleteLater();
}

} // namespace palvero
