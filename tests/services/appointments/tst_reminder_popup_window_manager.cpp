/*
 * Checks how the reminder popup's window is created, reused, replaced and given up, and how its
 * arguments are written and read back. A fake window facility is registered as the plug-in; the
 * manager under test works on it, and the fake logs creations, shows and method calls in order for
 * exact comparison. The fake object lives through the whole run, while engine and manager are
 * rebuilt around each test, so its contents are reset in between. The remaining tests are tables
 * of payloads and JSON texts that need no window at all.
 */
#include "engine/multi_window.h"
#include "services/appointments/timetracking_appointment_reminder_popup_args.h"
#include "services/appointments/popup_window_core.h"
#include "services/appointments/timetracking_appointment_reminder_popup_window_manager_io.h"
#include "tests/services/messenger/messenger_test_engine.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::test;

namespace {

/// Windows by id with a call log; a window can refuse to show or to answer.
class FakeMultiWindow final : public QObject, public engine::MultiWindow {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::MultiWindow)
public:
    // Ids count up from 1 and are not reused, so the log tells a replacement window (`create:2`)
    // from the one before it.
    qint64 createWindow(const QString &arguments) override
    {
        const qint64 id = nextId++;
        windows.insert(id, arguments);
        calls << QStringLiteral("create:%1").arg(id);
        return id;
    }
    // The main window comes first, then the popups in ascending id order, as the map is sorted by
    // key.
    QList<qint64> windowIds() const override
    {
        QList<qint64> ids{kMainWindowId};
        ids += windows.keys();
        return ids;
    }
    bool windowExists(qint64 id) const override { return id == kMainWindowId || windows.contains(id); }
    qint64 currentWindowId() const override { return kMainWindowId; }
    QString currentWindowArguments() const override { return {}; }
    // The attempt is logged even when it is refused, so a test can see that the manager tried
    // before it made a replacement.
    bool showWindow(qint64 id) override
    {
        calls << QStringLiteral("show:%1").arg(id);
        return windows.contains(id) && !refuseShow.contains(id);
    }
    bool hideWindow(qint64 id) override { return windows.contains(id); }
    // Only removes the entry: nothing is logged and the change listener is not called. A test that
    // wants the notice calls `windowsChanged` itself.
    bool closeWindow(qint64 id) override { return windows.remove(id) > 0; }
    bool setWindowFrame(qint64, const QRect &) override { return true; }
    bool setWindowTitle(qint64, const QString &) override { return true; }
    // The call is logged at once, but the answer comes one turn of the event loop later. That gap
    // lets a test start a second show while the first is still running.
    QCoro::Task<QVariant> invokeMethod(qint64 id, QString method, QVariant arguments) override
    {
        calls << QStringLiteral("%1:%2").arg(method).arg(id);
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(0);
        co_await wait;
        // Checked after the wait, so a window that disappears while the call is under way fails it
        // as well.
        if (!windows.contains(id) || silent.contains(id))
            throw engine::WindowMethodError("no such window");
        // Keeps the stored arguments in step with what the popup was last told, as a reused window
        // takes new content this way.
        if (method == QLatin1String("updateContext"))
            windows[id] = arguments.toString();
        co_return QVariant();
    }
    void setMethodHandler(MethodHandler) override {}
    void setWindowsChangedListener(WindowsChangedListener listener) override { windowsChanged = std::move(listener); }

    // The open popups by id, each with its latest arguments. The main window is not in here, which
    // is why `windowIds` and `windowExists` add it themselves.
    QMap<qint64, QString> windows;
    QSet<qint64> refuseShow;
    QSet<qint64> silent;
    QStringList calls;
    qint64 nextId = 1;
    WindowsChangedListener windowsChanged;
};

// Company and title carry blanks on purpose: the arguments built from this must contain `c1` and
// `Kunde` without them.
Json payload()
{
    return Json{{"company_id", " c1 "}, {"appointment_id", "a1"}, {"starts_at", "2026-03-07T08:25:03.000Z"},
                {"ends_at", "2026-03-07T09:25:03.000Z"}, {"title", " Kunde "}};
}

} // namespace

Q_DECLARE_METATYPE(std::optional<Json>)

class TestReminderPopupWindowManager final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row. The fake is registered before the manager
    // is built, so the manager finds it whenever it looks the plug-in up.
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        _engine->registrar.registerPlugin(engine::MultiWindow::pluginName(), &_windows);
        _manager = std::make_unique<TimetrackingAppointmentReminderPopupWindowManager>(
            *_engine->context, std::chrono::milliseconds(0));
    }
    // The manager goes first, as it was built on the engine's context. Resetting `nextId` matters
    // because the tests expect literal ids such as `create:1`.
    void cleanup()
    {
        _manager.reset();
        _engine.reset();
        _windows.windows.clear();
        _windows.calls.clear();
        _windows.refuseShow.clear();
        _windows.silent.clear();
        _windows.nextId = 1;
    }

    void buildsArgumentsInOrder_data()
    {
        QTest::addColumn<Json>("payload");
        QTest::addColumn<QString>("arguments");
        QTest::newRow("full") << payload()
                              << R"({"kind":"timetracking_appointment_reminder_popup","mainWindowId":"0",)"
                                 R"("companyId":"c1","appointmentId":"a1","startsAt":"2026-03-07T08:25:03.000Z",)"
                                 R"("endsAt":"2026-03-07T09:25:03.000Z","title":"Kunde","isDarkMode":true})";
        // `start` serves when `starts_at` is missing. A null end and a blank title are left out
        // altogether instead of being written empty.
        QTest::newRow("start, null end, blank title")
            << Json{{"company_id", "c1"}, {"appointment_id", "a1"}, {"start", " s "}, {"ends_at", nullptr}, {"title", " "}}
            << R"({"kind":"timetracking_appointment_reminder_popup","mainWindowId":"0",)"
               R"("companyId":"c1","appointmentId":"a1","startsAt":"s","isDarkMode":true})";
        // Without a usable appointment id no arguments are built; the empty string stands for that
        // result.
        QTest::newRow("blank appointment") << Json{{"company_id", "c1"}, {"appointment_id", " "}, {"starts_at", "s"}}
                                           << QString();
    }
    void buildsArgumentsInOrder()
    {
        QFETCH(Json, payload);
        QFETCH(QString, arguments);
        const std::optional<Json> built =
            TimetrackingAppointmentReminderPopupWindowManager::buildArguments(payload, 0, true);
        // Comparing the dumped text instead of the values makes the order of the keys part of the
        // expectation.
        QCOMPARE(built ? QString::fromStdString(built->dump()) : QString(), arguments);
    }

    // One window is followed through its life: created, reused, forgotten after it vanished,
    // replaced when it cannot be shown, and protected from overlapping shows. The steps build on
    // each other, so the ids run on from 1 to 3.
    void reusesReplacesAndDrops()
    {
        auto show = [this] { return finished(_manager->maybeShowForAppointmentReminder(payload())); };
        QVERIFY(QCoro::waitFor(show()));
        QCOMPARE(_windows.calls, (QStringList{"create:1", "show:1", "bringToFront:1"}));

        _windows.calls.clear();
        QVERIFY(QCoro::waitFor(show()));
        // The second show creates nothing; the existing window gets the new context and is shown
        // and raised again.
        QCOMPARE(_windows.calls, (QStringList{"updateContext:1", "show:1", "bringToFront:1"}));

        // the window went away: the facility's notice makes the manager forget it, and a new one is made
        _windows.windows.remove(1);
        // The manager must have registered its listener by now, since the next line calls it
        // directly.
        QVERIFY(_windows.windowsChanged);
        _windows.windowsChanged();
        QCOMPARE(_manager->core().windowId(), std::nullopt);
        _windows.calls.clear();
        QVERIFY(QCoro::waitFor(show()));
        QCOMPARE(_windows.calls, (QStringList{"create:2", "show:2", "bringToFront:2"}));

        // a window that cannot be shown is replaced once
        _windows.refuseShow.insert(2);
        _windows.calls.clear();
        QVERIFY(QCoro::waitFor(show()));
        // Window 2 still accepts the update but refuses to show, so window 3 is created within the
        // same call and becomes the remembered one.
        QCOMPARE(_windows.calls, (QStringList{"updateContext:2", "show:2", "create:3", "show:3", "bringToFront:3"}));
        QCOMPARE(_manager->core().windowId(), std::optional<qint64>(3));

        // a show while one runs is dropped
        _windows.calls.clear();
        // The task is left suspended in the delayed answer to `updateContext`, which keeps
        // `isShowing` true for the second call.
        auto running = show();
        QVERIFY(_manager->core().isShowing());
        QVERIFY(QCoro::waitFor(show()));
        QVERIFY(QCoro::waitFor(std::move(running)));
        // One update in the log means that the second call returned without touching the window.
        QCOMPARE(_windows.calls.count(QStringLiteral("updateContext:3")), 1);
        QVERIFY(!_manager->core().isShowing());
    }

    void failingShowsWarnOnce()
    {
        // The first window and its replacement both refuse. The manager then gives up after that
        // one retry, and the failure ends in the log without reaching the caller.
        _windows.refuseShow = {1, 2};
        QVERIFY(QCoro::waitFor(finished(_manager->maybeShowForAppointmentReminder(payload()))));
        QFile log(_engine->context->log().filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QCOMPARE(text.count(QStringLiteral("[WARN] Timetracking reminder popup showOrCreate failed: ")), 1);
        // The flag must be released after a failure too, or each later reminder would be dropped
        // as overlapping.
        QVERIFY(!_manager->core().isShowing());
    }

    // `read` says whether the JSON was accepted at all, `valid` whether the required fields were
    // there. A wrong type fails the first, a missing field only the second.
    void popupArgumentsReadStrictly_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("openPayload");
        // Has no braces, so that a row can append its optional fields before closing the object.
        const QString base = R"("mainWindowId":"0","companyId":"c1","appointmentId":"a1","startsAt":"2026-03-07T08:25:03Z")";
        // The detail line gives the start one hour ahead of UTC, so 08:25:03Z reads 09:25. The
        // payload for opening the day keeps the original text and leaves the title out.
        QTest::newRow("title and time") << "{" + base + R"(,"title":"Kunde","endsAt":"2026-03-07T09:00:00Z"})" << true << true
                                        << QStringLiteral("Kunde • 09:25")
                                        << R"({"company_id":"c1","appointment_id":"a1","starts_at":"2026-03-07T08:25:03Z","ends_at":"2026-03-07T09:00:00Z"})";
        QTest::newRow("time only") << "{" + base + "}" << true << true << QStringLiteral("09:25")
                                   << R"({"company_id":"c1","appointment_id":"a1","starts_at":"2026-03-07T08:25:03Z"})";
        // A start that is no date is still valid: the detail line falls back to the title alone
        // and the raw text is passed on.
        QTest::newRow("unparsable start") << R"({"mainWindowId":"0","companyId":"c1","appointmentId":"a1","startsAt":"bald","title":"Kunde"})"
                                          << true << true << QStringLiteral("Kunde")
                                          << R"({"company_id":"c1","appointment_id":"a1","starts_at":"bald"})";
        // The end time is read leniently, with the number 5 becoming the text "5", whereas a
        // numeric title or window id is refused.
        QTest::newRow("numeric end as text") << "{" + base + R"(,"endsAt":5})" << true << true << QStringLiteral("09:25")
                                             << R"({"company_id":"c1","appointment_id":"a1","starts_at":"2026-03-07T08:25:03Z","ends_at":"5"})";
        QTest::newRow("missing window") << R"({"companyId":"c1","appointmentId":"a1","startsAt":"s"})" << true << false
                                        << QString() << QString();
        QTest::newRow("title of wrong kind") << "{" + base + R"(,"title":3})" << false << false << QString() << QString();
        QTest::newRow("dark flag as text") << "{" + base + R"(,"isDarkMode":"true"})" << false << false << QString()
                                           << QString();
        QTest::newRow("id of wrong kind") << R"({"mainWindowId":0,"companyId":"c1","appointmentId":"a1","startsAt":"s"})"
                                          << false << false << QString() << QString();
    }
    void popupArgumentsReadStrictly()
    {
        QFETCH(QString, json);
        QFETCH(bool, read);
        QFETCH(bool, valid);
        QFETCH(QString, detail);
        QFETCH(QString, openPayload);
        const auto args = TimetrackingAppointmentReminderPopupArgs::fromJson(Json::parse(json.toStdString()));
        QCOMPARE(bool(args), read);
        // For refused input the row ends here, as there is no object left to ask for a detail line
        // or payload.
        if (!args)
            return;
        QCOMPARE(args->isValid(), valid);
        if (!valid)
            return;
        QCOMPARE(args->detailLine(), detail);
        QCOMPARE(QString::fromStdString(args->openDayPayload().dump()), openPayload);
    }

private:
    // Registered with the engine by plain pointer, so it is declared first and outlives both
    // members below.
    FakeMultiWindow _windows;
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<TimetrackingAppointmentReminderPopupWindowManager> _manager;
};

QTEST_GUILESS_MAIN(TestReminderPopupWindowManager)
#include "tst_reminder_popup_window_manager.moc"
