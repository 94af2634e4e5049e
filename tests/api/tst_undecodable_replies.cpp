// One rule across the modules for a 200 whose body is no JSON at all: the call fails with the
// text of a failed decode; it never reads as an empty list, a missing record or a plain success.
// JSON of another kind than the call expects keeps each call's own reading.
#include "api/api.h"
#include "api/backend_endpoints.h"
#include "api/company/company_organization_api.h"
#include "api/messenger/messenger_api.h"
#include "api/plantrail/plantrail_service.h"
#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "tests/support/fake_backend.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_app_folder.h"

#include <QtTest/QtTest>

#include <functional>
#include <memory>

using namespace palvero;
using namespace palvero::test;

namespace tst_undecodable_replies {

struct UndecodableEngine {
    explicit UndecodableEngine(const FakeBackend &backend)
    {
        context = std::make_unique<EngineContext>(&registrar);
        BackendEndpoints endpoints = BackendEndpoints::defaults();
        // The trailing slash keeps the last segment: a relative URL resolved against "api" without
        // it would replace that segment instead of following it.
        endpoints.developmentApi = backend.httpBase().resolved(QUrl(QStringLiteral("api/")));
        context->setBackendEndpoints(endpoints);
        // Only the development address points to the fake backend, so the production switch has to
        // be off for the calls to arrive there.
        context->settings().isProdNotifier.setValue(false);
        context->setSessionToken(QStringLiteral("tok-undecodable"));
    }
    TestAppFolder folder;
    engine::PluginRegistrar registrar;
    // Declared last and so destroyed first, while the registrar it was given a pointer to still
    // exists.
    std::unique_ptr<EngineContext> context;
};

// Reduces a call of any result type to one text, so that a single table can compare them all: the
// error's message if the task threw, "(answered)" if it returned. The returned value itself is not
// looked at.
template <typename T>
QCoro::Task<QString> failureOf(QCoro::Task<T> task)
{
    QString error;
    const auto result = co_await caught(std::move(task), &error);
    co_return result ? QStringLiteral("(answered)") : error;
}

// A route to serve, together with the call that must end up on it. The test checks both ends, so
// `path` has to be the full path the backend sees.
struct Path {
    QByteArray method;
    QByteArray path;
    std::function<QCoro::Task<QString>(Api &)> call;
};

// A name that matches no branch falls through to the task attachments at the end, so a new path
// needs its own branch above that return.
Path pathNamed(const QString &name)
{
    const QString company = QStringLiteral("c1");
    if (name == u"departments")
        return {"POST", "/api/company/departments/list",
                [company](Api &api) { return failureOf(CompanyOrganizationApi(api).listDepartments(company)); }};
    if (name == u"new department")
        return {"POST", "/api/company/departments/create", [company](Api &api) {
                    return failureOf(CompanyOrganizationApi(api).createDepartment(company, std::nullopt,
                                                                                  QStringLiteral("Montage"), {}));
                }};
    if (name == u"messages")
        return {"GET", "/api/messenger/messages/list", [company](Api &api) {
                    return failureOf(MessengerApi(api).listMessages(company, QStringLiteral("k1"), std::nullopt));
                }};
    if (name == u"direct chat")
        return {"POST", "/api/messenger/dm/open", [company](Api &api) {
                    return failureOf(MessengerApi(api).openDm(company, QStringLiteral("u2")));
                }};
    return {"GET", "/api/plantrail/tasks/attachments/list", [company](Api &api) {
                // The service is a local of this inner coroutine, so it lives in the coroutine's
                // frame until the awaited list is complete. Created in the outer lambda, it would
                // be destroyed as soon as that returned its task. `company` is taken by value for
                // the same reason.
                return failureOf([](Api &api, QString company) -> QCoro::Task<PlantrailMaps> {
                    PlantrailService service(api);
                    co_return co_await service.listTaskAttachments(company, QStringLiteral("p1"), QStringLiteral("t1"));
                }(api, company));
            }};
}

} // namespace tst_undecodable_replies

using namespace tst_undecodable_replies;

class TestUndecodableReplies final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bodyThatIsNoJsonFailsTheCall_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        // The text shared by the company and messenger calls; the task attachments report a failed
        // decode in words of their own, with the HTTP status.
        const QString invalid = QStringLiteral("Invalid JSON in reply");
        const QString answered = QStringLiteral("(answered)");
        const QByteArray page = "<html><body>Wartungsarbeiten</body></html>";
        QTest::newRow("departments: a proxy's page") << "departments" << page << invalid;
        QTest::newRow("departments: cut short") << "departments" << QByteArray(R"({"departments":[{"id":"d1")") << invalid;
        // An empty array is valid JSON, only not the object with a "departments" member, so the
        // decode succeeds and the call answers.
        QTest::newRow("departments: a list") << "departments" << QByteArray("[]") << answered;
        // No bytes at all are no JSON either: a creation with an empty 200 counts as failed, not
        // as done.
        QTest::newRow("new department: empty body") << "new department" << QByteArray() << invalid;
        QTest::newRow("new department: a list") << "new department" << QByteArray("[]") << answered;
        QTest::newRow("messages: a proxy's page") << "messages" << page << invalid;
        // A bare number is a complete JSON document, unlike the bare word in the next row.
        QTest::newRow("messages: a number") << "messages" << QByteArray("7") << answered;
        QTest::newRow("direct chat: text") << "direct chat" << QByteArray("ok") << invalid;
        QTest::newRow("task attachments: cut short") << "task attachments" << QByteArray(R"({"attachments":[)")
                                                     << QStringLiteral("Unreadable server answer (HTTP 200)");
        QTest::newRow("task attachments: a list") << "task attachments" << QByteArray("[]") << answered;
    }
    void bodyThatIsNoJsonFailsTheCall()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        // Created before the engine, which reads its address, and so destroyed after it.
        FakeBackend backend;
        UndecodableEngine engine(backend);
        const Path target = pathNamed(path);
        // Each body is announced as JSON, the HTML page too, so that a failure can come only from
        // reading the body and not from the header.
        backend.on(target.method, target.path, replyRaw(200, body, {{"Content-Type", "application/json"}}));
        QCOMPARE(QCoro::waitFor(target.call(engine.context->api())), failure);
        // One request means that an unreadable reply is not asked for again. The path check then
        // shows that the call reached the prepared reply and not some other route.
        QCOMPARE(backend.requests().size(), 1);
        QCOMPARE(backend.lastRequest().path(), target.path);
    }
};

QTEST_GUILESS_MAIN(TestUndecodableReplies)
#include "tst_undecodable_replies.moc"
