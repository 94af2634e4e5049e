/*
 * Checks where the app keeps its preferences on disk and how the JSON file there is read,
 * repaired, migrated and rewritten. AppDataDirs turns the environment into paths. The store built
 * on it works on two levels: getAll, setValue and remove use full keys, while calls such as
 * setString and getInt put "palvero." before the key. Tests plant raw bytes at the store's path,
 * run the coroutines with waitFor and compare the file byte for byte, so key order, number form
 * and spacing matter. The TestAppFolder is made before AppDataDirs, as the paths depend on the
 * environment.
 */
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "utils/windows_shared_preferences_store.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>

namespace tst_windows_shared_preferences_store {

using namespace palvero;

namespace {

// Gives empty bytes for a file that is missing or cannot be opened, so absence has to be checked
// with QFileInfo::exists, as the migration test does.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, since tests write before the store has created anything. A
// QVERIFY that fails in a helper returns from the helper alone: the test is marked failed, yet the
// caller goes on. The local QFile closes on return, so the bytes are then visible to the store.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// waitFor cannot carry an exception out of the coroutine, so it is caught in here.
QCoro::Task<bool> ensureCreatedThrows()
{
    try {
        co_await AppDataDirs().ensureCreated();
    } catch (const AppDataDirsError &) {
        co_return true;
    }
    // Finishing without the error gives false. An exception of another type is not caught here.
    co_return false;
}

// dump without an indent adds no spaces, so expected values can be written as one exact line.
QByteArray compact(const Json &json)
{
    return QByteArray::fromStdString(json.dump());
}

} // namespace

class TestWindowsSharedPreferencesStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without APPDATA the paths come from QStandardPaths, and test mode moves those locations away
    // from the user's real data. It has to be on before the first test asks for one.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void folderPlacement_data()
    {
        QTest::addColumn<bool>("setAppData");
        QTest::addColumn<bool>("emptyAppData");
        QTest::newRow("APPDATA set") << true << false;
        // An empty APPDATA must count as unset, hence two flags for three rows.
        QTest::newRow("APPDATA empty") << true << true;
        QTest::newRow("APPDATA unset") << false << false;
    }

    void folderPlacement()
    {
        QFETCH(bool, setAppData);
        QFETCH(bool, emptyAppData);
        test::TestAppFolder folder;
        if (!setAppData)
            qunsetenv("APPDATA");
        else if (emptyAppData)
            qputenv("APPDATA", QByteArray());

        // Made after the environment is arranged, as the paths must reflect this row's APPDATA.
        const AppDataDirs dirs;
        // Under APPDATA there is an extra level, Palvero Works. The fallback location leads
        // straight to Palvero Hub.
        const QString root = setAppData && !emptyAppData
            ? folder.path() + QStringLiteral("/Palvero Works/Palvero Hub")
            : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                + QStringLiteral("/Palvero Hub");
        QCOMPARE(dirs.appRootDir().path(), root);
        QCOMPARE(dirs.sharedPreferencesFile(), root + QStringLiteral("/config/shared_preferences.json"));
        QCOMPARE(dirs.legacySharedPreferencesFile(), root + QStringLiteral("/shared_preferences.json"));
        QCOMPARE(dirs.logsDir().path(), root + QStringLiteral("/logs"));
        QCOMPARE(dirs.databasesDir().path(), root + QStringLiteral("/databases"));

        if (!setAppData || emptyAppData)
            return; // the platform folder is shared by every run; only place it, do not create it
        // Making the object and asking for its paths must not touch the disk. That is left to
        // ensureCreated.
        QVERIFY(!QFileInfo::exists(root));
        QCoro::waitFor(dirs.ensureCreated());
        for (const QString &sub : {QStringLiteral("config"), QStringLiteral("logs"), QStringLiteral("databases")})
            QVERIFY2(QFileInfo(root + QLatin1Char('/') + sub).isDir(), qPrintable(sub));
    }

    void ensureCreatedReportsAFolderThatCannotBeMade()
    {
        test::TestAppFolder folder;
        // A plain file stands where a parent folder of the root is needed, so no folder can be
        // made below it.
        writeFile(folder.path() + QStringLiteral("/Palvero Works"), "a file, not a folder");
        QVERIFY(QCoro::waitFor(ensureCreatedThrows()));
    }

    void readFiltersAndRepairs_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expectedMap");
        QTest::addColumn<QByteArray>("expectedFile"); // empty: unchanged

        // Text after the last closing brace is cut off and the rest is parsed. Here that leaves a
        // whole object, so the file is rewritten. The rewrite holds the filtered map, so the
        // object under palvero.o is gone from the file too.
        QTest::newRow("stray text after the brace")
            << QByteArray(R"({"palvero.a":true,"palvero.o":{"c":1}}abc)") << QByteArray(R"({"palvero.a":true})")
            << QByteArray(R"({"palvero.a":true})");
        // The cut goes to the last brace, not to the matching one: {"palvero.a":true}xx} remains,
        // does not parse and counts as empty. The file is left as it was.
        QTest::newRow("a brace in the stray text is kept and spoils it")
            << QByteArray(R"({"palvero.a":true}xx}x)") << QByteArray("{}") << QByteArray();
        QTest::newRow("trailing garbage")
            << QByteArray("{\"palvero.a\":true}\n\x01garbage") << QByteArray(R"({"palvero.a":true})")
            << QByteArray(R"({"palvero.a":true})");
        // White space is legal around JSON, so nothing is cut and the file keeps its spacing.
        QTest::newRow("white space around is no repair")
            << QByteArray("  \n{\"palvero.a\":true} \n") << QByteArray(R"({"palvero.a":true})") << QByteArray();
        QTest::newRow("array") << QByteArray("[1,2]") << QByteArray("{}") << QByteArray();
        QTest::newRow("number") << QByteArray("42") << QByteArray("{}") << QByteArray();
        QTest::newRow("nothing") << QByteArray("  ") << QByteArray("{}") << QByteArray();
        QTest::newRow("not json") << QByteArray("{\"a\":") << QByteArray("{}") << QByteArray();
        // Nesting that is too deep makes the whole document unreadable, so even the plain
        // palvero.a is not returned, and the file stays as it is.
        QTest::newRow("nested far too deeply")
            << QByteArray(R"({"palvero.a":true,"palvero.o":)" + QByteArray(70000, '[') + QByteArray(70000, ']') + "}")
            << QByteArray("{}") << QByteArray();
        // 500 nested lists still parse. A list keeps just its strings, so the inner list is
        // dropped and [] remains.
        QTest::newRow("nested just under the limit")
            << QByteArray(R"({"palvero.a":true,"palvero.o":)" + QByteArray(500, '[') + QByteArray(500, ']') + "}")
            << QByteArray(R"({"palvero.a":true,"palvero.o":[]})") << QByteArray();
        // Null and objects are dropped, lists keep their strings, and 2.0 stays a double instead
        // of becoming 2. Filtering alone is no repair, so the file keeps the dropped entries.
        QTest::newRow("value filter")
            << QByteArray(R"({"n":null,"o":{"x":1},"l":["t",1,"u",null,{}],"d":1.5,"e":2.0,"i":3,"s":"s","b":false})")
            << QByteArray(R"({"l":["t","u"],"d":1.5,"e":2.0,"i":3,"s":"s","b":false})") << QByteArray();
    }

    void readFiltersAndRepairs()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expectedMap);
        QFETCH(QByteArray, expectedFile);
        test::TestAppFolder folder;
        WindowsSharedPreferencesStore store{AppDataDirs()};
        writeFile(store.filePath(), content);

        QCOMPARE(compact(QCoro::waitFor(store.getAll())), expectedMap);
        // The repair may still be under way when getAll returns, so the test waits for it before
        // reading the file.
        QCoro::waitFor(store.whenWritesDone());
        QCOMPARE(readFile(store.filePath()), expectedFile.isEmpty() ? content : expectedFile);
    }

    void writesKeepOrderAndKindOfEveryEntry()
    {
        test::TestAppFolder folder;
        WindowsSharedPreferencesStore store{AppDataDirs()};
        writeFile(store.filePath(), R"( {"palvero.b":1,"palvero.a":"x","palvero.r":2.0,"other":[1,"k"]} )");

        // A changed key stays in its place, while a new one goes to the end of the object.
        QVERIFY(QCoro::waitFor(store.setValue(PreferenceKind::String, QStringLiteral("palvero.a"), "y")));
        QVERIFY(QCoro::waitFor(store.setValue(PreferenceKind::Bool, QStringLiteral("palvero.c"), true)));
        QVERIFY(QCoro::waitFor(store.setValue(PreferenceKind::StringList, QStringLiteral("palvero.l"),
                                              Json::parse(R"(["a",1,"b",null])"))));
        // A write puts out the whole filtered map, so an entry nobody set can change as well:
        // other goes from [1,"k"] to ["k"]. The key without the prefix survives, and the blanks
        // around the object are gone.
        QCOMPARE(readFile(store.filePath()),
                 QByteArray(R"({"palvero.b":1,"palvero.a":"y","palvero.r":2.0,"other":["k"],"palvero.c":true,"palvero.l":["a","b"]})"));

        const QByteArray before = readFile(store.filePath());
        // A value that does not match its kind, such as true for a String or the text "true" for a
        // Bool, gives false and leaves the file alone.
        QVERIFY(!QCoro::waitFor(store.setValue(PreferenceKind::String, QStringLiteral("palvero.a"), true)));
        QVERIFY(!QCoro::waitFor(store.setValue(PreferenceKind::Bool, QStringLiteral("palvero.z"), "true")));
        QCOMPARE(readFile(store.filePath()), before);

        QVERIFY(QCoro::waitFor(store.remove(QStringLiteral("palvero.b"))));
        // Removing a key that is not there still reports success.
        QVERIFY(QCoro::waitFor(store.remove(QStringLiteral("palvero.absent"))));
        QCOMPARE(readFile(store.filePath()),
                 QByteArray(R"({"palvero.a":"y","palvero.r":2.0,"other":["k"],"palvero.c":true,"palvero.l":["a","b"]})"));
    }

    // The rewrite shows in the spacing: the file loses its blanks and line end although no entry
    // changes.
    void removeOfAnAbsentKeyStillRewrites()
    {
        test::TestAppFolder folder;
        WindowsSharedPreferencesStore store{AppDataDirs()};
        writeFile(store.filePath(), "{ \"palvero.a\" : true }\n");
        QVERIFY(QCoro::waitFor(store.remove(QStringLiteral("palvero.absent"))));
        QCOMPARE(readFile(store.filePath()), QByteArray(R"({"palvero.a":true})"));
    }

    void unreadableFileIsKeptBesideTheNewOne_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("cut off") << QByteArray(R"({"palvero.a":tru)");
        QTest::newRow("array") << QByteArray(R"(["palvero.a"])");
        // The last brace already ends the text, so there is nothing to cut and the parse still
        // fails.
        QTest::newRow("broken before last brace") << QByteArray(R"({"palvero.a":,"x":{}})");
    }

    void unreadableFileIsKeptBesideTheNewOne()
    {
        QFETCH(QByteArray, content);
        test::TestAppFolder folder;
        WindowsSharedPreferencesStore store{AppDataDirs()};
        writeFile(store.filePath(), content);
        QCOMPARE(compact(QCoro::waitFor(store.getAll())), QByteArray("{}"));

        // This write replaces content that could not be parsed, so the old bytes have to be put
        // aside unchanged, in a file with .unreadable added to the name.
        QVERIFY(QCoro::waitFor(store.setValue(PreferenceKind::String, QStringLiteral("palvero.x"), "1")));
        QCOMPARE(readFile(store.filePath()), QByteArray(R"({"palvero.x":"1"})"));
        QCOMPARE(readFile(store.filePath() + QStringLiteral(".unreadable")), content);
    }

    void emptyFileLeavesNoCopy()
    {
        test::TestAppFolder folder;
        WindowsSharedPreferencesStore store{AppDataDirs()};
        // Blank content holds nothing to keep, so it is replaced without a copy.
        writeFile(store.filePath(), " \n");
        QVERIFY(QCoro::waitFor(store.setValue(PreferenceKind::Bool, QStringLiteral("palvero.x"), false)));
        QVERIFY(!QFileInfo::exists(store.filePath() + QStringLiteral(".unreadable")));
    }

    void migration_data()
    {
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<QByteArray>("current"); // empty: no current file
        QTest::addColumn<QByteArray>("expectedCurrent"); // empty: still no current file
        QTest::addColumn<bool>("legacyKept");

        // The legacy text gets the same cut and filter as a normal read: the trailing word and the
        // null go, and ["a",2] becomes ["a"]. The legacy file is gone afterwards.
        QTest::newRow("legacy only, stray text cut off")
            << QByteArray(R"({"palvero.isDarkMode":true,"palvero.n":null,"palvero.l":["a",2]}trailing)")
            << QByteArray() << QByteArray(R"({"palvero.isDarkMode":true,"palvero.l":["a"]})") << false;
        // An existing current file settles it: nothing is merged into it and the legacy file
        // stays.
        QTest::newRow("current file wins")
            << QByteArray(R"({"palvero.isDarkMode":true})") << QByteArray(R"({"palvero.locale":"de"})")
            << QByteArray(R"({"palvero.locale":"de"})") << true;
        // A legacy file without a readable object stays in place and no current file is made from
        // it, so its bytes are not lost.
        QTest::newRow("legacy is no object") << QByteArray("[true]") << QByteArray() << QByteArray() << true;
        QTest::newRow("legacy is not json") << QByteArray("{\"a\":") << QByteArray() << QByteArray() << true;
    }

    void migration()
    {
        QFETCH(QByteArray, legacy);
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, expectedCurrent);
        QFETCH(bool, legacyKept);
        test::TestAppFolder folder;
        const AppDataDirs dirs;
        // Writing the legacy file creates the root folder but not the logs folder. The logs check
        // below therefore shows that installIfNeeded makes the folders, also in rows where nothing
        // is migrated.
        writeFile(dirs.legacySharedPreferencesFile(), legacy);
        if (!current.isEmpty())
            writeFile(dirs.sharedPreferencesFile(), current);

        WindowsSharedPreferencesStore store{dirs};
        QCoro::waitFor(store.installIfNeeded());
        QVERIFY(dirs.logsDir().exists());
        QCOMPARE(QFileInfo::exists(dirs.sharedPreferencesFile()), !expectedCurrent.isEmpty());
        if (!expectedCurrent.isEmpty())
            QCOMPARE(readFile(dirs.sharedPreferencesFile()), expectedCurrent);
        QCOMPARE(QFileInfo::exists(dirs.legacySharedPreferencesFile()), legacyKept);
        if (legacyKept)
            QCOMPARE(readFile(dirs.legacySharedPreferencesFile()), legacy);
    }

    void failedMigrationWriteKeepsTheLegacyFile()
    {
        test::TestAppFolder folder;
        const AppDataDirs dirs;
        writeFile(dirs.legacySharedPreferencesFile(), R"({"palvero.a":true})");
        // The preferences file is a link into a folder that does not exist: it does not exist
        // itself, and nothing can be written through it.
        QDir().mkpath(dirs.configDir().path());
        QVERIFY(QFile::link(folder.path() + QStringLiteral("/missing/target.json"), dirs.sharedPreferencesFile()));

        WindowsSharedPreferencesStore store{dirs};
        QCoro::waitFor(store.installIfNeeded());
        // The legacy file may go once the new one is written, not before. Here the write fails, so
        // the one copy of the entry must remain.
        QCOMPARE(readFile(dirs.legacySharedPreferencesFile()), QByteArray(R"({"palvero.a":true})"));
    }

    void writesReachTheFileInCallOrder()
    {
        test::TestAppFolder folder;
        WindowsSharedPreferencesStore store{AppDataDirs()};
        std::vector<QCoro::Task<bool>> writes;
        // The tasks are collected before the first is waited for, so writes can be pending
        // together. Each one rewrites the whole file, so running out of order or across one
        // another they could lose entries or end at an older number. Of 0 to 24 the last must win,
        // and palvero.last must follow palvero.n.
        for (int i = 0; i < 25; ++i)
            writes.push_back(store.setString(QStringLiteral("n"), QString::number(i)));
        writes.push_back(store.setBool(QStringLiteral("last"), true));
        for (auto &write : writes)
            QVERIFY(QCoro::waitFor(write));
        QCOMPARE(readFile(store.filePath()), QByteArray(R"({"palvero.n":"24","palvero.last":true})"));
    }

    void layerReadsThroughThePrefixAndSurvivesARestart()
    {
        test::TestAppFolder folder;
        {
            // The inner scope destroys this store, so the values checked further down have to come
            // from the file.
            WindowsSharedPreferencesStore store{AppDataDirs()};
            QVERIFY(QCoro::waitFor(store.setString(QStringLiteral("locale"), QStringLiteral("dé"))));
            QVERIFY(QCoro::waitFor(store.setInt(QStringLiteral("count"), 7)));
            QVERIFY(QCoro::waitFor(store.setDouble(QStringLiteral("height"), 420.5)));
            QVERIFY(QCoro::waitFor(store.setStringList(QStringLiteral("ids"), {QStringLiteral("a"), QStringLiteral("b")})));
            QVERIFY(QCoro::waitFor(store.setBool(QStringLiteral("gone"), true)));
            QVERIFY(QCoro::waitFor(store.removeValue(QStringLiteral("gone"))));
        }
        WindowsSharedPreferencesStore store{AppDataDirs()};
        QCOMPARE(readFile(store.filePath()),
                 QByteArray(R"({"palvero.locale":"dé","palvero.count":7,"palvero.height":420.5,"palvero.ids":["a","b"]})"));
        QCOMPARE(QCoro::waitFor(store.getString(QStringLiteral("locale"))), std::optional<QString>(QStringLiteral("dé")));
        QCOMPARE(QCoro::waitFor(store.getInt(QStringLiteral("count"))), std::optional<qint64>(7));
        // A whole number stored as 7 can also be read as a double and gives 7.0.
        QCOMPARE(QCoro::waitFor(store.getDouble(QStringLiteral("count"))), std::optional<double>(7.0));
        QCOMPARE(QCoro::waitFor(store.getDouble(QStringLiteral("height"))), std::optional<double>(420.5));
        QCOMPARE(QCoro::waitFor(store.getStringList(QStringLiteral("ids"))),
                 std::optional<QStringList>(QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // A value of another kind, or an absent one, is none.
        QCOMPARE(QCoro::waitFor(store.getBool(QStringLiteral("locale"))), std::optional<bool>());
        QCOMPARE(QCoro::waitFor(store.getString(QStringLiteral("gone"))), std::optional<QString>());
    }

    void writeKeepsWhatAnotherProcessAddedMeanwhile()
    {
        test::TestAppFolder folder;
        WindowsSharedPreferencesStore store{AppDataDirs()};
        QVERIFY(QCoro::waitFor(store.setBool(QStringLiteral("mine"), true)));
        // Changes the file behind the store's back between two writes. The second write has to
        // read the file again before it changes its own key, as a map kept from the first would
        // drop palvero.theirs.
        writeFile(store.filePath(), R"({"palvero.mine":true,"palvero.theirs":"x"})");
        QVERIFY(QCoro::waitFor(store.setBool(QStringLiteral("mine"), false)));
        QCOMPARE(readFile(store.filePath()), QByteArray(R"({"palvero.mine":false,"palvero.theirs":"x"})"));
    }
};

} // namespace tst_windows_shared_preferences_store

QTEST_GUILESS_MAIN(tst_windows_shared_preferences_store::TestWindowsSharedPreferencesStore)
#include "tst_windows_shared_preferences_store.moc"
