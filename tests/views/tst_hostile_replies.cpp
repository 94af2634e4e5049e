// Screens against a backend that answers their loads with something unusable: a reply far too
// large, one nested too deep, one cut short, one of the wrong type, an HTML error page and a
// dropped connection. Each screen must stay responsive, stay small, and say that it failed.
// And against lists of real size: the screen stays responsive and small and shows them, and a
// list of many entries does not become as many requests at once.
#include "tests/shell/shell_test_engine.h"
#include "tests/support/fake_credential_store.h"

#include "api/api.h"
#include "app_modules.h"
#include "database/app_database.h"
#include "database/database_provider.h"
#include "engine/credential_store.h"
#include "global/app_settings.h"
#include "services/messenger/chat_service.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "toolkit/toast.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_view_model.h"
#include "viewmodels/login/login_view_model.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"
#include "views/common/chat/global_chat_launcher.h"
#include "views/desktop/accounting/dashboard/desktop_accounting_dashboard_content.h"
#include "views/desktop/home/dashboard_scope.h"
#include "services/desktop/keybindings_service.h"
#include "views/desktop/login/desktop_login_scope.h"
#include "views/desktop/settings/desktop_settings_scope.h"
#include "views/desktop/shell/app_shell.h"
#include "views/desktop/shell/company_selector.h"
#include "views/desktop/timetracking/timetracking_scope.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <sys/resource.h>
#include <functional>
#include <memory>

namespace tst_hostile_replies {

using namespace palvero;
using namespace palvero::test;
using namespace std::chrono_literals;
using mervane_shared::Company;
using mervane_shared::CompanyRole;

namespace {

// A frame is the GUI thread's own work between two ticks of a 10 ms timer, counted in the
// thread's user CPU time: on a busy machine the wall clock also counts the time other processes
// had, and the system time the kernel's reclaiming of memory for them.
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build checks every access and runs barely optimised: a frame costs up to six
// times more. The normal build holds the real budget.
constexpr qint64 kMaxFrameMs = 600;
#else
constexpr qint64 kMaxFrameMs = 100;
#endif
// Nothing may hold the loop in a wait either (a blocking call costs no CPU): the time between two
// ticks in which the thread neither ran nor stood ready for a CPU, less the time the machine stood
// stalled on memory or disk (a loaded machine evicts the program's pages and reads them back).
constexpr qint64 kMaxStallMs = 2000;
constexpr qint64 kMaxGrowthMiB = 200;
// What taking in and showing a large list may add to the process.
constexpr qint64 kMaxLargeListGrowthMiB = 300;
// Requests one screen has under way at one time.
constexpr int kMaxRequestsInFlight = 4;

// About 10 MB of plausible lists: each screen's list key holds a quarter of it.
const QByteArray &tenMegabyteArray()
{
    static const QByteArray body = [] {
        QByteArray row = R"({"id":"e-0000000","name":"Zeile","start":"2026-03-02T08:00:00Z","end":"2026-03-02T09:00:00Z"})";
        QByteArray rows;
        rows.reserve(2600000);
        rows += '[';
        for (int i = 0; rows.size() < 2500000; ++i) {
            if (i > 0)
                rows += ',';
            rows += row;
        }
        rows += ']';
        return R"({"entries":)" + rows + R"(,"conversations":)" + rows + R"(,"companies":)" + rows
               + R"(,"users":)" + rows + '}';
    }();
    return body;
}

QByteArray deepArray()
{
    return QByteArray(100000, '[') + QByteArray(100000, ']');
}

FakeReply hostileReply(const QString &shape)
{
    const HttpHeaders json{{"Content-Type", "application/json"}};
    if (shape == u"10 MB array")
        return replyRaw(200, tenMegabyteArray(), json);
    if (shape == u"100,000-deep array")
        return replyRaw(200, deepArray(), json);
    if (shape == u"truncated")
        return replyRaw(200, "{\"entries\":[{\"id\":\"e1\",\"start\":\"2026-03-0", json);
    if (shape == u"wrong type")
        return replyRaw(200, R"([1,"zwei",{"drei":3}])", json);
    if (shape == u"500 with HTML")
        return replyRaw(500, "<html><head><title>500 Internal Server Error</title></head><body><h1>Internal Server "
                             "Error</h1><p>nginx</p></body></html>",
                        {{"Content-Type", "text/html"}});
    return reply(200).dropped();
}

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

qint64 threadUserCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return qint64(usage.ru_utime.tv_sec) * 1000 + usage.ru_utime.tv_usec / 1000;
}

// How long the calling thread has run on a CPU and how long it stood ready waiting for one.
struct Scheduled {
    qint64 ranMs = 0;
    qint64 queuedMs = 0;
};
Scheduled threadScheduled()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return {fields.value(0).toLongLong() / 1000000, fields.value(1).toLongLong() / 1000000};
}

// How long some task of the machine has stood stalled on memory, and on disk (pressure stall
// information; 0 where the kernel has none).
qint64 pressureStalledMs()
{
    qint64 us = 0;
    for (const char *resource : {"memory", "io"}) {
        QFile pressure(QStringLiteral("/proc/pressure/") + QLatin1String(resource));
        if (!pressure.open(QIODevice::ReadOnly))
            continue;
        const QByteArray some = pressure.readLine();
        const auto total = some.indexOf("total=");
        if (some.startsWith("some") && total >= 0)
            us += some.mid(total + 6).trimmed().toLongLong();
    }
    return us / 1000;
}

/// The longest pause of the event loop and the memory taken while it runs. Paused, it counts
/// nothing: a screen built meanwhile costs what building it costs, not what the reply does.
class Watch final {
public:
    Watch()
    {
        // Resets the peak to what is resident now, so that the peak below is this case's own.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        _startKiB = statusKiB("VmRSS:");
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
        resume();
    }
    void pause()
    {
        tick();
        _timer.stop();
    }
    void resume()
    {
        _sinceTick.start();
        _cpuAtTick = threadUserCpuMs();
        _scheduledAtTick = threadScheduled();
        _pressureAtTick = pressureStalledMs();
        _timer.start(10);
    }
    void stop() { pause(); }
    qint64 longestFrameMs() const { return _longestFrameMs; }
    qint64 longestStallMs() const { return _longestStallMs; }
    /// The parts of the interval with the longest stall.
    QString stallReport() const { return _stallReport; }
    qint64 growthMiB() const { return (std::max(statusKiB("VmHWM:"), statusKiB("VmRSS:")) - _startKiB) / 1024; }

private:
    void tick()
    {
        const qint64 cpu = threadUserCpuMs();
        _longestFrameMs = std::max(_longestFrameMs, cpu - _cpuAtTick);
        _cpuAtTick = cpu;
        const qint64 wall = _sinceTick.restart();
        const Scheduled scheduled = threadScheduled();
        const qint64 ran = scheduled.ranMs - _scheduledAtTick.ranMs;
        const qint64 queued = scheduled.queuedMs - _scheduledAtTick.queuedMs;
        _scheduledAtTick = scheduled;
        const qint64 pressure = pressureStalledMs();
        const qint64 stalledElsewhere = pressure - _pressureAtTick;
        _pressureAtTick = pressure;
        const qint64 stall = wall - ran - queued - stalledElsewhere;
        if (stall > _longestStallMs) {
            _longestStallMs = stall;
            _stallReport = QStringLiteral("%1 ms: %2 ms between ticks, %3 ms ran, %4 ms ready, %5 ms stalled on memory or disk")
                               .arg(stall).arg(wall).arg(ran).arg(queued).arg(stalledElsewhere);
        }
    }

    QTimer _timer;
    QElapsedTimer _sinceTick;
    qint64 _cpuAtTick = 0;
    Scheduled _scheduledAtTick;
    qint64 _pressureAtTick = 0;
    qint64 _longestFrameMs = 0;
    qint64 _longestStallMs = 0;
    QString _stallReport;
    qint64 _startKiB = 0;
};

/// Holds a hostile answer until the screen is drawn and watched. A dropped connection cannot be
/// held: it costs the screen nothing to read, only what it says matters.
FakeReply heldForTheWatch(FakeReply reply)
{
    return reply.mode == FakeReply::Mode::Dropped ? reply : reply.held();
}

/// Draws the window now, with whatever was laid out meanwhile.
void drawNow(QWidget &window)
{
    QCoreApplication::sendPostedEvents();
    window.repaint();
}

enum class Screen { signIn, homeMembers, timetracker, messenger, accountingDashboard };
enum class LargeList { conversations, companies, paymentAccounts, shellCompanies, entries };

/// A JSON list under `key` of `count` rows made by `row(i)`.
QByteArray listBody(const char *key, int count, const std::function<QByteArray(int)> &row)
{
    QByteArray body = QByteArray("{\"") + key + "\":[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        body += row(i);
    }
    return body + "]}";
}

QByteArray numbered(int i)
{
    return QByteArray::number(i).rightJustified(6, '0');
}

// About 4 MB: 22,000 group conversations.
QByteArray conversationsBody()
{
    return listBody("conversations", 22000, [](int i) {
        return R"({"id":"g-)" + numbered(i) + R"(","type":"group","title":"Projektgruppe )" + numbered(i)
               + R"( Werkstatt Nord","updated_at":"2026-03-02T08:)" + QByteArray::number(10 + i % 50)
               + R"(:00.000Z","unread_count":0,"created_by":"u2","company_id":"c1","participants":["u1","u2"]})";
    });
}

// About 3.9 MB: 20,000 companies, the last one the default.
QByteArray companiesBody()
{
    return listBody("companies", 20000, [](int i) {
        return R"({"company_id":"c-)" + numbered(i) + R"(","company_name":"Firma )" + numbered(i)
               + R"( Nordlicht Logistik und Spedition GmbH & Co. KG","is_default":)" + (i == 19999 ? "true" : "false")
               + R"(,"company_role":"user","street":"Hafenstraße 12","city":"Bremen"})";
    });
}

QList<Company> manyCompanies(int count)
{
    QList<Company> companies;
    for (int i = 0; i < count; ++i)
        companies.append(company(QStringLiteral("c-%1").arg(i), QStringLiteral("Firma %1 Nordlicht Logistik").arg(i),
                                 i == 0, CompanyRole::owner));
    return companies;
}

} // namespace
} // namespace tst_hostile_replies

Q_DECLARE_METATYPE(tst_hostile_replies::Screen)
Q_DECLARE_METATYPE(tst_hostile_replies::LargeList)

namespace tst_hostile_replies {
namespace {

Company ownCompany(const char *id, const char *name, bool isDefault = false)
{
    Company value = company(QString::fromLatin1(id), QString::fromUtf8(name), isDefault, CompanyRole::owner);
    value.member = QList{person(QStringLiteral("u1"), QStringLiteral("Miriam"), QStringLiteral("Hoffmann"),
                                QStringLiteral("miriam@example.com"), CompanyRole::owner),
                         person(QStringLiteral("u2"), QStringLiteral("Jonas"), QStringLiteral("Keller"),
                                QStringLiteral("jonas@example.com"), CompanyRole::user)};
    return value;
}

template <typename T> T *child(const QObject *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

/// One engine, its window and what a screen's case leaves to clean up.
struct Stand {
    Stand()
    {
        engine.registrar.registerPlugin(engine::CredentialStore::pluginName(), &credentials);
        registerAppModules(engine.context->moduleRegistry());
        engine.context->settings().isProdNotifier.setValue(false);
        engine.context->setSessionToken(QStringLiteral("tok-hostile"));
        // The 10 MB lists stand for an answer past the limit, which is far larger in the program.
        engine.context->api().setReplyLimits({qint64(4) << 20, Api::kMaxFileBytes});
        engine.backend.setDefaultReply(reply(200, Json::object()).repeated());
        window.resize(1280, 800);
    }
    ~Stand()
    {
        window.close();
        for (QWidget *page : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            delete page;
        // The pages' loads still under way take their answers in before the database closes.
        (void)QTest::qWaitFor([this] { return engine.context->api().callsUnderWay() == 0; }, 20000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (const auto database = engine.context->databaseProvider().current())
            (void)QCoro::waitFor(finished(database->close()));
        engine.registrar.unregisterPlugin(engine::CredentialStore::pluginName());
    }
    void signInDirectly()
    {
        const Company first = ownCompany("c1", "Hoffmann Werkstatt", true);
        SessionState &session = engine.context->session();
        session.setCompanies(QList{first});
        session.setSelectedCompany(first);
        session.setUser(person(QStringLiteral("u1"), QStringLiteral("Miriam"), QStringLiteral("Hoffmann"),
                               QStringLiteral("miriam@example.com")));
    }
    void show(QWidget *page)
    {
        page->setParent(&window);
        page->resize(window.size());
        page->show();
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    /// Opens the login page and types the credentials in; pressLogin() signs in.
    void fillTheLoginPage()
    {
        engine.backend.on("POST", "/api/auth/login",
                          reply(200, Json{{"id", "u1"}, {"email", "miriam@example.com"}, {"token", "tok-hostile"},
                                          {"onboarding_completed", true}}));
        DesktopLoginScope::Timing timing{5000ms, 10ms, 10ms};
        login = new DesktopLoginScope(*engine.context, StartupFlags{}, timing);
        show(login);
        QTRY_VERIFY(!login->updateViewModel().busy());
        auto *email = child<QLineEdit>(login, "loginEmail");
        email->setFocus();
        QTest::keyClicks(email, QStringLiteral("miriam@example.com"));
        auto *password = child<QLineEdit>(login, "loginPassword");
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral("werkstatt1"));
        drawNow(window);
    }
    void pressLogin() { QTest::mouseClick(child<QPushButton>(login, "loginButton"), Qt::LeftButton); }

    ShellTestEngine engine;
    FakeCredentialStore credentials;
    QWidget window;
    DesktopLoginScope *login = nullptr;
};

/// The messenger's panel over its own view models, opened on the conversation list.
struct Messenger {
    explicit Messenger(Stand &stand)
        : chat(ChatApi(stand.engine.context->api(), stand.engine.context->settings())),
          messenger(MessengerApi(stand.engine.context->api())),
          state(stand.engine.context->events(), stand.engine.context->log(), nullptr)
    {
        state.setMessengerService(&messenger);
        GlobalChatLauncherViewModel::Timing timing;
        timing.snapshotRefresh = 0ms;
        model = std::make_unique<GlobalChatLauncherViewModel>(chat, messenger, stand.engine.context->events(),
                                                              stand.engine.context->clock(),
                                                              stand.engine.context->log(), timing);
        model->init();
    }
    ~Messenger() { model->dispose(); }

    ChatService chat;
    MessengerService messenger;
    MessengerState state;
    std::unique_ptr<GlobalChatLauncherViewModel> model;
};

QString visibleText(const QLabel *label)
{
    return label && label->isVisible() ? label->text() : QString();
}

QString toastText(const QWidget &window)
{
    const QList<Toast *> toasts = window.findChildren<Toast *>();
    return toasts.isEmpty() ? QString() : toasts.last()->text();
}

} // namespace

class TestHostileReplies final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenSaysItFailed_data()
    {
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QString>("shape");
        // What the screen says, as a pattern of the whole text.
        QTest::addColumn<QString>("said");
        const std::pair<Screen, const char *> screens[] = {
            {Screen::signIn, "sign-in"},
            {Screen::homeMembers, "home members"},
            {Screen::timetracker, "timetracker"},
            {Screen::messenger, "messenger"},
            {Screen::accountingDashboard, "accounting dashboard"},
        };
        const char *shapes[] = {"10 MB array", "100,000-deep array", "truncated", "wrong type", "500 with HTML",
                                "connection reset"};
        for (const auto &[screen, screenName] : screens) {
            for (const char *shape : shapes) {
                const QString name = QString::fromLatin1(shape);
                QString said;
                switch (screen) {
                case Screen::signIn:
                    said = name == u"10 MB array"        ? QStringLiteral("The server's answer is too large \\(more than 4 MiB\\)")
                           : name == u"500 with HTML"    ? QStringLiteral("Loading your companies failed \\(HTTP 500\\)")
                           : name == u"connection reset" ? QStringLiteral(".+") // the network layer's own words
                                                         : QStringLiteral("Loading your companies failed: unreadable answer");
                    break;
                case Screen::homeMembers:
                    said = QStringLiteral("Members could not be loaded");
                    break;
                case Screen::timetracker:
                    said = name == u"500 with HTML" ? QStringLiteral("Timetracking-Serverfehler \\(500\\): Timetracking-Serverfehler")
                           : name == u"10 MB array" || name == u"connection reset"
                               ? QStringLiteral("Timetracking-Serverfehler: keine Antwort")
                               : QStringLiteral("Timetracking-Serverfehler: Antwort nicht lesbar");
                    break;
                case Screen::messenger:
                    said = QStringLiteral("Conversations could not be loaded");
                    break;
                case Screen::accountingDashboard:
                    said = name == u"500 with HTML" ? QStringLiteral("Exception: HTTP 500 \\([a-z/-]+\\)") : QStringLiteral(".+");
                    break;
                }
                QTest::addRow("%s: %s", screenName, shape) << screen << name << said;
            }
        }
    }
    void screenSaysItFailed()
    {
        QFETCH(Screen, screen);
        QFETCH(QString, shape);
        QFETCH(QString, said);
        Stand stand;
        FakeBackend &backend = stand.engine.backend;
        std::unique_ptr<Messenger> messenger;
        QPointer<QWidget> launcher;
        std::unique_ptr<Watch> watch;
        // What the screen shows once it has given up; empty while it still waits.
        std::function<QString()> failure;
        // The answer held until the screen is drawn: building it is not what the reply costs.
        ReplyHandle hostile;
        const bool dropped = hostileReply(shape).mode == FakeReply::Mode::Dropped;

        switch (screen) {
        case Screen::signIn:
            backend.on("GET", "/api/company/list", hostileReply(shape).repeated());
            stand.fillTheLoginPage();
            watch = std::make_unique<Watch>();
            stand.pressLogin();
            failure = [&] { return visibleText(child<QLabel>(stand.login, "loginErrorText")); };
            break;
        case Screen::homeMembers: {
            Json companies = Json::array();
            for (const char *id : {"c1", "c2", "c3"})
                companies.push_back({{"company_id", id}, {"company_name", id}, {"is_default", id == std::string("c1")}});
            backend.on("GET", "/api/company/list", reply(200, Json{{"companies", companies}}));
            backend.on("GET", "/api/company/users", hostileReply(shape).repeated());
            stand.fillTheLoginPage();
            watch = std::make_unique<Watch>();
            stand.pressLogin();
            QTRY_VERIFY_WITH_TIMEOUT(stand.engine.context->session().user(), 20000);
            // After one member list failed, the other companies' lists are not asked for.
            int memberRequests = 0;
            for (const RecordedRequest &request : backend.requests())
                memberRequests += request.path() == "/api/company/users" ? 1 : 0;
            QCOMPARE(memberRequests, 1);
            watch->pause();
            delete std::exchange(stand.login, nullptr);
            auto *dashboard = new DashboardScope(*stand.engine.context);
            stand.show(dashboard);
            drawNow(stand.window);
            watch->resume();
            failure = [dashboard] { return visibleText(child<QLabel>(dashboard, "membersNone")); };
            break;
        }
        case Screen::timetracker:
            stand.signInDirectly();
            hostile = backend.on("GET", "/api/timetracking/list", heldForTheWatch(hostileReply(shape)).repeated());
            stand.show(new TimetrackingScope(*stand.engine.context, TimetrackingScope::ScreenInputs{}));
            QTRY_VERIFY_WITH_TIMEOUT(dropped || hostile.isWaiting(), 20000);
            drawNow(stand.window);
            watch = std::make_unique<Watch>();
            hostile.release();
            failure = [&] { return toastText(stand.window); };
            break;
        case Screen::messenger: {
            stand.signInDirectly();
            hostile = backend.on("GET", "/api/messenger/conversations/list",
                                 heldForTheWatch(hostileReply(shape)).repeated());
            messenger = std::make_unique<Messenger>(stand);
            launcher = new GlobalChatLauncher(*stand.engine.context, *messenger->model, messenger->state,
                                              messenger->messenger);
            stand.show(launcher);
            QTRY_VERIFY(!messenger->model->isPresenceLoading());
            QTest::mouseClick(child<QToolButton>(launcher, "chatLauncherButton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(dropped || hostile.isWaiting(), 20000);
            drawNow(stand.window);
            watch = std::make_unique<Watch>();
            hostile.release();
            failure = [&launcher] { return visibleText(child<QLabel>(launcher, "chatLoadFailed")); };
            break;
        }
        case Screen::accountingDashboard: {
            stand.signInDirectly();
            hostile = backend.on("GET", "/api/accounting/", heldForTheWatch(hostileReply(shape)).repeated(),
                                 FakeBackend::PathMatch::Prefix);
            auto *page = new DesktopAccountingDashboardContent(*stand.engine.context, {}, nullptr, 30ms);
            stand.show(page);
            QTRY_VERIFY_WITH_TIMEOUT(dropped || hostile.isWaiting(), 20000);
            drawNow(stand.window);
            watch = std::make_unique<Watch>();
            hostile.release();
            failure = [page] {
                return page->model().loading() ? QString() : visibleText(child<QLabel>(page, "dashboardError"));
            };
            break;
        }
        }

        QTRY_VERIFY_WITH_TIMEOUT(!failure().isEmpty(), 20000);
        watch->stop();
        const QString shown = failure();
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(said)).match(shown).hasMatch(), qPrintable(shown));
        QVERIFY2(!shown.contains(QLatin1Char('<')), qPrintable(shown));
        QVERIFY2(watch->longestFrameMs() <= kMaxFrameMs, qPrintable(QStringLiteral("%1 ms").arg(watch->longestFrameMs())));
        QVERIFY2(watch->longestStallMs() <= kMaxStallMs, qPrintable(watch->stallReport()));
        QVERIFY2(watch->growthMiB() < kMaxGrowthMiB, qPrintable(QStringLiteral("%1 MiB").arg(watch->growthMiB())));

        if (screen == Screen::signIn) {
            // Not the empty workspace: the sign-in stays on its page.
            QVERIFY(!stand.engine.context->session().user());
        } else if (screen == Screen::accountingDashboard) {
            auto *page = stand.window.findChild<DesktopAccountingDashboardContent *>();
            const QList<QLabel *> values = page->findChildren<QLabel *>(QStringLiteral("cardValue"));
            QVERIFY(!values.isEmpty());
            for (const QLabel *value : values)
                QCOMPARE(value->text(), QStringLiteral("—"));
        }
        // The panel goes before the view models it shows.
        delete launcher;
        messenger.reset();
    }

    void largeListKeepsTheWindowAnswering_data()
    {
        QTest::addColumn<LargeList>("list");
        QTest::addColumn<qint64>("frameBudgetMs");
        // Taking in 22,000 conversations still costs one frame of up to about 120 ms on a loaded
        // machine; its bound keeps the freeze it replaced from coming back.
        QTest::newRow("messenger: 22,000 conversations") << LargeList::conversations << 3 * kMaxFrameMs;
        QTest::newRow("sign-in: 3.9 MB company list") << LargeList::companies << kMaxFrameMs;
        QTest::newRow("accounting dashboard: 500 payment accounts") << LargeList::paymentAccounts << kMaxFrameMs;
        QTest::newRow("settings: 20,000 companies in the shell") << LargeList::shellCompanies << kMaxFrameMs;
        QTest::newRow("timetracker: 20,000 entries") << LargeList::entries << kMaxFrameMs;
    }
    void largeListKeepsTheWindowAnswering()
    {
        QFETCH(LargeList, list);
        QFETCH(qint64, frameBudgetMs);
        Stand stand;
        FakeBackend &backend = stand.engine.backend;
        // A real answer of this size is within what the client takes.
        stand.engine.context->api().setReplyLimits({Api::kMaxReplyBytes, Api::kMaxFileBytes});
        std::unique_ptr<Messenger> messenger;
        QPointer<QWidget> launcher;
        std::unique_ptr<Watch> watch;
        ReplyHandle large;
        // Whether the screen shows the list (or what it made of it).
        std::function<bool()> shown;
        QByteArray fannedOut; // the path of the per-entry requests, if any

        switch (list) {
        case LargeList::conversations: {
            stand.signInDirectly();
            large = backend.on("GET", "/api/messenger/conversations/list",
                               replyRaw(200, conversationsBody(), {{"Content-Type", "application/json"}}).held().repeated());
            messenger = std::make_unique<Messenger>(stand);
            launcher = new GlobalChatLauncher(*stand.engine.context, *messenger->model, messenger->state,
                                              messenger->messenger);
            stand.show(launcher);
            QTRY_VERIFY(!messenger->model->isPresenceLoading());
            QTest::mouseClick(child<QToolButton>(launcher, "chatLauncherButton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(large.isWaiting(), 20000);
            drawNow(stand.window);
            watch = std::make_unique<Watch>();
            large.release();
            shown = [&launcher] { return launcher->findChild<QPushButton *>(QStringLiteral("chatGroupRow")) != nullptr; };
            break;
        }
        case LargeList::companies:
            backend.on("GET", "/api/company/list",
                       replyRaw(200, companiesBody(), {{"Content-Type", "application/json"}}));
            backend.on("GET", "/api/company/users",
                       reply(200, Json{{"users", Json::array({{{"id", "u1"}, {"firstname", "Miriam"}},
                                                              {{"id", "u2"}, {"firstname", "Jonas"}}})}})
                           .repeated());
            stand.fillTheLoginPage();
            watch = std::make_unique<Watch>();
            stand.pressLogin();
            fannedOut = "/api/company/users";
            shown = [&stand] {
                const auto &companies = stand.engine.context->session().companies();
                return stand.engine.context->session().user() && companies && companies->size() == 20000;
            };
            break;
        case LargeList::paymentAccounts: {
            stand.signInDirectly();
            backend.on("GET", "/api/accounting/payment-accounts/list",
                       replyRaw(200, listBody("payment_accounts", 500, [](int i) {
                                    return R"({"id":"pa-)" + numbered(i) + R"(","name":"Konto )" + numbered(i)
                                           + R"(","currency":"EUR","is_default":false,"is_active":true})";
                                }), {{"Content-Type", "application/json"}}));
            // Answered a little later, so that the requests under way overlap as they would.
            backend.on("GET", "/api/accounting/bank-transactions/list",
                       reply(200, Json{{"bank_transactions",
                                        Json::array({{{"id", "t1"}, {"booking_date", "2026-03-02"}, {"running_balance", 12.5}}})}})
                           .withDelay(2)
                           .repeated());
            auto *page = new DesktopAccountingDashboardContent(*stand.engine.context, {}, nullptr, 30ms);
            watch = std::make_unique<Watch>();
            stand.show(page);
            fannedOut = "/api/accounting/bank-transactions/list";
            shown = [page] {
                const auto *panel = page->findChild<QScrollArea *>(QStringLiteral("cashAccounts"));
                return !page->model().loading() && page->model().cashAccounts().size() == 500 && panel
                       && panel->findChild<QWidget *>(QStringLiteral("panelRow"));
            };
            break;
        }
        case LargeList::shellCompanies: {
            const QList<Company> companies = manyCompanies(20000);
            SessionState &session = stand.engine.context->session();
            session.setCompanies(companies);
            session.setSelectedCompany(companies.first());
            session.setUser(person(QStringLiteral("u1"), QStringLiteral("Miriam"), QStringLiteral("Hoffmann"),
                                   QStringLiteral("miriam@example.com")));
            KeybindingsService &keybindings = stand.engine.context->engineObject<KeybindingsService>(
                [&stand] { return new KeybindingsService(*stand.engine.context); });
            watch = std::make_unique<Watch>();
            stand.show(AppShell::aroundRouterPage(*stand.engine.context,
                                                  new DesktopSettingsScope(*stand.engine.context, keybindings, {})));
            auto *selector = stand.window.findChild<CompanySelector *>();
            QVERIFY(selector);
            // Another company chosen meanwhile: the shell follows at once.
            session.setSelectedCompany(companies.at(1));
            shown = [selector] { return selector->title().startsWith(QStringLiteral("Firma 1 ")); };
            break;
        }
        case LargeList::entries: {
            stand.signInDirectly();
            large = backend.on("GET", "/api/timetracking/list",
                               replyRaw(200, listBody("entries", 20000, [](int i) {
                                            const QByteArray hour = QByteArray::number(6 + i % 12).rightJustified(2, '0');
                                            return R"({"id":"e-)" + numbered(i) + R"(","user_id":"u1","company_id":"c1","start":"2026-03-0)"
                                                   + QByteArray::number(2 + i % 5) + "T" + hour + R"(:00:00Z","end":"2026-03-0)"
                                                   + QByteArray::number(2 + i % 5) + "T" + hour + R"(:30:00Z","note":"Zeile"})";
                                        }), {{"Content-Type", "application/json"}}).held().repeated());
            stand.show(new TimetrackingScope(*stand.engine.context, TimetrackingScope::ScreenInputs{}));
            QTRY_VERIFY_WITH_TIMEOUT(large.isWaiting(), 20000);
            drawNow(stand.window);
            watch = std::make_unique<Watch>();
            large.release();
            shown = [&large, &backend] { return large.matchCount() > 0 && backend.requestsInFlight() == 0; };
            break;
        }
        }

        QTRY_VERIFY_WITH_TIMEOUT(shown(), 60000);
        // Taken in and laid out: the window still answers a key at once.
        drawNow(stand.window);
        QCoreApplication::processEvents();
        if (list == LargeList::paymentAccounts) {
            // A panel's worth of lines exists, not one per account.
            const auto *panel = stand.window.findChild<QScrollArea *>(QStringLiteral("cashAccounts"));
            const qsizetype built = panel->findChildren<QWidget *>(QStringLiteral("panelRow")).size();
            QVERIFY2(built < 100, qPrintable(QString::number(built)));
        }
        if (list == LargeList::conversations) {
            auto *sections = child<QScrollArea>(launcher, "chatLauncherSections");
            const int built = int(launcher->findChildren<QPushButton *>(QStringLiteral("chatGroupRow")).size());
            QVERIFY2(built < 100, qPrintable(QString::number(built)));
            // The keyboard reaches the end of the list, and the last conversation is there (the
            // list may still be rebuilt for a late unread count: End again then, as a user would).
            QScrollBar *bar = sections->verticalScrollBar();
            bar->setFocus();
            const auto lastShown = [&launcher] {
                const QList<QPushButton *> rows = launcher->findChildren<QPushButton *>(QStringLiteral("chatGroupRow"));
                return std::any_of(rows.cbegin(), rows.cend(), [](const QPushButton *row) {
                    return row->isVisible() && row->property("conversationId").toString() == u"g-021950";
                });
            };
            QTRY_VERIFY_WITH_TIMEOUT((QTest::keyClick(bar, Qt::Key_End), lastShown()), 20000);
        }
        watch->stop();

        qInfo("longest frame %lld ms, most requests in flight %d (%d of the fan-out), growth %lld MiB, peak resident "
              "%lld MiB",
              watch->longestFrameMs(), backend.mostRequestsInFlight(), backend.mostRequestsInFlight(fannedOut),
              watch->growthMiB(), statusKiB("VmHWM:") / 1024);
        QVERIFY2(watch->longestFrameMs() <= frameBudgetMs, qPrintable(QStringLiteral("%1 ms").arg(watch->longestFrameMs())));
        QVERIFY2(watch->longestStallMs() <= kMaxStallMs, qPrintable(watch->stallReport()));
        if (!fannedOut.isEmpty()) {
            const int most = backend.mostRequestsInFlight(fannedOut);
            QVERIFY2(most <= (list == LargeList::companies ? 1 : kMaxRequestsInFlight), qPrintable(QString::number(most)));
        }
        QVERIFY2(watch->growthMiB() < kMaxLargeListGrowthMiB, qPrintable(QStringLiteral("%1 MiB").arg(watch->growthMiB())));
        if (!fannedOut.isEmpty()) {
            int fanned = 0;
            for (const RecordedRequest &request : backend.requests())
                fanned += request.path() == fannedOut ? 1 : 0;
            if (list == LargeList::companies) {
                // The first few companies' members and the default company's, one after the other.
                QCOMPARE(fanned, LoginViewModel::kMemberListsAtSignIn + 1);
                const QList<RecordedRequest> requests = backend.requests();
                QVERIFY(std::any_of(requests.cbegin(), requests.cend(), [](const RecordedRequest &request) {
                    return request.target == "/api/company/users?company_id=c-019999";
                }));
            } else {
                QCOMPARE(fanned, 500); // every account's last transaction, a few at a time
            }
        }
        delete launcher;
        messenger.reset();
    }
};

} // namespace tst_hostile_replies

QTEST_MAIN(tst_hostile_replies::TestHostileReplies)
#include "tst_hostile_replies.moc"
