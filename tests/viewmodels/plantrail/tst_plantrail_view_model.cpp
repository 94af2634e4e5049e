/*
 * Drives a PlantrailViewModel against a fake backend and checks which space and project stay
 * selected, what the per-space cache holds and how many requests go out. A case queues its replies
 * first and then calls the model. Replies for the same path are used in the order they were
 * queued. A held reply stops a load halfway, so the case can check the busy state or start
 * something else before releasing it. The engine is rebuilt for each case, so no replies or
 * request counts carry over.
 */
#include "tests/viewmodels/plantrail/plantrail_test_engine.h"

#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::test;

namespace {

FakeReply spaces(std::initializer_list<const char *> ids)
{
    // Starting from Json::array() matters for the empty case: a default Json is null, and with no
    // ids it would be sent as null instead of [].
    Json list = Json::array();
    for (const char *id : ids)
        list.push_back({{"id", id}, {"name", std::string("Space ") + id}});
    return reply(200, Json{{"spaces", list}});
}

FakeReply projects(std::initializer_list<const char *> ids)
{
    Json list = Json::array();
    for (const char *id : ids)
        list.push_back({{"id", id}});
    return reply(200, Json{{"projects", list}});
}

const FakeReply kNoColumns = reply(200, Json{{"columns", Json::array()}});

QStringList ids(const PlantrailMaps &maps)
{
    QStringList out;
    for (const PlantrailMap &map : maps)
        out.append(map.trimmedId());
    return out;
}

} // namespace

// Qt Test runs init() before and cleanup() after each of the other private slots, which are the
// cases.
class TstPlantrailViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { _engine = std::make_unique<PlantrailTestEngine>(); }
    void cleanup() { _engine.reset(); }

    void refreshNeedsACompanyAndRunsOnce()
    {
        _engine->session().setSelectedCompany(std::nullopt);
        PlantrailViewModel &model = _engine->makeViewModel();
        QCoro::waitFor(model.refresh());
        QCOMPARE(model.error(), std::optional<QString>(QStringLiteral("Keine Firma ausgewählt.")));
        QVERIFY(!model.isBusy());
        QCOMPARE(_engine->backend.requests().size(), 0);

        // Selecting a company loads its spaces at once; nothing else starts while that runs.
        ReplyHandle held =
            _engine->backend.on("GET", api("plantrail/spaces/list"), spaces({}).held());
        // No refresh() is called here: the model reacts to the session change, and the request
        // reaches the backend through the event loop.
        _engine->selectCompany(0);
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(model.isBusy());
        QVERIFY(!model.error());
        // Both calls must return while the spaces answer is still held. If either waited for the
        // running load, waitFor() would never come back, because release() stands after it.
        QCoro::waitFor(model.refresh());
        QCoro::waitFor(model.refreshCompanyUsers());
        held.release();
        QTRY_VERIFY(!model.isBusy());
        // One request covers everything so far: the load started by the company change. The two
        // calls made meanwhile added none, and an empty space list leaves no space whose columns
        // or projects could be asked for.
        QCOMPARE(_engine->backend.requests().size(), 1);
        QCOMPARE(queryValue(_engine->backend.lastRequest(), "company_id"), QByteArray(kCompanyA));
        QVERIFY(!model.isBusy());
        QVERIFY(!model.selectedSpaceId());
        QVERIFY(!model.error());
    }

    // Walks one model through four refreshes. A space or project stays selected while its id is in
    // the new list; a lost space is replaced by the first in the list, a lost project by none.
    void refreshKeepsOrReplacesTheSelection()
    {
        PlantrailViewModel &model = _engine->makeViewModel();
        FakeBackend &backend = _engine->backend;
        backend.on("GET", api("plantrail/spaces/list"), spaces({"s1", "s2"}));
        backend.on("GET", api("plantrail/columns/list"), kNoColumns.repeated());
        backend.on("GET", api("plantrail/projects/list"), projects({"p1"}));
        QCoro::waitFor(model.refresh());
        QCOMPARE(model.selectedSpaceId(), std::optional<QString>(QStringLiteral("s1")));

        backend.on("GET", api("plantrail/projects/list"), projects({"p7", "p8"}));
        QCoro::waitFor(model.setSelectedSpaceId(QStringLiteral("s2")));
        backend.on("GET", api("plantrail/board/tasks"),
                   reply(200, Json{{"tasks", maps({{{"id", "t1"}}})}}));
        QCoro::waitFor(model.setSelectedProjectId(QStringLiteral(" p8 ")));
        QCOMPARE(model.selectedProjectId(), std::optional<QString>(QStringLiteral("p8")));
        QCOMPARE(ids(model.tasks()), QStringList{QStringLiteral("t1")});

        // Still there: space and project stay.
        backend.on("GET", api("plantrail/spaces/list"), spaces({"s1", "s2"}));
        backend.on("GET", api("plantrail/projects/list"), projects({"p7", "p8"}));
        // The answer now holds t2 in place of t1, so the check below can tell a fresh task load
        // from a list that was merely left alone.
        backend.on("GET", api("plantrail/board/tasks"),
                   reply(200, Json{{"tasks", maps({{{"id", "t2"}}})}}));
        QCoro::waitFor(model.refresh());
        QCOMPARE(model.selectedSpaceId(), std::optional<QString>(QStringLiteral("s2")));
        QCOMPARE(ids(model.tasks()), QStringList{QStringLiteral("t2")});

        // The project went: no project, no tasks.
        backend.on("GET", api("plantrail/spaces/list"), spaces({"s1", "s2"}));
        backend.on("GET", api("plantrail/projects/list"), projects({"p7"}));
        QCoro::waitFor(model.refresh());
        QVERIFY(!model.selectedProjectId());
        QVERIFY(model.tasks().isEmpty());

        // The space went: the first one is chosen.
        backend.on("GET", api("plantrail/spaces/list"), spaces({"s3", "s1"}));
        backend.on("GET", api("plantrail/projects/list"), projects({}));
        QCoro::waitFor(model.refresh());
        // s2 is gone and s3 stands first, so s3 is taken even though s1, selected at the start, is
        // in the list too.
        QCOMPARE(model.selectedSpaceId(), std::optional<QString>(QStringLiteral("s3")));
        QCOMPARE(queryValue(backend.lastRequest(), "space_id"), QByteArray("s3"));
    }

    void lateTaskListOfAnotherProjectIsDropped()
    {
        PlantrailViewModel &model = _engine->makeViewModel();
        openBoard(*_engine, model, Json::array());
        FakeBackend &backend = _engine->backend;
        // The held answer is queued first and so goes to project A; the next one goes to B. A's
        // tasks then arrive after B's and must not overwrite them.
        ReplyHandle late = backend.on("GET", api("plantrail/board/tasks"),
                                      reply(200, Json{{"tasks", maps({{{"id", "a1"}}})}}).held());
        backend.on("GET", api("plantrail/board/tasks"),
                   reply(200, Json{{"tasks", maps({{{"id", "b1"}}})}}));
        auto selectA = model.setSelectedProjectId(QStringLiteral("A"));
        // A's request has to be in before B is selected. Otherwise B's request could take the held
        // answer, and waiting for B would not end.
        QTRY_VERIFY(late.isWaiting());
        QCoro::waitFor(model.setSelectedProjectId(QStringLiteral("B")));
        QCOMPARE(ids(model.tasks()), QStringList{QStringLiteral("b1")});
        late.release();
        QCoro::waitFor(std::move(selectA));
        QCOMPARE(ids(model.tasks()), QStringList{QStringLiteral("b1")});

        // A blank project clears the board.
        QCoro::waitFor(model.setSelectedProjectId(QStringLiteral("  ")));
        QVERIFY(!model.selectedProjectId());
        QVERIFY(model.tasks().isEmpty());
    }

    // Follows the cache kept per space through three outcomes: loaded, refused and failed. Its
    // errors are stored per space and stay apart from model.error(). Ids are trimmed, so " s1 "
    // and "s1" share one entry.
    void perSpaceCacheLoadsOnce()
    {
        PlantrailViewModel &model = _engine->makeViewModel();
        FakeBackend &backend = _engine->backend;
        ReplyHandle held =
            backend.on("GET", api("plantrail/projects/list"), projects({"p1"}).held());
        auto first = model.loadProjectsForSpace(QStringLiteral(" s1 "));
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(model.isProjectsForSpaceLoading(QStringLiteral("s1")));
        QCoro::waitFor(model.loadProjectsForSpace(QStringLiteral("s1")));
        // Even a forced load starts no second request while one for the same space is under way;
        // the count of 1 below depends on it.
        QCoro::waitFor(model.loadProjectsForSpace(QStringLiteral("s1"), true));
        held.release();
        QCoro::waitFor(std::move(first));
        QCOMPARE(ids(model.projectsForSpace(QStringLiteral("s1"))),
                 QStringList{QStringLiteral("p1")});
        QCOMPARE(_engine->requestsTo("GET", "plantrail/projects/list").size(), 1);

        // A refused load caches an empty entry: no error, and no second request unless forced.
        backend.on("GET", api("plantrail/projects/list"), reply(403, Json{{"error", "forbidden"}}));
        QCoro::waitFor(model.loadProjectsForSpace(QStringLiteral("s2")));
        QCoro::waitFor(model.loadProjectsForSpace(QStringLiteral("s2")));
        // The entry itself is looked up because projectsForSpace() gives an empty list for a space
        // without an entry as well, as the s3 check further down shows.
        QVERIFY(model.projectsBySpace().entries.contains(QStringLiteral("s2")));
        QVERIFY(!model.projectsForSpaceError(QStringLiteral("s2")));
        // The total is 2: one request for s1 and one for s2. The second call for s2 was answered
        // from the empty entry.
        QCOMPARE(_engine->requestsTo("GET", "plantrail/projects/list").size(), 2);

        // A failing load leaves no entry, so the next call tries again.
        backend.on("GET", api("plantrail/projects/list"),
                   replyRaw(502, "<html>Bad gateway</html>"));
        backend.on("GET", api("plantrail/projects/list"), projects({"p9"}));
        QCoro::waitFor(model.loadProjectsForSpace(QStringLiteral("s3")));
        QVERIFY(model.projectsForSpaceError(QStringLiteral("s3"))
                    ->startsWith(u"Exception: Unreadable server answer"));
        QVERIFY(model.projectsForSpace(QStringLiteral("s3")).isEmpty());
        QVERIFY(!model.isProjectsForSpaceLoading(QStringLiteral("s3")));
        QCoro::waitFor(model.loadProjectsForSpace(QStringLiteral("s3")));
        QCOMPARE(ids(model.projectsForSpace(QStringLiteral("s3"))),
                 QStringList{QStringLiteral("p9")});
        QVERIFY(!model.projectsForSpaceError(QStringLiteral("s3")));
        QVERIFY(!model.error());
    }

    // A new company drops the old one's state and answers and loads once; a new user record of
    // the same user and company (as after saving the sidebar) changes nothing.
    void companySwitchStartsOver()
    {
        PlantrailViewModel &model = _engine->makeViewModel();
        FakeBackend &backend = _engine->backend;
        backend.on("GET", api("plantrail/spaces/list"), spaces({"s1"}));
        backend.on("GET", api("plantrail/columns/list"), kNoColumns);
        backend.on("GET", api("plantrail/projects/list"), projects({"p1"}));
        QCoro::waitFor(model.refresh());
        backend.on("GET", api("plantrail/board/tasks"),
                   reply(200, Json{{"tasks", maps({{{"id", "t1"}}})}}));
        QCoro::waitFor(model.setSelectedProjectId(QStringLiteral("p1")));
        backend.on("GET", api("plantrail/spaces/workload"),
                   reply(200, Json{{"by_column", {{"a", 1}}}}));
        QCoro::waitFor(model.loadWorkloadForSpace(QStringLiteral("s1")));
        // This load begins under the first company and is still open when the company changes.
        // Waiting until it is at the backend makes sure that it takes this answer and not the "np"
        // list queued later.
        ReplyHandle oldAnswer =
            backend.on("GET", api("plantrail/projects/list"), projects({"old"}).held());
        auto loading = model.loadProjectsForSpace(QStringLiteral("s1"));
        QTRY_VERIFY(oldAnswer.isWaiting());

        mervane_shared::User sameUser = *_engine->session().user();
        sameUser.lastname = QStringLiteral("Lovelace");
        _engine->session().setUser(sameUser);
        QCOMPARE(model.selectedProjectId(), std::optional<QString>(QStringLiteral("p1")));
        QCOMPARE(model.tasks().size(), 1);

        // The new company's answers are queued before the switch because selectCompany() sets off
        // the load without a further call.
        ReplyHandle newSpaces =
            backend.on("GET", api("plantrail/spaces/list"), spaces({"n1"}).held());
        backend.on("GET", api("plantrail/columns/list"), kNoColumns);
        backend.on("GET", api("plantrail/projects/list"), projects({"np"}));
        QSignalSpy changed(&model, &ChangeNotifier::changed);
        _engine->selectCompany(1);
        QVERIFY(changed.count() >= 1);
        // These checks run straight after selectCompany(), before any wait, so the old state has
        // to be gone before the new spaces arrive.
        QVERIFY(!model.selectedSpaceId());
        QVERIFY(!model.selectedProjectId());
        QVERIFY(model.spaces().isEmpty());
        QVERIFY(model.tasks().isEmpty());
        QVERIFY(model.workloadBySpace().entries.isEmpty());
        QVERIFY(model.projectsBySpace().loading.isEmpty());
        QTRY_VERIFY(newSpaces.isWaiting());
        QVERIFY(model.isBusy());

        oldAnswer.release();
        QCoro::waitFor(std::move(loading));
        QVERIFY(model.projectsBySpace().entries.isEmpty());
        newSpaces.release();
        QTRY_COMPARE(model.selectedSpaceId(), std::optional<QString>(QStringLiteral("n1")));
        QTRY_VERIFY(!model.isBusy());
        QCOMPARE(ids(model.projects()), QStringList{QStringLiteral("np")});
        const auto spaceLists = _engine->requestsTo("GET", "plantrail/spaces/list");
        QCOMPARE(spaceLists.size(), 2);
        QCOMPARE(queryValue(spaceLists.last(), "company_id"), QByteArray(kCompanyB));
    }

    void sidebarSaveKeepsTheSelection()
    {
        // The stored preferences hold a second section, "home", and a second plantrail key. The
        // save must send "collapsed" along unchanged and leave "home" out of the request.
        mervane_shared::User user = *_engine->session().user();
        user.preferences = mervane_shared::UserPreferences(
            QString::fromLatin1(kUserId),
            Json{{"plantrail", {{"collapsed", true}, {"sidebar_hidden_items", {"z"}}}},
                 {"home", {{"x", 1}}}});
        _engine->session().setUser(user);
        PlantrailViewModel &model = _engine->makeViewModel();
        openBoard(*_engine, model, maps({{{"id", "t1"}}}));

        // This answer has no "home" section. The session must end up equal to it, which shows that
        // the server's record replaces the old one instead of being merged into it.
        const Json saved{
            {"user_id", kUserId},
            {"prefs", {{"plantrail", {{"collapsed", true}, {"sidebar_hidden_items", {"a", "b"}}}}}},
            {"last_state", Json::object()}};
        _engine->backend.on("PUT", api("user/preferences/update"),
                            reply(200, Json{{"preferences", saved}}));
        // The list is cleaned before sending: " b" is trimmed, the empty string dropped and the
        // rest sorted, giving ["a", "b"].
        const auto preferences = QCoro::waitFor(model.updatePlantrailSidebarHiddenItems(
            {QStringLiteral(" b"), QStringLiteral("a"), QString()}));
        QCOMPARE(
            _engine->backend.lastRequest().json(),
            (Json{{"prefs",
                   {{"plantrail", {{"collapsed", true}, {"sidebar_hidden_items", {"a", "b"}}}}}}}));
        QCOMPARE(preferences.prefs, saved["prefs"]);
        QCOMPARE(_engine->session().user()->preferences->prefs, saved["prefs"]);
        QCOMPARE(model.selectedProjectId(), std::optional<QString>(QStringLiteral("p1")));
        QCOMPARE(model.tasks().size(), 1);

        // Two answers for the first two failing calls below: a refusal whose text is passed on,
        // and a success without a preferences record, which counts as an error too.
        _engine->backend.on("PUT", api("user/preferences/update"),
                            reply(400, Json{{"error", "Zu viele Einträge"}}));
        _engine->backend.on("PUT", api("user/preferences/update"), reply(200, Json{{"ok", true}}));
        QString error;
        QVERIFY(!QCoro::waitFor(caught(model.updatePlantrailSidebarHiddenItems({}), &error)));
        QCOMPARE(error, QStringLiteral("Zu viele Einträge"));
        QVERIFY(!QCoro::waitFor(caught(model.updatePlantrailSidebarHiddenItems({}), &error)));
        QCOMPARE(error, QStringLiteral("Invalid preferences response"));
        _engine->session().setUser(std::nullopt);
        QVERIFY(!QCoro::waitFor(caught(model.updatePlantrailSidebarHiddenItems({}), &error)));
        QCOMPARE(error, QStringLiteral("Not logged in"));
    }

    void silentAfterDispose()
    {
        PlantrailViewModel &model = _engine->makeViewModel();
        ReplyHandle held =
            _engine->backend.on("GET", api("plantrail/spaces/list"), spaces({"s1"}).held());
        _engine->backend.on("GET", api("plantrail/columns/list"), kNoColumns);
        _engine->backend.on("GET", api("plantrail/projects/list"), projects({}));
        auto refreshing = model.refresh();
        QTRY_VERIFY(held.isWaiting());
        QSignalSpy changed(&model, &ChangeNotifier::changed);
        model.dispose();
        // A live model would load the new company's spaces here; the count of 1 at the end shows
        // that this one did not.
        _engine->selectCompany(1);
        held.release();
        QCoro::waitFor(std::move(refreshing));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(_engine->requestsTo("GET", "plantrail/spaces/list").size(), 1);
    }

private:
    std::unique_ptr<PlantrailTestEngine> _engine;
};

// The cases need an event loop but no windows, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TstPlantrailViewModel)
#include "tst_plantrail_view_model.moc"
