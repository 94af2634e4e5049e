/*
 * Lets end-to-end tests run the real client on a private X server against a development server on
 * a fixed port. Input goes through the xdotool program, found by startDesktop(), so that has to
 * succeed before anything is clicked or typed. Output of the server is gathered in one log text,
 * from which the demo accounts are read once startServer() has returned. What the client shows is
 * asked for over a local socket as JSON, and the HTTP helpers read or change the server's data
 * directly, past the client.
 */
#include "tests/e2e/e2e_rig.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QLocalSocket>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

#include <X11/Xlib.h>

namespace palvero::test {

// Asks politely first and waits up to 5 s, then kills and waits up to 3 s more, so a call can
// block for about 8 s. A process that is not running is left alone.
void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Logs from all subfolders are joined in the order the iterator finds them, which is not sorted,
// so only search this text and do not rely on its sequence. Files that cannot be opened are
// skipped.
QString logsText(const QString &appData)
{
    QString text;
    QDirIterator files(appData, {QStringLiteral("palvero-hub_*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// Has to run before the client starts, and replaces a preferences file that is already there. The
// folder is made first because opening the file does not create it.
bool pointAtDevelopmentServer(const QString &appData)
{
    const QString config = QDir(appData).filePath(QStringLiteral("Palvero Works/Palvero Hub/config"));
    QFile prefs(config + QStringLiteral("/shared_preferences.json"));
    return QDir().mkpath(config) && prefs.open(QIODevice::WriteOnly) && prefs.write(R"({"palvero.isProd":false})") > 0;
}

// A missing capture or one of another size counts as no difference, so a failed screenshot is not
// taken for a change on the page.
bool regionDiffers(const QImage &now, const QImage &before, const QRect &region)
{
    return !now.isNull() && now.size() == before.size() && now.copy(region) != before.copy(region);
}

// Returns an empty string on success and otherwise the reason, ready for a skip or failure
// message.
QString EndToEndRig::startDesktop()
{
    _xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (_xdotool.isEmpty())
        return QStringLiteral("xdotool is not installed (scripts/install-deps.sh installs it)");
    return _x.start() ? QString() : QStringLiteral("the private X server did not start");
}

bool EndToEndRig::startServer(QProcess &server, const QString &data, const QStringList &extra)
{
    {
        // The inner block matters: the probe gives the port back when it is destroyed, which must
        // happen before the server tries to listen on it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, kDevPort)) {
            qWarning("port 9999 is taken: stop the palvero-devserver (or scripts/run.sh) that "
                     "uses it; "
                     "the end-to-end test needs the port the client's development environment "
                     "is fixed to");
            return false;
        }
    }
    // The log is this server's: a test that starts one per round must not find the last one's lines.
    _serverLog.clear();
    // Both output streams end up in the one that serverLog() reads.
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral(PALVERO_DEVSERVER),
                 QStringList{QStringLiteral("--port"), QString::number(kDevPort), QStringLiteral("--data"), data,
                             QStringLiteral("--demo-password"), QString::fromLatin1(kDemoPassword)}
                     + extra);
    if (!server.waitForStarted())
        return false;
    // Seeding a new data folder hashes the demo passwords first.
    (void)QTest::qWaitFor(
        [&] { return serverLog(server).contains("demo members:") || server.state() == QProcess::NotRunning; }, 20000);
    // The wait ends early when the process exits, so a failed start does not cost the full 20 s.
    // Its result is dropped, and the state of the process decides. Waiting also filled the log
    // that the demo account methods search.
    if (server.state() != QProcess::Running) {
        qWarning("palvero-devserver did not come up on port 9999:\n%s", qPrintable(_serverLog));
        return false;
    }
    return true;
}

// Reading takes the output away from the process, so each piece is added to what came before; a
// line that arrives in two parts is whole again after the second call.
QString EndToEndRig::serverLog(QProcess &server)
{
    _serverLog += QString::fromUtf8(server.readAll());
    return _serverLog;
}

// Searches only the log gathered so far and does not read the process. Without a matching line the
// credentials are empty.
Credentials EndToEndRig::demoOwner() const
{
    // The server never prints the password: the test seeds its own.
    static const QRegularExpression line(QStringLiteral("^demo sign-in: (\\S+) with "),
                                         QRegularExpression::MultilineOption);
    const auto match = line.match(_serverLog);
    return match.hasMatch() ? Credentials{match.captured(1), QString::fromLatin1(kDemoPassword)} : Credentials{};
}

// Takes the name up to the first comma or blank: "demo members: one, two" gives "one". No match
// gives an empty string.
QString EndToEndRig::firstDemoMember() const
{
    static const QRegularExpression line(QStringLiteral("^demo members: ([^,\\s]+)"),
                                         QRegularExpression::MultilineOption);
    return line.match(_serverLog).captured(1);
}

// Steps over the first name and its comma, so "demo members: one, two" gives "two", and a line
// with a single name gives an empty string.
QString EndToEndRig::secondDemoMember() const
{
    static const QRegularExpression line(QStringLiteral("^demo members: [^,\\s]+, (\\S+)"),
                                         QRegularExpression::MultilineOption);
    return line.match(_serverLog).captured(1);
}

// Returns the token, or an empty string on a timeout, an answer that is not JSON or one without a
// token. The HTTP status is not looked at, since only a sign-in that worked carries a token.
QString EndToEndRig::signInOverHttp(const QString &email, const QString &password)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/auth/login").arg(kDevPort)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const E2eJson body = {{"email", email.toStdString()}, {"password", password.toStdString()}};
    std::unique_ptr<QNetworkReply> reply(_network.post(request, QByteArray::fromStdString(body.dump())));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A reply that has already finished will not signal again, so that is asked first; otherwise
    // the wait would run its full 10 s. Waiting keeps the event loop going, which the network
    // access needs.
    if (!reply->isFinished() && !finished.wait(10000))
        return {};
    // With exceptions switched off, bad JSON gives a discarded value that is not an object.
    const E2eJson answer = E2eJson::parse(reply->readAll().toStdString(), nullptr, false);
    return answer.is_object() && answer.value("token", E2eJson()).is_string()
               ? QString::fromStdString(answer["token"].get<std::string>())
               : QString();
}

// Null stands for a timeout, a network error or an HTTP error status alike. A body that is not
// JSON gives a discarded value, neither object nor array.
E2eJson EndToEndRig::getOverHttp(const QString &pathAndQuery, const QString &token)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(kDevPort) + pathAndQuery));
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    std::unique_ptr<QNetworkReply> reply(_network.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10000))
        return nullptr;
    if (reply->error() != QNetworkReply::NoError)
        return nullptr;
    return E2eJson::parse(reply->readAll().toStdString(), nullptr, false);
}

// Works like getOverHttp() for calls with a body and any method name. A refusal and a timeout both
// come back as null, so the status cannot be told from the result.
E2eJson EndToEndRig::sendOverHttp(const QByteArray &method, const QString &path, const E2eJson &body, const QString &token)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(kDevPort) + path));
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(_network.sendCustomRequest(request, method, QByteArray::fromStdString(body.dump())));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10000))
        return nullptr;
    if (reply->error() != QNetworkReply::NoError)
        return nullptr;
    return E2eJson::parse(reply->readAll().toStdString(), nullptr, false);
}

// The window must be viewable, or X reports an error. Setting the focus is only a request, so the
// sync makes the server handle it before the focus is read back and compared.
bool EndToEndRig::focusWindow(_XDisplay *display, unsigned long target)
{
    XSetInputFocus(display, target, RevertToParent, CurrentTime);
    XSync(display, False);
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    return focused == target;
}

// The position counts from the window's top left corner. Moving and clicking are one xdotool run,
// so the pointer is in place when the button goes down.
bool EndToEndRig::click(unsigned long window, QPoint at)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                    QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Moves in steps so that the client sees a real drag and not a jump. From (0, 0) to (100, 40) in 4
// steps the pointer passes (25, 10), (50, 20) and (75, 30), and the last step lands exactly on the
// target before the release.
bool EndToEndRig::drag(unsigned long window, QPoint from, QPoint to, int steps)
{
    const QString target = QString::number(window);
    if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), target, QString::number(from.x()),
                  QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = from + (to - from) * step / steps;
        if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), target, QString::number(at.x()),
                      QString::number(at.y())}))
            return false;
    }
    return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Does nothing unless the screenshot folder is set in the environment, so tests can call it after
// any step.
void EndToEndRig::saveStep(_XDisplay *display, const QString &step)
{
    const QString shots = qEnvironmentVariable("PALVERO_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        saveScreen(display, QDir(shots).filePath(QStringLiteral("palvero-hub-e2e-%1.png").arg(step)));
}

// Projects are listed per space, so the space's id is looked up first. Names are compared exactly
// and the first match wins; an unknown space or project gives an empty string.
QString EndToEndRig::projectNamed(const QString &companyId, const QString &space, const QString &project,
                                  const QString &token)
{
    const auto idNamed = [](const E2eJson &list, const char *key, const QString &name) {
        for (const E2eJson &entry : list.value(key, E2eJson::array()))
            if (entry.value("name", std::string()) == name.toStdString())
                return QString::fromStdString(entry.value("id", std::string()));
        return QString();
    };
    const QString spaceId = idNamed(
        getOverHttp(QStringLiteral("plantrail/spaces/list?company_id=%1").arg(companyId), token), "spaces", space);
    if (spaceId.isEmpty())
        return {};
    return idNamed(
        getOverHttp(QStringLiteral("plantrail/projects/list?company_id=%1&space_id=%2").arg(companyId, spaceId), token),
        "projects", project);
}

bool EndToEndRig::xdotool(const QStringList &arguments)
{
    QProcess tool;
    auto environment = QProcessEnvironment::systemEnvironment();
    // Points the tool at the private X server, so its input does not reach the desktop of whoever
    // runs the tests.
    environment.insert(QStringLiteral("DISPLAY"), _x.display());
    // xdotool reads its text in the locale's encoding: without a UTF-8 one (no LANG, as on a
    // bare CI runner) it drops every character beyond ASCII.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(_xdotool, arguments);
    // Also reached when the program could not be started; endProcess() then finds nothing running
    // and returns.
    if (!tool.waitForFinished(15000)) {
        endProcess(tool);
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// No window is named, so the keys go to whichever has the focus: call focusWindow() first. The
// delay between keys is 20 ms.
bool EndToEndRig::typeText(const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// Starts the client a second time with the link, and that process is expected to pass it on and
// exit. Only an attempt that does not finish in 15 s is repeated, up to three in all; one that
// exits with an error is reported as failed at once.
bool EndToEndRig::openDeepLink(const QProcessEnvironment &environment, const QString &route)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(PALVERO_HUB_PATH), {QStringLiteral("palvero-hub://open") + route});
        if (second.waitForFinished(15000))
            return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
        qWarning("the deep link %s was not handed over in 15 s; giving it again", qPrintable(route));
        // The stuck process has to be gone before the next attempt starts another.
        endProcess(second);
    }
    return false;
}

// Returns an empty list when nobody answers the socket or four answers in a row are unusable, so
// an empty result alone does not prove that the page is empty.
QList<ProbedWidget> EndToEndRig::probeWidgets(const QString &probe)
{
    // A program busy with a long step answers late: a cut-off answer is asked for again, not read
    // as "nothing shown", which would fail a step on a widget that is there.
    QJsonDocument answered;
    for (int attempt = 0; attempt < 4 && !answered.isArray(); ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(probe);
        // A failed connection is not tried again, unlike a cut-off answer.
        if (!socket.waitForConnected(5000))
            return {};
        QByteArray answer;
        // A line break marks the end of the answer, which may come in several pieces. The 10 s
        // apply to each piece, not to the whole.
        while (!answer.endsWith('\n') && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        // A cut-off text does not parse and leaves no array, so the loop asks again. An empty
        // array is a full answer and ends it.
        answered = QJsonDocument::fromJson(answer);
    }
    QList<ProbedWidget> widgets;
    for (const QJsonValue value : answered.array()) {
        const QJsonObject entry = value.toObject();
        ProbedWidget widget;
        widget.name = entry.value(QStringLiteral("name")).toString();
        widget.className = entry.value(QStringLiteral("class")).toString();
        widget.text = entry.value(QStringLiteral("text")).toString();
        widget.title = entry.value(QStringLiteral("title")).toString();
        // The window id is sent as text and turned into the number that click() and drag() take.
        widget.window = entry.value(QStringLiteral("window")).toString().toULong();
        widget.rect = QRect(entry.value(QStringLiteral("x")).toInt(), entry.value(QStringLiteral("y")).toInt(),
                            entry.value(QStringLiteral("w")).toInt(), entry.value(QStringLiteral("h")).toInt());
        widget.enabled = entry.value(QStringLiteral("enabled")).toBool();
        widget.checked = entry.value(QStringLiteral("checked")).toBool();
        const QJsonArray shown = entry.value(QStringLiteral("shown")).toArray();
        // Without this entry the rectangle is all zeros, because reading past the end of a JSON
        // array gives 0 here.
        widget.shown = QRect(shown.at(0).toInt(), shown.at(1).toInt(), shown.at(2).toInt(), shown.at(3).toInt());
        // -1 means that no row count was sent, which keeps such a widget apart from a list with 0
        // rows.
        widget.rows = entry.value(QStringLiteral("rows")).toInt(-1);
        if (const QJsonArray scroll = entry.value(QStringLiteral("scroll")).toArray(); scroll.size() == 2) {
            widget.scrollValue = scroll.at(0).toInt();
            widget.scrollMaximum = scroll.at(1).toInt();
        }
        // Each cell is a flat array of seven values: [2, 1, "Lager", 10, 40, 80, 20] gives the
        // numbers 2 and 1, the text, and a rectangle at (10, 40) that is 80 wide and 20 high.
        for (const QJsonValue cell : entry.value(QStringLiteral("cells")).toArray()) {
            const QJsonArray parts = cell.toArray();
            widget.cells << ProbedCell{parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toString(),
                                       QRect(parts.at(3).toInt(), parts.at(4).toInt(), parts.at(5).toInt(),
                                             parts.at(6).toInt())};
        }
        widgets << widget;
    }
    return widgets;
}

// Asks the client afresh on each call, so the answer is current but costs a round trip. Clipped
// widgets are passed over, and the first visible one of that name is returned.
std::optional<ProbedWidget> EndToEndRig::probeWidget(const QString &probe, const QString &name)
{
    for (const ProbedWidget &widget : probeWidgets(probe)) {
        if (widget.name == name && !widget.clipped())
            return widget;
    }
    return std::nullopt;
}

} // namespace palvero::test
