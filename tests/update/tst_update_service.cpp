/*
 * Runs UpdateService against a local fake backend and a temporary folder, from the manifest check
 * through staging to the start of the updater. The launcher, the orderly exit and the process exit
 * are replaced by recorders, so tests can compare what would have been started and in which order.
 * check() fetches the manifest, stage() passes its result on to the download, and
 * installWithUpdater() takes the staged files. init() renews the shared state before each row.
 * Tests that change a time limit must do so before they create the service, because options()
 * copies the limits at that moment.
 */
#include "tests/support/fake_backend.h"
#include "tests/support/task_helpers.h"
#include "tests/update/update_test_support.h"
#include "api/backend_endpoints.h"
#include "update/install_failure.h"
#include "update/update_config.h"
#include "update/update_paths.h"
#include "update/update_service.h"
#include "utils/app_shutdown.h"

#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <algorithm>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using namespace palvero;
using namespace palvero::test;

namespace {

constexpr auto kManifestPath = "/download/stable/linux-x64/manifest.json";
// payload() puts this path into package_url, so the address in the signed manifest and the one the
// backend answers on stay the same.
constexpr auto kPackagePath = "/download/stable/linux-x64/package.tar.gz";
// Small enough for a short body to pass it: the oversized rows send 3 * 4096 = 12288 bytes. The
// package built in init() has to stay below it, or the accepted rows would be refused.
constexpr qint64 kMaxPackage = 4096;

struct Launch {
    QString program;
    QStringList arguments;
};

// The permission bits of the path itself: lstat does not follow a link, so a link cannot pass for
// the folder it points to. Returns -1 if there is nothing at the path, which equals no mode.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Encodes a body for Transfer-Encoding: chunked, in pieces of up to 100 bytes with their size in
// hexadecimal. 250 bytes become chunks headed 64, 64 and 32, followed by the closing zero chunk.
// An empty body gives the closing chunk alone.
QByteArray chunked(const QByteArray &body)
{
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += 100) {
        const QByteArray part = body.mid(at, 100);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Answers every request with a body that never ends, as fast as the client takes it. It writes
// only while little of its own is still queued, so its memory stays small however long it runs.
class EndlessServer final : public QThread {
public:
    // Ends the event loop in run() and waits for the thread, so that the semaphore and the port
    // are not destroyed while it still runs.
    ~EndlessServer() override
    {
        quit();
        wait();
    }

    /// The port it listens on, once it does.
    quint16 start()
    {
        QThread::start();
        // Blocks until run() has released the semaphore. The port is written before that release,
        // so reading it here is ordered after the write.
        _listening.acquire();
        return _port;
    }

protected:
    void run() override
    {
        // Created inside run(), so the server and its sockets belong to this thread and are served
        // by the exec() below, independently of the thread that runs the test.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        _port = server.serverPort();
        const QByteArray chunk(64 * 1024, 'e');
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, chunk] {
            QTcpSocket *socket = server.nextPendingConnection();
            const auto fill = [socket, chunk] {
                // Writes another 64 KiB only while less than 256 KiB is queued, so the queue stays
                // under 320 KiB. The state check ends the loop once the client has gone.
                while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size())
                    socket->write(chunk);
            };
            // A request may arrive in several pieces, each raising readyRead. The flag kept inside
            // the mutable lambda lets only the first one send the header; later ones are read and
            // dropped.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, fill, started = false]() mutable {
                socket->readAll();
                if (std::exchange(started, true))
                    return;
                // Without a Content-Length the body lasts until the connection closes, so the
                // client learns no total and can only stop by its own limit.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
                fill();
            });
            // Whenever queued bytes leave, the queue is topped up again. This keeps the body going
            // after the first fill().
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, fill);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
        // Released only after listen() and the port are done; a client connecting before exec()
        // starts waits in the system's queue.
        _listening.release();
        exec();
    }

private:
    QSemaphore _listening;
    quint16 _port = 0;
};

// The resident memory of this process, in bytes; none where the system does not say.
std::optional<qint64> residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The figure is in units of 1024 bytes, so a line with 5120 kB gives 5242880.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return std::nullopt;
}

} // namespace

// The options of a service carry lambdas that capture this object and a plain pointer to
// _shutdown. The tests therefore keep each service local, so that it is gone before init()
// replaces what it points to.
class TestUpdateService : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> _backend;
    // Replacing it in init() deletes the folder of the row before, so no row sees staged files,
    // records or links left by another.
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<AppShutdown> _shutdown;
    // Shared by all rows and not renewed in init(), which only checks that it was loaded. Rows
    // that need a foreign signature make a fresh pair.
    KeyPair _key = repositoryTestKey();
    QByteArray _package;
    QList<Launch> _launches;
    bool _launchSucceeds = true;
    // Short only in the tests that wait for it; elsewhere a loaded machine must never reach it.
    std::chrono::milliseconds _manifestLimit{30'000};
    std::chrono::milliseconds _stallLimit{30'000};
    // Filled by the handler and the process exit set in init(), in the order they are called.
    // Empty means that the application would have kept running.
    QStringList _shutdownSteps;
    QStringList _logged;

    QString path(const QString &relative) const { return QDir(_dir->path()).filePath(relative); }
    // Lies directly in a version folder, which is what makes it an installed layout; the build
    // tree path below has no such folder around it.
    QString installedExecutable() const { return path(QStringLiteral("install/versions/0.1.0/palvero-hub")); }
    QString buildTreeExecutable() const { return path(QStringLiteral("build/palvero-hub")); }

    // The digest is taken from _package at the time of the call, so a test that serves an altered
    // body still announces the digest of the good one. The members left out here are signed with
    // their defaults. The base address ends in a slash, so mid(1) drops the one that starts the
    // path.
    Json payload(const QString &version = QStringLiteral("0.2.0")) const
    {
        return {{"app_id", "palvero-hub"},
                {"channel", "stable"},
                {"version", version.toStdString()},
                {"forced", false},
                {"package_url", (_backend->httpBase().toString() + QString::fromLatin1(kPackagePath).mid(1)).toStdString()},
                {"package_sha256", sha256Hex(_package).toStdString()},
                {"package_format", "tar.gz"}};
    }

    void serveManifest(const Json &document)
    {
        _backend->on("GET", kManifestPath, reply(200, document));
    }

    // Builds options from the current limits and paths. A change to _manifestLimit or _stallLimit
    // after this call does not reach a service already made.
    UpdateService::Options options(const QString &executable)
    {
        UpdateService::Options o;
        const QString base = _backend->httpBase().toString() + QStringLiteral("download");
        const QByteArray key = _key.publicKey;
        // The base and the key are captured as copies, so the source does not depend on this
        // object.
        o.source = [base, key] { return UpdateSource{base, key}; };
        o.buildVersion = QStringLiteral("0.1.0");
        o.stagingRoot = path(QStringLiteral("app/updates"));
        o.executablePath = executable;
        // A fixed number that no real process has to match, since nothing is started; it comes
        // back as "--pid 4242" in the recorded arguments.
        o.processId = 4242;
        o.manifestTimeout = _manifestLimit;
        o.packageStallTimeout = _stallLimit;
        o.maxPackageBytes = kMaxPackage;
        // Records the call instead of starting a program. _launchSucceeds is read when the
        // launcher runs, so unlike the limits it can still be changed after the service exists. A
        // false return comes with an error text, as the refusal rows expect.
        o.launcher = [this](const QString &program, const QStringList &arguments, const QString &, const QString &,
                            QString *error) {
            _launches.append({program, arguments});
            if (!_launchSucceeds)
                *error = QStringLiteral("Could not start ") + program;
            return _launchSucceeds;
        };
        // Not owned by the service; the fixture keeps it alive for the whole row.
        o.shutdown = _shutdown.get();
        return o;
    }

    std::shared_ptr<UpdateService> service(const QString &executable)
    {
        return UpdateService::forChannel(QStringLiteral("stable"), [this](const QString &line) { _logged << line; },
                                         options(executable));
    }

    std::optional<ForcedUpdateCheckResult> check(UpdateService &s, QString *error, bool allowDowngrade = false)
    {
        // waitFor runs an event loop until the coroutine ends, which lets a test use the
        // asynchronous service in a straight line. A refusal comes back as no result plus its text
        // in error.
        return QCoro::waitFor(caught(s.checkForcedUpdateRequirement(allowDowngrade), error));
    }

    /// Checks and stages the served manifest; none with the error on a refusal.
    std::optional<StagedUpdate> stage(UpdateService &s, QString *error, UpdateService::Progress progress = {})
    {
        // If the check is refused, its error stays in place and no package is requested. Otherwise
        // the raw text goes along with the parsed manifest, because staging stores the manifest as
        // it was served.
        const auto checked = check(s, error);
        if (!checked)
            return std::nullopt;
        return QCoro::waitFor(caught(s.stageUpdate(checked->manifest, checked->rawText, std::move(progress)), error));
    }

    // Creates only what the service looks for: the executable in its version folder and the
    // updater in a folder beside it. They are never run. A QVERIFY that fails here leaves this
    // helper but not the calling test.
    void makeInstalledLayout()
    {
        QVERIFY(writeBytes(installedExecutable(), "#!/bin/true\n"));
        QVERIFY(writeBytes(path(QStringLiteral("install/versions/0.1.0/updater/palvero-updater")), "#!/bin/true\n"));
    }

private Q_SLOTS:
    void installLayoutOfExecutable_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("launchPath");
        QTest::newRow("version folder") << "install/versions/0.1.0/palvero-hub" << "install" << "install/current/palvero-hub";
        // The path is judged as written: the link is not resolved to versions/0.1.0, and the
        // result is the same root and launch path as in the row above.
        QTest::newRow("through current") << "install/current/palvero-hub" << "install" << "install/current/palvero-hub";
        QTest::newRow("build tree") << "build/palvero-hub" << "" << "build/palvero-hub";
        // Only the folder directly around the executable counts. One level deeper there is no
        // layout, and the launch path stays what it was.
        QTest::newRow("no walk up the ancestors") << "install/versions/0.1.0/bin/palvero-hub" << "" << "install/versions/0.1.0/bin/palvero-hub";
    }
    void installLayoutOfExecutable()
    {
        QFETCH(QString, executable);
        QFETCH(QString, root);
        QFETCH(QString, launchPath);
        // Only the folder and the link are made, not the executables, so both functions have to
        // work from the path without the file being there.
        QVERIFY(QDir().mkpath(path(QStringLiteral("install/versions/0.1.0"))));
        // The target is relative to the link's own folder, so it leads to install/versions/0.1.0
        // wherever the temporary folder lies.
        QFile::link(QStringLiteral("versions/0.1.0"), path(QStringLiteral("install/current")));
        const auto layout = InstallLayout::ofExecutable(path(executable));
        // No layout is turned into an empty text, because calling path() on an empty root would
        // give the temporary folder instead.
        QCOMPARE(layout ? layout->root : QString(), root.isEmpty() ? QString() : path(root));
        QCOMPARE(stableLaunchPath(path(executable)), path(launchPath));
    }

    // Qt Test calls this before every test function and again before every row of its table, so
    // changes to the limits, the launcher result or the backend never carry over.
    void init()
    {
        _backend = std::make_unique<FakeBackend>();
        _dir = std::make_unique<QTemporaryDir>();
        _shutdown = std::make_unique<AppShutdown>();
        _shutdownSteps.clear();
        _shutdown->setHandler([this]() -> QCoro::Task<> {
            _shutdownSteps << QStringLiteral("orderly exit");
            co_return;
        });
        // Replaces the real process exit, which would end the test program in the middle of a row;
        // the code is recorded instead.
        _shutdown->setProcessExit([this](int code) { _shutdownSteps << QStringLiteral("exit %1").arg(code); });
        _package = tarGz({fileEntry("palvero-hub", "new build\n")});
        _launches.clear();
        _launchSucceeds = true;
        _manifestLimit = _stallLimit = std::chrono::milliseconds(30'000);
        _logged.clear();
        QVERIFY(!_key.publicKey.isEmpty());
    }

    // Every refusal of the manifest downloads nothing and leaves no staging behind.
    void manifestAcceptance_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error");
        QTest::newRow("accepted") << "" << "";
        QTest::newRow("other application") << "app" << "Manifest app_id mismatch";
        QTest::newRow("other channel, validly signed") << "channel" << "Manifest channel mismatch";
        QTest::newRow("changed after signing") << "tampered" << "Manifest signature invalid";
        QTest::newRow("signed with another key") << "key" << "Manifest signature invalid";
        // The message carries the status and the body the server sent, so the reason is not lost.
        QTest::newRow("server error") << "500" << "Manifest HTTP 500: {\"error\":\"down\"}";
        QTest::newRow("Latin-1 charset decoded") << "latin1" << "";
        // The UTF-8 bytes are read as Latin-1: "ß" arrives as C3 9F and becomes two characters.
        // The JSON still parses, but the text is no longer the one that was signed.
        QTest::newRow("no charset, not JSON: Latin-1") << "plain" << "Manifest signature invalid";
    }
    void manifestAcceptance()
    {
        QFETCH(QString, change);
        QFETCH(QString, error);
        Json p = payload();
        if (change == u"app")
            p["app_id"] = "other-app";
        if (change == u"channel")
            p["channel"] = "beta";
        // A character beyond ASCII is needed here; with plain ASCII both charsets give the same
        // text and the rows would prove nothing.
        if (change == u"latin1" || change == u"plain")
            p["published_at"] = "Mai 2024, Großrelease";
        Json document = signedManifest(p, change == u"key" ? freshKeyPair().secretKey : _key.secretKey);
        if (change == u"tampered")
            document["payload"]["package_url"] = "https://attacker.invalid/p.tar.gz";
        const QByteArray utf8 = QByteArray::fromStdString(document.dump());
        // The server error answers in place of the signed document, while the two charset rows
        // send that same document in other bytes or under another type.
        if (change == u"500")
            _backend->on("GET", kManifestPath, reply(500, Json{{"error", "down"}}));
        else if (change == u"latin1")
            _backend->on("GET", kManifestPath,
                         replyRaw(200, QString::fromUtf8(utf8).toLatin1(),
                                  {{"Content-Type", "application/json; charset=iso-8859-1"}}));
        else if (change == u"plain")
            _backend->on("GET", kManifestPath, replyRaw(200, utf8, {{"Content-Type", "text/plain"}}));
        else
            serveManifest(document);

        auto s = service(buildTreeExecutable());
        QString failure;
        const auto result = check(*s, &failure);
        QCOMPARE(failure, error);
        QCOMPARE(result.has_value(), error.isEmpty());
        if (result)
            QVERIFY(result->updateAvailable);
        // One request in every row, refused or accepted: a check fetches the manifest and leaves
        // the package alone.
        QCOMPARE(_backend->requests().size(), 1);
        QVERIFY(!_backend->lastRequest().hasHeader("Authorization"));
        // Checking alone creates no folder for the channel; that is left to staging.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("app/updates/stable"))));
    }

    // The source rule the build option selects, with the development environment chosen. Without
    // the test channel (no test key, as in a default build) manifests still come from production
    // and need the release key: the development server, which signs with the repository's test
    // key, is never asked, and a manifest signed with that key is refused. With the test channel
    // the same rule turns to the development server.
    void sourceRuleOfTheTestChannel_data()
    {
        QTest::addColumn<bool>("testChannel");
        QTest::newRow("default build") << false;
        QTest::newRow("build with the test channel") << true;
    }
    void sourceRuleOfTheTestChannel()
    {
        QFETCH(bool, testChannel);
        FakeBackend development;
        BackendEndpoints endpoints = BackendEndpoints::defaults();
        // The API address ends in api/, yet the manifest is served under /download of the same
        // server. The rule has to derive the download base from the server's address and not
        // append to the API path.
        endpoints.developmentApi = development.httpBase().resolved(QUrl(QStringLiteral("api/")));
        // The fixture stands in for the production server.
        const UpdateSource production{_backend->httpBase().toString() + QStringLiteral("download"), QByteArray()};
        // The release key is empty in both rows. Without the test channel no key is left at all,
        // so the document signed with the test key must fail.
        const PinnedUpdateKeys keys{QByteArray(), testChannel ? _key.publicKey : QByteArray()};
        const UpdateSource chosen = UpdateSource::forEnvironment(false, endpoints, keys, production);
        const Json document = signedManifest(payload(), _key.secretKey);
        // Both servers offer the same signed document, so the number of requests on each shows
        // which source was chosen, and the result shows which key was used.
        serveManifest(document);
        development.on("GET", kManifestPath, reply(200, document));

        UpdateService::Options o = options(buildTreeExecutable());
        o.source = [chosen] { return chosen; };
        auto s = UpdateService::forChannel(QStringLiteral("stable"), [this](const QString &line) { _logged << line; }, o);
        QString failure;
        const auto result = check(*s, &failure);
        if (testChannel) {
            QCOMPARE(failure, QString());
            QVERIFY(result && result->updateAvailable);
            QCOMPARE(development.requests().size(), 1);
            QVERIFY(_backend->requests().isEmpty());
        } else {
            QCOMPARE(failure, QStringLiteral("Manifest signature invalid"));
            QVERIFY(!result);
            QVERIFY(development.requests().isEmpty());
            QCOMPARE(_backend->requests().size(), 1);
            // A refused signature must not leave the line that reports a valid one in the log.
            QVERIFY(!_logged.contains(QStringLiteral("Manifest signature valid.")));
        }
    }

    void decision_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("allowDowngrade");
        QTest::addColumn<bool>("available");
        QTest::newRow("newer") << "0.1.0" << "" << "0.2.0" << false << true;
        QTest::newRow("older") << "0.1.0" << "" << "0.0.9" << false << false;
        QTest::newRow("older, downgrade allowed") << "0.1.0" << "" << "0.0.9" << true << true;
        // Trimming makes both texts 0.1.0, and an equal version is no update even when a downgrade
        // is allowed.
        QTest::newRow("same after trimming, downgrade allowed") << "0.1.0" << "" << " 0.1.0 " << true << false;
        // With neither a build version nor an installed pointer there is nothing to compare with,
        // so even 0.0.1 is offered.
        QTest::newRow("no current version") << "" << "" << "0.0.1" << false << true;
        // The build names no version, so current.txt supplies 0.3.0, and the offered 0.2.0 is
        // older.
        QTest::newRow("current.txt when the build names none") << "" << "0.3.0" << "0.2.0" << false << false;
    }
    void decision()
    {
        QFETCH(QString, build);
        QFETCH(QString, pointer);
        QFETCH(QString, offered);
        QFETCH(bool, allowDowngrade);
        QFETCH(bool, available);
        makeInstalledLayout();
        if (!pointer.isEmpty())
            QVERIFY(writeBytes(path(QStringLiteral("install/current.txt")), pointer.toUtf8() + "\n"));
        serveManifest(signedManifest(payload(offered), _key.secretKey));
        // current.txt lies in the install root, which is found only from an installed executable.
        // The other rows run from the build tree, where no pointer can interfere.
        UpdateService::Options o = options(pointer.isEmpty() ? buildTreeExecutable() : installedExecutable());
        o.buildVersion = build.isEmpty() ? std::nullopt : std::optional<QString>(build);
        // Made without a log function, so the service has to cope with an empty one.
        auto s = UpdateService::forChannel(QStringLiteral("stable"), {}, o);
        QString failure;
        const auto result = check(*s, &failure, allowDowngrade);
        QVERIFY2(result, qPrintable(failure));
        QCOMPARE(result->updateAvailable, available);
    }

    void manifestRequestEndsAfterItsLimit()
    {
        // The backend keeps this reply back, so nothing but the time limit can end the request.
        const ReplyHandle held = _backend->on("GET", kManifestPath, reply(200, Json::object()).held());
        // Set before service() copies it; 300 ms appear in the message as 0.3 s.
        _manifestLimit = std::chrono::milliseconds(300);
        auto s = service(buildTreeExecutable());
        QString failure;
        QVERIFY(!check(*s, &failure));
        QCOMPARE(failure, QStringLiteral("Manifest request timed out after 0.3 s"));
        // A failed check throws but does not move the phase to failed, unlike a refused install.
        QCOMPARE(s->status().phase, UpdatePhase::checking);
    }

    void stagingIsPrivateAndLogged()
    {
        const Json document = signedManifest(payload(), _key.secretKey);
        serveManifest(document);
        _backend->on("GET", kPackagePath, replyRaw(200, _package, {{"Content-Type", "application/gzip"}}));
        auto s = service(buildTreeExecutable());
        QList<std::pair<qint64, std::optional<qint64>>> progress;
        QString failure;
        const auto staged = stage(*s, &failure, [&](qint64 received, std::optional<qint64> total) {
            progress.append({received, total});
        });
        QVERIFY2(staged, qPrintable(failure));
        // Each level is checked by itself, since a private innermost folder would not show that
        // the ones above it are private too.
        for (const char *folder : {"app/updates", "app/updates/stable", "app/updates/stable/0.2.0"})
            QCOMPARE(modeOf(path(QLatin1String(folder))), 0700);
        QCOMPARE(staged->packageFile, path(QStringLiteral("app/updates/stable/0.2.0/package.tar.gz")));
        QFile manifest(staged->manifestFile);
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        // The file holds the served bytes and not a rewritten form, so the signature can be
        // checked again when the update is installed.
        QCOMPARE(manifest.readAll(), QByteArray::fromStdString(document.dump()));
        QVERIFY(!progress.isEmpty());
        // The last report must name the whole package as both received and total.
        QCOMPARE(progress.last(), (std::pair<qint64, std::optional<qint64>>{_package.size(), _package.size()}));
        QCOMPARE(s->status().phase, UpdatePhase::readyToInstall);

        QFile log(s->logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Each line given to the log function must also be in the file, so the counts are equal.
        // Only the file adds the time in front, as in "[2024-05-01T10:00:00.000] ".
        QCOMPARE(lines.size(), _logged.size());
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\] Update gate: requesting manifest\.\.\.$)"))
                    .match(lines.first())
                    .hasMatch());
        QVERIFY(lines.last().endsWith(QStringLiteral("] Package verified. Ready to install.")));
    }

    void plantedLinkIsRefused()
    {
        QTemporaryDir elsewhere;
        QVERIFY(QDir().mkpath(path(QStringLiteral("app"))));
        // The staging root itself is the link. The folder above it exists, so the refusal can only
        // come from the link.
        QVERIFY(QFile::link(elsewhere.path(), path(QStringLiteral("app/updates"))));
        serveManifest(signedManifest(payload(), _key.secretKey));
        auto s = service(buildTreeExecutable());
        QString failure;
        QVERIFY(!stage(*s, &failure));
        QCOMPARE(failure, QStringLiteral("Update folder is a link: ") + path(QStringLiteral("app/updates")));
        // The manifest was fetched, but the refusal comes before the package request, and the
        // folder behind the link stays empty.
        QCOMPARE(_backend->requests().size(), 1);
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }

    void packageDownload_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        // Whether the progress reports carry a total: known from a Content-Length, unknown for a
        // chunked body.
        QTest::addColumn<bool>("totalKnown");
        QTest::newRow("length announced") << "whole" << "" << true;
        QTest::newRow("no length") << "chunked" << "" << false;
        QTest::newRow("not found") << "404" << "Package HTTP 404" << false;
        QTest::newRow("truncated package") << "truncated" << "Package sha256 mismatch" << true;
        QTest::newRow("one byte altered") << "altered" << "Package sha256 mismatch" << true;
        QTest::newRow("stalled") << "stall" << "Package download stalled: no data for 0.3 s" << true;
        QTest::newRow("announced over the limit") << "announced large" << "Package larger than 4096 bytes" << true;
        QTest::newRow("no length, body past the limit") << "endless" << "Package larger than 4096 bytes" << false;
    }
    void packageDownload()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QFETCH(bool, totalKnown);
        serveManifest(signedManifest(payload(), _key.secretKey));
        QByteArray body = _package;
        // The reply announces the shortened length, so the transfer itself completes normally and
        // only the digest shows that ten bytes are gone.
        if (kind == u"truncated")
            body.chop(10);
        // Flips one bit in the middle. The size stays right, so again only the digest can tell.
        if (kind == u"altered")
            body[body.size() / 2] = char(body[body.size() / 2] ^ 0x01);
        const QByteArray large(3 * kMaxPackage, 'p');
        if (kind == u"chunked")
            _backend->on("GET", kPackagePath, replyRaw(200, chunked(body), {{"Transfer-Encoding", "chunked"}}));
        else if (kind == u"announced large")
            _backend->on("GET", kPackagePath, replyRaw(200, large));
        else if (kind == u"endless")
            _backend->on("GET", kPackagePath, replyRaw(200, chunked(large), {{"Transfer-Encoding", "chunked"}}));
        else if (kind == u"404")
            _backend->on("GET", kPackagePath, reply(404, Json{{"error", "gone"}}));
        else if (kind == u"stall") {
            // Announces the full size but sends 20 bytes, so the client keeps waiting for the rest
            // until the stall limit ends the download.
            _backend->on("GET", kPackagePath,
                         replyRaw(200, body.left(20), {{"Content-Length", QByteArray::number(body.size())}}));
            // Must come before service() below, which copies the limit.
            _stallLimit = std::chrono::milliseconds(300);
        }
        else
            _backend->on("GET", kPackagePath, replyRaw(200, body));
        auto s = service(buildTreeExecutable());
        std::optional<qint64> lastTotal;
        qint64 lastReceived = 0;
        QString failure;
        const auto staged = stage(*s, &failure, [&](qint64 received, std::optional<qint64> total) {
            lastReceived = received;
            lastTotal = total;
        });
        QCOMPARE(failure, error);
        QCOMPARE(staged.has_value(), error.isEmpty());
        // The 404 and the announced oversize are refused on the status and the length, before any
        // body is taken, so no total is compared for them.
        if (kind != u"404" && kind != u"announced large")
            QCOMPARE(lastTotal.has_value(), totalKnown);
        if (staged)
            QCOMPARE(lastReceived, qint64(_package.size()));
        // Never more than the limit written, nothing at all when the length announced is over it.
        QVERIFY(lastReceived <= kMaxPackage);
        // Here 12288 announced bytes are over the limit of 4096 from the start, whereas the
        // chunked body is found out only while it arrives.
        if (kind == u"announced large")
            QCOMPARE(lastReceived, 0);
        // The staged manifest stays for the next attempt, no part of a refused download does;
        // nothing was handed to an updater.
        QStringList expected{QStringLiteral("manifest.json")};
        if (staged)
            expected << QStringLiteral("package.tar.gz");
        // Hidden files are listed as well, so a leftover under any name would fail the comparison.
        // Sorting by name puts manifest.json before package.tar.gz, as in the expected list.
        QCOMPARE(QDir(path(QStringLiteral("app/updates/stable/0.2.0"))).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 expected);
        QVERIFY(_launches.isEmpty());
    }

    // A server sending without end, faster than the package reaches the disk: the download
    // stops at its limit, and the network never holds more than a little of it in memory.
    void endlessDownloadKeepsLittleInMemory()
    {
        // The limit is far above the allowed growth: a client that kept the 64 MiB body in memory
        // would exceed the 24 MiB at once.
        constexpr qint64 kLimit = qint64(64) << 20;
        constexpr qint64 kAllowedGrowth = qint64(24) << 20;
        EndlessServer server;
        const quint16 port = server.start();
        Json p = payload();
        // The address is changed before signing, so the manifest is valid and the download really
        // goes to the endless server.
        p["package_url"] = QStringLiteral("http://127.0.0.1:%1/package.tar.gz").arg(port).toStdString();
        serveManifest(signedManifest(p, _key.secretKey));
        UpdateService::Options o = options(buildTreeExecutable());
        o.maxPackageBytes = kLimit;
        auto s = UpdateService::forChannel(QStringLiteral("stable"), {}, o);
        // Taken after the server and the service exist, so their own memory is not counted as
        // growth.
        const std::optional<qint64> before = residentBytes();
        if (!before)
            QSKIP("no resident size on this system");
        qint64 peak = *before;
        qint64 lastReceived = 0;
        QString failure;
        QVERIFY(!stage(*s, &failure, [&](qint64 received, std::optional<qint64>) {
            // Looked at once per MiB, so that the looking does not slow the download much.
            if (received >> 20 != lastReceived >> 20)
                peak = std::max(peak, residentBytes().value_or(0));
            // Stored after the comparison, which shifts both values right by 20 to get whole MiB:
            // a step from 1048575 to 1048576 goes from 0 to 1 and triggers a measurement.
            lastReceived = received;
        }));
        QCOMPARE(failure, QStringLiteral("Package larger than %1 bytes").arg(kLimit));
        // Requires more than 32 MiB to have arrived, so that the memory figure below stems from a
        // long transfer and not from an early stop.
        QVERIFY(lastReceived > kLimit / 2);
        QVERIFY2(peak - *before < kAllowedGrowth,
                 qPrintable(QStringLiteral("resident size grew by %1 KiB").arg((peak - *before) / 1024)));
        // The download is written under a name ending in .part, which must be gone after the
        // refusal.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("app/updates/stable/0.2.0/package.tar.gz.part"))));
    }

    // The record the updater left after refusing a package: the same package is not staged or
    // handed over again; one of other content is, and its staging drops the record.
    void packageRefusedBeforeIsNotTakenAgain_data()
    {
        QTest::addColumn<QString>("recordedDigest");
        QTest::addColumn<QString>("recordedVersion");
        QTest::addColumn<bool>("refused");
        QTest::newRow("same package") << "" << "0.2.0" << true;
        // Digests are compared without regard to case, so a record in capitals still names the
        // same package.
        QTest::newRow("same package, digest in capitals") << "upper" << "0.2.0" << true;
        QTest::newRow("republished with other content") << "other" << "0.2.0" << false;
        // The record lies in the folder of 0.2.0 but names 0.1.5. The version inside the record
        // counts, not the folder it was found in.
        QTest::newRow("other version") << "" << "0.1.5" << false;
    }
    void packageRefusedBeforeIsNotTakenAgain()
    {
        QFETCH(QString, recordedDigest);
        QFETCH(QString, recordedVersion);
        QFETCH(bool, refused);
        serveManifest(signedManifest(payload(), _key.secretKey));
        _backend->on("GET", kPackagePath, replyRaw(200, _package));
        QString digest = QString::fromLatin1(sha256Hex(_package));
        if (recordedDigest == u"upper")
            digest = digest.toUpper();
        if (recordedDigest == u"other")
            digest = QString::fromLatin1(sha256Hex("other package"));
        const QString folder = path(QStringLiteral("app/updates/stable/0.2.0"));
        QVERIFY(QDir().mkpath(folder));
        // Written straight into the staging folder of the offered version, the place where the
        // check looks for it.
        InstallFailure{recordedVersion, digest, QStringLiteral("Archive link points outside the folder: x")}.write(folder);

        auto s = service(buildTreeExecutable());
        QString failure;
        const auto checked = check(*s, &failure);
        QVERIFY2(checked, qPrintable(failure));
        QVERIFY(checked->updateAvailable);
        // A recorded refusal is reported beside the result and does not make the check fail:
        // updateAvailable stays true, and the caller decides what to do with it.
        QCOMPARE(checked->refusedInstall.has_value(), refused);
        if (!refused)
            return;
        QCOMPARE(*checked->refusedInstall, QStringLiteral("Archive link points outside the folder: x"));
        QVERIFY(_logged.contains(QStringLiteral(
            "Update gate: the updater refused this package before: Archive link points outside the folder: x")));
        QCOMPARE(_backend->requests().size(), 1); // the manifest only
        // Staged anyway (the view model does not), the record goes with the fresh download.
        QVERIFY(QCoro::waitFor(caught(s->stageUpdate(checked->manifest, checked->rawText, {}), &failure)));
        QVERIFY(!InstallFailure::read(folder));
    }

    // A format the updater does not extract is refused from the manifest alone, at every check,
    // without fetching the package only to refuse it then.
    void packageTheUpdaterCannotInstallIsNotFetched_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("refused");
        QTest::newRow("system installer package") << "msi" << true;
        QTest::newRow("plain program") << "exe" << true;
        // The format is matched without regard to case, and tgz is accepted like tar.gz.
        QTest::newRow("tar in capitals") << "TGZ" << false;
    }
    void packageTheUpdaterCannotInstallIsNotFetched()
    {
        QFETCH(QString, format);
        QFETCH(bool, refused);
        Json p = payload();
        p["package_format"] = format.toStdString();
        // Served although no request is expected: a fetch would succeed and show up in the count
        // at the end.
        _backend->on("GET", kPackagePath, replyRaw(200, _package));
        // A new service for each round stands for a restart of the application, so the second
        // refusal has to come from the manifest again and not from memory.
        for (int start = 0; start < 2; ++start) {
            serveManifest(signedManifest(p, _key.secretKey));
            auto s = service(buildTreeExecutable());
            QString failure;
            const auto checked = check(*s, &failure);
            QVERIFY2(checked, qPrintable(failure));
            QVERIFY(checked->updateAvailable);
            QCOMPARE(checked->refusedInstall,
                     refused ? std::optional<QString>(QStringLiteral("Package format not supported: ") + format)
                             : std::nullopt);
        }
        QCOMPARE(_backend->requests().size(), 2); // the manifests only
    }

    void installStartsTheUpdaterAndExits_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("optional") << false;
        QTest::newRow("mandatory") << true;
    }
    void installStartsTheUpdaterAndExits()
    {
        QFETCH(bool, silent);
        makeInstalledLayout();
        serveManifest(signedManifest(payload(), _key.secretKey));
        _backend->on("GET", kPackagePath, replyRaw(200, _package));
        auto s = service(installedExecutable());
        QString failure;
        const auto staged = stage(*s, &failure);
        QVERIFY2(staged, qPrintable(failure));
        QVERIFY(QCoro::waitFor(s->installWithUpdater(staged->manifest, silent, staged->manifestFile, staged->packageFile)));
        QCOMPARE(_launches.size(), 1);
        // The updater beside the running version is used, not one in the install root.
        QCOMPARE(_launches[0].program, path(QStringLiteral("install/versions/0.1.0/updater/palvero-updater")));
        // The list is compared as a whole, so the order of the options counts too. The cleanup
        // folder is the staging folder that holds both files passed before it.
        QStringList expected{QStringLiteral("--appRoot"), path(QStringLiteral("install")),
                             QStringLiteral("--targetVersion"), QStringLiteral("0.2.0"),
                             QStringLiteral("--manifestPath"), staged->manifestFile,
                             QStringLiteral("--packagePath"), staged->packageFile,
                             QStringLiteral("--cleanupDir"), path(QStringLiteral("app/updates/stable/0.2.0")),
                             QStringLiteral("--publicKey"), QString::fromLatin1(_key.publicKey),
                             QStringLiteral("--pid"), QStringLiteral("4242"),
                             QStringLiteral("--launchAfter"), QStringLiteral("true")};
        // A mandatory update differs by this one flag at the end.
        if (silent)
            expected << QStringLiteral("--silent");
        QCOMPARE(_launches[0].arguments, expected);
        // The orderly exit has to finish before the process exit with code 0; the other way round
        // the application would end without closing down properly.
        QCOMPARE(_shutdownSteps, (QStringList{QStringLiteral("orderly exit"), QStringLiteral("exit 0")}));
        QVERIFY(_logged.contains(QStringLiteral("Updater launch request sent. Closing app process.")));
    }

    // A refused start returns with the failure logged and in the status; the application stays.
    void installRefusals_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error");
        QTest::newRow("build tree") << "build tree" << "Not an installed layout: %1/build";
        // The format is checked again at install, for a caller that staged the package in spite of
        // the refusal the check reported.
        QTest::newRow("system installer package") << "msi" << "Package format not supported: msi";
        // The updater in the version folder was removed, and the message names the one in the
        // install root, the place tried after it.
        QTest::newRow("updater missing") << "no updater" << "Executable not found: %1/install/updater/palvero-updater";
        QTest::newRow("updater does not start") << "launch fails" << "Could not start %1/install/versions/0.1.0/updater/palvero-updater";
        QTest::newRow("package altered after staging") << "package" << "Package sha256 mismatch";
        QTest::newRow("staged manifest altered") << "manifest" << "Manifest signature invalid";
        QTest::newRow("install folder not writable") << "read-only" << "Install folder is not writable: %1/install";
    }
    void installRefusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, error);
        // File permissions do not hold root back, so the read-only row could not fail as expected.
        if (change == u"read-only" && ::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        makeInstalledLayout();
        if (change == u"no updater")
            QVERIFY(QFile::remove(path(QStringLiteral("install/versions/0.1.0/updater/palvero-updater"))));
        Json p = payload();
        if (change == u"msi")
            p["package_format"] = "msi";
        serveManifest(signedManifest(p, _key.secretKey));
        _backend->on("GET", kPackagePath, replyRaw(200, _package));
        auto s = service(change == u"build tree" ? buildTreeExecutable() : installedExecutable());
        QString failure;
        // Every row has to stage successfully first, even msi and the build tree. The refusals
        // under test therefore come from installWithUpdater() alone.
        const auto staged = stage(*s, &failure);
        QVERIFY2(staged, qPrintable(failure));
        // Altered after the download was verified, so only a second digest check just before the
        // launch can notice it.
        if (change == u"package")
            QVERIFY(writeBytes(staged->packageFile, _package + "x"));
        if (change == u"manifest") {
            // Reads the staged file back and changes one signed member while keeping the old
            // signature. The manifest object passed on is untouched, so the refusal shows that the
            // file itself is verified again.
            Json document = Json::parse(QString::fromUtf8([&] {
                                            QFile f(staged->manifestFile);
                                            f.open(QIODevice::ReadOnly);
                                            return f.readAll();
                                        }()).toStdString());
            document["payload"]["version"] = "0.2.1";
            QVERIFY(writeBytes(staged->manifestFile, QByteArray::fromStdString(document.dump())));
        }
        // Works although the service already exists, because the launcher reads the flag when it
        // is called.
        if (change == u"launch fails")
            _launchSucceeds = false;
        // The folder can still be read and entered, but nothing can be created in it. Staging lies
        // under app/ and is not affected.
        if (change == u"read-only")
            QVERIFY(QFile::setPermissions(path(QStringLiteral("install")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const bool started =
            QCoro::waitFor(s->installWithUpdater(staged->manifest, false, staged->manifestFile, staged->packageFile));
        // Restored before the first check that could leave the function, since the temporary
        // folder could not be fully removed while install is read-only. In the other rows it
        // changes nothing that matters.
        QFile::setPermissions(path(QStringLiteral("install")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!started);
        // Only some messages contain a path. arg() on a text without a marker would print a
        // warning, so it is applied only where %1 occurs.
        const QString message = error.contains(QStringLiteral("%1")) ? error.arg(_dir->path()) : error;
        QCOMPARE(s->status().phase, UpdatePhase::failed);
        QCOMPARE(s->status().message, std::optional<QString>(message));
        QVERIFY(_logged.contains(QStringLiteral("Failed to start updater: ") + message));
        // Only the launcher that reports a failure is reached; the other refusals come before any
        // program would be started.
        QCOMPARE(_launches.size(), change == u"launch fails" ? 1 : 0);
        QVERIFY(_shutdownSteps.isEmpty());
    }
};

// Provides a QCoreApplication without a display, whose event loop the network classes and
// QCoro::waitFor need.
QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_update_service.moc"
