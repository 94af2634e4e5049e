/*
 * Tests the state behind an appointment form: times, invitees, project and task choice, GPS
 * location, and the refusals before saving or booking. The form's take... methods change state as
 * they answer, granting a request or a preselection once, so the order of calls within a test
 * matters. For tasks the path is takeTaskLoad(), a filled cache, tasksLoaded(), then
 * takePreselection(). The last test leaves the form and drives the GPS locations view model
 * against a scripted HTTP backend.
 */
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/appointments/appointment_form_model.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"

#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::appointments;
using namespace palvero::test;

namespace {

// Builds a location as the form receives it. The name is decoded as UTF-8 because test names
// contain umlauts and ß; the ids are plain ASCII.
mervane_shared::TimeTrackingGpsLocation location(const char *id, const char *name, int radius, bool active)
{
    mervane_shared::TimeTrackingGpsLocation l;
    l.id = QString::fromLatin1(id);
    l.name = QString::fromUtf8(name);
    l.radiusM = radius;
    l.active = active;
    return l;
}

// The JSON counterpart of location(), as the backend would send it.
Json place(const char *id, const char *name, bool active)
{
    return {{"id", id},         {"company_id", "c1"}, {"name", name},     {"latitude", 52.5},
            {"longitude", 13.4}, {"radius_m", 150},   {"active", active}};
}

QStringList labels(const QList<GpsEntry> &entries)
{
    QStringList list;
    for (const GpsEntry &e : entries)
        list << e.label;
    return list;
}

// A local time on one fixed day, so tests differ only in the clock time and never depend on the
// current date.
QDateTime at(int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2026, 3, 5), QTime(hour, minute, second, ms));
}

} // namespace

class TestAppointmentFormModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void minutesAreCut_data()
    {
        QTest::addColumn<QDateTime>("in");
        QTest::addColumn<QDateTime>("out");
        QTest::newRow("toolbar at 10:17:42") << at(10, 17, 42, 512) << at(10, 17);
        QTest::newRow("dragged 14:15 kept") << at(14, 15) << at(14, 15);
        // 09:17:59 UTC becomes 10:17 local time, which assumes a zone one hour ahead of UTC. The
        // seconds are cut, not rounded up to 10:18.
        QTest::newRow("utc to local") << QDateTime(QDate(2026, 3, 5), QTime(9, 17, 59), Qt::UTC) << at(10, 17);
    }
    void minutesAreCut()
    {
        QFETCH(QDateTime, in);
        QFETCH(QDateTime, out);
        AppointmentFormModel form;
        form.setStart(in);
        QCOMPARE(form.start, out);
        // Equality alone would accept the same instant in UTC, so the time spec is checked
        // separately.
        QCOMPARE(form.start.timeSpec(), Qt::LocalTime);
    }

    // The order of first invitation is kept: inviting "b" again neither adds nor moves it.
    // setInvited() replaces the whole list and drops repeats in the same way.
    void inviteesAreAnOrderedSet()
    {
        AppointmentFormModel form;
        form.invite(QStringLiteral("b"));
        form.invite(QStringLiteral("a"));
        form.invite(QStringLiteral("b"));
        QCOMPARE(form.invited(), (QStringList{"b", "a"}));
        form.setInvited({"c", "a", "c"});
        QCOMPARE(form.invited(), (QStringList{"c", "a"}));
        form.uninvite(QStringLiteral("c"));
        QCOMPARE(form.invited(), QStringList{"a"});
    }

    void checksRunInOrder_data()
    {
        QTest::addColumn<bool>("invited");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("book");
        const QString noUser = QStringLiteral("Bitte mindestens einen Benutzer auswählen");
        const QString order = QStringLiteral("Ende muss nach Start liegen");
        const QString future = QStringLiteral("Einbuchen ist nur möglich, wenn das Ende nicht in der Zukunft liegt");
        // The start is 10:00, so both rules are broken. Saving reports the missing invitee first,
        // while booking does not look at invitees and reports the order of the times.
        QTest::newRow("nobody and bad times: nobody first") << false << at(9, 0) << noUser << order;
        QTest::newRow("end equal to start") << true << at(10, 0) << order << order;
        // The end at 13:00 lies after the 12:00 passed as the current time. That is fine for
        // saving but stops booking.
        QTest::newRow("end in the future") << true << at(13, 0) << QString() << future;
        QTest::newRow("fine") << true << at(11, 0) << QString() << QString();
    }
    void checksRunInOrder()
    {
        QFETCH(bool, invited);
        QFETCH(QDateTime, end);
        QFETCH(QString, save);
        QFETCH(QString, book);
        AppointmentFormModel form;
        form.setStart(at(10, 0));
        form.setEnd(end);
        if (invited)
            form.invite(QStringLiteral("u1"));
        QCOMPARE(form.invitedAndTimesRefusal().value_or(QString()), save);
        // The current time is an argument, which keeps the result independent of the clock.
        QCOMPARE(form.bookingRefusal(at(12, 0)).value_or(QString()), book);
    }

    void tasksAreAskedForOncePerChoice()
    {
        AppointmentFormModel form;
        // The cache starts with a task of another project, so a cache that is merely non-empty
        // must not count as loaded for p1.
        QList<TaskInfo> cache{{QStringLiteral("t9"), QStringLiteral("Anderes"), QStringLiteral("p9")}};
        QVERIFY(!form.takeTaskLoad(cache)); // no project
        form.setProject(QStringLiteral("p1"));
        // Granting the load also marks it as running, which is why the repeated call below gets
        // false.
        QVERIFY(form.takeTaskLoad(cache));
        QVERIFY(form.tasksLoading());
        QVERIFY(!form.takeTaskLoad(cache)); // the next build of the same choice
        form.tasksLoaded();
        // Added in reverse order of name, so finding "Aufmaß" first below shows that the project's
        // tasks are sorted and that the p9 task is left out.
        cache.append({QStringLiteral("t2"), QStringLiteral("Zuschnitt"), QStringLiteral("p1")});
        cache.append({QStringLiteral("t1"), QStringLiteral("Aufmaß"), QStringLiteral("p1")});
        QCOMPARE(form.tasksOfProject(cache).first().name, QStringLiteral("Aufmaß"));
        // Choosing the project again asks for nothing, because the cache now holds tasks for it.
        form.setProject(QStringLiteral("p1"));
        QVERIFY(!form.takeTaskLoad(cache)); // cached now
        // Without a project no tasks are offered, although the cache holds three.
        form.setProject(std::nullopt);
        QVERIFY(form.tasksOfProject(cache).isEmpty());
        QVERIFY(!form.taskId);
    }

    void theStoredTaskIsChosenOnceItsProjectsTasksAreCached()
    {
        AppointmentFormModel form;
        form.projectId = QStringLiteral("p1");
        form.pendingTaskId = QStringLiteral("t2");
        QList<TaskInfo> cache;
        QVERIFY(form.takeTaskLoad(cache));
        // As long as the cache has no tasks of p1, the stored task cannot be judged and stays
        // pending.
        QVERIFY(!form.takePreselection(cache));
        cache = {{QStringLiteral("t2"), QStringLiteral("Montage"), QStringLiteral("p1")}};
        form.tasksLoaded();
        QCOMPARE(form.takePreselection(cache), std::optional<QString>(QStringLiteral("t2")));
        QVERIFY(!form.takePreselection(cache)); // settled

        // Here tasks of p1 are already cached but the stored id is not among them, so nothing is
        // preselected, and a later growth of the cache does not change that.
        AppointmentFormModel gone;
        gone.projectId = QStringLiteral("p1");
        gone.pendingTaskId = QStringLiteral("t-deleted");
        QVERIFY(!gone.takePreselection(cache));
        cache.append({QStringLiteral("t2"), QStringLiteral("Montage"), QStringLiteral("p1")});
        QVERIFY(!gone.takePreselection(cache));
    }

    // A project id missing from the offered list yields no project instead of an id that the
    // choice could not show.
    void aProjectIsKeptOnlyWhenOffered()
    {
        const QList<ProjectInfo> projects{{QStringLiteral("p1"), QStringLiteral("Küche")}};
        QCOMPARE(AppointmentFormModel::knownProject(QStringLiteral("p1"), projects),
                 std::optional<QString>(QStringLiteral("p1")));
        QVERIFY(!AppointmentFormModel::knownProject(QStringLiteral("p2"), projects));
    }

    void gpsEntriesListActiveOnesAndTheStoredInactiveOne()
    {
        const QList<mervane_shared::TimeTrackingGpsLocation> locations{
            location("g3", "Werkstatt Lindenstraße", 150, true), location("g1", "Altes Lager", 100, false),
            location("g2", "Baustelle Kreuzberg", 300, true)};
        AppointmentFormModel form;
        // The inactive g1 is left out, and the other two come sorted by name, not in the order
        // given.
        QCOMPARE(labels(form.gpsEntries(locations)),
                 (QStringList{"Baustelle Kreuzberg (300 m)", "Werkstatt Lindenstraße (150 m)"}));
        form.gpsLocationId = QStringLiteral("g1");
        form.locationRequired = true;
        // The inactive location returns only because it is the stored choice. It stands last with
        // a suffix, although its name would sort first.
        QCOMPARE(labels(form.gpsEntries(locations)).last(), QStringLiteral("Altes Lager (100 m) (inaktiv)"));
        // Clearing the location also clears the requirement, so the form cannot demand a location
        // it does not have.
        form.setGpsLocation(std::nullopt);
        QVERIFY(!form.locationRequired);
    }

    void theGpsListIsAskedForOncePerOpening()
    {
        AppointmentFormModel form;
        // A request turned down while busy does not use up the single one allowed, so the next
        // call still succeeds.
        QVERIFY(!form.takeGpsRefresh(true, true)); // busy
        QVERIFY(form.takeGpsRefresh(true, false));
        // Without this limit a failing load would be asked for again and again while the list
        // stays empty.
        QVERIFY(!form.takeGpsRefresh(true, false)); // still empty after a failed load
        QVERIFY(!AppointmentFormModel().takeGpsRefresh(false, false));
    }

    void gpsRefreshReplacesTheListOnSuccessOnly()
    {
        MessengerTestEngine engine;
        // Built on the engine's API, so it is declared after the engine and thereby destroyed
        // before it.
        TimetrackingGpsLocationsViewModel vm(&engine.context->api());
        QSignalSpy changed(&vm, &ChangeNotifier::changed);
        // The reply is out of name order and contains a string among the objects. The checks below
        // expect the string to be skipped, the rest sorted by name, and the inactive place kept.
        engine.backend.on("GET", "/api/timetracking/gps_locations/list",
                          reply(200, Json{{"locations",
                                           {place("g2", "Baustelle", true), place("g1", "Altes Lager", false),
                                            "kein Objekt"}}}));
        // Runs the event loop until the refresh has ended, so the checks after it see the final
        // state.
        QVERIFY(QCoro::waitFor(finished(vm.refresh(QStringLiteral("c 1")))));
        // The blank in the company id must arrive percent-encoded in the query.
        QCOMPARE(engine.backend.requests().last().target, QByteArray("/api/timetracking/gps_locations/list?company_id=c%201"));
        QCOMPARE(vm.locations().size(), 2);
        QCOMPARE(vm.locations().first().name, QStringLiteral("Altes Lager"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!vm.busy());
        // From here the same route answers with an error. The two places loaded before must
        // survive it, and changed must not be emitted again.
        engine.backend.on("GET", "/api/timetracking/gps_locations/list", reply(500, Json{{"error", "x"}}));
        QVERIFY(QCoro::waitFor(finished(vm.refresh(QStringLiteral("c1")))));
        QCOMPARE(vm.locations().size(), 2);
        QCOMPARE(changed.count(), 1);
    }
};

// A QCoreApplication is enough here: it supplies the event loop that waiting for the refresh
// needs.
QTEST_GUILESS_MAIN(TestAppointmentFormModel)
#include "tst_appointment_form_model.moc"
