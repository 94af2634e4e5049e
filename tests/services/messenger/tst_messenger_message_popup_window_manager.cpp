#include "engine/plugin_registrar.h"
#include "services/messenger/messenger_message_popup_window_manager.h"
#include "tests/services/messenger/fake_windows.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_app_folder.h"
#include "utils/session_log.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFile>
#include <QtTest/QTest>

using namespace palvero;
using namespace palvero::test;

namespace {

Json payload(const char *body = "Hallo")
{
    return Json{{"company_id", " c-1 "},
                {"conversation_id", "conv-7"},
                {"other_user_id", "u-anna"},
                {"conversation_type", "dm"},
                {"conversation_title", "Anna"},
                {"sender_name", "Anna Berg"},
                {"message", {{"id", "m-1"}, {"body", body}}}};
}

} // namespace

class TestMessengerMessagePopupWindowManager final : public QObject {
    Q_OBJECT

    struct Fixture {
        TestAppFolder folder;
        SessionLog log;
        FakeMainWindow window;
        FakeMultiWindow windows;
        engine::PluginRegistrar registrar;
        std::unique_ptr<MessengerMessagePopupWindowManager> manager;
        Fixture()
        {
            window.focused = false;
            registrar.registerPlugin(engine::WindowManager::pluginName(), &window);
            registrar.registerPlugin(engine::MultiWindow::pluginName(), &windows);
            log.start(folder.path() + QStringLiteral("/logs"));
            manager = std::make_unique<MessengerMessagePopupWindowManager>(
                &registrar, log, [] { return true; }, MessengerMessagePopupWindowManager::Timing{std::chrono::milliseconds(1)});
        }
        void show() { QVERIFY(QCoro::waitFor(finished(manager->showOrCreate(QStringLiteral("{\"n\":1}"))))); }
        QString logText() const
        {
            QFile file(log.filePath());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
    };

private Q_SLOTS:
    void argumentsKeepTheKeyOrderAndFallbacks()
    {
        Json fields = payload("Zeile 1\n\n  Zeile\t2 ");
        fields.erase("conversation_title");
        fields["title"] = "Team";
        fields["sender_name"] = "  ";
        fields["message"]["sender_name"] = "Bob";
        fields["other_user_id"] = 17;
        const Json args = buildMessengerPopupArgs(fields, QStringLiteral("0"), true);
        QCOMPARE(QString::fromStdString(args.dump()),
                 QStringLiteral(R"({"kind":"messenger_message_popup","mainWindowId":"0","companyId":"c-1",)"
                                R"("conversationId":"conv-7","otherUserId":"17","conversationType":"dm",)"
                                R"("conversationTitle":"Team","senderName":"Bob","preview":"Zeile 1 Zeile 2",)"
                                R"("isDarkMode":true})"));

        Json emptyTitle = payload();
        emptyTitle["conversation_title"] = "";
        emptyTitle["title"] = "Team";
        emptyTitle["message"] = "not a map";
        const Json other = buildMessengerPopupArgs(emptyTitle, QStringLiteral("0"), false);
        QCOMPARE(other["conversationTitle"], Json(""));
        QCOMPARE(other["preview"], Json(""));
    }

    void previewIsCutAt140Units_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("preview");
        const QString a140(140, QLatin1Char('a'));
        const QString emoji = QString::fromUtf8("😀");
        QTest::newRow("140 whole") << a140 << a140;
        QTest::newRow("141 cut") << a140 + QLatin1Char('b') << a140 + QChar(0x2026);
        QTest::newRow("emoji across the cut") << QString(139, QLatin1Char('a')) + emoji + QLatin1Char('z')
                                              << QString(139, QLatin1Char('a')) + QChar(0x2026);
        QTest::newRow("emoji ending at the cut") << QString(138, QLatin1Char('a')) + emoji + QLatin1Char('z')
                                                 << QString(138, QLatin1Char('a')) + emoji + QChar(0x2026);
        QTest::newRow("line breaks and blanks") << QStringLiteral("  a\r\n\tb   c ") << QStringLiteral("a b c");
    }
    void previewIsCutAt140Units()
    {
        QFETCH(QString, body);
        QFETCH(QString, preview);
        QCOMPARE(messengerPopupPreview(body), preview);
    }

    void showsOnlyWhenUnfocusedWithIds_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("dropKey");
        QTest::addColumn<bool>("shown");
        QTest::newRow("unfocused") << false << QString() << true;
        QTest::newRow("focused") << true << QString() << false;
        QTest::newRow("no company") << false << QStringLiteral("company_id") << false;
        QTest::newRow("no conversation") << false << QStringLiteral("conversation_id") << false;
    }
    void showsOnlyWhenUnfocusedWithIds()
    {
        QFETCH(bool, focused);
        QFETCH(QString, dropKey);
        QFETCH(bool, shown);
        Fixture f;
        f.window.focused = focused;
        Json fields = payload();
        if (!dropKey.isEmpty())
            fields.erase(dropKey.toStdString());
        f.manager->maybeShowForNewMessage(fields);
        if (shown) {
            QTRY_VERIFY(!f.manager->busy());
            QCOMPARE(f.windows.calls, (QStringList{QStringLiteral("create"), QStringLiteral("show:1"),
                                                   QStringLiteral("invoke:1:bringToFront")}));
            const Json args = Json::parse(f.windows.windows.value(1).toStdString());
            QCOMPARE(args["companyId"], Json("c-1"));
            QCOMPARE(args["isDarkMode"], Json(true));
        } else {
            // A show is busy from its first step to its last, which comes no sooner than its pause.
            QVERIFY(!f.manager->busy());
            QVERIFY(f.windows.calls.isEmpty());
        }
    }

    void aFailedShowRecreatesOnce()
    {
        Fixture f;
        f.windows.failShows = 1;
        f.show();
        QCOMPARE(f.windows.calls, (QStringList{QStringLiteral("create"), QStringLiteral("show:1"), QStringLiteral("create"),
                                               QStringLiteral("show:2"), QStringLiteral("invoke:2:bringToFront")}));
        QCOMPARE(f.manager->windowId(), std::optional<qint64>(2));
        QVERIFY(!f.manager->busy());
    }

    void failuresAreLoggedAndClearBusy_data()
    {
        QTest::addColumn<bool>("failCreate");
        QTest::addColumn<int>("failShows");
        QTest::newRow("create fails") << true << 0;
        QTest::newRow("both shows fail") << false << 2;
    }
    void failuresAreLoggedAndClearBusy()
    {
        QFETCH(bool, failCreate);
        QFETCH(int, failShows);
        Fixture f;
        f.windows.failCreate = failCreate;
        f.windows.failShows = failShows;
        f.show();
        QVERIFY(!f.manager->busy());
        QVERIFY(!f.windows.calls.contains(QStringLiteral("invoke:1:bringToFront")));
        QVERIFY2(f.logText().contains(QStringLiteral("[WARN] Messenger popup showOrCreate failed: ")), qPrintable(f.logText()));
    }

    void aShowWhileBusyIsDropped()
    {
        Fixture f;
        auto first = f.manager->showOrCreate(QStringLiteral("{}"));
        QVERIFY(f.manager->busy());
        QVERIFY(QCoro::waitFor(finished(f.manager->showOrCreate(QStringLiteral("{}")))));
        QVERIFY(QCoro::waitFor(finished(std::move(first))));
        QCOMPARE(f.windows.calls.count(QStringLiteral("create")), 1);
        QCOMPARE(f.windows.calls.count(QStringLiteral("show:1")), 1);
    }

    void theKnownWindowIsReusedUntilItVanishes()
    {
        Fixture f;
        f.show();
        f.windows.calls.clear();
        f.show();
        QCOMPARE(f.windows.calls, (QStringList{QStringLiteral("invoke:1:updateContext"), QStringLiteral("show:1"),
                                               QStringLiteral("invoke:1:bringToFront")}));
        QCOMPARE(f.windows.lastArguments.toString(), QString()); // bringToFront has no argument

        f.windows.windows.remove(1);
        f.windows.windowsChanged();
        QCOMPARE(f.manager->windowId(), std::nullopt);
        f.windows.calls.clear();
        f.show();
        QCOMPARE(f.windows.calls.first(), QStringLiteral("create"));
        QCOMPARE(f.manager->windowId(), std::optional<qint64>(2));
    }

    void aRefusedUpdateCreatesANewWindow()
    {
        Fixture f;
        f.show();
        f.windows.failUpdateContext = true;
        f.windows.calls.clear();
        f.show();
        QCOMPARE(f.windows.calls.mid(0, 3), (QStringList{QStringLiteral("invoke:1:updateContext"), QStringLiteral("create"),
                                                         QStringLiteral("show:2")}));
    }
};

QTEST_GUILESS_MAIN(TestMessengerMessagePopupWindowManager)
#include "tst_messenger_message_popup_window_manager.moc"
