#include "app_modules.h"
#include "global/app_theme.h"
#include "global/engine_context.h"
#include "tests/services/messenger/fake_windows.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "views/desktop/appointments/timetracking_appointment_reminder_popup_window.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

using namespace palvero;
using namespace palvero::test;

namespace {

constexpr qint64 kPopupId = 5;

Json argsJson(const char *mainWindowId = "0")
{
    return {{"kind", "timetracking_appointment_reminder_popup"},
            {"mainWindowId", mainWindowId},
            {"companyId", "c-1"},
            {"appointmentId", "a-7"},
            {"startsAt", "2026-03-07T09:30:00.000Z"},
            {"endsAt", "2026-03-07T10:30:00.000Z"},
            {"title", "Kundentermin Schulz"},
            {"isDarkMode", false}};
}

QString text(const Json &json)
{
    return QString::fromStdString(json.dump());
}

} // namespace

class TestReminderPopupWindowApp final : public QObject {
    Q_OBJECT

    struct Fixture {
        MessengerTestEngine engine;
        FakeMultiWindow windows;
        std::unique_ptr<TimetrackingAppointmentReminderPopupWindowApp> app;
        explicit Fixture(const QString &initial = QString())
        {
            registerAppModules(engine.context->moduleRegistry());
            windows.ownId = kPopupId;
            windows.windows.insert(kPopupId, QString());
            engine.registrar.registerPlugin(engine::MultiWindow::pluginName(), &windows);
            app = std::make_unique<TimetrackingAppointmentReminderPopupWindowApp>(*engine.context, initial);
        }
        QLabel *detail() const { return app->findChild<QLabel *>(QStringLiteral("reminderPopupDetail")); }
        QString logText() const
        {
            QFile file(engine.context->log().filePath());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
        void click()
        {
            app->resize(360, 110);
            app->show();
            QVERIFY(QTest::qWaitForWindowExposed(app.get()));
            windows.calls.clear();
            QTest::mouseClick(app.get(), Qt::LeftButton, {}, QPoint(40, 50));
        }
    };

private Q_SLOTS:
    void startUpAppliesTheWindowArgumentsAndAnswersItsMethods()
    {
        Fixture f;
        Json own = argsJson();
        own["title"] = "Aus dem Fenster";
        f.windows.ownArguments = text(own);
        QTRY_VERIFY(f.windows.handler);
        QCOMPARE(f.detail()->text(), QStringLiteral("Aus dem Fenster • 10:30"));
        QVERIFY(f.windows.calls.contains(QStringLiteral("show:5")));

        f.windows.handler(QStringLiteral("updateContext"), text(argsJson()));
        QCOMPARE(f.detail()->text(), QStringLiteral("Kundentermin Schulz • 10:30"));
        f.windows.handler(QStringLiteral("updateContext"), QVariantMap{}); // not a text
        f.windows.handler(QStringLiteral("updateContext"), QStringLiteral("{kaputt"));
        QCOMPARE(f.detail()->text(), QStringLiteral("Kundentermin Schulz • 10:30"));
        f.windows.calls.clear();
        f.windows.handler(QStringLiteral("bringToFront"), QVariant());
        QCOMPARE(f.windows.calls, QStringList{QStringLiteral("show:5")});

        const QString log = f.logText();
        QVERIFY(log.contains(QStringLiteral("[INFO] TimetrackingReminderPopup initState (initialArgsLen=0)")));
        QVERIFY(log.contains(QStringLiteral("[INFO] TimetrackingReminderPopup init done")));
        QVERIFY(!log.contains(QStringLiteral("[ERROR]")));
    }

    void theDetailLineShowsWhatIsKnown_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("startsAt");
        QTest::addColumn<QString>("detail");
        QTest::newRow("title and time") << "Steuerberater" << "2026-03-07T13:00:00Z" << "Steuerberater • 14:00";
        QTest::newRow("no title") << "" << "2026-03-07T13:00:00Z" << "14:00";
        QTest::newRow("unreadable start") << "Steuerberater" << "morgen früh" << "Steuerberater";
        QTest::newRow("summer time") << "Termin" << "2026-03-29T08:15:00Z" << "Termin • 10:15";
    }
    void theDetailLineShowsWhatIsKnown()
    {
        QFETCH(QString, title);
        QFETCH(QString, startsAt);
        QFETCH(QString, detail);
        Json args = argsJson();
        args["startsAt"] = startsAt.toStdString();
        if (title.isEmpty())
            args.erase("title");
        else
            args["title"] = title.toStdString();
        Fixture f(text(args));
        QCOMPARE(f.detail()->text(), detail);
        QCOMPARE(f.app->findChild<QLabel *>(QStringLiteral("reminderPopupHeading"))->text(),
                 QStringLiteral("Termin Erinnerung"));
    }

    void darkModeTakesTheDarkTheme()
    {
        Json args = argsJson();
        args["isDarkMode"] = true;
        Fixture f(text(args));
        const QString dark = f.engine.context->theme().darkTheme().colors.surface.name();
        const QString light = f.engine.context->theme().lightTheme().colors.surface.name();
        QVERIFY(dark != light);
        QVERIFY(f.app->styleSheet().contains(dark));
        args["isDarkMode"] = false;
        f.app->applyArgsString(text(args));
        QVERIFY(f.app->styleSheet().contains(light));
    }

    void aClickOpensTheDayAndHides_data()
    {
        QTest::addColumn<bool>("withEnd");
        QTest::addColumn<QString>("mainWindowId");
        QTest::newRow("with end") << true << "0";
        QTest::newRow("without end") << false << "0";
        QTest::newRow("main window gone") << true << "99";
    }
    void aClickOpensTheDayAndHides()
    {
        QFETCH(bool, withEnd);
        QFETCH(QString, mainWindowId);
        Json args = argsJson(mainWindowId.toLatin1().constData());
        if (!withEnd)
            args.erase("endsAt");
        Fixture f(text(args));
        QTRY_VERIFY(f.windows.handler);
        f.click();
        const QString invoke = QStringLiteral("invoke:%1:timetracking.openAppointmentsDay").arg(mainWindowId);
        QTRY_COMPARE(f.windows.calls, (QStringList{invoke, QStringLiteral("hide:5")}));
        const Json sent = Json::parse(f.windows.lastArguments.toString().toStdString());
        Json wanted = {{"company_id", "c-1"}, {"appointment_id", "a-7"}, {"starts_at", "2026-03-07T09:30:00.000Z"}};
        if (withEnd)
            wanted["ends_at"] = "2026-03-07T10:30:00.000Z";
        QCOMPARE(QString::fromStdString(sent.dump()), QString::fromStdString(wanted.dump()));
    }

    void withoutValidArgumentsTheCardShowsTheHeadingAloneAndAClickDoesNothing()
    {
        Fixture f(text(argsJson(" ")));
        QTRY_VERIFY(f.windows.handler);
        QVERIFY(!f.app->arguments());
        QVERIFY(f.detail()->text().isEmpty());
        f.click();
        QTest::qWait(20);
        QVERIFY(f.windows.calls.isEmpty());
    }

    void theCloseButtonOnlyHides()
    {
        Fixture f(text(argsJson()));
        QTRY_VERIFY(f.windows.handler);
        auto *close = f.app->findChild<QToolButton *>(QStringLiteral("reminderPopupClose"));
        QCOMPARE(close->toolTip(), QStringLiteral("Schließen"));
        f.windows.calls.clear();
        close->click();
        QCOMPARE(f.windows.calls, QStringList{QStringLiteral("hide:5")});
    }
};

QTEST_MAIN(TestReminderPopupWindowApp)
#include "tst_reminder_popup_window_app.moc"
