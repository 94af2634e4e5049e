#pragma once

// What the tools that measure the real program share: figures of a process read from /proc, the
// development backend as a process with its log, synchronous calls of its API, and a walk that
// signs in at the login window and waits for the program to settle.

#include "tests/e2e/hub_walk.h"

#include <nlohmann/json.hpp>

#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtNetwork/QNetworkAccessManager>

#include <functional>
#include <optional>

namespace palvero::figures {

using Json = nlohmann::json;

/// Runs the event loop until `done` holds; false after `timeoutMs`.
bool pollUntil(const std::function<bool()> &done, int timeoutMs);
/// Runs the event loop for `ms`.
void pause(int ms);

QString loadAverage();
/// Resident set of `pid` in MiB, none once it has gone.
std::optional<double> rssMiB(qint64 pid);
/// CPU time of `pid` (all threads, user and system) in seconds.
double cpuSeconds(qint64 pid);
double median(QList<double> values);
bool copyFolder(const QString &from, const QString &to);

/// The development backend on the client's port with its log.
class Backend final {
public:
    Backend(QString program, QString password) : _program(std::move(program)), _password(std::move(password)) {}
    ~Backend() { stop(); }
    Backend(const Backend &) = delete;
    Backend &operator=(const Backend &) = delete;

    bool start(const QString &data);
    void stop();
    const QString &log();
    /// The demo company's owner, as the backend names it on start.
    QString owner();

private:
    QString _program;
    QString _password;
    QProcess _process;
    QString _log;
};

/// Synchronous calls to the development backend, for preparing its data.
class BackendClient final {
public:
    std::optional<Json> call(const QByteArray &verb, const QString &path, const Json &body = Json::object());
    bool signIn(const QString &email, const QString &password);

private:
    QNetworkAccessManager _network;
    QString _token;
};

class ProgramWalk : public test::HubWalk {
protected:
    ProgramWalk(const QString &devserver, const QString &password) : _backend(devserver, password), _password(password) {}

    /// A program's environment on the private X server with `appData` as its application folder.
    QProcessEnvironment environmentFor(const QString &appData) const;
    /// E-mail, Tab, password, Return in the login window; done once the event socket is up.
    bool signIn(test::Hub &hub, const QString &email);
    /// Waits until the backend has had no request for a second and the process has spent
    /// (almost) no CPU for half a second, so that what a screen loads is in the figure.
    void settle(qint64 pid);
    double idleCpuPercent(qint64 pid, int seconds);

    Backend _backend;
    QString _password;
    unsigned long _window = 0;
};

} // namespace palvero::figures
