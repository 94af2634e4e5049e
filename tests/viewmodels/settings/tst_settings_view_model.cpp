// The app settings' view model: setters that write only a change, their normalisation, the
// autostart entry changed before the setting, and the notifiers it follows.

#include "global/app_settings.h"
#include "global/engine_context.h"
#include "services/desktop/autostart_service.h"
#include "tests/support/test_app_folder.h"
#include "utils/session_log.h"
#include "utils/windows_shared_preferences_store.h"
#include "viewmodels/settings/settings_view_model.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace palvero;

namespace {

// Members are built in the order they are declared: the folder before the context, and the context
// and temporary directory before the autostart service that uses them. Destruction runs the other
// way, so the view model goes before the settings and service it was given.
struct Fixture {
    // The settings are initialised before the view model is built on them. The counter is
    // connected last, so nothing that happens during setup is counted.
    Fixture()
    {
        QCoro::waitFor(context.preferences().installIfNeeded());
        QCoro::waitFor(context.settings().init());
        vm = std::make_unique<SettingsViewModel>(context.settings(), autostart);
        connect();
    }
    void connect()
    {
        // The lambda keeps a pointer to this fixture, so the fixture must stay where it was built.
        QObject::connect(vm.get(), &ChangeNotifier::changed, vm.get(), [this] { ++notified; });
    }
    /// The preferences file's text, to see whether anything was written.
    QByteArray file()
    {
        // Pending writes have to finish first, or the text read could be older than the last
        // setter call.
        QCoro::waitFor(context.preferences().whenWritesDone());
        QFile prefs(context.preferences().filePath());
        return prefs.open(QIODevice::ReadOnly) ? prefs.readAll() : QByteArray();
    }

    test::TestAppFolder folder;
    EngineContext context{nullptr};
    QTemporaryDir config;
    // The entry is written below the temporary directory, so the tests leave the user's own
    // autostart folder alone.
    AutostartService autostart{context.log(), config.filePath(QStringLiteral("autostart")), QStringLiteral("/opt/hub")};
    std::unique_ptr<SettingsViewModel> vm;
    int notified = 0;
};

} // namespace

class TestSettingsViewModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setLocaleCode_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("writes");
        QTest::newRow("DE with a blank") << "en" << "DE " << "de" << true;
        // Starts from de because the fallback is en: starting from en, the unknown code would
        // bring no change to write.
        QTest::newRow("fr stores en") << "de" << "fr" << "en" << true;
        QTest::newRow("en while en") << "en" << "en" << "en" << false;
    }

    void setLocaleCode()
    {
        QFETCH(QString, before);
        QFETCH(QString, given);
        QFETCH(QString, after);
        QFETCH(bool, writes);
        Fixture f;
        QCoro::waitFor(f.context.settings().saveLocale(before));
        // Taken after the starting locale is saved, so a later difference can only come from the
        // setter.
        const QByteArray file = f.file();
        QCoro::waitFor(f.vm->setLocaleCode(given));
        QCOMPARE(f.vm->localeCode(), after);
        QCOMPARE(QCoro::waitFor(f.context.settings().loadLocale()), after);
        QCOMPARE(f.file() != file, writes);
    }

    // Each setting first gets a value other than its default; otherwise the defaults read back at
    // the end would prove nothing. Both blanks and a null string are tried.
    void blankTextsStoreTheirDefaults()
    {
        Fixture f;
        QCoro::waitFor(f.context.settings().saveStartView(QStringLiteral("Accounting")));
        QCoro::waitFor(f.context.settings().saveDateFormat(QStringLiteral("DD.MM.YYYY")));
        QCoro::waitFor(f.context.settings().saveRegionFormat(QStringLiteral("EN-GB")));
        QCoro::waitFor(f.vm->setStartView(QStringLiteral("  ")));
        QCoro::waitFor(f.vm->setDateFormat(QString()));
        QCoro::waitFor(f.vm->setRegionFormat(QStringLiteral(" ")));
        QCOMPARE(QCoro::waitFor(f.context.settings().loadStartView()), QStringLiteral("Dashboard"));
        QCOMPARE(QCoro::waitFor(f.context.settings().loadDateFormat()), QStringLiteral("YYYY-MM-DD"));
        QCOMPARE(QCoro::waitFor(f.context.settings().loadRegionFormat()), QStringLiteral("DE"));
    }

    // These are the values a fresh installation already holds. The start view is given with blanks
    // around it, so it must be trimmed before it is compared with the stored one.
    void anUnchangedValueWritesNothing()
    {
        Fixture f;
        const QByteArray file = f.file();
        QCoro::waitFor(f.vm->setDarkMode(false));
        QCoro::waitFor(f.vm->setCloseToTray(true));
        QCoro::waitFor(f.vm->setStartView(QStringLiteral(" Dashboard ")));
        QCoro::waitFor(f.vm->setRegionFormat(QStringLiteral("DE")));
        // An empty optional means success; a text would be the failure to show.
        QCOMPARE(QCoro::waitFor(f.vm->setAutoStart(false)), std::optional<QString>());
        QCOMPARE(f.file(), file);
        QCOMPARE(f.notified, 0);
        QVERIFY(!QFile::exists(f.autostart.entryPath()));
    }

    void everyStoredChangeOfTheNineSettingsNotifies()
    {
        Fixture f;
        AppSettings &s = f.context.settings();
        const int start = f.notified;
        // The saves go straight to the settings, past the view model, so each notification counted
        // shows that the view model follows that setting's notifier.
        QCoro::waitFor(s.saveThemeMode(true));
        QCoro::waitFor(s.saveLocale(QStringLiteral("de")));
        QCoro::waitFor(s.saveRegionFormat(QStringLiteral("EN-US")));
        QCoro::waitFor(s.saveDateFormat(QStringLiteral("MM/DD/YYYY")));
        QCoro::waitFor(s.saveStartView(QStringLiteral("Timetracker")));
        QCoro::waitFor(s.saveCloseToTray(false));
        QCoro::waitFor(s.saveAutoStart(true));
        QCoro::waitFor(s.saveBiometricLoginEnabled(true));
        QCoro::waitFor(s.saveSaveCredentials(true));
        // One notification for each save: a missing or a doubled one changes the sum.
        QCOMPARE(f.notified - start, 9);
        // After dispose the view model no longer follows the settings, so the next save leaves the
        // count at 9.
        f.vm->dispose();
        QCoro::waitFor(s.saveThemeMode(false));
        QCOMPARE(f.notified - start, 9);
    }

    void rememberMeOffForgetsTheEmailAndToken()
    {
        Fixture f;
        AppSettings &s = f.context.settings();
        // Switched on and given an address first, so that switching it off has something to
        // forget.
        QCoro::waitFor(s.saveSaveCredentials(true));
        QCoro::waitFor(s.saveEmail(QStringLiteral("a@b.example")));
        QCoro::waitFor(f.vm->setRememberMe(false));
        QCOMPARE(QCoro::waitFor(s.loadSaveCredentials()), false);
        QCOMPARE(QCoro::waitFor(s.loadEmail()), QString());
        QCOMPARE(QCoro::waitFor(s.loadAuthToken()), QString());
    }

    void autostartStoresTheSettingOnlyAfterTheEntryChanged()
    {
        Fixture f;
        QCOMPARE(QCoro::waitFor(f.vm->setAutoStart(true)), std::optional<QString>());
        QVERIFY(QFile::exists(f.autostart.entryPath()));
        QVERIFY(QCoro::waitFor(f.context.settings().loadAutoStart()));
        QCOMPARE(QCoro::waitFor(f.vm->setAutoStart(false)), std::optional<QString>());
        QVERIFY(!QFile::exists(f.autostart.entryPath()));
        // Reads the value held in memory, while the load call above asks the settings to load it.
        QVERIFY(!f.context.settings().autoStart());

        // A folder that cannot take the entry: the failure text, and the setting stays off.
        QFile blocker(f.config.filePath(QStringLiteral("blocked")));
        // A plain file now stands where the service expects its folder. No entry can be created
        // below a file, whatever rights the user has.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AutostartService blocked(f.context.log(), blocker.fileName(), QStringLiteral("/opt/hub"));
        SettingsViewModel vm(f.context.settings(), blocked);
        const std::optional<QString> failure = QCoro::waitFor(vm.setAutoStart(true));
        // Only the start is compared, because the reason after it depends on the system.
        QVERIFY2(failure && failure->startsWith(
                               QStringLiteral("Autostart konnte nicht geändert werden: Failed to enable autostart: ")),
                 qPrintable(failure.value_or("none")));
        // The setting was already off, so this holds only if the failed call did not store the new
        // value before the entry was written.
        QVERIFY(!f.context.settings().autoStart());
        QVERIFY(!QCoro::waitFor(f.context.settings().loadAutoStart()));
    }
};

QTEST_GUILESS_MAIN(TestSettingsViewModel)
#include "tst_settings_view_model.moc"
