/*
 * Tests a view model that keeps a company's GPS locations, and a picker that searches places by
 * name, against a fake HTTP backend. Requests travel through the real clients to that backend, so
 * paths, headers and bodies can be checked as well as the resulting state. The picker waits on a
 * fake clock, which moves only when a test advances it; network answers still arrive through the
 * event loop, hence the QTRY checks. Every test starts with fresh objects, and they are torn down
 * with users before the things they use.
 */
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"
#include "viewmodels/timetracking_admin/gps_location_picker_model.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace tst_gps_locations_and_picker {

using namespace palvero;
using namespace palvero::test;

namespace {

// The radius is a Json value rather than a number, so a test can send one of the wrong type, such
// as the text "100".
Json place(const char *id, const char *name, double latitude = 52.520008, double longitude = 13.404954,
           Json radius = 100, bool active = true)
{
    return {{"id", id},         {"company_id", "c1"},    {"name", name}, {"latitude", latitude},
            {"longitude", longitude}, {"radius_m", radius}, {"active", active}};
}

QStringList names(const QList<mervane_shared::TimeTrackingGpsLocation> &list)
{
    QStringList out;
    for (const auto &location : list)
        out << location.name;
    return out;
}

// Builds a search answer whose latitudes count up from 51, as texts, so a latitude tells which hit
// was taken: the third one has "53". The longitude is 10.5 throughout.
Json hits(std::initializer_list<const char *> names)
{
    Json array = Json::array();
    int n = 0;
    for (const char *name : names) {
        ++n;
        array.push_back({{"display_name", name}, {"lat", QString::number(50 + n).toStdString()}, {"lon", "10.5"}});
    }
    return array;
}

const QByteArray kSearch = "/geocoder/search";

// Wraps the removal in a task with a bool result, so that its failure text can be caught in the
// same way as for create and update. The view model must outlive the task.
QCoro::Task<bool> removed(TimetrackingGpsLocationsViewModel *vm)
{
    co_await vm->remove(QStringLiteral("c1"), QStringLiteral("a"));
    co_return true;
}

} // namespace


class TestGpsLocationsAndPicker final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        // The view model works on the engine's API object through a pointer, so the engine has to
        // exist first.
        _vm = std::make_unique<TimetrackingGpsLocationsViewModel>(&_engine->context->api());
        // The geocoder gets the address of the same fake backend under its own path, so its
        // requests are recorded next to those of the API.
        QUrl base = _engine->backend.httpBase();
        base.setPath(QStringLiteral("/geocoder"));
        _geocoder = std::make_unique<GeocoderClient>(base);
    }
    void cleanup()
    {
        // The picker goes first because it was built on the geocoder and on the engine's clock and
        // log; the engine goes last.
        _picker.reset();
        _geocoder.reset();
        _vm.reset();
        _engine.reset();
    }

    void changesSendTheirBodiesAndKeepTheNameOrder()
    {
        FakeBackend &backend = _engine->backend;
        // The entry that is no object is skipped without failing the list.
        backend.on("GET", "/api/timetracking/gps_locations/list",
                   reply(200, Json{{"locations", {place("b", "baustelle"), place("z", "Zentrale"), "kein Objekt"}}}));
        QVERIFY(QCoro::waitFor(finished(_vm->refresh(QStringLiteral("c1")))));
        // Names are ordered by character code, so the capital in "Zentrale" puts it before
        // "baustelle".
        QCOMPARE(names(_vm->locations()), (QStringList{"Zentrale", "baustelle"}));

        backend.on("POST", "/api/timetracking/gps_locations/create", reply(200, place("a", "Atelier", 52.1, 13.2, 150)));
        QSignalSpy changed(_vm.get(), &ChangeNotifier::changed);
        const auto created = QCoro::waitFor(caught(_vm->create(QStringLiteral("c1"), QStringLiteral("Atelier"), 52.1, 13.2, 150, false)));
        QVERIFY(created);
        // Compared byte for byte: the order of the keys counts, and a new location is sent without
        // an id.
        QCOMPARE(backend.lastRequest().body,
                 QByteArray(R"({"company_id":"c1","location":{"name":"Atelier","latitude":52.1,"longitude":13.2,"radius_m":150,"active":false}})"));
        QCOMPARE(names(_vm->locations()), (QStringList{"Atelier", "Zentrale", "baustelle"}));
        QVERIFY(changed.count() >= 3); // busy on, the new list, busy off
        QVERIFY(!_vm->busy());

        // The answer's name wins and moves the entry to its place.
        backend.on("POST", "/api/timetracking/gps_locations/update", reply(200, place("a", "zuletzt")));
        // This is a copy, still named "Atelier", so the new name in the list can only come from
        // the answer. The shared id "a" ties the answer to its entry.
        auto location = _vm->locations().first();
        location.createdAt = mervane_shared::Timestamp::fromUtc(QDate(2026, 1, 2), QTime(3, 4, 5));
        QVERIFY(QCoro::waitFor(caught(_vm->update(QStringLiteral("c1"), location))));
        QCOMPARE(backend.lastRequest().json()["location"]["id"], Json("a"));
        // Timestamps go out in UTC with milliseconds; one that is not set is left out of the body
        // rather than sent as null.
        QCOMPARE(backend.lastRequest().json()["location"]["created_at"], Json("2026-01-02T03:04:05.000Z"));
        QVERIFY(!backend.lastRequest().json()["location"].contains("updated_at"));
        QCOMPARE(names(_vm->locations()), (QStringList{"Zentrale", "baustelle", "zuletzt"}));

        backend.on("POST", "/api/timetracking/gps_locations/delete", reply(200, Json{{"ok", true}}));
        QVERIFY(QCoro::waitFor(finished(_vm->remove(QStringLiteral("c1"), QStringLiteral("z")))));
        // The last request is the deletion itself, so the list drops the entry on its own without
        // being fetched again.
        QCOMPARE(backend.lastRequest().body, QByteArray(R"({"company_id":"c1","id":"z"})"));
        QCOMPARE(names(_vm->locations()), (QStringList{"baustelle", "zuletzt"}));
    }

    // The text under "error" is used if there is one; otherwise each operation has its own
    // fallback, also when the answer explains itself under another key such as "detail". A body
    // that is not JSON is reported with its status instead.
    void failedChangesKeepTheListAndSayWhy_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("create, server error") << "create" << reply(400, Json{{"error", "name is blank"}})
                                              << "Exception: name is blank";
        QTest::newRow("create, no error text") << "create" << reply(500, Json::object()) << "Exception: Create failed";
        QTest::newRow("update") << "update" << reply(409, Json{{"detail", "x"}}) << "Exception: Update failed";
        QTest::newRow("delete") << "delete" << reply(403, Json::object()) << "Exception: Delete failed";
        QTest::newRow("not an object") << "delete" << replyRaw(500, "<html>") << "Reply is not JSON (status 500)";
    }
    void failedChangesKeepTheListAndSayWhy()
    {
        QFETCH(QString, operation);
        QFETCH(FakeReply, answer);
        QFETCH(QString, error);
        _engine->backend.on("GET", "/api/timetracking/gps_locations/list", reply(200, Json{{"locations", {place("a", "A")}}}));
        QVERIFY(QCoro::waitFor(finished(_vm->refresh(QStringLiteral("c1")))));
        // The default reply answers whatever has no route of its own, so one row can serve any of
        // the three operations.
        _engine->backend.setDefaultReply(answer);
        QString failure;
        if (operation == u"create")
            QVERIFY(!QCoro::waitFor(caught(_vm->create(QStringLiteral("c1"), QStringLiteral("B"), 1, 2, 3, true), &failure)));
        else if (operation == u"update")
            QVERIFY(!QCoro::waitFor(caught(_vm->update(QStringLiteral("c1"), _vm->locations().first()), &failure)));
        else
            QVERIFY(!QCoro::waitFor(caught(removed(_vm.get()), &failure)));
        QCOMPARE(failure, error);
        // A change is not shown ahead of the server's answer: the entry is still there after a
        // failed removal, and the busy flag is off again.
        QCOMPARE(names(_vm->locations()), QStringList{"A"});
        QVERIFY(!_vm->busy());
    }

    // An object with a field of the wrong type fails the whole refresh, unlike an entry that is no
    // object at all. A refused request does not raise, yet in every row the earlier list stays.
    void refreshIsStrictAboutWhatItKeeps_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<bool>("raises");
        QTest::newRow("malformed element") << reply(200, Json{{"locations", {place("b", "B", 1, 2, "100")}}}) << true;
        QTest::newRow("body no object") << reply(200, Json::array()) << true;
        QTest::newRow("refused") << reply(500, Json{{"error", "x"}}) << false;
    }
    void refreshIsStrictAboutWhatItKeeps()
    {
        QFETCH(FakeReply, answer);
        QFETCH(bool, raises);
        _engine->backend.on("GET", "/api/timetracking/gps_locations/list", reply(200, Json{{"locations", {place("a", "A")}}}));
        QVERIFY(QCoro::waitFor(finished(_vm->refresh(QStringLiteral("c1")))));
        _engine->backend.on("GET", "/api/timetracking/gps_locations/list", answer);
        // The spy starts after the first refresh, so the count of 0 speaks for the second one
        // alone.
        QSignalSpy changed(_vm.get(), &ChangeNotifier::changed);
        QCOMPARE(QCoro::waitFor(finished(_vm->refresh(QStringLiteral("c1")))), !raises);
        QCOMPARE(names(_vm->locations()), QStringList{"A"});
        QCOMPARE(changed.count(), 0);
    }

    // Every change of the text restarts a wait of 350 ms. Had the second text not restarted it,
    // the request would have gone out 50 ms later; instead nothing is sent after 349 ms, and the
    // next millisecond sends it.
    void typingInBurstsSendsOneRequest()
    {
        makePicker();
        _engine->backend.on("GET", kSearch, reply(200, hits({"Berlin, Deutschland"})));
        _picker->setSearchText(QStringLiteral("Ber"));
        _engine->clock->advanceMs(300);
        _picker->setSearchText(QStringLiteral(" Berlin "));
        _engine->clock->advanceMs(349);
        QCOMPARE(_engine->backend.requests().size(), 0);
        _engine->clock->advanceMs(1);
        QTRY_COMPARE(_picker->results().size(), 1);
        const QList<RecordedRequest> sent = _engine->backend.requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().target, QByteArray("/geocoder/search?format=jsonv2&q=Berlin&limit=8&addressdetails=1"));
        QCOMPARE(sent.first().header("User-Agent"), QByteArray("works.palvero.hub (Mervane)"));
        QCOMPARE(sent.first().header("Accept-Language"), QByteArray("de"));
        // The geocoder is a separate service, so the user's token must not travel with the search.
        QVERIFY(!sent.first().hasHeader("Authorization"));
        QVERIFY(!_picker->searching());

        // A blank text clears the old results once the wait is over, and sends no request.
        _picker->setSearchText(QStringLiteral("   "));
        _engine->clock->advanceMs(350);
        QVERIFY(_picker->results().isEmpty());
        QCOMPARE(_engine->backend.requests().size(), 1);
    }

    // The first search is held at the backend while the second is answered. When the first answer
    // arrives late, it must not replace the newer results.
    void onlyTheNewestSearchIsShown()
    {
        makePicker();
        ReplyHandle slow = _engine->backend.on("GET", kSearch, reply(200, hits({"Alt"})).held());
        _engine->backend.on("GET", kSearch, reply(200, hits({"Neu"})));
        _picker->setSearchText(QStringLiteral("a"));
        _picker->searchNow();
        // The second search may start only when the first has reached the backend; otherwise it
        // could be the one that takes the held answer.
        QTRY_VERIFY(slow.isWaiting());
        _picker->setSearchText(QStringLiteral("b"));
        _picker->searchNow();
        QTRY_COMPARE(_picker->results().size(), 1);
        QCOMPARE(_picker->results().first().displayName, QStringLiteral("Neu"));
        slow.release();
        QTRY_COMPARE(slow.matchCount(), 1);
        // Waiting until no search is under way makes sure that the late answer has been dealt
        // with, so the check below could notice it overwriting the list.
        QTRY_COMPARE(_geocoder->searchesUnderWay(), 0);
        QCOMPARE(_picker->results().first().displayName, QStringLiteral("Neu"));
        QVERIFY(!_picker->searching());
    }

    void failedSearchesSayWhy_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("429") << reply(429, Json::array()) << "Suche fehlgeschlagen: Exception: HTTP 429";
        QTest::newRow("object") << reply(200, Json::object()) << "Suche fehlgeschlagen: Exception: Unerwartete Antwort";
        QTest::newRow("name no text") << reply(200, Json::array({Json{{"display_name", 5}}}))
                                      << "Suche fehlgeschlagen: \"display_name\" is not a text";
    }
    void failedSearchesSayWhy()
    {
        QFETCH(FakeReply, answer);
        QFETCH(QString, error);
        makePicker();
        // A successful search comes first, so that the empty list at the end shows results being
        // cleared and not merely missing.
        _engine->backend.on("GET", kSearch, reply(200, hits({"Vorher"})));
        _picker->setSearchText(QStringLiteral("x"));
        _picker->searchNow();
        QTRY_COMPARE(_picker->results().size(), 1);
        _engine->backend.on("GET", kSearch, answer);
        // The text is unchanged, but an explicit search is sent all the same.
        _picker->searchNow();
        QTRY_COMPARE(_picker->error(), std::optional(error));
        QVERIFY(_picker->results().isEmpty());
        QVERIFY(!_picker->searching());
        // Choosing a point takes the old search error off the screen.
        _picker->setSelected({1, 2});
        QVERIFY(!_picker->error());
    }

    void pickResultLabelsWithTheFirstHit()
    {
        makePicker();
        // Without a given point the picker starts at fixed coordinates, with no label and at zoom
        // 13.
        GpsPickResult start = _picker->pickResult();
        QCOMPARE(start.latitude, 51.165691);
        QCOMPARE(start.longitude, 10.451526);
        QVERIFY(!start.label);
        QCOMPARE(_picker->startZoom(), 13.0);

        Json answer = hits({"Erster", "Zweiter", "Dritter"});
        // A hit without a latitude is kept with 0 in its place, while one with an empty name is
        // dropped: five are sent and four arrive.
        answer.push_back({{"display_name", "Ohne Breite"}, {"lon", "7.25"}});
        answer.push_back({{"display_name", ""}, {"lat", "1"}, {"lon", "1"}});
        _engine->backend.on("GET", kSearch, reply(200, answer));
        _picker->setSearchText(QStringLiteral("e"));
        _picker->searchNow();
        QTRY_COMPARE(_picker->results().size(), 4);
        QCOMPARE(_picker->results()[3].latitude, 0.0);
        QCOMPARE(_picker->results()[3].longitude, 7.25);
        // With an index this call chooses a hit and says whether it worked; without one it returns
        // the chosen point.
        QVERIFY(_picker->pickResult(2));
        const GpsPickResult third = _picker->pickResult();
        QCOMPARE(third.latitude, 53.0);
        // The label comes from the first hit even though the third was chosen, so point and label
        // may belong to different hits.
        QCOMPARE(third.label, std::optional(QStringLiteral("Erster")));
    }

    // Both coordinates are needed for a starting point. With just one, the picker falls back
    // entirely, and the given 52.5 is not used.
    void aGivenPointStartsCloser()
    {
        GpsLocationPickerModel picker(*_geocoder, *_engine->clock, _engine->context->log(), 52.5, 13.4);
        QCOMPARE(picker.startZoom(), 15.0);
        QCOMPARE(picker.selected().latitude, 52.5);
        GpsLocationPickerModel half(*_geocoder, *_engine->clock, _engine->context->log(), 52.5, std::nullopt);
        QCOMPARE(half.startZoom(), 13.0);
        QCOMPARE(half.selected().latitude, 51.165691);
    }

private:
    void makePicker()
    {
        _picker = std::make_unique<GpsLocationPickerModel>(*_geocoder, *_engine->clock, _engine->context->log(),
                                                           std::nullopt, std::nullopt);
    }

    // Members are destroyed in reverse order, so this order too lets the picker go before the
    // geocoder, and the engine last.
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<TimetrackingGpsLocationsViewModel> _vm;
    std::unique_ptr<GeocoderClient> _geocoder;
    std::unique_ptr<GpsLocationPickerModel> _picker;
};

} // namespace tst_gps_locations_and_picker

QTEST_GUILESS_MAIN(tst_gps_locations_and_picker::TestGpsLocationsAndPicker)
#include "tst_gps_locations_and_picker.moc"
