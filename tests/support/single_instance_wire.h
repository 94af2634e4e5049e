#pragma once

// The single-instance wire spoken by hand, from the description in utils/single_instance.h, so
// that tests see the bytes and can also send what a real starter never would.

#include "mervane_shared/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QRandomGenerator>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>

#include <sodium.h>

namespace palvero::test {

inline QByteArray guardSubkey(const QByteArray &hexKey, quint64 id)
{
    const QByteArray master = QByteArray::fromHex(hexKey);
    QByteArray subkey(crypto_auth_KEYBYTES, '\0');
    if (sodium_init() < 0 || master.size() != crypto_kdf_KEYBYTES
        || crypto_kdf_derive_from_key(reinterpret_cast<unsigned char *>(subkey.data()), crypto_auth_KEYBYTES, id,
                                      "pvsingle", reinterpret_cast<const unsigned char *>(master.constData()))
               != 0)
        return {};
    return subkey;
}

inline QByteArray guardMac(const QByteArray &subkey, const QByteArray &message)
{
    QByteArray tag(crypto_auth_BYTES, '\0');
    crypto_auth(reinterpret_cast<unsigned char *>(tag.data()),
                reinterpret_cast<const unsigned char *>(message.constData()),
                static_cast<unsigned long long>(message.size()),
                reinterpret_cast<const unsigned char *>(subkey.constData()));
    return tag;
}

/// One starter's connection. Every wait spins the event loop, so the listener may live in the
/// same thread.
class SingleInstanceWire final {
public:
    SingleInstanceWire(quint16 port, QByteArray hexKey) : _hexKey(std::move(hexKey))
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    /// Sends a fresh nonce; true when the answer came and its proof verifies under the key.
    bool handshake()
    {
        if (!connected())
            return false;
        QByteArray nonce(32, '\0');
        QRandomGenerator::system()->generate(nonce.begin(), nonce.end());
        send(QByteArray::fromStdString(Json{{"nonce", nonce.toHex().toStdString()}}.dump()) + '\n');
        if (!QTest::qWaitFor([this] { return socket.canReadLine(); }, 5000))
            return false;
        const QByteArray line = socket.readLine();
        const Json answer = Json::parse(line.constBegin(), line.constEnd(), nullptr, false);
        if (!answer.is_object() || !answer.contains("nonce") || !answer.contains("proof"))
            return false;
        listenerNonce = QByteArray::fromHex(QByteArray::fromStdString(answer["nonce"].get<std::string>()));
        const QByteArray proof = QByteArray::fromHex(QByteArray::fromStdString(answer["proof"].get<std::string>()));
        return proof == guardMac(guardSubkey(_hexKey, 1), nonce + listenerNonce);
    }

    /// The line that carries `command` under this connection's nonce (no line break), or under
    /// `macOver` in place of the nonce and command when given.
    QByteArray signedLine(const QByteArray &command, const QByteArray &macOver = {}) const
    {
        const QByteArray tag = guardMac(guardSubkey(_hexKey, 2), macOver.isNull() ? listenerNonce + command : macOver);
        const Json envelope = {{"command", command.toStdString()}, {"mac", tag.toHex().toStdString()}};
        return QByteArray::fromStdString(envelope.dump());
    }

    bool connected()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }

    void send(const QByteArray &bytes)
    {
        if (!connected())
            return;
        socket.write(bytes);
        socket.flush();
    }

    /// Lets the listener read everything, then hangs up; false when that did not happen in time.
    bool close()
    {
        const bool written = QTest::qWaitFor([this] { return socket.bytesToWrite() == 0; }, 2000);
        socket.disconnectFromHost();
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, 2000)
            && written;
    }

    QTcpSocket socket;
    QByteArray listenerNonce;

private:
    QByteArray _hexKey;
};

} // namespace palvero::test
