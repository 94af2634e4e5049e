/*
 * Drives the application's settings through a real EngineContext and checks what ends up in the
 * notifiers, the preferences file and the credential store. Before each test, init() makes a new
 * application folder and a new fake store, and the test builds one or more Engine objects over
 * them. A second Engine on the same folder plays the part of a restart: it knows only what the
 * first one left in the file or the store. Tests that need old data write the file before the
 * engine is built, and file() reads it back only after the queued writes are done.
 */
#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/test_app_folder.h"
#include "utils/session_log.h"
#include "utils/windows_shared_preferences_store.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QUuid>
#include <QtTest/QtTest>

#include <functional>
#include <map>
#include <memory>

using namespace palvero;

namespace {

// assertTokenInNoPlainFile() searches for exactly this text, so a test that relies on that search
// has to save this value and not another one.
constexpr auto kToken = "tok-3f9a1c-secret";

// One engine on the test's application folder, with the fake credential store registered
// unless told otherwise.
struct Engine {
    // Null leaves the credential store unregistered. Otherwise the test class keeps ownership of
    // the store, so that several engines can share it; it must outlive them all.
    explicit Engine(test::FakeCredentialStore *credentials)
    {
        if (credentials)
            registrar.registerPlugin(engine::CredentialStore::pluginName(), credentials);
        // Built after the registration, so that a lookup made while the context is being
        // constructed already finds the store.
        context = std::make_unique<EngineContext>(&registrar);
    }
    AppSettings &settings() { return context->settings(); }
    // Awaits the writes still queued so that the file can be read.
    Json file()
    {
        QCoro::waitFor(context->preferences().whenWritesDone());
        QFile f(context->preferences().filePath());
        // A file that cannot be opened reads as an empty object, so text() answers with its marker
        // for each key.
        if (!f.open(QIODevice::ReadOnly))
            return Json::object();
        const QByteArray bytes = f.readAll();
        return Json::parse(bytes.constBegin(), bytes.constEnd());
    }

    // Declared before the context, which is given its address: members are destroyed in reverse
    // order, so the context goes first.
    engine::PluginRegistrar registrar;
    std::unique_ptr<EngineContext> context;
};

// Seeds the preferences before an engine exists. The path comes from a default-built AppDataDirs,
// which has to lead to the same file that the engine opens later.
void writePreferences(const QByteArray &json)
{
    const QString path = AppDataDirs().sharedPreferencesFile();
    // Opening a file for writing does not create missing folders, and no engine has run yet that
    // could have made them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
}

QString text(const Json &file, const char *name)
{
    const auto found = file.find(std::string("palvero.") + name);
    return found != file.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                     : QStringLiteral("<none>");
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so no row sees
// the files or secrets of another.
class TestAppSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _folder = std::make_unique<test::TestAppFolder>();
        _credentials = std::make_unique<test::FakeCredentialStore>();
    }
    void cleanup()
    {
        // Reverse order of init(). The engines are locals of the test functions and are gone by
        // now, so none still holds the store's pointer.
        _credentials.reset();
        _folder.reset();
    }

    void emptyFileGivesTheDefaultsAndANewClientId()
    {
        Engine engine(_credentials.get());
        AppSettings &settings = engine.settings();
        QCoro::waitFor(settings.init());

        QCOMPARE(settings.locale(), QLocale(QStringLiteral("en")));
        QCOMPARE(settings.isDarkMode(), false);
        QCOMPARE(settings.isProd(), true);
        QCOMPARE(settings.updateChannel(), QStringLiteral("stable"));
        QCOMPARE(settings.regionFormat(), QStringLiteral("DE"));
        QCOMPARE(settings.dateFormat(), QStringLiteral("YYYY-MM-DD"));
        QCOMPARE(settings.startView(), QStringLiteral("Dashboard"));
        QCOMPARE(settings.closeToTray(), true);
        QCOMPARE(settings.closeToTrayHintShown(), false);
        QCOMPARE(settings.autoStart(), false);
        QCOMPARE(settings.saveCredentials(), false);
        // Unset is a state of its own, different from a stored false, which the next test covers.
        QCOMPARE(settings.biometricLoginEnabledNotifier.value(), std::optional<bool>());
        QCOMPARE(QCoro::waitFor(settings.loadBiometricLoginEnabled()), std::optional<bool>());
        QCOMPARE(QCoro::waitFor(settings.loadAutoLogin()), false);
        QCOMPARE(QCoro::waitFor(settings.loadEmail()), QString());

        // Nothing here asks for the id: it has to be made and stored in the course of the calls
        // above.
        const QString id = text(engine.file(), "client_instance_id");
        const QUuid uuid(id);
        // 32 hexadecimal digits and 4 dashes. QUuid::toString() adds braces by default, which
        // would give 38.
        QCOMPARE(id.size(), 36);
        QCOMPARE(id, id.toLower());
        // Text that does not parse gives a null QUuid, whose version is not Random, so a malformed
        // id fails here too.
        QCOMPARE(uuid.version(), QUuid::Random);
    }

    // Text in place of a bool and a number in place of text fall back to the default, while values
    // of the right kind are kept. Reading also tidies text: " BETA " becomes "beta".
    void storedValuesOfAnotherKindCountAsMissing()
    {
        writePreferences(R"({"palvero.isDarkMode":"yes","palvero.isProd":false,"palvero.locale":1,)"
                         R"("palvero.updateChannel":" BETA ","palvero.email":"  a@b.c ","palvero.biometric_login_enabled":false})");
        Engine engine(_credentials.get());
        AppSettings &settings = engine.settings();
        QCoro::waitFor(settings.init());
        QCOMPARE(settings.isDarkMode(), false);
        // The default is true, so false can only come from the file.
        QCOMPARE(settings.isProd(), false);
        QCOMPARE(settings.locale(), QLocale(QStringLiteral("en")));
        QCOMPARE(settings.updateChannel(), QStringLiteral("beta"));
        QCOMPARE(settings.biometricLoginEnabledNotifier.value(), std::optional<bool>(false));
        QCOMPARE(QCoro::waitFor(settings.loadEmail()), QStringLiteral("a@b.c"));
    }

    // Each row gives a setting, the text handed to its saver and the text then expected in the
    // file. Blank input is stored as the default itself, not as empty text.
    void saversNormalise_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        QTest::newRow("region blank") << "regionFormat" << "   " << "DE";
        QTest::newRow("region trimmed") << "regionFormat" << " AT " << "AT";
        QTest::newRow("date trimmed") << "dateFormat" << "  DD.MM.YYYY " << "DD.MM.YYYY";
        QTest::newRow("date empty") << "dateFormat" << "" << "YYYY-MM-DD";
        QTest::newRow("start view blank") << "startView" << "\t" << "Dashboard";
        // Trimmed and lower-cased before it is compared, so " BeTa " is kept as "beta"; the
        // unknown name and the empty text below both end as "stable".
        QTest::newRow("channel beta any case") << "updateChannel" << " BeTa " << "beta";
        QTest::newRow("channel other") << "updateChannel" << "nightly" << "stable";
        QTest::newRow("channel empty") << "updateChannel" << "" << "stable";
        QTest::newRow("locale as given") << "locale" << "fr" << "fr";
        // The blanks stay in the file. They are removed on loading, as the test above shows for
        // loadEmail().
        QTest::newRow("email as given") << "email" << " x@y.z " << " x@y.z ";
    }

    // The setting's name is the key into both maps and, with the prefix, into the file. A new row
    // needs an entry in savers, since at() throws for an unknown name.
    void saversNormalise()
    {
        QFETCH(QString, setting);
        QFETCH(QString, input);
        QFETCH(QString, stored);
        Engine engine(_credentials.get());
        AppSettings &s = engine.settings();
        // The lambdas start a save only when called, so building the map writes nothing.
        const std::map<QString, std::function<QCoro::Task<>()>> savers{
            {QStringLiteral("regionFormat"), [&] { return s.saveRegionFormat(input); }},
            {QStringLiteral("dateFormat"), [&] { return s.saveDateFormat(input); }},
            {QStringLiteral("startView"), [&] { return s.saveStartView(input); }},
            {QStringLiteral("updateChannel"), [&] { return s.saveUpdateChannel(input); }},
            {QStringLiteral("locale"), [&] { return s.saveLocale(input); }},
            {QStringLiteral("email"), [&] { return s.saveEmail(input); }},
        };
        // The email has no entry because it is read through an awaited loader. The locale is cut
        // to its language: QLocale("fr").name() is "fr_FR", and the first two letters match the
        // stored "fr".
        const std::map<QString, std::function<QString()>> getters{
            {QStringLiteral("regionFormat"), [&] { return s.regionFormat(); }},
            {QStringLiteral("dateFormat"), [&] { return s.dateFormat(); }},
            {QStringLiteral("startView"), [&] { return s.startView(); }},
            {QStringLiteral("updateChannel"), [&] { return s.updateChannel(); }},
            {QStringLiteral("locale"), [&] { return s.locale().name().left(2); }},
        };
        QCoro::waitFor(savers.at(setting)());
        QCOMPARE(text(engine.file(), qPrintable(setting)), stored);
        // The getter must agree with the file without a restart, so the value in memory has to be
        // the normalised one as well.
        if (getters.count(setting))
            QCOMPARE(getters.at(setting)(), stored);
    }

    // The inner block is the first run of the program. The write queue is not awaited there:
    // awaiting each saver and then destroying the engine has to be enough for the values to reach
    // the second one.
    void savedSettingsReachANewEngineAndNotifyOnlyOnChange()
    {
        {
            Engine first(_credentials.get());
            AppSettings &s = first.settings();
            QSignalSpy darkChanged(&s.isDarkModeNotifier, &ChangeNotifier::changed);
            QCoro::waitFor(s.saveThemeMode(true));
            // Saves the value already held, so the count must stay at 1 after two saves.
            QCoro::waitFor(s.saveThemeMode(true));
            QCOMPARE(darkChanged.count(), 1);
            QCoro::waitFor(s.saveLocale(QStringLiteral("de")));
            QCoro::waitFor(s.saveIsProd(false));
            QCoro::waitFor(s.saveCloseToTray(false));
            QCoro::waitFor(s.saveCloseToTrayHintShown());
            QCoro::waitFor(s.saveAutoStart(true));
            QCoro::waitFor(s.saveBiometricLoginEnabled(true));
            QCoro::waitFor(s.saveSaveCredentials(true));
            QCoro::waitFor(s.saveAutoLogin(true));
            QCoro::waitFor(s.saveEmail(QStringLiteral("me@x.de")));
        }
        Engine second(_credentials.get());
        AppSettings &s = second.settings();
        // Attached before init(), because loading the stored "de" over the default "en" is the one
        // change to be counted.
        QSignalSpy localeChanged(&s.localeNotifier, &ChangeNotifier::changed);
        QCoro::waitFor(s.init());
        QCOMPARE(localeChanged.count(), 1);
        QCOMPARE(s.locale(), QLocale(QStringLiteral("de")));
        QCOMPARE(s.isDarkMode(), true);
        QCOMPARE(s.isProd(), false);
        QCOMPARE(s.closeToTray(), false);
        QCOMPARE(s.closeToTrayHintShown(), true);
        QCOMPARE(s.autoStart(), true);
        QCOMPARE(s.biometricLoginEnabledNotifier.value(), std::optional<bool>(true));
        QCOMPARE(s.saveCredentials(), true);
        QCOMPARE(QCoro::waitFor(s.loadAutoLogin()), true);
        QCOMPARE(QCoro::waitFor(s.loadEmail()), QStringLiteral("me@x.de"));
    }

    // The second engine runs init() before it is asked for the id, which shows that init() keeps a
    // stored id instead of replacing it.
    void clientIdIsStableAcrossRestarts()
    {
        QString id;
        {
            Engine first(_credentials.get());
            id = QCoro::waitFor(first.settings().getOrCreateClientInstanceId());
            QCOMPARE(QCoro::waitFor(first.settings().getOrCreateClientInstanceId()), id);
        }
        Engine second(_credentials.get());
        QCoro::waitFor(second.settings().init());
        QCOMPARE(QCoro::waitFor(second.settings().getOrCreateClientInstanceId()), id);
    }

    // Both calls are made before either is awaited, so the second may start while the first is
    // unfinished. If each looked for an id on its own, both could find none and make two.
    void concurrentFirstCallersGetOneClientId()
    {
        Engine engine(_credentials.get());
        auto a = engine.settings().getOrCreateClientInstanceId();
        auto b = engine.settings().getOrCreateClientInstanceId();
        const QString first = QCoro::waitFor(a);
        QCOMPARE(QCoro::waitFor(b), first);
        QCOMPARE(text(engine.file(), "client_instance_id"), first);
    }

    // The flag decides where the token lives: with true it goes to the credential store, with
    // false it stays in the memory of the running engine.
    void tokenIsKeptPerRememberMe()
    {
        const QString token = QLatin1String(kToken);
        Engine engine(_credentials.get());
        AppSettings &s = engine.settings();

        QCoro::waitFor(s.saveAuthToken(QStringLiteral("  ") + token + QStringLiteral(" "), true));
        QCOMPARE(_credentials->secrets.value(QStringLiteral("auth_token")), token);
        QCOMPARE(QCoro::waitFor(s.loadAuthToken()), token);

        // A token that is blank after trimming counts as none and removes the stored secret.
        QCoro::waitFor(s.saveAuthToken(QStringLiteral(" "), true));
        QVERIFY(_credentials->secrets.isEmpty());
        QCOMPARE(QCoro::waitFor(s.loadAuthToken()), QString());

        QCoro::waitFor(s.saveAuthToken(token, true));
        // Turning the flag off must also remove the secret stored by the line before, or a later
        // start would still find it.
        QCoro::waitFor(s.saveAuthToken(token, false));
        QVERIFY(_credentials->secrets.isEmpty());
        QCOMPARE(QCoro::waitFor(s.loadAuthToken()), token);
        {
            // Shares the store but not the memory of the first engine, which is still running. Its
            // empty answer shows that the token was held in memory alone.
            Engine restarted(_credentials.get());
            QCOMPARE(QCoro::waitFor(restarted.settings().loadAuthToken()), QString());
        }

        QCoro::waitFor(s.saveAuthToken(token, true));
        QCoro::waitFor(s.clearAuthToken());
        QVERIFY(_credentials->secrets.isEmpty());
        QCOMPARE(QCoro::waitFor(s.loadAuthToken()), QString());
        assertTokenInNoPlainFile();
    }

    // Switching the option on leaves stored data as it is; switching it off removes the email and
    // the token at once.
    void rememberMeOffForgetsEmailAndToken()
    {
        Engine engine(_credentials.get());
        AppSettings &s = engine.settings();
        QCoro::waitFor(s.saveEmail(QStringLiteral("me@x.de")));
        QCoro::waitFor(s.saveAuthToken(QLatin1String(kToken), true));

        QCoro::waitFor(s.setRememberMeEnabled(true));
        QCOMPARE(QCoro::waitFor(s.loadEmail()), QStringLiteral("me@x.de"));
        QCOMPARE(_credentials->secrets.size(), 1);

        QCoro::waitFor(s.setRememberMeEnabled(false));
        QCOMPARE(s.saveCredentials(), false);
        QCOMPARE(QCoro::waitFor(s.loadEmail()), QString());
        QVERIFY(_credentials->secrets.isEmpty());
        QCOMPARE(text(engine.file(), "email"), QString());
    }

    // The last column is both what the store holds after init() and what loadAuthToken() returns.
    // When the store refuses the write, the token is given up and not left in the file.
    void plainFileTokenMovesToTheCredentialStore_data()
    {
        QTest::addColumn<QString>("alreadyStored");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<QString>("expectedStored");
        QTest::newRow("moved") << QString() << false << QString::fromLatin1(kToken);
        QTest::newRow("stored token wins") << QStringLiteral("newer") << false << QStringLiteral("newer");
        QTest::newRow("store cannot be written") << QString() << true << QString();
    }

    void plainFileTokenMovesToTheCredentialStore()
    {
        QFETCH(QString, alreadyStored);
        QFETCH(bool, storeFails);
        QFETCH(QString, expectedStored);
        // The blanks around the token show that it is trimmed on its way to the store.
        writePreferences(QByteArray("{\"palvero.locale\":\"de\",\"palvero.auth_token\":\"  ") + kToken + " \"}");
        if (!alreadyStored.isEmpty())
            _credentials->secrets.insert(QStringLiteral("auth_token"), alreadyStored);
        _credentials->failWrites = storeFails;

        Engine engine(_credentials.get());
        QCoro::waitFor(engine.settings().init());
        const Json file = engine.file();
        QVERIFY(!file.contains("palvero.auth_token"));
        QCOMPARE(text(file, "locale"), QStringLiteral("de"));
        QCOMPARE(_credentials->secrets.value(QStringLiteral("auth_token")), expectedStored);
        QCOMPARE(QCoro::waitFor(engine.settings().loadAuthToken()), expectedStored);
        // The move rewrites the preferences, so a copy made of the old content would still hold
        // the token; the search covers such copies.
        assertTokenInNoPlainFile();
    }

    // The running session keeps the token the login holds; the settings remember nothing.
    void withoutCredentialStoreTheTokenIsNotRemembered()
    {
        Engine engine(nullptr);
        const QString logs = engine.context->dataDirs().logsDir().path();
        // The log has to run before the save, since the warning is looked for in its file.
        QVERIFY(engine.context->log().start(logs));
        AppSettings &s = engine.settings();
        QCoro::waitFor(s.saveAuthToken(QLatin1String(kToken), true));
        // With the flag on, memory is no fallback, unlike a save with the flag off, whose token
        // the same engine does return.
        QCOMPARE(QCoro::waitFor(s.loadAuthToken()), QString());

        QFile log(engine.context->log().filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("] [WARN] No credential store available"));
        {
            Engine restarted(nullptr);
            QCOMPARE(QCoro::waitFor(restarted.settings().loadAuthToken()), QString());
        }
        assertTokenInNoPlainFile();
    }

    // The refused write must not surface as an exception from the awaited save; the log is where
    // it shows.
    void failedCredentialWriteIsLoggedAndLeavesNoToken()
    {
        _credentials->failWrites = true;
        Engine engine(_credentials.get());
        QVERIFY(engine.context->log().start(engine.context->dataDirs().logsDir().path()));
        QCoro::waitFor(engine.settings().saveAuthToken(QLatin1String(kToken), true));
        QCOMPARE(QCoro::waitFor(engine.settings().loadAuthToken()), QString());

        QFile log(engine.context->log().filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        // The reason in brackets is part of the check, so the warning has to say why the write
        // failed.
        QVERIFY(lines.contains("] [WARN] Could not remember the session token in the credential store "
                               "(The collection is locked); the next start asks for the password"));
        assertTokenInNoPlainFile();
    }

private:
    // Every file below the application folder: the preferences, their copies and the logs.
    void assertTokenInNoPlainFile()
    {
        // Without QDir::Hidden the walk would skip files whose names begin with a dot.
        QDirIterator files(_folder->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(kToken), qPrintable(file.fileName()));
        }
    }

    std::unique_ptr<test::TestAppFolder> _folder;
    std::unique_ptr<test::FakeCredentialStore> _credentials;
};

// Awaiting tasks needs an event loop but no screen, so this main runs without a display.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_app_settings.moc"
