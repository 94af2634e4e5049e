#include "tests/update/update_test_support.h"
#include "update/update_error.h"
#include "updater/updater_install.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <unistd.h>

using namespace palvero;
using namespace palvero::test;
using palvero::updater::install;
using palvero::updater::UpdaterArguments;
using palvero::updater::UpdaterOptions;

class TestUpdater : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _dir;
    KeyPair _key = repositoryTestKey();
    QStringList _launched;

    QString path(const QString &relative) const { return QDir(_dir->path()).filePath(relative); }
    QString root() const { return path(QStringLiteral("install")); }
    QString staging() const { return path(QStringLiteral("updates/stable/0.2.0")); }

    QByteArray read(const QString &relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    /// Stages a signed manifest for `version` and the package.
    void stage(const QByteArray &package, const QString &version = QStringLiteral("0.2.0"))
    {
        const Json payload = {{"app_id", "palvero-hub"},
                              {"channel", "stable"},
                              {"version", version.toStdString()},
                              {"package_sha256", sha256Hex(package).toStdString()},
                              {"package_format", "tar.gz"}};
        QVERIFY(writeBytes(QDir(staging()).filePath(QStringLiteral("manifest.json")),
                           QByteArray::fromStdString(signedManifest(payload, _key.secretKey).dump())));
        QVERIFY(writeBytes(QDir(staging()).filePath(QStringLiteral("package.tar.gz")), package));
    }

    UpdaterArguments arguments(const QString &version = QStringLiteral("0.2.0")) const
    {
        UpdaterArguments a;
        a.appRoot = root();
        a.targetVersion = version;
        a.manifestPath = QDir(staging()).filePath(QStringLiteral("manifest.json"));
        a.packagePath = QDir(staging()).filePath(QStringLiteral("package.tar.gz"));
        a.cleanupDir = staging();
        a.publicKey = _key.publicKey;
        a.launchAfter = true;
        return a;
    }

    UpdaterOptions options()
    {
        UpdaterOptions o;
        o.exitWait = std::chrono::milliseconds(200);
        o.pinnedKeys = {_key.publicKey};
        o.launch = [this](const QString &program, const QString &) {
            _launched << program;
            return true;
        };
        return o;
    }

    QString installError(const UpdaterArguments &a, const UpdaterOptions &o)
    {
        try {
            install(a, o);
        } catch (const UpdateError &error) {
            return error.message();
        }
        return {};
    }

private Q_SLOTS:
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        _launched.clear();
        QVERIFY(writeBytes(path(QStringLiteral("install/versions/0.1.0/palvero-hub")), "old build\n"));
        QVERIFY(QFile::link(QStringLiteral("versions/0.1.0"), path(QStringLiteral("install/current"))));
        QVERIFY(writeBytes(path(QStringLiteral("install/current.txt")), "0.1.0\n"));
        QVERIFY(writeBytes(path(QStringLiteral("install/state.json")), R"({"currentVersion":"0.1.0"})"));
    }

    void parsesTheApplicationsCommandLine()
    {
        QString error;
        const auto parsed = UpdaterArguments::parse(
            {"--appRoot", "/r", "--targetVersion", "0.2.0", "--manifestPath", "/m", "--packagePath", "/p",
             "--cleanupDir", "/c", "--publicKey", "k", "--pid", "77", "--launchAfter", "true", "--silent"},
            &error);
        QVERIFY2(parsed, qPrintable(error));
        QCOMPARE(parsed->pid, 77);
        QVERIFY(parsed->launchAfter && parsed->silent);
        QVERIFY(!UpdaterArguments::parse({"--appRoot", "/r", "--pid"}, &error));
    }

    void goodPackageSwitchesCurrent_data()
    {
        QTest::addColumn<bool>("earlierCopy");
        QTest::newRow("new version") << false;
        QTest::newRow("earlier copy of the version replaced") << true;
    }
    void goodPackageSwitchesCurrent()
    {
        QFETCH(bool, earlierCopy);
        if (earlierCopy)
            QVERIFY(writeBytes(path(QStringLiteral("install/versions/0.2.0/stale")), "stale\n"));
        stage(tarGz({fileEntry("./palvero-hub", "new build\n"), fileEntry("data/app.so", "library"),
                     linkEntry("data/current-app", "app.so")}));
        QCOMPARE(installError(arguments(), options()), QString());
        QCOMPARE(QFileInfo(path(QStringLiteral("install/current"))).symLinkTarget(),
                 path(QStringLiteral("install/versions/0.2.0")));
        QCOMPARE(read(QStringLiteral("install/current/palvero-hub")), QByteArray("new build\n"));
        QCOMPARE(read(QStringLiteral("install/current/data/current-app")), QByteArray("library"));
        QCOMPARE(read(QStringLiteral("install/current.txt")), QByteArray("0.2.0\n"));
        QCOMPARE(Json::parse(read(QStringLiteral("install/state.json")).toStdString()),
                 (Json{{"currentVersion", "0.2.0"}}));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("install/versions/0.2.0/stale"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("install/versions/0.2.0.partial"))));
        QCOMPARE(read(QStringLiteral("install/versions/0.1.0/palvero-hub")), QByteArray("old build\n"));
        QVERIFY(!QFileInfo::exists(staging()));
        QCOMPARE(_launched, QStringList{path(QStringLiteral("install/current/palvero-hub"))});
    }

    // Each refusal leaves every file of the installation and of the staging as it was.
    void refusalsChangeNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("manifest altered after staging") << "manifest" << "Manifest signature invalid";
        QTest::newRow("package altered after staging") << "package" << "Package sha256 mismatch";
        QTest::newRow("entry climbing out") << "dotdot" << "Archive entry leaves the folder: ../x";
        QTest::newRow("absolute entry") << "absolute" << "Archive entry has an absolute path: ";
        QTest::newRow("link pointing outside") << "link" << "Archive link points outside the folder: lib";
        QTest::newRow("key not pinned") << "key" << "The public key is not one this updater pins";
        QTest::newRow("other version than signed") << "version" << "Manifest version mismatch";
        QTest::newRow("unsafe version") << "unsafe" << "Unsafe target version: ..";
        QTest::newRow("application still running") << "running" << "The application (pid";
    }
    void refusalsChangeNothing()
    {
        QFETCH(QString, change);
        QFETCH(QString, errorStart);
        QList<ArchiveEntry> entries{fileEntry("palvero-hub", "new build\n")};
        if (change == u"dotdot")
            entries << fileEntry("../x", "escaped");
        if (change == u"absolute")
            entries << fileEntry(QFile::encodeName(path(QStringLiteral("escaped"))).constData(), "escaped");
        if (change == u"link")
            entries << linkEntry("lib", "../../..");
        stage(tarGz(entries));
        UpdaterArguments a = arguments(change == u"unsafe" ? QStringLiteral("..") : QStringLiteral("0.2.0"));
        UpdaterOptions o = options();
        if (change == u"manifest") {
            Json document = Json::parse(read(QStringLiteral("updates/stable/0.2.0/manifest.json")).toStdString());
            document["payload"]["package_format"] = "zip";
            QVERIFY(writeBytes(a.manifestPath, QByteArray::fromStdString(document.dump())));
        }
        if (change == u"package") {
            QByteArray package = read(QStringLiteral("updates/stable/0.2.0/package.tar.gz"));
            package[package.size() - 5] = char(package[package.size() - 5] ^ 0x20);
            QVERIFY(writeBytes(a.packagePath, package));
        }
        if (change == u"key") {
            const KeyPair other = freshKeyPair();
            a.publicKey = other.publicKey;
        }
        if (change == u"version")
            a.targetVersion = QStringLiteral("0.3.0");
        if (change == u"running")
            a.pid = ::getpid();
        const QByteArray before = treeDigest(_dir->path());
        const QString error = installError(a, o);
        QVERIFY2(error.startsWith(errorStart), qPrintable(error));
        QCOMPARE(treeDigest(_dir->path()), before);
        QVERIFY(_launched.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
