/*
 * Tests signing in, restoring a session from a stored token and finishing the onboarding, against
 * a fake backend with its own settings and credential store. A sign-in passes through the form,
 * the login request, the company list, the member lists and the session, and ends with the socket.
 * The tests check both the requests that were sent and what the session, the store and the model's
 * error text hold afterwards. Failure tests also check that nothing was half filled. Each test
 * gets a new engine and model, and the model is destroyed before the engine.
 */
#include "api/api.h"
#include "database/database_provider.h"
#include "global/app_settings.h"
#include "global/session_state.h"
#include "tests/viewmodels/login_test_engine.h"
#include "viewmodels/login/login_view_model.h"
#include "websockets/ws_handler.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::User;
using palvero::test::FakeReply;
using palvero::test::LoginTestEngine;
using palvero::test::reply;
using palvero::test::replyRaw;

namespace {

// Long enough for a loaded machine; the tests that wait for a call to time out use the short one.
constexpr std::chrono::milliseconds kLimit{20'000};
constexpr std::chrono::milliseconds kShortLimit{400};
constexpr auto kToken = "tok-7f3a-secret";
// The blanks at both ends show whether the password is sent exactly as typed; a trimmed one would
// not match the expected body.
constexpr auto kPassword = " pa ss!1 ";

// An empty `onboarded` leaves the key out of the record, which is a case of its own beside false.
Json userJson(const char *token, std::optional<bool> onboarded = true)
{
    Json user = {{"id", "u-1"}, {"email", "max@example.com"}, {"token", token}};
    if (onboarded)
        user["onboarding_completed"] = *onboarded;
    return user;
}

// A sign-in answer whose preferences nest `depth` objects below the top one.
QByteArray userWithNestedPreferences(int depth)
{
    // Built in one pass: wrapping it level by level copies the whole text each time.
    const QByteArray nested = QByteArray("{\"a\":").repeated(depth) + '1' + QByteArray(1, '}').repeated(depth);
    // With a depth of 2 the preferences read {"prefs":{"a":{"a":1}}}.
    return R"({"id":"u-1","email":"max@example.com","token":"tok","onboarding_completed":true,)"
           R"("preferences":{"prefs":)" + nested + "}}";
}

// The second company is flagged as default, so choosing simply the first would show. The blank in
// its id shows whether ids are escaped in the request address.
Json twoCompanies()
{
    return {{"companies",
             Json::array({{{"company_id", "c-1"}, {"company_name", "Erste"}},
                          {{"company_id", "c 2"}, {"company_name", "Zweite"}, {"is_default", true}}})}};
}

// Joins method and target, so one comparison covers which requests were sent and in which order.
QList<QByteArray> targets(const QList<test::RecordedRequest> &requests)
{
    QList<QByteArray> out;
    for (const auto &request : requests)
        out << request.method + ' ' + request.target;
    return out;
}

} // namespace


class TestLoginViewModel : public QObject {
    Q_OBJECT

    std::unique_ptr<LoginTestEngine> _engine;
    // Declared after the engine whose services it uses, so it is destroyed before it.
    std::unique_ptr<LoginViewModel> _model;

    EngineContext &ctx() { return *_engine->context; }
    test::FakeBackend &backend() { return _engine->backend; }

    // The default address has blanks and capitals because its two uses differ: the server gets it
    // trimmed and in lower case, while the settings keep the capitals.
    void fillForm(const QString &email = QStringLiteral("  Max@Example.COM "),
                  const QString &password = QString::fromLatin1(kPassword))
    {
        _model->emailController.setValue(email);
        _model->passwordController.setValue(password);
    }

    // Two layers of optional become one here: a raised error and a sign-in without an outcome both
    // come back empty. Tests tell the reasons apart by the model's error text.
    std::optional<LoginOutcome> signIn(LoginViewModel::OnboardingCallback onboarding = {})
    {
        return QCoro::waitFor(test::caught(_model->login(ctx().session(), std::move(onboarding)))).value_or(std::nullopt);
    }

    bool restoreNow() { return QCoro::waitFor(test::caught(_model->restoreSessionFromStoredToken(ctx().session()))).value_or(false); }

    // Leaves what an earlier sign-in with "remember me" would have left: the choice itself and a
    // token in the credential store.
    void storeRememberedToken()
    {
        QCoro::waitFor(ctx().settings().saveSaveCredentials(true));
        QCoro::waitFor(ctx().settings().saveAuthToken(QString::fromLatin1(kToken), true));
    }

private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<LoginTestEngine>();
        // Gives the company list an answer, so tests that are not about companies can sign in with
        // a login reply alone.
        _engine->answerCompaniesWithNone();
        _model = std::make_unique<LoginViewModel>(_engine->loginServices(), kLimit);
    }
    void cleanup()
    {
        // The model goes first since it uses the engine. The socket is closed while the engine
        // still exists, because ctx() reaches through it.
        _model.reset();
        ctx().ws().close();
        _engine.reset();
    }

    void validity_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("emailValid");
        QTest::addColumn<bool>("passwordValid");
        QTest::newRow("capitals and blanks") << " A.B@Example.COM " << "123456" << true << true;
        QTest::newRow("five characters") << "a@b.de" << "12345" << true << false;
        QTest::newRow("six blanks count") << "a@b.de" << "      " << true << true;
        QTest::newRow("second at sign after a valid start") << "a@b.de@x" << "123456" << true << true;
        QTest::newRow("no dot after the at sign") << "a@bde" << "123456" << false << true;
        QTest::newRow("empty") << "" << "" << false << false;
    }
    void validity()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, emailValid);
        QFETCH(bool, passwordValid);
        fillForm(email, password);
        QCOMPARE(_model->isEmailValid(), emailValid);
        QCOMPARE(_model->isPasswordValid(), passwordValid);
        // An invalid form ends the attempt before any request leaves.
        if (!emailValid || !passwordValid) {
            QVERIFY(!signIn());
            QVERIFY(backend().requests().isEmpty());
        }
    }

    // The whole way in: requests and bodies in order, members, default company, the session
    // filled in its order, database switched, socket last, and nothing secret in the log.
    void signInRunsItsStepsInOrder()
    {
        backend().on("POST", "/api/auth/login", reply(200, userJson(kToken)));
        backend().on("GET", "/api/company/list", reply(200, twoCompanies()));
        // Of the three entries only the first becomes a member: the others have no id or are no
        // object. The numeric id turns into the text "17", and the role is read despite blanks and
        // a capital.
        backend().on("GET", "/api/company/users",
                     reply(200, {{"users", Json::array({{{"user_id", 17}, {"email", "m@x.de"}, {"company_role", " Admin "}},
                                                        {{"email", "no-id@x.de"}},
                                                        "not an object"})}}));
        // The second member request takes this failure. It must not fail the sign-in, only mark
        // that company's members as unavailable.
        backend().on("GET", "/api/company/users", reply(500, {{"error", "members down"}}));
        const auto databaseBefore = ctx().databaseProvider().current();

        QStringList order;
        // Takes a snapshot at every change notice, so the order in which the session is filled can
        // be compared, along with the number of socket connections at that moment.
        connect(&ctx().session(), &ChangeNotifier::changed, this, [&] {
            const SessionState &s = ctx().session();
            order << QStringLiteral("companies=%1 user=%2 selected=%3 ws=%4")
                         .arg(s.companies() ? s.companies()->size() : -1)
                         .arg(s.user() ? *s.user()->id : QStringLiteral("-"))
                         .arg(s.selectedCompanyId().value_or(QStringLiteral("-")))
                         .arg(backend().wsConnectionCount());
        });
        QStringList loadingTexts;
        connect(_model.get(), &ChangeNotifier::changed, this, [&] {
            // Several notices may come with the same text, so only a new one is added. On the
            // empty list the index is -1, for which value() returns an empty text instead of
            // failing.
            if (_model->isLoading() && loadingTexts.value(loadingTexts.size() - 1) != _model->loadingText())
                loadingTexts << _model->loadingText();
        });

        fillForm();
        QVERIFY(signIn());

        const auto requests = backend().requests();
        QCOMPARE(targets(requests), (QList<QByteArray>{"POST /api/auth/login", "GET /api/company/list",
                                                       "GET /api/company/users?company_id=c-1",
                                                       "GET /api/company/users?company_id=c%202"}));
        QCOMPARE(requests[0].json(), (Json{{"email", "max@example.com"}, {"password", kPassword}}));
        // The login request cannot carry a token yet; every later request must carry the new one.
        QVERIFY(!requests[0].hasHeader("Authorization"));
        for (int i = 1; i < requests.size(); ++i)
            QCOMPARE(requests[i].header("Authorization"), QByteArray("Bearer ") + kToken);

        // Companies come first, then the user, then the selection, so a listener that sees the
        // user already finds the companies. The count stays 0 in all three steps because the
        // socket connects afterwards.
        QCOMPARE(order, (QStringList{"companies=2 user=- selected=- ws=0", "companies=2 user=u-1 selected=- ws=0",
                                     "companies=2 user=u-1 selected=c 2 ws=0"}));
        QCOMPARE(loadingTexts, (QStringList{"Logging in...", "Loading your data from the server..."}));
        const QList<Company> companies = *ctx().session().companies();
        QCOMPARE(companies[0].member->size(), 1);
        QCOMPARE(*companies[0].member->first().id, QStringLiteral("17"));
        QCOMPARE(companies[0].member->first().companyRole, mervane_shared::CompanyRole::admin);
        // A failed list leaves the members unset rather than empty, which would read as a company
        // without members.
        QVERIFY(!companies[1].member);
        QVERIFY(!ctx().session().membersUnavailable(QStringLiteral("c-1")));
        QVERIFY(ctx().session().membersUnavailable(QStringLiteral("c 2")));
        QVERIFY(ctx().databaseProvider().current() != databaseBefore);
        // The socket opens through the event loop after the sign-in has returned, hence the wait.
        QTRY_COMPARE(backend().wsOpenCount(), 1);
        QVERIFY(backend().wsRequestTarget(0).contains(QStringLiteral("token=") + kToken));
        QCOMPARE(ctx().sessionToken(), std::optional<QString>(kToken));
        QVERIFY(!_model->isLoading());
        QVERIFY(!_model->errorText());

        const QString log = _engine->logText();
        QVERIFY(!log.contains(QString::fromLatin1(kToken)));
        // Searched without the outer blanks, so a trimmed password in the log would be found too.
        QVERIFY(!log.contains(QStringLiteral("pa ss!1")));
    }

    // The choice decides what outlasts the session: with it off, neither the address nor the token
    // is stored.
    void rememberMe_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void rememberMe()
    {
        QFETCH(bool, remember);
        backend().on("POST", "/api/auth/login", reply(200, userJson(kToken)));
        _model->setSaveCredentials(remember);
        fillForm();
        QVERIFY(signIn());
        AppSettings &settings = ctx().settings();
        QCOMPARE(QCoro::waitFor(settings.loadSaveCredentials()), remember);
        QCOMPARE(QCoro::waitFor(settings.loadEmail()), remember ? QStringLiteral("Max@Example.COM") : QString());
        QCOMPARE(_engine->credentials.secrets.value(QString::fromLatin1(AppSettings::kAuthTokenEntry)),
                 remember ? QString::fromLatin1(kToken) : QString());
        // The token can be loaded in both cases; when it is not remembered, it is simply absent
        // from the credential store.
        QCOMPARE(QCoro::waitFor(settings.loadAuthToken()), QString::fromLatin1(kToken));
    }

    // Switching the choice off deletes the stored token and address by itself, without waiting for
    // another sign-in.
    void rememberMeOffForgetsAtOnce()
    {
        storeRememberedToken();
        QCoro::waitFor(ctx().settings().saveEmail(QStringLiteral("max@example.com")));
        QCoro::waitFor(_model->loadSavedCredentials());
        QVERIFY(_model->saveCredentials());
        QCOMPARE(_model->emailController.value(), QStringLiteral("max@example.com"));
        _model->setSaveCredentials(false);
        // The setter returns before the deletion is done, so the test waits for the store to
        // empty.
        QTRY_VERIFY(_engine->credentials.secrets.isEmpty());
        QCOMPARE(QCoro::waitFor(ctx().settings().loadEmail()), QString());
    }

    // The error text is taken only from an answer that counts as JSON. The same body under an HTML
    // type gives the plain status message, while capitals or a charset in the type do no harm.
    void signInFailures_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("expected");
        const QByteArray errorBody = R"({"error":"Wrong password"})";
        QTest::newRow("401 json error") << reply(401, {{"error", "Wrong password"}}) << "Wrong password";
        QTest::newRow("401 html type") << replyRaw(401, errorBody, {{"Content-Type", "text/html"}})
                                       << "Login failed (HTTP 401)";
        QTest::newRow("401 html page without type") << replyRaw(401, "<html><body>401</body></html>")
                                                    << "Login failed (HTTP 401)";
        QTest::newRow("json type in capitals")
            << replyRaw(401, errorBody, {{"Content-Type", "Application/JSON; charset=utf-8"}}) << "Wrong password";
        // An error that is a number is shown as text, but null counts as no error text and falls
        // back to the status.
        QTest::newRow("json error number") << reply(400, {{"error", 42}}) << "42";
        QTest::newRow("json error null") << reply(502, {{"error", nullptr}}) << "Login failed (HTTP 502)";
        // Status 200 is not enough: an empty token is treated as a missing one.
        QTest::newRow("empty token") << reply(200, userJson("")) << "Login response missing token";
        // An answer nested this deep has to end as an ordinary failed sign-in, not exhaust the
        // stack.
        QTest::newRow("nested 70,000 deep")
            << replyRaw(200, userWithNestedPreferences(70000), {{"Content-Type", "application/json"}})
            << "Login response is not a user record";
    }
    void signInFailures()
    {
        QFETCH(FakeReply, answer);
        QFETCH(QString, expected);
        backend().on("POST", "/api/auth/login", answer);
        // Remembering is on, so the empty credential store below is due to the failure and not to
        // the choice.
        _model->setSaveCredentials(true);
        fillForm();
        QVERIFY(!signIn());
        QCOMPARE(_model->errorText(), std::optional<QString>(expected));
        QVERIFY(!_model->isLoading());
        QVERIFY(!ctx().session().user() && !ctx().session().companies());
        QVERIFY(!ctx().sessionToken());
        QVERIFY(_engine->credentials.secrets.isEmpty());
        // One request in all: after a failed login the companies are not asked for.
        QCOMPARE(backend().requests().size(), 1);
        // The choices are saved whether the attempt succeeds or not.
        QCOMPARE(QCoro::waitFor(ctx().settings().loadEmail()), QStringLiteral("Max@Example.COM"));
    }

    // Deep preferences alone are no reason to refuse a user: 500 levels are read, while the 70,000
    // of the failure table are not.
    void answerJustUnderTheNestingLimitSignsIn()
    {
        backend().on("POST", "/api/auth/login",
                     replyRaw(200, userWithNestedPreferences(500), {{"Content-Type", "application/json"}}));
        backend().on("GET", "/api/company/list", reply(200, twoCompanies()));
        fillForm();
        QVERIFY(signIn());
        QVERIFY(ctx().session().user());
    }

    void signInTimeoutNamesTheServer()
    {
        // The model is replaced by one with the short limit, so the test does not have to wait 20
        // seconds for the timeout.
        _model = std::make_unique<LoginViewModel>(_engine->loginServices(), kShortLimit);
        test::ReplyHandle held = backend().on("POST", "/api/auth/login", reply(200, userJson(kToken)).held());
        fillForm();
        QVERIFY(!signIn());
        // The message names the address in use, so a wrong server setting can be recognised from
        // it.
        QCOMPARE(*_model->errorText(), QStringLiteral("Server timeout. Is the server running? (%1)")
                                           .arg(ctx().api().apiUri().toString()));
        // The answer is let go after the model has given up. It must be dropped, since a late
        // success would otherwise sign in a user who has already seen an error.
        held.release();
        QTRY_VERIFY(!held.isWaiting());
        // A call still waiting for the late answer would hold the count up until it took it in.
        QTRY_COMPARE(ctx().api().callsUnderWay(), 0);
        QVERIFY(!ctx().session().user());
    }

    // A company list that cannot be read fails the sign-in with the reason, rather than
    // opening a workspace without companies; the session stays as it was.
    void unreadableCompanyListFailsTheSignIn_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("expected");
        const QString unreadable = QStringLiteral("Loading your companies failed: unreadable answer");
        QTest::newRow("500 with an error") << reply(500, {{"error", "down"}}) << "down";
        QTest::newRow("500 with an HTML page") << replyRaw(500, "<html>oops</html>", {{"Content-Type", "text/html"}})
                                               << "Loading your companies failed (HTTP 500)";
        QTest::newRow("cut short") << replyRaw(200, "{\"companies\":[{\"company_id\":") << unreadable;
        QTest::newRow("no object") << reply(200, Json::array({1, 2})) << unreadable;
        QTest::newRow("companies of a text") << reply(200, {{"companies", "c-1"}}) << unreadable;
        // One bad entry makes the whole list unreadable, unlike a member list, where such entries
        // are left out.
        QTest::newRow("an entry no company")
            << reply(200, {{"companies", Json::array({{{"company_id", "c-1"}}, 7})}}) << unreadable;
        // An empty expectation means that some error text must be there; its wording is not fixed
        // for a broken connection.
        QTest::newRow("connection dropped") << reply(200).dropped() << "";
    }
    void unreadableCompanyListFailsTheSignIn()
    {
        QFETCH(FakeReply, answer);
        QFETCH(QString, expected);
        backend().on("POST", "/api/auth/login", reply(200, userJson(kToken)));
        backend().on("GET", "/api/company/list", answer);
        // A company selected beforehand shows whether the failed sign-in touches the session; the
        // selection has to survive.
        Company kept;
        kept.companyId = QStringLiteral("keep");
        ctx().session().setSelectedCompany(kept);
        fillForm();
        QVERIFY(!signIn());
        if (expected.isEmpty())
            QVERIFY(!_model->errorText().value_or(QString()).isEmpty());
        else
            QCOMPARE(_model->errorText(), std::optional<QString>(expected));
        QVERIFY(!ctx().session().user() && !ctx().session().companies());
        QCOMPARE(ctx().session().selectedCompanyId(), std::optional<QString>(QStringLiteral("keep")));
        QVERIFY(!_model->isLoading());
    }

    // A null list means no companies and is accepted, in contrast to a value of the wrong type.
    // The session then holds an empty list, not a missing one.
    void companyListWithoutCompaniesSignsIn()
    {
        backend().on("POST", "/api/auth/login", reply(200, userJson(kToken)));
        backend().on("GET", "/api/company/list", reply(200, {{"companies", nullptr}}));
        fillForm();
        QVERIFY(signIn());
        QCOMPARE(ctx().session().companies()->size(), 0);
    }

    // One failed member list ends the member requests: a long company list must not become as
    // many failing requests. The companies not asked for have unknown members.
    void failedMemberListEndsTheMemberRequests()
    {
        backend().on("POST", "/api/auth/login", reply(200, userJson(kToken)));
        Json companies = Json::array();
        for (int i = 0; i < 50; ++i)
            companies.push_back({{"company_id", "c" + std::to_string(i)}});
        // This company brings its members along in the list itself, so it needs no request of its
        // own.
        companies[2]["member"] = Json::array({{{"id", "u-2"}}});
        backend().on("GET", "/api/company/list", reply(200, {{"companies", companies}}));
        backend().on("GET", "/api/company/users", reply(200, {{"users", Json::array({{{"id", "u-7"}}})}}));
        // The first member request gets the good answer, and all later ones get this page. Its
        // status is 200, but a body that cannot be read counts as a failure as well.
        backend().on("GET", "/api/company/users", replyRaw(200, "<html>gateway</html>").repeated());
        fillForm();
        QVERIFY(signIn());
        QCOMPARE(targets(backend().requests()).count("GET /api/company/users?company_id=c0"), 1);
        QCOMPARE(targets(backend().requests()).count("GET /api/company/users?company_id=c1"), 1);
        // Login, company list, c0 and c1 make four requests; after c1 failed, the other companies
        // are not asked for.
        QCOMPARE(backend().requests().size(), 4);
        const SessionState &session = ctx().session();
        // The companies themselves all arrive; only the knowledge about their members is
        // incomplete.
        QCOMPARE(session.companies()->size(), 50);
        QVERIFY(!session.membersUnavailable(QStringLiteral("c0")));
        QVERIFY(session.membersUnavailable(QStringLiteral("c1")));
        // Members that the company list brought stand.
        QVERIFY(!session.membersUnavailable(QStringLiteral("c2")));
        QVERIFY(session.membersUnavailable(QStringLiteral("c49")));
    }

    // The user record was accepted here, but the restore still fails as a whole, and no user is
    // set without companies.
    void restoreWithAnUnreadableCompanyListSaysSo()
    {
        storeRememberedToken();
        backend().on("GET", "/api/auth/me", reply(200, userJson(kToken)));
        backend().on("GET", "/api/company/list", replyRaw(502, "<html>bad gateway</html>"));
        QVERIFY(!restoreNow());
        QCOMPARE(_model->errorText(), std::optional<QString>(QStringLiteral("Loading your companies failed (HTTP 502)")));
        QVERIFY(!ctx().session().user());
    }

    // The first flagged company wins, also when several are flagged. Without a flag it is the
    // first of the list, and an empty list gives none, written as -1 here.
    void defaultCompany_data()
    {
        QTest::addColumn<QList<bool>>("flags");
        QTest::addColumn<int>("expected");
        QTest::newRow("second flagged") << QList<bool>{false, true} << 1;
        QTest::newRow("none flagged") << QList<bool>{false, false} << 0;
        QTest::newRow("first of two flagged") << QList<bool>{false, true, true} << 1;
        QTest::newRow("empty") << QList<bool>{} << -1;
    }
    void defaultCompany()
    {
        QFETCH(QList<bool>, flags);
        QFETCH(int, expected);
        QList<Company> companies;
        for (int i = 0; i < flags.size(); ++i) {
            Company company;
            company.companyId = QString::number(i);
            company.isDefault = flags[i];
            companies << company;
        }
        const auto chosen = LoginViewModel::defaultCompany(companies);
        QCOMPARE(chosen ? chosen->companyId->toInt() : -1, expected);
    }

    // A record without the key is treated like one that says false, so the step runs for both.
    void onboardingRunsOnlyWhenTheRecordSaysSo_data()
    {
        QTest::addColumn<std::optional<bool>>("completed");
        QTest::addColumn<bool>("runs");
        QTest::newRow("key absent") << std::optional<bool>() << true;
        QTest::newRow("false") << std::optional<bool>(false) << true;
        QTest::newRow("true") << std::optional<bool>(true) << false;
    }
    void onboardingRunsOnlyWhenTheRecordSaysSo()
    {
        QFETCH(std::optional<bool>, completed);
        QFETCH(bool, runs);
        backend().on("POST", "/api/auth/login", reply(200, userJson(kToken, completed)));
        int calls = 0;
        // The screen's rule: only users whose record does not say completed see the step; the
        // step answers the server's user with a fresh token.
        LoginViewModel::OnboardingCallback onboarding = [&calls](User user) -> QCoro::Task<std::optional<User>> {
            if (user.onboardingCompleted.value_or(false))
                return [](User) -> QCoro::Task<std::optional<User>> { co_return std::nullopt; }(user);
            ++calls;
            // The inner lambda captures nothing and takes the user by value, so the coroutine
            // keeps its own copy. Captures would live in the lambda object, a temporary that is
            // gone by the time a suspended task resumes.
            return [](User u) -> QCoro::Task<std::optional<User>> {
                u.token = QStringLiteral("tok-after-onboarding");
                u.onboardingCompleted = true;
                co_return u;
            }(std::move(user));
        };
        _model->setSaveCredentials(true);
        fillForm();
        QVERIFY(signIn(onboarding));
        QCOMPARE(calls, runs ? 1 : 0);
        // The token from the step must replace the one from the login everywhere: in the session,
        // in the credential store and in the address of the socket.
        const QString expected = runs ? QStringLiteral("tok-after-onboarding") : QString::fromLatin1(kToken);
        QCOMPARE(ctx().sessionToken(), std::optional<QString>(expected));
        QCOMPARE(_engine->credentials.secrets.value(QString::fromLatin1(AppSettings::kAuthTokenEntry)), expected);
        QTRY_COMPARE(backend().wsOpenCount(), 1);
        QVERIFY(backend().wsRequestTarget(0).contains(QStringLiteral("token=") + expected));
        QCOMPARE(ctx().session().user()->onboardingCompleted, std::optional<bool>(runs ? true : completed));
    }

    // An answer without a token is still a success and leaves the present token in place. Failures
    // are raised with the server's text or a fallback, and do not touch the token either.
    void completingTheOnboarding_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("token");
        QTest::newRow("new token") << reply(200, userJson("tok-new")) << "" << "tok-new";
        QTest::newRow("no token keeps the old") << reply(200, {{"id", "u-1"}}) << "" << "tok-old";
        QTest::newRow("500 with error text") << reply(500, {{"error", "boom"}}) << "Exception: boom" << "tok-old";
        QTest::newRow("500 without text") << replyRaw(500, "<html/>", {{"Content-Type", "text/html"}})
                                          << "Exception: Failed to save onboarding" << "tok-old";
    }
    void completingTheOnboarding()
    {
        QFETCH(FakeReply, answer);
        QFETCH(QString, error);
        QFETCH(QString, token);
        // The session is given a token directly, since this call works on a signed-in user and no
        // login runs in this test.
        ctx().setSessionToken(QStringLiteral("tok-old"));
        backend().on("PUT", "/api/user/onboarding/complete", answer);
        QString raised;
        const auto user = QCoro::waitFor(test::caught(_model->completeMandatoryOnboarding(), &raised));
        QCOMPARE(raised, error);
        QCOMPARE(user.has_value(), error.isEmpty());
        QCOMPARE(backend().lastRequest().json(), Json::object());
        QCOMPARE(*ctx().sessionToken(), token);
    }

    // Only 401 and 403 say that the token itself is refused: it is then deleted and no error is
    // shown. After a server error or a timeout the token is kept, so a later start can try again.
    void restore_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("tokenKept");
        QTest::addColumn<QString>("error");
        // The record has no token and an unfinished onboarding, and the restore succeeds all the
        // same.
        QTest::newRow("200") << reply(200, userJson("", false)) << true << true << "";
        QTest::newRow("401") << reply(401, {{"error", "expired"}}) << false << false << "";
        QTest::newRow("403") << reply(403) << false << false << "";
        QTest::newRow("500 html") << replyRaw(500, "<html>oops</html>", {{"Content-Type", "text/html"}}) << false << true
                                  << "Session restore failed (HTTP 500)";
        QTest::newRow("500 json error") << reply(500, {{"error", "db down"}}) << false << true << "db down";
        // The answer comes after three times the limit, 1200 ms against 400 ms, so the timeout is
        // certain to be first.
        QTest::newRow("no answer in time") << reply(200, userJson(kToken)).withDelay(int(kShortLimit.count()) * 3)
                                           << false << true << "";
    }
    void restore()
    {
        QFETCH(FakeReply, answer);
        QFETCH(bool, restored);
        QFETCH(bool, tokenKept);
        QFETCH(QString, error);
        // The model has to be replaced before the connection below is made, which would otherwise
        // belong to the old one.
        if (answer.delayMs > 0) // an answer late on purpose
            _model = std::make_unique<LoginViewModel>(_engine->loginServices(), kShortLimit);
        storeRememberedToken();
        backend().on("GET", "/api/auth/me", answer);
        QStringList loadingTexts;
        connect(_model.get(), &ChangeNotifier::changed, this, [&] {
            if (_model->isLoading() && loadingTexts.value(loadingTexts.size() - 1) != _model->loadingText())
                loadingTexts << _model->loadingText();
        });

        QCOMPARE(restoreNow(), restored);
        QCOMPARE(_model->errorText().value_or(QString()), error);
        QVERIFY(!_model->isLoading());
        // The first request already carries the stored token, as no login comes before it.
        QCOMPARE(backend().requests().first().header("Authorization"), QByteArray("Bearer ") + kToken);
        // Credential store and session must agree: a token that is refused has to disappear from
        // both.
        QCOMPARE(_engine->credentials.secrets.contains(QString::fromLatin1(AppSettings::kAuthTokenEntry)), tokenKept);
        QCOMPARE(ctx().sessionToken().has_value(), tokenKept);
        QCOMPARE(ctx().session().user().has_value(), restored);
        QCOMPARE(loadingTexts.first(), QStringLiteral("Restoring session..."));
        if (restored) {
            // The stored token stands in for a missing one; the onboarding never runs here.
            QCOMPARE(ctx().session().user()->token, std::optional<QString>(kToken));
            QCOMPARE(loadingTexts.last(), QStringLiteral("Loading your data from the server..."));
            for (const auto &request : backend().requests())
                QVERIFY(!request.target.contains("onboarding"));
            QTRY_COMPARE(backend().wsOpenCount(), 1);
        }
    }

    // Without a stored token the model does not even announce a change, so no loading text flashes
    // up at the start.
    void restoreWithoutTokenDoesNothing()
    {
        QSignalSpy changes(_model.get(), &ChangeNotifier::changed);
        QVERIFY(!restoreNow());
        QCOMPARE(changes.count(), 0);
        QVERIFY(backend().requests().isEmpty());
    }

    // Disposes of a model in the middle of a restore. It must stay alive until its coroutine has
    // ended, because that still uses the object, but from then on it sends no notices.
    void disposedModelInformsNobodyButFinishes()
    {
        storeRememberedToken();
        test::ReplyHandle held = backend().on("GET", "/api/auth/me", reply(200, userJson(kToken)).held());
        auto *model = new LoginViewModel(_engine->loginServices(), kLimit);
        QSignalSpy changes(model, &ChangeNotifier::changed);
        QPointer<LoginViewModel> guard(model);
        auto restoring = model->restoreSessionFromStoredToken(ctx().session());
        // The disposal has to happen while the request is waiting for its answer, so the test
        // first makes sure that it has arrived.
        QTRY_VERIFY(held.isWaiting());
        const int before = changes.count();
        model->deleteWhenIdle();
        // Carries out deletions that are already queued. The guard still being set afterwards
        // shows that the model has put its deletion off, rather than just waiting for the event
        // loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard);
        held.release();
        // The QPointer becomes null when the model is destroyed, which happens only after the
        // released answer has let the restore finish.
        QTRY_VERIFY(!guard);
        QCOMPARE(changes.count(), before);
        // The restore went on without a listener: the remember-me read after its wait ends it.
        QVERIFY(!ctx().session().user());
    }
};

QTEST_MAIN(TestLoginViewModel)
#include "tst_login_view_model.moc"
