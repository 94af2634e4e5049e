#pragma once

// An engine for the project module's tests: the fake backend at both environments, a signed-in
// user with two companies (the first selected), the service and, on request, a view model.

#include "api/api.h"
#include "api/backend_endpoints.h"
#include "api/plantrail/plantrail_service.h"
#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "tests/support/fake_backend.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_app_folder.h"
#include "viewmodels/plantrail/plantrail_view_model.h"

#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <chrono>
#include <memory>

namespace palvero::test {

inline constexpr auto kCompanyA = "c0a5e8d2-1b7f-4c3e-9a6d-5f2e8b1c4d7a";
inline constexpr auto kCompanyB = "b7e2c9f4-3a1d-4e8b-8c5f-2d9a6e3b1f04";
inline constexpr auto kUserId = "u-7f3e";

inline QByteArray api(const char *path)
{
    return QByteArray("/api/") + path;
}

/// The query value of `key` in a recorded request, still encoded.
inline QByteArray queryValue(const RecordedRequest &request, const QByteArray &key)
{
    for (const QByteArray &pair : request.query().split('&')) {
        if (pair.startsWith(key + '='))
            return pair.mid(key.size() + 1);
    }
    return {};
}

inline Json maps(std::initializer_list<Json> items)
{
    Json list = Json::array();
    for (const Json &item : items)
        list.push_back(item);
    return list;
}

struct PlantrailTestEngine {
    PlantrailTestEngine()
    {
        context = std::make_unique<EngineContext>(&registrar);
        context->setBackendEndpoints(BackendEndpoints::sameForBoth(
            backend.httpBase().resolved(QUrl(QStringLiteral("api/"))), backend.wsUrl()));
        context->setSessionToken(QStringLiteral("tok-plantrail"));
        mervane_shared::User user;
        user.id = QString::fromLatin1(kUserId);
        user.firstname = QStringLiteral("Ada");
        context->session().setUser(user);
        mervane_shared::Company a;
        a.companyId = QString::fromLatin1(kCompanyA);
        mervane_shared::Company b;
        b.companyId = QString::fromLatin1(kCompanyB);
        context->session().setCompanies(QList<mervane_shared::Company>{a, b});
        context->session().setSelectedCompany(a);
        service = std::make_unique<PlantrailService>(context->api());
    }

    SessionState &session() { return context->session(); }

    PlantrailViewModel &makeViewModel()
    {
        viewModel = std::make_unique<PlantrailViewModel>(session(), *service, context->log());
        return *viewModel;
    }

    void selectCompany(int index)
    {
        session().setSelectedCompany(session().companies()->at(index));
    }

    /// Backend calls whose callers have not yet resumed with their outcome.
    int callsUnderWay() const { return context->api().callsUnderWay(); }

    /// Requests of `method` to `path` recorded so far.
    QList<RecordedRequest> requestsTo(const QByteArray &method, const char *path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : backend.requests()) {
            if (request.method == method && request.path() == api(path))
                found.append(request);
        }
        return found;
    }

    TestAppFolder folder;
    FakeBackend backend;
    engine::PluginRegistrar registrar;
    std::unique_ptr<EngineContext> context;
    std::unique_ptr<PlantrailService> service;
    std::unique_ptr<PlantrailViewModel> viewModel;
};

/// Runs the event loop until every program timer of at most `interval` started before the call
/// has fired: Qt fires due timers in deadline order, and queued calls in the order they were
/// queued. Twice the interval and precise, as a coarse timer may fire up to a twentieth late.
inline bool passTimersOf(std::chrono::milliseconds interval)
{
    if (interval.count() == 0) {
        QObject mark;
        QSignalSpy passed(&mark, &QObject::objectNameChanged);
        QMetaObject::invokeMethod(
            &mark, [&mark] { mark.setObjectName(QStringLiteral("passed")); }, Qt::QueuedConnection);
        return passed.wait(20000);
    }
    QTimer own;
    own.setSingleShot(true);
    own.setTimerType(Qt::PreciseTimer);
    QSignalSpy fired(&own, &QTimer::timeout);
    own.start(interval * 2);
    return fired.wait(int(interval.count()) * 2 + 20000);
}

} // namespace palvero::test

namespace palvero::test {

/// Selects space "s1" (columns "a", "b", "e") and project "p1" with these board tasks, then
/// forgets the requests and the script.
inline void openBoard(PlantrailTestEngine &engine, PlantrailViewModel &viewModel, const Json &tasks)
{
    engine.backend.on(
        "GET", api("plantrail/columns/list"),
        reply(200, Json{{"columns", maps({{{"id", "a"}}, {{"id", "b"}}, {{"id", "e"}}})}}));
    engine.backend.on("GET", api("plantrail/projects/list"),
                      reply(200, Json{{"projects", maps({{{"id", "p1"}}})}}));
    QCoro::waitFor(viewModel.setSelectedSpaceId(QStringLiteral("s1")));
    engine.backend.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", tasks}}));
    QCoro::waitFor(viewModel.setSelectedProjectId(QStringLiteral("p1")));
    engine.backend.clear();
}

} // namespace palvero::test
