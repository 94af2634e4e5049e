// The runner that picks one test out of an executable shared by several.
#include "tests/support/test_runner.h"

#include <QtTest/QtTest>

#include <string>
#include <vector>

namespace tst_test_runner {

// Record of the last main that ran; init() empties it so that no row passes on what an earlier one
// left behind.
std::vector<std::string> ranWith;
std::string ranMain;

int recordingMain(const char *which, int argc, char *argv[])
{
    ranMain = which;
    ranWith.assign(argv, argv + argc);
    // 7 says that the argument list still ended in a null pointer at argv[argc], as a real main is
    // promised, and 99 that it did not. A caller that sees 7 therefore knows that a main ran and
    // that its result was handed back.
    return argv[argc] == nullptr ? 7 : 99;
}

int alphaMain(int argc, char *argv[]) { return recordingMain("alpha", argc, argv); }
int betaMain(int argc, char *argv[]) { return recordingMain("beta", argc, argv); }

// Registered as a batch's __FILE__ would be: absolute, or relative to the build folder.
[[maybe_unused]] const bool kAlphaRegistered =
    palvero::test::registerTestMain("/src/project/tests/area/tst_alpha.cpp", &alphaMain);
// Registration happens while the program's globals are initialised, before main. Both registered
// paths carry a prefix that the table entries in kPair lack, so the two can only be matched by
// their ends.
[[maybe_unused]] const bool kBetaRegistered =
    palvero::test::registerTestMain("../../tests/area/tst_beta.cpp", &betaMain);

constexpr palvero::test::TestEntry kPair[] = {
    {"tst_alpha", "tests/area/tst_alpha.cpp"},
    {"tst_beta", "tests/area/tst_beta.cpp"},
};

class TstTestRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ranWith.clear();
        ranMain.clear();
    }

    void picksTheTest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QStringList>("passedOn");

        QTest::newRow("link named after the test")
            << QStringList{"/build/tests/tst_beta", "-v2", "oneFunction"} << "beta"
            << QStringList{"/build/tests/tst_beta", "-v2", "oneFunction"};
        // The argument is dropped, and the program is named after the test so that its
        // application name, and so its settings and data folders, stay its own.
        QTest::newRow("name as first argument")
            << QStringList{"/build/tests/batch_1", "tst_alpha", "-o", "-,txt"} << "alpha"
            << QStringList{"/build/tests/tst_alpha", "-o", "-,txt"};
        // The program name already picks tst_alpha, so "tst_beta" stays in the list as an ordinary
        // argument for the test.
        QTest::newRow("link wins over a function named like a test")
            << QStringList{"tst_alpha", "tst_beta"} << "alpha" << QStringList{"tst_alpha", "tst_beta"};
    }

    void picksTheTest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, main);
        QFETCH(QStringList, passedOn);

        QCOMPARE(run(kPair, arguments), 7);
        QCOMPARE(QString::fromStdString(ranMain), main);
        QStringList passed;
        for (const std::string &argument : ranWith)
            passed << QString::fromStdString(argument);
        QCOMPARE(passed, passedOn);
    }

    void runsTheOnlyTestWhateverItIsCalled()
    {
        // Neither the program name nor the first argument equals "tst_beta" here: a table with one
        // entry needs no name to match.
        constexpr palvero::test::TestEntry kOne[] = {{"tst_beta", "tests/area/tst_beta.cpp"}};
        QCOMPARE(run(kOne, {"/build/tests/tst_beta_program", "someFunction"}), 7);
        QCOMPARE(ranMain, std::string("beta"));
    }

    void failsWithoutRunningAnything_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no such test") << QStringList{"/build/tests/batch_1", "tst_gamma"};
        QTest::newRow("no test named") << QStringList{"/build/tests/batch_1"};
    }

    void failsWithoutRunningAnything()
    {
        QFETCH(QStringList, arguments);
        // 2 is the runner's own failure result, distinct from the 7 and 99 of recordingMain().
        QCOMPARE(run(kPair, arguments), 2);
        QVERIFY(ranMain.empty());
    }

    void failsWhenTheNamedTestRegisteredNoClass()
    {
        // A file name that only ends like a registered one is another file.
        constexpr palvero::test::TestEntry kStray[] = {{"tst_stray", "tests/area/lpha.cpp"},
                                                       {"tst_other", "tests/area/tst_gamma.cpp"}};
        QCOMPARE(run(kStray, {"/build/tests/tst_stray"}), 2);
        // The name is in the table, but no main was registered for a tst_gamma.cpp.
        QCOMPARE(run(kStray, {"/build/tests/tst_other"}), 2);
        QVERIFY(ranMain.empty());
    }

private:
    // Taking the table as an array reference lets N be deduced from it.
    template <std::size_t N>
    static int run(const palvero::test::TestEntry (&tests)[N], const QStringList &arguments)
    {
        std::vector<std::string> storage;
        for (const QString &argument : arguments)
            storage.push_back(argument.toStdString());
        // The pointers are collected only once storage is complete: a later push_back could move
        // the strings and leave them dangling.
        std::vector<char *> argv;
        for (std::string &argument : storage)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // The count comes from storage, without the closing null: three arguments give argc 3 and
        // four pointers.
        return palvero::test::runTest(tests, static_cast<int>(storage.size()), argv.data());
    }
};

} // namespace tst_test_runner

QTEST_GUILESS_MAIN(tst_test_runner::TstTestRunner)
#include "tst_test_runner.moc"
