/*
 * Runs the update service against a development server process on the loopback address, once
 * without a release, once with a signed one per channel and once with a key file the server must
 * refuse. serviceFor() joins the two sides: the download address is built from the server's port,
 * so the server has to be started first, and the public key is read from the same test data folder
 * as the signing key given to the server. The server folders, the staging folder and the
 * executable path share one temporary directory.
 */
#include "tests/devserver/devserver_process.h"
#include "tests/support/task_helpers.h"
#include "update/update_service.h"
#include "utils/app_shutdown.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace palvero;

namespace {

const QString kKeyDir = QStringLiteral(PALVERO_TEST_DATA_DIR "/update/");

QByteArray testPublicKey()
{
    // A file that cannot be opened gives an empty key and no failure here. Trimming drops a line
    // break at the end of the file.
    QFile file(kKeyDir + QStringLiteral("test_signing_key.pub"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

} // namespace

class TestDevServerUpdate : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    AppShutdown _shutdown;

    std::shared_ptr<UpdateService> serviceFor(const DevServerProcess &server, const char *channel)
    {
        UpdateService::Options options;
        const QString base = QStringLiteral("http://127.0.0.1:%1/download").arg(server.port());
        const QByteArray key = testPublicKey();
        // The address and key are captured by value because the options may call this after
        // serviceFor() has returned and its locals are gone.
        options.source = [base, key] { return UpdateSource{base, key}; };
        options.buildVersion = QStringLiteral("0.1.0");
        options.stagingRoot = _dir.filePath(QStringLiteral("updates"));
        options.executablePath = _dir.filePath(QStringLiteral("build/palvero-hub"));
        options.shutdown = &_shutdown;
        return UpdateService::forChannel(QLatin1String(channel), {}, options);
    }

private Q_SLOTS:
    void offersNothingByDefault()
    {
        DevServerProcess server(_dir.filePath(QStringLiteral("plain")));
        QVERIFY(server.start());
        QString error;
        // The failure arrives as an empty result plus its text in error, so both are checked.
        QVERIFY(!QCoro::waitFor(test::caught(serviceFor(server, "stable")->checkForcedUpdateRequirement(false), &error)));
        QCOMPARE(error, QStringLiteral("Manifest HTTP 404: {\"error\":\"No release on this channel\"}"));
    }

    void signedReleaseIsAcceptedAndStaged_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("forced");
        QTest::newRow("stable") << "stable" << false;
        QTest::newRow("beta, mandatory") << "beta" << true;
    }
    void signedReleaseIsAcceptedAndStaged()
    {
        QFETCH(QString, channel);
        QFETCH(bool, forced);
        QStringList arguments{QStringLiteral("--update-version"), QStringLiteral("0.2.0"),
                              QStringLiteral("--update-signing-key"), kKeyDir + QStringLiteral("test_signing_key.secret")};
        if (forced)
            arguments << QStringLiteral("--update-forced");
        // The channel doubles as the folder name, so the two rows never share server data.
        DevServerProcess server(_dir.filePath(channel), arguments);
        QVERIFY(server.start());
        auto service = serviceFor(server, qPrintable(channel));
        QString error;
        const auto checked = QCoro::waitFor(test::caught(service->checkForcedUpdateRequirement(false), &error));
        QVERIFY2(checked, qPrintable(error));
        QVERIFY(checked->updateAvailable);
        QCOMPARE(checked->manifest.payload.version, QStringLiteral("0.2.0"));
        QCOMPARE(checked->manifest.payload.channel, channel);
        QCOMPARE(checked->manifest.payload.forced, forced);
        const auto staged = QCoro::waitFor(
            test::caught(service->stageUpdate(checked->manifest, checked->rawText, {}), &error));
        QVERIFY2(staged, qPrintable(error));
        QVERIFY(QFileInfo(staged->packageFile).size() > 0);
    }

    void refusesABadSigningKey()
    {
        QTemporaryFile key;
        QVERIFY(key.open());
        // Closing writes the buffered text to disk before the server reads it; the file itself
        // stays until key goes out of scope.
        key.write("bm90IGEga2V5");
        key.close();
        DevServerProcess server(_dir.filePath(QStringLiteral("bad")),
                                {QStringLiteral("--update-version"), QStringLiteral("0.2.0"),
                                 QStringLiteral("--update-signing-key"), key.fileName()});
        QVERIFY(!server.start());
    }
};

QTEST_GUILESS_MAIN(TestDevServerUpdate)
#include "tst_devserver_update.moc"
