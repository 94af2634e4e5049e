// The update source of a default build: the key table and the source rule compiled without the
// test channel, whatever the option of the build around them, with the development environment
// chosen. Such a build never asks the development server for a manifest, and with the release
// key it pins (none here) it accepts no manifest signed with any other key.
#include "api/backend_endpoints.h"
#include "update/update_config.h"
#include "update/update_keys.h"

#include <QtTest/QtTest>

using namespace palvero;

class TestUpdateDefaultBuild final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void developmentEnvironmentKeepsTheProductionSource_data()
    {
        QTest::addColumn<QUrl>("developmentApi");
        QTest::newRow("built-in development server") << BackendEndpoints::defaults().developmentApi;
        QTest::newRow("another local backend") << QUrl(QStringLiteral("http://127.0.0.1:41234/api/"));
    }
    void developmentEnvironmentKeepsTheProductionSource()
    {
        QFETCH(QUrl, developmentApi);
        QVERIFY(UpdateKeys::testKey().isEmpty());
        QCOMPARE(UpdateKeys::pinned(), QList<QByteArray>{});
        QVERIFY(PinnedUpdateKeys::ofBuild().test.isEmpty());

        BackendEndpoints endpoints = BackendEndpoints::defaults();
        endpoints.developmentApi = developmentApi;
        const UpdateSource chosen = UpdateSource::forEnvironment(false, endpoints);
        const UpdateSource production = UpdateSource::production();
        QCOMPARE(chosen.downloadBase, production.downloadBase);
        QVERIFY(chosen.downloadBase.startsWith(u"https://"));
        QVERIFY(!chosen.downloadBase.contains(developmentApi.authority()));
        // No key: a manifest from anywhere is refused like one whose signature does not verify.
        QVERIFY(chosen.publicKey.isEmpty());
        QVERIFY(!manifestUrlForChannel(QStringLiteral("stable"), chosen.downloadBase)
                     .toString()
                     .contains(developmentApi.authority()));
    }
};

QTEST_GUILESS_MAIN(TestUpdateDefaultBuild)
#include "tst_update_default_build.moc"
