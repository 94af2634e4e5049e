#pragma once

#include <nlohmann/json.hpp>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtNetwork/QNetworkAccessManager>

#include <memory>
#include <utility>

using Json = nlohmann::ordered_json;

/// An HTTP answer of the development backend.
struct DevReply {
    int status = 0;
    Json body;
    /// The body as it came (files).
    QByteArray raw = {};
    /// The header fields as they came.
    QList<std::pair<QByteArray, QByteArray>> headers = {};
};

/// The text under `key` of a JSON object; empty when it is absent or not a text.
QString jsonText(const Json &value, const char *key);

/// Header fields a request sends besides "Content-Type" and "Authorization".
using DevHeaders = QList<std::pair<QByteArray, QByteArray>>;

/// One palvero-devserver process on a free port of the loopback, with a data folder of the test.
class DevServerProcess final {
public:
    explicit DevServerProcess(QString dataDir, QStringList extraArguments = {});
    ~DevServerProcess();

    /// Starts the process without waiting for it, so that several servers come up side by side.
    void launch();
    /// Starts the server (unless launched) and waits until it listens; false when it did not come up.
    bool start();
    /// Ends the process and waits for it.
    void stop();
    /// How long start() waits for the server's next line (a large seeding says nothing for minutes).
    void setStartTimeout(int ms) { _startTimeoutMs = ms; }

    quint16 port() const { return _port; }
    /// Everything the server printed on standard output so far.
    QByteArray output() const { return _output; }

    /// Sends a request below "/api/" with a raw body; `token` empty sends no "Authorization".
    DevReply call(const QByteArray &method, const QString &path, const QByteArray &body = {},
                  const QString &token = {}, const DevHeaders &headers = {});
    DevReply call(const QByteArray &method, const QString &path, const Json &body, const QString &token = {},
                  const DevHeaders &headers = {});
    /// Signs in and answers the token (empty on failure).
    QString login(const QString &email, const QString &password);

    /// Every row of the store as text, to compare before and after a request.
    QString dumpStore() const;
    /// Every row of every table but the tokens, to show a request wrote nothing at all.
    QString dumpEveryTable() const;
    /// Runs SQL on the store beside the running server, as an older server could have written it.
    bool writeStore(const QByteArray &sql) const;

    /// The resident memory of the process in KiB (VmRSS), -1 when unreadable.
    qint64 residentKiB() const;
    /// The sockets the process holds open, its listening socket included.
    int openSockets() const;

private:
    QString _dataDir;
    QStringList _extraArguments;
    std::unique_ptr<QProcess> _process;
    QByteArray _output;
    quint16 _port = 0;
    // Seeding a new folder, with several servers of the sanitizer build seeding side by side on a
    // loaded machine.
    int _startTimeoutMs = 180'000;
    QNetworkAccessManager _network;
};
