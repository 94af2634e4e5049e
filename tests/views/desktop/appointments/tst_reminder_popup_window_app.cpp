/*
 * Checks the appointment reminder popup against a faked window plugin that records what the popup
 * asks of its windows. The arguments reach the popup in one of two ways: as the initial string
 * given to its constructor, or from the plugin as the window's own arguments, which start-up
 * fetches through the event loop. Tests of the second way, and those that need the plugin
 * connection, first wait until the popup has installed its method handler. They then call that
 * handler or click, and compare the recorded calls, such as "show:5", in order.
 */
#include "app_modules.h"
#include "global/app_theme.h"
#include "global/engine_context.h"
#include "toolkit/elided_label.h"
#include "toolkit/line_icon.h"
#include "tests/services/messenger/fake_windows.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "views/desktop/appointments/timetracking_appointment_reminder_popup_window.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace palvero;
using namespace palvero::test;

namespace {

// The popup's own window id, which comes back in the recorded calls "show:5" and "hide:5".
constexpr qint64 kPopupId = 5;

// A complete set of arguments that tests change or thin out. The start of 09:30 UTC is shown as
// 10:30, because local time is one hour ahead in early March.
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
        // Declared last so that it is destroyed first: the popup refers to the engine's context
        // and talks to the fake plugin, and both must outlive it.
        std::unique_ptr<TimetrackingAppointmentReminderPopupWindowApp> app;
        explicit Fixture(const QString &initial = QString())
        {
            registerAppModules(engine.context->moduleRegistry());
            windows.ownId = kPopupId;
            windows.windows.insert(kPopupId, QString());
            // The plugin is in place before the popup is built, so start-up finds it.
            engine.registrar.registerPlugin(engine::MultiWindow::pluginName(), &windows);
            app = std::make_unique<TimetrackingAppointmentReminderPopupWindowApp>(*engine.context, initial);
        }
        ElidedLabel *detail() const { return app->findChild<ElidedLabel *>(QStringLiteral("reminderPopupDetail")); }
        ElidedLabel *heading() const { return app->findChild<ElidedLabel *>(QStringLiteral("reminderPopupHeading")); }
        // Reads the whole log written so far; a file that cannot be opened gives an empty text.
        QString logText() const
        {
            QFile file(engine.context->log().filePath());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }
        void click()
        {
            app->resize(TimetrackingAppointmentReminderPopupWindowApp::kSize);
            app->show();
            QVERIFY(QTest::qWaitForWindowExposed(app.get()));
            // Drops the calls made by start-up, so that what is recorded afterwards comes from the
            // click alone.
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
        // The popup already exists here, yet these arguments still count: start-up reads them only
        // once the event loop runs inside the wait below.
        f.windows.ownArguments = text(own);
        QTRY_VERIFY(f.windows.handler);
        QCOMPARE(f.detail()->fullText(), QStringLiteral("Aus dem Fenster • 10:30"));
        QVERIFY(f.windows.calls.contains(QStringLiteral("show:5")));

        f.windows.handler(QStringLiteral("updateContext"), text(argsJson()));
        QCOMPARE(f.detail()->fullText(), QStringLiteral("Kundentermin Schulz • 10:30"));
        // Neither a value of the wrong type nor broken JSON may replace the arguments in use, so
        // the detail line has to stay as it was.
        f.windows.handler(QStringLiteral("updateContext"), QVariantMap{}); // not a text
        f.windows.handler(QStringLiteral("updateContext"), QStringLiteral("{kaputt"));
        QCOMPARE(f.detail()->fullText(), QStringLiteral("Kundentermin Schulz • 10:30"));
        f.windows.calls.clear();
        f.windows.handler(QStringLiteral("bringToFront"), QVariant());
        QCOMPARE(f.windows.calls, QStringList{QStringLiteral("show:5")});

        const QString log = f.logText();
        QVERIFY(log.contains(QStringLiteral("[INFO] TimetrackingReminderPopup initState (initialArgsLen=0)")));
        QVERIFY(log.contains(QStringLiteral("[INFO] TimetrackingReminderPopup init done")));
        // The log is read after the two refused updates, so this also shows that they are not
        // logged as errors.
        QVERIFY(!log.contains(QStringLiteral("[ERROR]")));
    }

    // The starts are given in UTC and shown in local time: 13:00 becomes 14:00 in winter, while
    // 08:15 on 29 March becomes 10:15, since the clocks have gone forward by then.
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
        // The key is removed rather than set to an empty text, so the row covers a title that is
        // missing altogether.
        if (title.isEmpty())
            args.erase("title");
        else
            args["title"] = title.toStdString();
        Fixture f(text(args));
        // No wait is needed: arguments passed to the constructor are applied before it returns.
        QCOMPARE(f.detail()->fullText(), detail);
        QCOMPARE(f.heading()->fullText(), QStringLiteral("Termin Erinnerung"));
    }

    void aLongTitleIsCutToTwoLinesAndTheHeadingToOne()
    {
        Json args = argsJson();
        args["title"] = "Kundentermin Schulz: Abnahme der Küchenzeile, Besprechung der Restarbeiten und "
                        "Übergabe der Schlüssel an die Hausverwaltung im dritten Stock";
        Fixture f(text(args));
        f.app->resize(TimetrackingAppointmentReminderPopupWindowApp::kSize);
        f.app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.app.get()));
        // text() is what the label shows, with its line breaks and cut, while fullText() keeps the
        // whole line. The time at the end is therefore looked for in the latter.
        const QStringList lines = f.detail()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
        QVERIFY(f.detail()->fullText().endsWith(QStringLiteral(" • 10:30")));
        // Sixty pixels are too few for the heading, which forces the cut; it must end in an
        // ellipsis instead of wrapping like the detail line.
        f.heading()->resize(60, f.heading()->height());
        QVERIFY(!f.heading()->text().contains(QLatin1Char('\n')));
        QVERIFY(f.heading()->text().endsWith(QChar(0x2026)));

        auto *icon = f.app->findChild<QLabel *>(QStringLiteral("reminderPopupIcon"));
        // The property names the icon that was drawn, which the pixmap alone could not tell.
        QCOMPARE(icon->property("lineIcon").toInt(), int(LineIcon::eventAvailable));
        QVERIFY(icon->text().isEmpty());
        QVERIFY(!icon->pixmap().isNull());
        auto *close = f.app->findChild<QToolButton *>(QStringLiteral("reminderPopupClose"));
        QCOMPARE(close->property("lineIcon").toInt(), int(LineIcon::close));
        QVERIFY(close->text().isEmpty() && !close->icon().isNull());
    }

    void theWindowIsMadeCompactAndKeptAboveTheOthers()
    {
        // Built by hand instead of through the fixture, because the popup needs a host window
        // around it here and the fixture makes it without a parent.
        MessengerTestEngine engine;
        FakeMultiWindow windows;
        registerAppModules(engine.context->moduleRegistry());
        windows.ownId = kPopupId;
        windows.windows.insert(kPopupId, QString());
        windows.ownArguments = text(argsJson());
        engine.registrar.registerPlugin(engine::MultiWindow::pluginName(), &windows);
        QWidget host; // the secondary window the engine's root sits in
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // The host owns the popup and is declared after the engine and the fake plugin, so it is
        // destroyed before them and takes the popup along.
        auto *app = new TimetrackingAppointmentReminderPopupWindowApp(*engine.context, QString(), &host);
        layout->addWidget(app);
        QTRY_VERIFY(windows.handler);
        QVERIFY(windows.frames.contains(kPopupId));
        QCOMPARE(windows.frames.value(kPopupId).size(), TimetrackingAppointmentReminderPopupWindowApp::kSize);
        // The flags are checked on the host, since the popup is only a child widget inside that
        // window.
        QVERIFY(host.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(host.windowFlags().testFlag(Qt::FramelessWindowHint));
        // The host never grows a window beyond what its content asks for.
        QCOMPARE(host.sizeHint(), TimetrackingAppointmentReminderPopupWindowApp::kSize);
    }

    void darkModeTakesTheDarkTheme()
    {
        Json args = argsJson();
        args["isDarkMode"] = true;
        Fixture f(text(args));
        const QString dark = f.engine.context->theme().darkTheme().colors.surface.name();
        const QString light = f.engine.context->theme().lightTheme().colors.surface.name();
        // If both themes had the same surface colour, the style sheet checks below would prove
        // nothing.
        QVERIFY(dark != light);
        QVERIFY(f.app->styleSheet().contains(dark));
        args["isDarkMode"] = false;
        // New arguments switch the theme of a popup that is already built.
        f.app->applyArgsString(text(args));
        QVERIFY(f.app->styleSheet().contains(light));
    }

    void aClickOpensTheDayAndHides_data()
    {
        QTest::addColumn<bool>("withEnd");
        QTest::addColumn<QString>("mainWindowId");
        QTest::newRow("with end") << true << "0";
        QTest::newRow("without end") << false << "0";
        // The popup has to hide for this id as well, after trying to reach the main window.
        QTest::newRow("main window gone") << true << "99";
    }
    void aClickOpensTheDayAndHides()
    {
        QFETCH(bool, withEnd);
        QFETCH(QString, mainWindowId);
        // The Latin-1 copy lives until the end of this statement, by which time argsJson has
        // copied the id into the JSON.
        Json args = argsJson(mainWindowId.toLatin1().constData());
        if (!withEnd)
            args.erase("endsAt");
        Fixture f(text(args));
        QTRY_VERIFY(f.windows.handler);
        f.click();
        const QString invoke = QStringLiteral("invoke:%1:timetracking.openAppointmentsDay").arg(mainWindowId);
        // The comparison includes the order: the main window is asked first, and the popup hides
        // after that.
        QTRY_COMPARE(f.windows.calls, (QStringList{invoke, QStringLiteral("hide:5")}));
        const Json sent = Json::parse(f.windows.lastArguments.toString().toStdString());
        // The keys change on the way out, from companyId to company_id and so on, and ends_at is
        // sent only when the popup was given an end.
        Json wanted = {{"company_id", "c-1"}, {"appointment_id", "a-7"}, {"starts_at", "2026-03-07T09:30:00.000Z"}};
        if (withEnd)
            wanted["ends_at"] = "2026-03-07T10:30:00.000Z";
        QCOMPARE(QString::fromStdString(sent.dump()), QString::fromStdString(wanted.dump()));
    }

    void withoutValidArgumentsTheCardShowsTheHeadingAloneAndAClickDoesNothing()
    {
        // A main window id that is only a blank makes the whole set of arguments invalid, so even
        // the title, which is present, is not shown.
        Fixture f(text(argsJson(" ")));
        QTRY_VERIFY(f.windows.handler);
        QVERIFY(!f.app->arguments());
        QVERIFY(f.detail()->fullText().isEmpty());
        f.click();
        // The press asks the main window while it is handled: the call would be recorded by now.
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
        // The list must hold this one call only: closing may not ask the main window to open the
        // day.
        QCOMPARE(f.windows.calls, QStringList{QStringLiteral("hide:5")});
    }
};

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestReminderPopupWindowApp)
#include "tst_reminder_popup_window_app.moc"
