/*
 * Drives a desktop update view model against a fake HTTP backend and checks what it requests,
 * asks, launches, logs and reports as busy or forced. The view model gets its service from a
 * factory that reads the test object's fields, so a test first sets those fields and its replies,
 * then calls recreateService(), then runs the startup check. Prompts, forced screens and updater
 * launches are only counted or recorded, so no process is started. Checks are coroutines: a test
 * either waits for the end at once or keeps the task and looks at the state halfway.
 */
#include "tests/support/fake_backend.h"
#include "tests/update/update_test_support.h"
#include "update/install_failure.h"
#include "update/update_service.h"
#include "utils/app_shutdown.h"
#include "viewmodels/update/desktop_update_view_model.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::test;

namespace {

// Handed to the view model as its wait before the manifest request. Long enough to look inside it:
// a third of it is 50 ms.
constexpr std::chrono::milliseconds kDelay{150};

// Begins with a slash, as the backend matches request paths.
QByteArray manifestPath(const char *channel)
{
    return QByteArray("/download/") + channel + "/linux-x64/manifest.json";
}

// serve() cuts the leading slash off before joining this to the backend's base address, which
// supplies its own.
QByteArray packagePath(const char *channel)
{
    return QByteArray("/download/") + channel + "/linux-x64/package.tar.gz";
}

} // namespace

class TestDesktopUpdateViewModel : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> _backend;
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<AppShutdown> _shutdown;
    std::unique_ptr<DesktopUpdateViewModel> _vm;
    // One pair for both ends: serve() signs with the secret half and makeService() hands the
    // public half to the service.
    KeyPair _key = repositoryTestKey();
    QByteArray _package = tarGz({fileEntry("palvero-hub", "new\n")});
    // Chooses the layout the service sees. init() points it into a build folder where no file is
    // written; installedLayout() moves it into a versioned installation.
    QString _executable;
    QStringList _logged;
    QList<QStringList> _launches;
    int _prompts = 0;
    int _forcedUis = 0;
    // What the prompt returns: false postpones the update, true accepts it.
    std::optional<bool> _answer = false;
    /// Long unless a test is to see it run out: a loaded machine may take its time to answer.
    std::chrono::milliseconds _manifestTimeout{20'000};

    QString path(const QString &relative) const { return QDir(_dir->path()).filePath(relative); }

    // Registers one signed manifest reply. The default 0.2.0 is newer than the build version 0.1.0
    // set in makeService(), so it offers an update; passing 0.1.0 offers none. The hash is taken
    // from _package, so a test that lets the download happen must serve those same bytes.
    void serve(const char *channel, bool forced, const QString &version = QStringLiteral("0.2.0"))
    {
        const Json payload = {
            {"app_id", "palvero-hub"},
            {"channel", channel},
            {"version", version.toStdString()},
            {"forced", forced},
            {"package_url", (_backend->httpBase().toString() + QString::fromLatin1(packagePath(channel)).mid(1)).toStdString()},
            {"package_sha256", sha256Hex(_package).toStdString()},
            {"package_format", "tar.gz"}};
        _backend->on("GET", manifestPath(channel), reply(200, signedManifest(payload, _key.secretKey)));
    }

    // Copies _executable and _manifestTimeout into the options when it runs, so changing either
    // field afterwards does not reach a service already made.
    std::shared_ptr<UpdateService> makeService(const QString &channel, DesktopUpdateViewModel::Logger logger)
    {
        UpdateService::Options o;
        const QString base = _backend->httpBase().toString() + QStringLiteral("download");
        const QByteArray key = _key.publicKey;
        // Captures copies, so the source does not depend on the locals of this function or on the
        // test object.
        o.source = [base, key] { return UpdateSource{base, key}; };
        o.buildVersion = QStringLiteral("0.1.0");
        o.stagingRoot = path(QStringLiteral("app/updates"));
        o.executablePath = _executable;
        o.manifestTimeout = _manifestTimeout;
        // Reports success without starting anything; the recorded arguments are what the tests
        // check.
        o.launcher = [this](const QString &, const QStringList &arguments, const QString &, const QString &, QString *) {
            _launches << arguments;
            return true;
        };
        // A plain pointer: the AppShutdown stays owned by the test and must outlive the service.
        // cleanup() sees to that order.
        o.shutdown = _shutdown.get();
        return UpdateService::forChannel(channel, std::move(logger), o);
    }

    void makeViewModel()
    {
        _vm = std::make_unique<DesktopUpdateViewModel>(
            [this](const QString &line) { _logged << line; },
            [this](const QString &channel, DesktopUpdateViewModel::Logger logger) {
                return makeService(channel, std::move(logger));
            },
            kDelay);
        _vm->optionalUpdatePrompt = [this](UpdateManifest) -> QCoro::Task<std::optional<bool>> {
            ++_prompts;
            co_return _answer;
        };
        _vm->forcedUpdateUi = [this]() -> QCoro::Task<> {
            ++_forcedUis;
            co_return;
        };
    }

    // Puts an updater beside the executable, in install/versions/0.1.0/updater. Call it before
    // recreateService(), since the path is read when the service is made.
    void installedLayout()
    {
        _executable = path(QStringLiteral("install/versions/0.1.0/palvero-hub"));
        QVERIFY(writeBytes(_executable, "#!/bin/true\n"));
        QVERIFY(writeBytes(path(QStringLiteral("install/versions/0.1.0/updater/palvero-updater")), "#!/bin/true\n"));
    }

private Q_SLOTS:
    void init()
    {
        _backend = std::make_unique<FakeBackend>();
        _dir = std::make_unique<QTemporaryDir>();
        _shutdown = std::make_unique<AppShutdown>();
        // Replaces the real exit, so a shutdown asked for after a launch cannot end the test
        // process.
        _shutdown->setProcessExit([](int) {});
        _executable = path(QStringLiteral("build/palvero-hub"));
        _logged.clear();
        _launches.clear();
        _prompts = 0;
        _forcedUis = 0;
        _answer = false;
        _manifestTimeout = std::chrono::milliseconds(20'000);
        makeViewModel();
    }
    // The view model goes first, while the backend, folder and shutdown object it works with still
    // exist; the next init() replaces those.
    void cleanup() { _vm.reset(); }

    void busyFromConstructionAndWaitsBeforeTheManifest()
    {
        QVERIFY(_vm->busy());
        QVERIFY(!_vm->forced());
        // Same version as the build, so the check ends without an update.
        serve("stable", false, QStringLiteral("0.1.0"));
        _vm->recreateService(QStringLiteral("stable"));
        // Started first with a third of the wait, our timer fires before the model's however
        // late the event loop comes to them.
        std::optional<std::pair<qsizetype, bool>> early; // requests sent, busy
        // Declared after the variable the timer writes to, so it is destroyed first. If an
        // assertion leaves the test early, the pending timer is cancelled and cannot touch dead
        // locals.
        QObject context;
        QTimer::singleShot(kDelay / 3, Qt::PreciseTimer, &context,
                           [&] { early = std::pair(_backend->requests().size(), _vm->busy()); });
        auto checking = _vm->runStartupUpdateCheck();
        QTRY_VERIFY(early);
        QCOMPARE(early->first, 0);
        QVERIFY(early->second);
        QCoro::waitFor(checking);
        QCOMPARE(_backend->requests().size(), 1);
        QVERIFY(!_vm->busy());
        QVERIFY(_logged.contains(QStringLiteral("Update gate: no update available.")));
    }

    // The second check fetches the manifest again, hence two replies and two requests, but the
    // prompt count stays at 1.
    void laterIsNotAskedAgainOnTheSameService()
    {
        serve("stable", false);
        serve("stable", false);
        _vm->recreateService(QStringLiteral("stable"));
        QCoro::waitFor(_vm->runStartupUpdateCheck());
        QCOMPARE(_prompts, 1);
        QVERIFY(!_vm->busy());
        QVERIFY(!_vm->forced());
        QVERIFY(_logged.contains(QStringLiteral("Update decision: postponed by user.")));
        QCoro::waitFor(_vm->runStartupUpdateCheck());
        QCOMPARE(_prompts, 1);
        QVERIFY(!_vm->busy());
        QCOMPARE(_backend->requests().size(), 2); // manifests only: nothing downloaded
    }

    void forcedUpdateNeverAsks()
    {
        installedLayout();
        serve("stable", true);
        _backend->on("GET", packagePath("stable"), replyRaw(200, _package));
        _vm->recreateService(QStringLiteral("stable"));
        QList<qint64> received;
        bool signInHeld = false;
        // The forced state and the progress are passing values, so they are collected on each
        // change signal instead of being read after the check.
        connect(_vm.get(), &ChangeNotifier::changed, this, [&] {
            received << _vm->receivedBytes();
            signInHeld = signInHeld || _vm->forced();
        });
        QCoro::waitFor(_vm->runStartupUpdateCheck());
        QVERIFY(signInHeld);
        QCOMPARE(_prompts, 0);
        QCOMPARE(_forcedUis, 1);
        QCOMPARE(_launches.size(), 1);
        QCOMPARE(_launches[0].last(), QStringLiteral("--silent"));
        // Progress has to reach the full package size at some point, not necessarily in the last
        // signal.
        QVERIFY(received.contains(qint64(_package.size())));
        QVERIFY(_logged.contains(QStringLiteral("Update decision: forced update required.")));
    }

    // Mended: a start that failed frees the login instead of leaving it blocked.
    void failedUpdaterStartFreesTheLogin()
    {
        serve("stable", true); // build tree: the installation is refused
        _backend->on("GET", packagePath("stable"), replyRaw(200, _package));
        _vm->recreateService(QStringLiteral("stable"));
        bool sawForced = false;
        // Latches the state: forced() is true during the check and false again once the start has
        // failed.
        connect(_vm.get(), &ChangeNotifier::changed, this, [&] { sawForced = sawForced || _vm->forced(); });
        QCoro::waitFor(_vm->runStartupUpdateCheck());
        QVERIFY(sawForced);
        QCOMPARE(_forcedUis, 1);
        QVERIFY(_launches.isEmpty());
        QVERIFY(!_vm->busy());
        QVERIFY(!_vm->forced());
        QCOMPARE(_vm->receivedBytes(), 0);
        // Only the prefix is compared, as the text after it depends on the layout found.
        QVERIFY(std::any_of(_logged.cbegin(), _logged.cend(), [](const QString &line) {
            return line.startsWith(QStringLiteral("Failed to start updater: Not an installed layout: "));
        }));
        QVERIFY(_vm->installFailure());
        QVERIFY(_vm->installFailure()->startsWith(QStringLiteral("Not an installed layout: ")));
    }

    // Mended: the updater refused this package and started the application again; the same
    // package is neither downloaded nor handed over a second time, and the reason is kept.
    void packageRefusedByTheUpdaterIsNotTakenAgain_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("mandatory") << true;
        QTest::newRow("optional") << false;
    }
    void packageRefusedByTheUpdaterIsNotTakenAgain()
    {
        QFETCH(bool, forced);
        installedLayout();
        // Were the optional row to prompt, this answer would accept, and the counts below would
        // show it.
        _answer = true;
        serve("stable", forced);
        // Staging root, then channel, then version: the folder belonging to the 0.2.0 offer made
        // by serve().
        const QString folder = path(QStringLiteral("app/updates/stable/0.2.0"));
        QVERIFY(QDir().mkpath(folder));
        const QString reason = QStringLiteral("Archive link points outside the folder: x");
        // Version and hash both match the served manifest, which marks this very package as
        // refused.
        InstallFailure{QStringLiteral("0.2.0"), QString::fromLatin1(sha256Hex(_package)), reason}.write(folder);
        _vm->recreateService(QStringLiteral("stable"));
        QCoro::waitFor(_vm->runStartupUpdateCheck());
        // The manifest alone: the package was not requested.
        QCOMPARE(_backend->requests().size(), 1);
        QCOMPARE(_prompts, 0);
        QCOMPARE(_forcedUis, 0);
        QVERIFY(_launches.isEmpty());
        QVERIFY(!_vm->busy());
        QVERIFY(!_vm->forced());
        QCOMPARE(_vm->installFailure(), std::optional<QString>(reason));
    }

    // A server that never answers holds the check only until its time limit; the check then
    // ends as failed and lets the sign-in go.
    void hangingServerEndsTheCheckAtItsTimeLimit()
    {
        // The reply is held and not released, so only the time limit can end the request. The 300
        // ms set below appear in the logged message as 0.3 s.
        const ReplyHandle held = _backend->on("GET", manifestPath("stable"), reply(200, Json::object()).held());
        _manifestTimeout = std::chrono::milliseconds(300);
        _vm->recreateService(QStringLiteral("stable"));
        QVERIFY(_vm->checking());
        auto checking = _vm->runStartupUpdateCheck();
        // Waits until the request has reached the backend, so the checks that follow look at a
        // request in flight, not at the initial delay.
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(_vm->busy());
        QVERIFY(_vm->checking());
        QCoro::waitFor(checking);
        QVERIFY(!_vm->busy());
        QVERIFY(!_vm->checking());
        QVERIFY(_logged.contains(QStringLiteral("Startup update check failed: Manifest request timed out after 0.3 s")));
    }

    void channelSwitchDuringDownloadDropsTheOldWork()
    {
        installedLayout();
        _answer = true;
        serve("stable", false);
        // Holding the package keeps the first check in the middle of its download while the
        // channel changes.
        ReplyHandle held = _backend->on("GET", packagePath("stable"), replyRaw(200, _package).held());
        _vm->recreateService(QStringLiteral("stable"));
        auto oldCheck = _vm->runStartupUpdateCheck();
        QTRY_VERIFY(held.isWaiting());

        _backend->on("GET", manifestPath("beta"), reply(404, Json{{"error", "No release on this channel"}}));
        _vm->recreateService(QStringLiteral("beta"));
        auto newCheck = _vm->runStartupUpdateCheck(true);
        QVERIFY(_vm->busy());
        // Lets the old download finish only after the new service is in place and its check has
        // begun.
        held.release();
        QCoro::waitFor(oldCheck);
        // The old download ended, but neither its progress nor its installation reached this model.
        QCOMPARE(_vm->receivedBytes(), 0);
        // The end of the old check must not clear the busy state that now belongs to the new one.
        QVERIFY(_vm->busy());
        // The answer was yes and the layout is an installed one, so a launch would show here if
        // the old work had gone on.
        QVERIFY(_launches.isEmpty());
        QCoro::waitFor(newCheck);
        QVERIFY(!_vm->busy());
        QVERIFY(_logged.contains(
            QStringLiteral("Startup update check failed: Manifest HTTP 404: {\"error\":\"No release on this channel\"}")));
    }
};

// Runs on a core application without a display, which still gives the timers and coroutines their
// event loop.
QTEST_GUILESS_MAIN(TestDesktopUpdateViewModel)
#include "tst_desktop_update_view_model.moc"
