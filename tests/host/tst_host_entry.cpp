// The host's portable start-up logic: arguments, console preparation, DPI arithmetic.

#include "host/platform/console.h"
#include "host/platform/entry_arguments.h"
#include "host/platform/qt_window_platform.h"
#include "host/platform/window_geometry.h"

#include <QtTest/QtTest>

#include <vector>

using namespace palvero::host;

namespace {

// Answers each console query from a preset flag and records the calls in order, so a test can
// compare the exact sequence of steps without touching a real console.
class FakeConsole final : public ConsolePlatform {
public:
    bool attaches = false, debugged = false, allocates = false, reopens = false;
    QStringList calls;

    bool attachParentConsole() override { calls << QStringLiteral("attach"); return attaches; }
    bool isDebuggerPresent() override { calls << QStringLiteral("debugger"); return debugged; }
    bool allocateConsole() override { calls << QStringLiteral("allocate"); return allocates; }
    bool reopenOnConsole(int fd) override
    {
        // The descriptor becomes part of the recorded name, so the expected lists can tell work on
        // 1 (stdout) from work on 2 (stderr).
        calls << QStringLiteral("reopen%1").arg(fd);
        return reopens;
    }
    void duplicateStandardOutputOnto(int fd) override { calls << QStringLiteral("dup%1").arg(fd); }
    void resynchroniseStreams() override { calls << QStringLiteral("resync"); }
};

} // namespace

class TestHostEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entryArgumentsDropTheProgramAndKeepPlaces_data()
    {
        QTest::addColumn<QList<QByteArray>>("argv");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QList<QByteArray>{"palvero-hub"} << QStringList{};
        QTest::newRow("argument with blanks stays one")
            << QList<QByteArray>{"palvero-hub", "Mein Ordner/zwei Wörter", "--autostart"}
            << QStringList{QStringLiteral("Mein Ordner/zwei Wörter"), QStringLiteral("--autostart")};
        // The bytes 0xFF and 0xFE never occur in UTF-8. The whole argument turns into an empty
        // string instead of being dropped, so "c" stays at index 2 of the result.
        QTest::newRow("invalid UTF-8 becomes empty in its place")
            << QList<QByteArray>{"palvero-hub", "a", "\xff\xfe bad", "c"}
            << QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")};
        // 0xC3 starts a two-byte sequence whose second byte is absent here; the valid "caf" before
        // it is not kept either.
        QTest::newRow("truncated sequence") << QList<QByteArray>{"palvero-hub", "caf\xc3"} << QStringList{QString()};
    }

    void entryArgumentsDropTheProgramAndKeepPlaces()
    {
        QFETCH(QList<QByteArray>, argv);
        QFETCH(QStringList, expected);
        // These pointers borrow the bytes held by argv, which therefore has to stay alive and
        // unchanged until the call below returns.
        std::vector<const char *> pointers;
        for (const QByteArray &argument : argv)
            pointers.push_back(argument.constData());
        QCOMPARE(CollectEntryArguments(int(pointers.size()), pointers.data()), expected);
        // A count of zero with a null array has to give an empty list, without the program name
        // being skipped first.
        QCOMPARE(CollectEntryArguments(0, nullptr), QStringList());
    }

    void wideToUtf8RefusesBrokenText_data()
    {
        QTest::addColumn<std::u16string>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << std::u16string() << QString();
        QTest::newRow("plain") << std::u16string(u"Grüße") << QStringLiteral("Grüße");
        // U+1F600 takes two UTF-16 units, 0xD83D and 0xDE00. The next two rows use one half each,
        // which encodes no character, so the "a" beside it is lost too.
        QTest::newRow("surrogate pair") << std::u16string(u"\U0001F600") << QStringLiteral("\U0001F600");
        QTest::newRow("lone high surrogate") << std::u16string{u'a', char16_t(0xD83D)} << QString();
        QTest::newRow("lone low surrogate") << std::u16string{char16_t(0xDE00), u'a'} << QString();
    }

    void wideToUtf8RefusesBrokenText()
    {
        QFETCH(std::u16string, text);
        QFETCH(QString, expected);
        QCOMPARE(WideToUtf8(text), expected);
    }

    void consoleIsOpenedOnlyForADebuggedProcessWithoutOne_data()
    {
        QTest::addColumn<bool>("attaches");
        QTest::addColumn<bool>("debugged");
        QTest::addColumn<bool>("allocates");
        QTest::addColumn<bool>("reopens");
        QTest::addColumn<QStringList>("calls");
        // A successful attach ends the sequence: the later flags are true as well, yet none of
        // their calls may appear.
        QTest::newRow("started from a console") << true << true << true << true << QStringList{"attach"};
        QTest::newRow("no console, not debugged") << false << false << true << true
                                                  << QStringList{"attach", "debugger"};
        QTest::newRow("debugged, no console possible")
            << false << true << false << true << QStringList{"attach", "debugger", "allocate"};
        QTest::newRow("debugged, reopened")
            << false << true << true << true
            << QStringList{"attach", "debugger", "allocate", "reopen1", "reopen2", "resync"};
        // Each descriptor that cannot be reopened gets its own fallback before the next one is
        // tried: reopen1, dup1, then reopen2, dup2. The streams are resynchronised once, after
        // both.
        QTest::newRow("debugged, reopen fails")
            << false << true << true << false
            << QStringList{"attach", "debugger", "allocate", "reopen1", "dup1", "reopen2", "dup2", "resync"};
    }

    void consoleIsOpenedOnlyForADebuggedProcessWithoutOne()
    {
        FakeConsole console;
        QFETCH(bool, attaches);
        QFETCH(bool, debugged);
        QFETCH(bool, allocates);
        QFETCH(bool, reopens);
        // The fake reads its flags during the calls, so they must be set before
        // prepareProcessConsole runs.
        console.attaches = attaches;
        console.debugged = debugged;
        console.allocates = allocates;
        console.reopens = reopens;
        prepareProcessConsole(console);
        QTEST(console.calls, "calls");
    }

    void windowRectScalesWithTheMonitor_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QRect>("physical");
        QTest::newRow("100 %") << 96 << QRect(10, 10, 1280, 720);
        // The origin scales along with the size: 10 * 120 / 96 = 12.5, cut to 12 where rounding
        // would give 13, while 1280 * 1.25 = 1600 is exact.
        QTest::newRow("125 % truncates") << 120 << QRect(12, 12, 1600, 900);
        QTest::newRow("150 %") << 144 << QRect(15, 15, 1920, 1080);
        // 10 * 168 / 96 = 17.5 is cut to 17.
        QTest::newRow("175 % truncates") << 168 << QRect(17, 17, 2240, 1260);
    }

    void windowRectScalesWithTheMonitor()
    {
        QFETCH(int, dpi);
        QTEST(scaledWindowRect(QPoint(10, 10), QSize(1280, 720), scaleForDpi(dpi)), "physical");
    }

    void physicalRectInTheToolkitsPixels()
    {
        // Dividing by the ratio undoes the 150 % row above: 15 / 1.5 = 10, 1920 / 1.5 = 1280 and
        // 1080 / 1.5 = 720.
        QCOMPARE(toDeviceIndependent(QRect(15, 15, 1920, 1080), 1.5), QRect(10, 10, 1280, 720));
        QCOMPARE(toDeviceIndependent(QRect(15, 15, 1920, 1080), 1.0), QRect(15, 15, 1920, 1080));
        // A ratio of zero cannot be divided by, so the rectangle has to come back unchanged.
        QCOMPARE(toDeviceIndependent(QRect(15, 15, 1920, 1080), 0.0), QRect(15, 15, 1920, 1080));
    }

    void colorSchemeGivesTheLightFlag_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("light"); // -1: unknown
        // Having no preference counts as light, whereas a value outside 0 to 2 or of another type
        // gives no answer at all.
        QTest::newRow("no preference") << QVariant(0u) << 1;
        QTest::newRow("dark") << QVariant(1u) << 0;
        QTest::newRow("light") << QVariant(2u) << 1;
        QTest::newRow("unknown value") << QVariant(7u) << -1;
        QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << -1;
    }

    void colorSchemeGivesTheLightFlag()
    {
        QFETCH(QVariant, value);
        QFETCH(int, light);
        const auto flag = QtWindowPlatform::lightThemeFromColorScheme(value);
        // The empty optional is mapped to -1 so that it cannot be mistaken for dark, which is 0.
        QCOMPARE(flag.has_value() ? int(*flag) : -1, light);
    }
};

// This main creates a QCoreApplication without a GUI, so the tests run on a machine with no
// display.
QTEST_GUILESS_MAIN(TestHostEntry)
#include "tst_host_entry.moc"
