/*
 * Runs the desktop program against a local development server and measures what it costs in memory
 * and CPU time. Backend starts the server process and gathers its output, BackendClient calls its
 * HTTP API, and ProgramWalk drives the program's window with xdotool and follows its progress in
 * the server's log. Waiting goes through pollUntil, which keeps the Qt event loop running so that
 * process output and network replies arrive. The backend has to be up before a client or a walk
 * uses it, and the measurements read /proc, so they need Linux.
 */
#include "tools/shared/program_walk.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace palvero::figures {

using test::kDevPort;

// Tests `done` before looking at the clock, so a condition that already holds succeeds even with a
// timeout of 0. Events are handled between tests, so slots may run inside this call.
bool pollUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// The condition never holds, so this waits the full time while still handling events, which a
// plain sleep would not do.
void pause(int ms)
{
    pollUntil([] { return false; }, ms);
}

// Keeps the first field, the one-minute average: "0.42 0.36 0.30 1/512 4711" gives "0.42".
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0);
}

// The kernel reports the value in kB, so "VmRSS: 204800 kB" gives 200. Empty if the process is
// gone or has no such line.
std::optional<double> rssMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return std::nullopt;
}

double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name may hold blanks; the fields are counted after its closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Sorts its own copy, so the caller's order is kept. 4, 1, 3, 2 gives 2.5; an empty list gives 0.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// `to` must already exist; only subfolders are created. QFile::copy does not overwrite, so a name
// already present fails, and what was copied up to then stays.
bool copyFolder(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files)) {
        if (!QFile::copy(source.filePath(name), QDir(to).filePath(name)))
            return false;
    }
    for (const QString &name : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!QDir(to).mkdir(name) || !copyFolder(source.filePath(name), QDir(to).filePath(name)))
            return false;
    }
    return true;
}

bool Backend::start(const QString &data)
{
    // Otherwise the ready line of an earlier run would count for this one.
    _log.clear();
    {
        // The inner block closes the probe and frees the port before the server needs it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, kDevPort)) {
            std::fprintf(stderr, "port 9999 is taken: run this where it is free (another network namespace)\n");
            return false;
        }
    }
    _process.setProcessChannelMode(QProcess::MergedChannels);
    _process.start(_program, {QStringLiteral("--port"), QString::number(kDevPort), QStringLiteral("--data"), data,
                              QStringLiteral("--demo-password"), _password});
    // A started process is not yet a usable one; the "demo members:" line marks readiness, with up
    // to two minutes allowed for it.
    const bool up = _process.waitForStarted()
                    && pollUntil([this] { return log().contains(QStringLiteral("demo members:")); }, 120000);
    if (!up)
        std::fprintf(stderr, "palvero-devserver did not come up:\n%s\n", qPrintable(log()));
    return up;
}

void Backend::stop()
{
    test::endProcess(_process);
}

// readAll() empties the process buffer, so _log holds the only complete copy; read output through
// here.
const QString &Backend::log()
{
    _log += QString::fromUtf8(_process.readAll());
    return _log;
}

// Takes the first word after "demo sign-in: ". Empty if the line has not been printed.
QString Backend::owner()
{
    static const QRegularExpression line(QStringLiteral("^demo sign-in: (\\S+) with "),
                                         QRegularExpression::MultilineOption);
    return line.match(log()).captured(1);
}

// Waits for the reply. A timeout, any status other than 200 and a body that is not JSON all give
// an empty result. For GET the body is ignored.
std::optional<Json> BackendClient::call(const QByteArray &verb, const QString &path, const Json &body)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/%2").arg(kDevPort).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!_token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + _token.toUtf8());
    const QByteArray payload = verb == "GET" ? QByteArray() : QByteArray::fromStdString(body.dump());
    std::unique_ptr<QNetworkReply> reply(_network.sendCustomRequest(request, verb, payload));
    if (!pollUntil([&reply] { return reply->isFinished(); }, 30000)
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return std::nullopt;
    // The false turns exceptions off; broken JSON comes back as a discarded value.
    Json answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
    if (answer.is_discarded())
        return std::nullopt;
    return answer;
}

bool BackendClient::signIn(const QString &email, const QString &password)
{
    const auto answer = call("POST", QStringLiteral("auth/login"),
                             {{"email", email.toStdString()}, {"password", password.toStdString()}});
    if (!answer || !answer->value("token", Json()).is_string())
        return false;
    // Later calls send it as a bearer token. A failed sign-in leaves the previous one in place.
    _token = QString::fromStdString((*answer)["token"].get<std::string>());
    return true;
}

QProcessEnvironment ProgramWalk::environmentFor(const QString &appData) const
{
    QProcessEnvironment environment = _x.programEnvironment(appData, test::freeLoopbackPort());
    const QString runtime = QDir(appData).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // The XDG rules ask for a runtime folder that only its owner can access, and mkpath applies
    // the umask instead.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

// Types into whatever field has the focus, so it relies on the window opening in the email field
// with the password one Tab further.
bool ProgramWalk::signIn(test::Hub &hub, const QString &email)
{
    _window = test::findViewableWindow(_display, test::kHubTitle);
    hub.window = _window;
    if (!_window || !xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(_window)})
        || !xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), email})
        || !xdotool({QStringLiteral("key"), QStringLiteral("Tab")})
        || !xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), _password}))
        return false;
    // Return signs in only once the start-up update check has ended. Sign-ins that prepared the
    // backend may be in its log already.
    const qsizetype before = _backend.log().count(QStringLiteral("POST /api/auth/login"));
    // Compares counts: with two sign-ins already logged, only a third one ends the wait.
    const auto sent = [this, before] { return _backend.log().count(QStringLiteral("POST /api/auth/login")) > before; };
    for (int attempt = 0; attempt < 10 && !sent(); ++attempt) {
        if (!xdotool({QStringLiteral("key"), QStringLiteral("Return")}))
            return false;
        pollUntil(sent, 2000);
    }
    // Status 101 means that the WebSocket connection was accepted.
    return pollUntil([this] { return _backend.log().contains(QStringLiteral("GET /ws 101")); }, 30000);
}

// Returns once the log has been unchanged for 1 s and the process nearly idle for 0.5 s, or after
// 30 s without telling which.
void ProgramWalk::settle(qint64 pid)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype logSize = _backend.log().size();
    qint64 logQuietSince = 0;
    double cpu = cpuSeconds(pid);
    qint64 cpuQuietSince = 0;
    while (clock.elapsed() < 30000) {
        pause(100);
        const qsizetype size = _backend.log().size();
        if (size != logSize) {
            logSize = size;
            logQuietSince = clock.elapsed();
        }
        const double now = cpuSeconds(pid);
        // More than 0.01 s of CPU time in a round of about 100 ms, roughly a tenth of one core,
        // counts as busy.
        if (now - cpu > 0.01)
            cpuQuietSince = clock.elapsed();
        cpu = now;
        if (clock.elapsed() - logQuietSince >= 1000 && clock.elapsed() - cpuQuietSince >= 500)
            return;
    }
}

double ProgramWalk::idleCpuPercent(qint64 pid, int seconds)
{
    const double before = cpuSeconds(pid);
    QElapsedTimer clock;
    clock.start();
    pause(seconds * 1000);
    // Percent of one core: 0.5 s used in 10 s gives 5, and several busy threads can exceed 100.
    // Divides by the measured time, since the pause may overrun.
    return 100.0 * (cpuSeconds(pid) - before) / (double(clock.elapsed()) / 1000.0);
}

} // namespace palvero::figures
