/*
 * Runs a real development server on a temporary data folder and checks over HTTP what it serves
 * for time-tracking administration: GPS locations, closed months, place search and map tiles. The
 * set-up signs in an owner and a plain member and takes the member's first company, which the
 * later requests name. Requests that need a sign-in go through DevServerProcess, while the search
 * and the tiles are fetched with a bare QNetworkAccessManager that sends no token. The location
 * test deletes what it creates, so the shared server ends up with its seeded list again.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace tst_devserver_timetracking_admin {

namespace {

const QString kPassword = QStringLiteral("demo-werkstatt");

// Gives an empty string for a missing key or a value that is no string, so a bad answer fails a
// comparison instead of throwing.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QStringList names(const Json &locations)
{
    QStringList out;
    for (const Json &location : locations)
        out << text(location, "name");
    return out;
}

} // namespace

class TestDevServerTimetrackingAdmin final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _ownerToken = _server->login(QStringLiteral("inhaber@demo.palvero.example"), kPassword);
        _memberToken = _server->login(QStringLiteral("jonas.keller@demo.palvero.example"), kPassword);
        QVERIFY(!_ownerToken.isEmpty() && !_memberToken.isEmpty());
        _companyId = text(_server->call("GET", QStringLiteral("company/list"), QByteArray(), _memberToken).body["companies"][0],
                          "company_id");
        QVERIFY(!_companyId.isEmpty());
    }

    void gpsLocationsAreSeededAndChangedByManagers()
    {
        const QString list = QStringLiteral("timetracking/gps_locations/list?company_id=") + _companyId;
        const Json seeded = _server->call("GET", list, QByteArray(), _memberToken).body["locations"];
        // The whole list is compared, order included, because the next checks pick places by
        // index: 1 is Lager Tempelhof, 2 is Werkstatt Kreuzberg.
        QCOMPARE(names(seeded), (QStringList{"Baustelle Mitte", "Lager Tempelhof", "Werkstatt Kreuzberg"}));
        QCOMPARE(seeded[2]["radius_m"], Json(150));
        // An inactive place is still listed, with its flag.
        QCOMPARE(seeded[1]["active"], Json(false));

        Json body{{"company_id", _companyId.toStdString()},
                  {"location", {{"name", " Halle 3 "}, {"latitude", 52.5}, {"longitude", 13.4}, {"radius_m", 80}, {"active", true}}}};
        // The member and the owner send the same body, so the 403 is due to the caller's role and
        // not to the data.
        QCOMPARE(_server->call("POST", QStringLiteral("timetracking/gps_locations/create"), body, _memberToken).status, 403);
        const DevReply created = _server->call("POST", QStringLiteral("timetracking/gps_locations/create"), body, _ownerToken);
        QCOMPARE(created.status, 200);
        // The blanks around " Halle 3 " are gone in the stored name.
        QCOMPARE(text(created.body, "name"), QStringLiteral("Halle 3"));
        QCOMPARE(text(created.body, "company_id"), _companyId);

        // Starts from the server's own answer, so the location carries the id by which the update
        // finds it.
        Json changed = created.body;
        changed["name"] = "Halle 4";
        changed["radius_m"] = 120;
        const DevReply updated = _server->call("POST", QStringLiteral("timetracking/gps_locations/update"),
                                               Json{{"company_id", _companyId.toStdString()}, {"location", changed}}, _ownerToken);
        QCOMPARE(updated.status, 200);
        QCOMPARE(updated.body["radius_m"], Json(120));
        QVERIFY(names(_server->call("GET", list, QByteArray(), _memberToken).body["locations"]).contains("Halle 4"));

        const DevReply removed = _server->call("POST", QStringLiteral("timetracking/gps_locations/delete"),
                                               Json{{"company_id", _companyId.toStdString()}, {"id", created.body["id"]}},
                                               _ownerToken);
        QCOMPARE(removed.status, 200);
        // Back to the three seeded places, which also shows that the update did not add a second
        // entry.
        QCOMPARE(_server->call("GET", list, QByteArray(), _memberToken).body["locations"].size(), 3u);
    }

    void badLocationsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("location");
        // Each row spoils one field: a name of blanks, a radius of zero, a latitude past 90, and a
        // number given as text.
        QTest::newRow("blank name") << QByteArray(R"({"name":"  ","latitude":1,"longitude":2,"radius_m":5})");
        QTest::newRow("radius 0") << QByteArray(R"({"name":"A","latitude":1,"longitude":2,"radius_m":0})");
        QTest::newRow("latitude 91") << QByteArray(R"({"name":"A","latitude":91,"longitude":2,"radius_m":5})");
        QTest::newRow("longitude text") << QByteArray(R"({"name":"A","latitude":1,"longitude":"2","radius_m":5})");
    }
    void badLocationsAreRefused()
    {
        QFETCH(QByteArray, location);
        const Json body{{"company_id", _companyId.toStdString()}, {"location", Json::parse(location.toStdString())}};
        QCOMPARE(_server->call("POST", QStringLiteral("timetracking/gps_locations/create"), body, _ownerToken).status, 400);
    }

    void closedMonthsComeNewestFirst()
    {
        const Json answer = _server->call("GET", QStringLiteral("timetracking/closing/settings/get?company_id=") + _companyId,
                                          QByteArray(), _ownerToken)
                                .body["closed_months"];
        QCOMPARE(answer.size(), 2u);
        // Turns a month into a running number, so that a change of year compares rightly: December
        // 2024 gives 24300 and January 2025 gives 24301.
        const auto key = [](const Json &m) { return m["year"].get<int>() * 12 + m["month"].get<int>(); };
        QVERIFY(key(answer[0]) > key(answer[1]));
        QVERIFY(!text(answer[0], "note").isEmpty() && !text(answer[1], "note").isEmpty());
    }

    void placeSearchNeedsNoToken()
    {
        QNetworkAccessManager network;
        // The query is in capitals while the hit must contain "Berlin", so the search has to
        // ignore case.
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/geocoder/search?format=jsonv2&q=BERLIN&limit=8&addressdetails=1")
                           .arg(_server->port()));
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
        // The spy is set up before the event loop runs again, so the finished signal cannot slip
        // past it.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const Json hits = Json::parse(reply->readAll().toStdString());
        QVERIFY(hits.is_array());
        QVERIFY(hits.size() >= 2 && hits.size() <= 8);
        QVERIFY(hits[0]["lat"].is_string() && hits[0]["lon"].is_string());
        QVERIFY(text(hits[0], "display_name").contains(QStringLiteral("Berlin")));
    }

    // Tiles of the picker's map: a PNG for a tile of the world, 404 for one outside it.
    void mapTilesAreServedWithinTheWorld_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        // Zoom 15 has 32768 columns; column 17604 begins at about 13.4 degrees east.
        QTest::newRow("Berlin at 15") << "/tiles/15/17604/10746.png" << 200;
        QTest::newRow("world at 0") << "/tiles/0/0/0.png" << 200;
        // Zoom 2 has columns 0 to 3, so 4 is the first one outside.
        QTest::newRow("column beyond the world") << "/tiles/2/4/0.png" << 404;
        // Column 0 and row 0 exist at any zoom, so it is the depth itself that is refused.
        QTest::newRow("too deep") << "/tiles/20/0/0.png" << 404;
        QTest::newRow("no png") << "/tiles/1/0/0" << 404;
    }
    void mapTilesAreServedWithinTheWorld()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QNetworkAccessManager network;
        const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(_server->port()) + path);
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        if (status == 200) {
            QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("image/png"));
            // The eight bytes every PNG begins with; the content type alone would not show that an
            // image was sent.
            QVERIFY(reply->readAll().startsWith("\x89PNG\r\n\x1a\n"));
        }
    }

private:
    // Declared before the server, so it is destroyed after it and the folder outlasts the process
    // using it.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QString _ownerToken;
    QString _memberToken;
    QString _companyId;
};

} // namespace tst_devserver_timetracking_admin

QTEST_GUILESS_MAIN(tst_devserver_timetracking_admin::TestDevServerTimetrackingAdmin)
#include "tst_devserver_timetracking_admin.moc"
