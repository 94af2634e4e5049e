/*
 * Tests the small message popup, which runs as a window of its own and talks to the main window
 * through a multi-window plugin. The Fixture registers a fake plugin that keeps the handler the
 * popup installs and notes each call as text, such as "show:3" or "invoke:0:messenger.openChat".
 * Set-up goes on in the event loop after construction, so most tests first wait for the handler.
 * They then feed arguments as JSON text, through the handler or applyArgsText(), and compare
 * labels and noted calls. Time for hiding comes from the engine's clock, which the tests move by
 * hand.
 */
#include "app_modules.h"
#include "global/app_theme.h"
#include "global/engine_context.h"
#include "tests/services/messenger/fake_windows.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "views/common/chat/chat_icons.h"
#include "views/desktop/messenger/messenger_message_popup_window_app.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

using namespace palvero;
using namespace palvero::test;

namespace {

// The popup's own window id, found again in calls such as "hide:3". It differs from the main
// window's "0", so a call to the wrong window would show.
constexpr qint64 kMessagePopupId = 3;

// Builds the arguments as one JSON text, the form in which the popup receives them. The defaults
// describe a direct message for main window 0.
QString argsText(const char *preview, const char *type = "dm", const char *mainWindowId = "0")
{
    const Json args{{"kind", "messenger_message_popup"}, {"mainWindowId", mainWindowId}, {"companyId", "c-1"},
                    {"conversationId", "conv-7"},        {"otherUserId", "u-anna"},     {"conversationType", type},
                    {"conversationTitle", "Team"},       {"senderName", "Anna"},        {"preview", preview},
                    {"isDarkMode", false}};
    return QString::fromStdString(args.dump());
}

} // namespace

class TestMessengerMessagePopupWindowApp final : public QObject {
    Q_OBJECT

    struct Fixture {
        MessengerTestEngine engine;
        FakeMultiWindow windows;
        std::unique_ptr<MessengerMessagePopupWindowApp> app;
        // With `registerWindows` false the plugin is missing at the start, as if the window
        // facility were not ready. Retries come a millisecond apart, so even the full number of
        // attempts ends quickly.
        explicit Fixture(bool registerWindows = true, int ownWindowAttempts = 20)
        {
            registerAppModules(engine.context->moduleRegistry());
            windows.ownId = kMessagePopupId;
            // The popup's own window is entered in the fake under its id, with empty arguments.
            windows.windows.insert(kMessagePopupId, QString());
            if (registerWindows)
                engine.registrar.registerPlugin(engine::MultiWindow::pluginName(), &windows);
            MessengerMessagePopupWindowApp::Timing timing;
            timing.ownWindowRetry = std::chrono::milliseconds(1);
            timing.ownWindowAttempts = ownWindowAttempts;
            // Built last, once the modules and, where wanted, the plugin are registered, because
            // the popup starts its set-up from here.
            app = std::make_unique<MessengerMessagePopupWindowApp>(*engine.context, QString(), timing);
        }
        QString label(const char *name) const { return app->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
        // Reads the log file anew on each call, so it can be polled. A file that cannot be opened
        // gives an empty text.
        QString logText() const
        {
            QFile file(engine.context->log().filePath());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
    };

private Q_SLOTS:
    void setUpInstallsTheHandlerAndAppliesTheWindowArguments()
    {
        Fixture f;
        // Set after construction but before the event loop runs again, and still picked up by the
        // set-up.
        f.windows.ownArguments = argsText("aus den Argumenten");
        QTRY_VERIFY(f.windows.handler);
        QCOMPARE(f.label("messengerPopupPreview"), QStringLiteral("aus den Argumenten"));
        QVERIFY(f.windows.calls.contains(QStringLiteral("show:3")));
        // The handler is called directly, as a message from another window would do it.
        f.windows.handler(QStringLiteral("updateContext"), argsText("neu"));
        QCOMPARE(f.label("messengerPopupPreview"), QStringLiteral("neu"));
        f.windows.handler(QStringLiteral("updateContext"), QVariantMap{}); // not a text: ignored
        QCOMPARE(f.label("messengerPopupPreview"), QStringLiteral("neu"));
        f.windows.calls.clear();
        f.windows.handler(QStringLiteral("bringToFront"), QVariant());
        // Bringing the popup to the front is one show call and nothing else.
        QCOMPARE(f.windows.calls, QStringList{QStringLiteral("show:3")});
        QVERIFY(f.logText().contains(QStringLiteral("[INFO] MessengerPopup init done")));
    }

    void theOwnWindowIsAskedForAgainWhileTheFacilityIsMissing()
    {
        // Attempts enough to outlast the polling below: a wait step of QTRY lets at most about
        // fifty retries of a millisecond go by.
        Fixture f(false, 1000);
        QTRY_VERIFY(f.logText().contains(QStringLiteral("[WARN] MessengerPopup own window not available yet")));
        // The plugin turns up late; one of the next retries has to find it and install the
        // handler.
        f.engine.registrar.registerPlugin(engine::MultiWindow::pluginName(), &f.windows);
        QTRY_VERIFY(f.windows.handler);
        // Many retries have failed by now, but the warning is written once and not per attempt.
        QCOMPARE(f.logText().count(QStringLiteral("[WARN] MessengerPopup own window not available yet")), 1);
    }

    void theSetUpGivesUpAfterTwentyAttempts()
    {
        // No plugin ever comes, and the default of 20 attempts applies.
        Fixture f(false);
        QTRY_VERIFY(f.logText().contains(QStringLiteral("[ERROR] MessengerPopup init failed: ")));
        QVERIFY(!f.windows.handler);
    }

    void itHidesEightSecondsAfterTheLastMessage()
    {
        Fixture f;
        QTRY_VERIFY(f.windows.handler);
        f.app->applyArgsText(argsText("erste"));
        // The second message arrives at 5 s and starts the eight seconds anew.
        f.engine.clock->advanceMs(5000);
        f.app->applyArgsText(argsText("zweite"));
        QCOMPARE(f.label("messengerPopupPreview"), QStringLiteral("zweite"));
        // Now at 12,999 ms, past the 8,000 of the first message but one short of 5,000 + 8,000 for
        // the second.
        f.engine.clock->advanceMs(7999);
        QVERIFY(!f.windows.calls.contains(QStringLiteral("hide:3")));
        f.engine.clock->advanceMs(1); // 13 s after the first
        QCOMPARE(f.windows.calls.count(QStringLiteral("hide:3")), 1);
    }

    void invalidArgumentsChangeNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("blank") << QStringLiteral("   ");
        QTest::newRow("not json") << QStringLiteral("{oops");
        QTest::newRow("a list") << QStringLiteral("[1,2]");
        // This text is valid JSON with a preview, but its blank main window id makes the popup
        // refuse it as a whole.
        QTest::newRow("blank main window") << argsText("x", "dm", " ");
    }
    void invalidArgumentsChangeNothing()
    {
        QFETCH(QString, text);
        Fixture f;
        QTRY_VERIFY(f.windows.handler);
        // Valid arguments go in first, so the test can see that the bad ones leave the shown text
        // alone and cause no window call.
        f.app->applyArgsText(argsText("gültig"));
        f.windows.calls.clear();
        f.app->applyArgsText(text);
        QCOMPARE(f.label("messengerPopupPreview"), QStringLiteral("gültig"));
        QVERIFY(f.windows.calls.isEmpty());
    }

    void titlesFollowTheConversationKind_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // The kind decides first, and its case does not matter: "DM" counts as "dm". For an
        // unknown kind the other user decides: with one it is a direct chat, with a blank one a
        // group. Direct chats are titled by sender, groups by conversation title; a blank sender
        // falls back to a general text.
        QTest::newRow("group") << "group" << "u-1" << "Anna" << "Team" << "Von Anna";
        QTest::newRow("group, no sender") << "group" << "" << "" << "Team" << "Gruppenchat";
        QTest::newRow("dm") << "dm" << "" << "Anna" << "Anna" << "Direktnachricht";
        QTest::newRow("dm, no sender") << "DM" << "u-1" << " " << "Neue Nachricht" << "Direktnachricht";
        QTest::newRow("unknown with other user") << "x" << "u-1" << "Anna" << "Anna" << "Direktnachricht";
        QTest::newRow("unknown without other user") << "x" << " " << "Anna" << "Team" << "Von Anna";
    }
    void titlesFollowTheConversationKind()
    {
        QFETCH(QString, type);
        QFETCH(QString, other);
        QFETCH(QString, sender);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        Fixture f;
        // The title shown before any arguments have come in.
        QCOMPARE(f.label("messengerPopupTitle"), QStringLiteral("Neue Nachricht"));
        Json args = Json::parse(argsText("p").toStdString());
        args["conversationType"] = type.toStdString();
        args["otherUserId"] = other.toStdString();
        args["senderName"] = sender.toStdString();
        f.app->applyArgsText(QString::fromStdString(args.dump()));
        QCOMPARE(f.label("messengerPopupTitle"), title);
        QCOMPARE(f.label("messengerPopupSubtitle"), subtitle);
        // A chat bubble for a direct conversation, the group pictogram for a group.
        const bool group = subtitle != QLatin1String("Direktnachricht");
        // The light theme's colour is the right one, as the arguments carry isDarkMode false.
        const QColor primary = f.engine.context->theme().lightTheme().colors.primary;
        const QImage expected =
            chat::chatIcon(group ? chat::ChatIcon::groups : chat::ChatIcon::chatBubble, primary, 24).pixmap(24).toImage();
        // Compares pixels: the expected icon is drawn by the same function in the same colour and
        // size.
        QCOMPARE(f.app->findChild<QLabel *>(QStringLiteral("messengerPopupIcon"))->pixmap().toImage(), expected);
    }

    void aClickOpensTheChatThenHides_data()
    {
        QTest::addColumn<bool>("callFails");
        QTest::newRow("delivered") << false;
        QTest::newRow("main window refuses") << true;
    }
    void aClickOpensTheChatThenHides()
    {
        QFETCH(bool, callFails);
        Fixture f;
        QTRY_VERIFY(f.windows.handler);
        // Makes the fake main window fail the call. The expected calls are the same for both data
        // rows, so the popup hides even then.
        f.windows.failOpenChat = callFails;
        f.app->applyArgsText(argsText("hi"));
        f.windows.calls.clear();
        f.app->resize(360, 124);
        f.app->show();
        // The window has to be on screen before the mouse click is sent.
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        QTest::mouseClick(f.app.get(), Qt::LeftButton, {}, QPoint(60, 60));
        // The order counts: the main window is asked to open the chat first, and then the popup
        // hides.
        QTRY_COMPARE(f.windows.calls, (QStringList{QStringLiteral("invoke:0:messenger.openChat"), QStringLiteral("hide:3")}));
        // The arguments came in camelCase, as in "companyId", and go out in snake_case, as in
        // "company_id".
        const QVariantMap sent = f.windows.lastArguments.toMap();
        QCOMPARE(sent.value(QStringLiteral("company_id")).toString(), QStringLiteral("c-1"));
        QCOMPARE(sent.value(QStringLiteral("conversation_id")).toString(), QStringLiteral("conv-7"));
        QCOMPARE(sent.value(QStringLiteral("other_user_id")).toString(), QStringLiteral("u-anna"));
        QCOMPARE(sent.value(QStringLiteral("title")).toString(), QStringLiteral("Team"));
    }

    void theCloseButtonHides()
    {
        Fixture f;
        QTRY_VERIFY(f.windows.handler);
        f.app->applyArgsText(argsText("hi"));
        auto *close = f.app->findChild<QToolButton *>(QStringLiteral("messengerPopupClose"));
        QCOMPARE(close->toolTip(), QStringLiteral("Schließen"));
        QVERIFY(close->text().isEmpty());
        QVERIFY(!close->icon().isNull());
        f.windows.calls.clear();
        // Closing hides the popup without a call to the main window.
        close->click();
        QCOMPARE(f.windows.calls, QStringList{QStringLiteral("hide:3")});
    }
};

QTEST_MAIN(TestMessengerMessagePopupWindowApp)
#include "tst_messenger_message_popup_window_app.moc"
