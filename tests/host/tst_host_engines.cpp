// The host's windows and engines with a fake application entry: plug-in registration on every
// engine, the first-frame show, secondary windows and method calls between them; and the sound
// library the audio plug-in loads.

#include "engine/multi_window.h"
#include "engine/window_manager.h"
#include "host/engine_view_controller.h"
#include "host/main_window.h"
#include "host/platform/process_memory.h"
#include "host/platform/window_platform.h"
#include "host/plugins/multi_window_hub.h"
#include "host/plugins/pcm_wave.h"
#include "host/plugins/qt_sound_backend.h"
#include "host/plugins/qt_tray.h"

#include <QCoro/QCoroTask>

#include <QtCore/QLibrary>
#include <QtCore/QtEndian>

#include <QtTest/QtTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace palvero;
using namespace palvero::host;

namespace {

// Compared as a whole, order included, so adding or moving a plug-in in the host means changing
// this list too.
const QStringList kPluginOrder{
    QStringLiteral("audio_player"), QStringLiteral("file_drop"),      QStringLiteral("multi_window"),
    QStringLiteral("file_dialogs"), QStringLiteral("push_core"),      QStringLiteral("credential_store"),
    QStringLiteral("global_hotkeys"), QStringLiteral("local_auth"),   QStringLiteral("clipboard"),
    QStringLiteral("pdf_printer"),  QStringLiteral("screen_info"),    QStringLiteral("sqlite_library"),
    QStringLiteral("tray"),         QStringLiteral("window_manager"), QStringLiteral("window_attention")};

// Stands in for the desktop. A test sets the fields before Open() and reads back which title bar
// calls were made; the class never fires the listeners itself, so a test does that to play a theme
// change.
class FakeWindowPlatform final : public WindowPlatform {
public:
    int dpi = 96;
    double ratio = 1.0;
    // Empty means that the preference cannot be read.
    std::optional<bool> light;
    // Keeps the calls in order, so that no call at all can be told from a call with false.
    QList<bool> darkCalls;

    int dpiNearest(QPoint) const override { return dpi; }
    double devicePixelRatioNearest(QPoint) const override { return ratio; }
    std::optional<bool> appsUseLightTheme() const override { return light; }
    void setDarkTitleBar(QWidget *, bool dark) override { darkCalls.append(dark); }
    // The object passed along is ignored, so a listener is not dropped when that object dies. Fire
    // the listeners only while the window exists.
    void addThemeChangedListener(QObject *, std::function<void()> listener) override
    {
        listeners.push_back(std::move(listener));
    }
    std::vector<std::function<void()>> listeners;
};

// The application's entry as the host sees it: records what it was started with.
QWidget *recordingEntry(const engine::EngineLaunch *launch)
{
    auto *root = new QWidget;
    // Both values are taken while the entry runs and kept on the widget. A test can thus see what
    // was in place at that moment, whatever is added to the registrar later.
    root->setProperty("arguments", launch->project->entrypointArguments);
    root->setProperty("pluginsAtStart", launch->registrar->names());
    return root;
}

// A page of two fields, the first in the tab chain first.
QWidget *formEntry(const engine::EngineLaunch *)
{
    auto *root = new QWidget;
    auto *layout = new QVBoxLayout(root);
    for (const char *name : {"first", "second"}) {
        auto *field = new QLineEdit(root);
        field->setObjectName(QString::fromLatin1(name));
        layout->addWidget(field);
    }
    return root;
}

// An entry that yields no view, one of the two reasons for which Open() has to fail; the other is
// a null entry.
QWidget *failingEntry(const engine::EngineLaunch *)
{
    return nullptr;
}

// Each engine has a plug-in object of its own, so the main window's and a popup's have to be
// fetched separately.
engine::MultiWindow *multiWindowOf(EngineViewController *controller)
{
    return controller->registrar().plugin<engine::MultiWindow>(engine::MultiWindow::pluginName());
}

// Turns both outcomes into text that a test can compare: "result:ok" for an answer, "error:" and
// the message for a WindowMethodError. Method and argument are taken by value, because the
// coroutine can go on after the caller's temporaries are gone; the plug-in itself has to live
// until the task ends.
QCoro::Task<QString> invokeAndDescribe(engine::MultiWindow *windows, qint64 id, QString method, QVariant argument)
{
    try {
        auto call = windows->invokeMethod(id, std::move(method), std::move(argument));
        const QVariant result = co_await call;
        co_return QStringLiteral("result:") + result.toString();
    } catch (const engine::WindowMethodError &error) {
        co_return QStringLiteral("error:") + QString::fromStdString(error.what());
    }
}

// Writes all four bytes and keeps the first ones, so bytes may be at most 4. For example, 0xFFFE
// in 2 bytes gives FE FF.
QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out.left(bytes);
}

// Builds one RIFF chunk. An odd body is followed by a zero byte that the size field does not
// count: "abc" declares 3 bytes and takes up 4. A declaredSize of 0 or more replaces the true
// size, which is how a file cut short is made.
QByteArray chunk(const QByteArray &id, const QByteArray &body, qint64 declaredSize = -1)
{
    QByteArray out = id + littleEndian(quint32(declaredSize < 0 ? body.size() : declaredSize), 4) + body;
    if (body.size() % 2)
        out += '\0';
    return out;
}

QByteArray formatChunk(quint16 format, quint16 channels, quint32 rate, quint16 bits, bool extensible = false)
{
    // Bytes per frame over all channels: 2 channels of 16 bits give 4, so 44100 Hz makes 176400
    // bytes per second.
    const quint16 block = quint16(channels * bits / 8);
    QByteArray body = littleEndian(extensible ? 0xFFFE : format, 2) + littleEndian(channels, 2)
                      + littleEndian(rate, 4) + littleEndian(rate * block, 4) + littleEndian(block, 2)
                      + littleEndian(bits, 2);
    // The 22 bytes are 2 for the valid bits, 4 for the channel mask and 16 for the GUID. The main
    // format field then holds only the marker 0xFFFE, and the real format moves into the GUID's
    // first two bytes.
    if (extensible) // size of the extension, valid bits, channel mask, then the sub-format's GUID
        body += littleEndian(22, 2) + littleEndian(bits, 2) + littleEndian(0, 4) + littleEndian(format, 2)
                + QByteArray::fromHex("000000001000800000aa00389b71");
    return chunk("fmt ", body);
}

// The size field counts what follows it: the 4 bytes of "WAVE" and the chunks.
QByteArray riffWave(const QByteArray &chunks)
{
    return "RIFF" + littleEndian(quint32(4 + chunks.size()), 4) + "WAVE" + chunks;
}

/// A tenth of a second of a 440 Hz tone, 16-bit mono at 22050 Hz, like the program's alerts.
QByteArray shortTone()
{
    QByteArray samples;
    // 2205 frames are a tenth of 22050. The cast to qint16 before quint16 keeps the bit pattern of
    // negative samples.
    for (int i = 0; i < 2205; ++i)
        samples += littleEndian(quint16(qint16(8000 * std::sin(2 * M_PI * 440 * i / 22050.0))), 2);
    return riffWave(formatChunk(1, 1, 22050, 16) + chunk("data", samples));
}

// The order of the members matters: hub and window are built from project and platform, which
// therefore come first. Destruction runs the other way and takes the window down before the hub
// and the platform.
struct HostFixture {
    explicit HostFixture(PalveroEngineEntry entry = recordingEntry)
        : project{QStringLiteral("/nowhere/data"), {QStringLiteral("--autostart")}},
          hub(entry, project, platform), window(project, entry, platform, hub)
    {
    }
    engine::EngineProject project;
    FakeWindowPlatform platform;
    MultiWindowHub hub;
    MainWindow window;
};

} // namespace

namespace {

// The process's resident memory, read from Linux's /proc. A line such as "VmRSS: 5120 kB" loses
// its first six characters and its blanks, and the first word left is 5120. Gives -1 when the file
// or the line is missing.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

class TestHostEngines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fit a factor of dpi / 96 / ratio, where ratio is what the toolkit already applies.
    // 144 with ratio 1.0 gives 1.5, so 1280 x 720 at (10, 10) becomes 1920 x 1080 at (15, 15); 144
    // with ratio 1.5 gives 1 and leaves the numbers alone.
    void mainWindowOpensScaledAndShowsAtTheFirstFrame_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("100 %") << 96 << 1.0 << QRect(10, 10, 1280, 720);
        QTest::newRow("150 %, toolkit unscaled") << 144 << 1.0 << QRect(15, 15, 1920, 1080);
        QTest::newRow("150 %, toolkit scales itself") << 144 << 1.5 << QRect(10, 10, 1280, 720);
    }

    void mainWindowOpensScaledAndShowsAtTheFirstFrame()
    {
        HostFixture host;
        QFETCH(int, dpi);
        QFETCH(double, ratio);
        // Set before Open(), which takes the scale from the platform when it places the window.
        host.platform.dpi = dpi;
        host.platform.ratio = ratio;
        QVERIFY(host.window.Open(QStringLiteral("Palvero Hub"), QPoint(10, 10), QSize(1280, 720)));
        QWidget *native = host.window.window();
        QVERIFY(native);
        QCOMPARE(native->windowTitle(), QStringLiteral("Palvero Hub"));
        QTEST(native->geometry(), "geometry");
        // Checked straight after Open(), before the test lets the event loop run; the next line
        // does run it and waits for the window to appear.
        QVERIFY2(!native->isVisible(), "shown before the application drew a frame");
        QTRY_VERIFY(native->isVisible());

        QWidget *view = host.window.viewController()->view();
        QCOMPARE(view->parentWidget(), native);
        QCOMPARE(view->geometry(), native->rect());
        QCOMPARE(view->property("arguments").toStringList(), QStringList{QStringLiteral("--autostart")});
    }

    // The window's content gets the focus without taking it from the field the user or the page
    // chose: a click into a field, and the activation that follows, leave it there.
    void theFocusStaysInTheFieldChosen()
    {
        HostFixture host(formEntry);
        QVERIFY(host.window.Open(QStringLiteral("Palvero Hub"), QPoint(10, 10), QSize(640, 480)));
        QWidget *native = host.window.window();
        QTRY_VERIFY(native->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(native));
        auto *first = native->findChild<QLineEdit *>(QStringLiteral("first"));
        auto *second = native->findChild<QLineEdit *>(QStringLiteral("second"));
        // Nothing was clicked yet: the first field of the tab chain gets the focus by itself.
        QTRY_VERIFY(first->hasFocus());

        // Sent to the native window and not to the field, so that the click is delivered through
        // the window as a user's would be. The position has to be in the window's coordinates for
        // that.
        QTest::mouseClick(native->windowHandle(), Qt::LeftButton, {}, second->mapTo(native, second->rect().center()));
        QVERIFY(second->hasFocus());
        // A click in a window that is already active brings no activation, so one is sent by hand
        // to see whether it pulls the focus back to the first field.
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(native, &activation);
        QVERIFY(second->hasFocus());
    }

    void everyPluginIsRegisteredInOrderBeforeTheMainEngineRuns()
    {
        HostFixture host;
        QVERIFY(host.window.Open(QStringLiteral("Palvero Hub"), QPoint(10, 10), QSize(1280, 720)));
        EngineViewController *controller = host.window.viewController();
        QCOMPARE(controller->registrar().names(), kPluginOrder);
        // The registrar's names alone could not show when they were added. This list was recorded
        // when the entry ran, so a full one proves that registration was complete by then.
        QCOMPARE(controller->view()->property("pluginsAtStart").toStringList(), kPluginOrder);
        // A listed name is not enough; it must also lead to an object.
        for (const QString &name : kPluginOrder)
            QVERIFY2(controller->registrar().plugin(name), qPrintable(name));
    }

    void withoutEngineOrViewTheWindowCannotOpen_data()
    {
        QTest::addColumn<bool>("libraryMissing");
        QTest::newRow("no application library") << true;
        QTest::newRow("entry returns no view") << false;
    }

    void withoutEngineOrViewTheWindowCannotOpen()
    {
        QFETCH(bool, libraryMissing);
        HostFixture host(libraryMissing ? nullptr : failingEntry);
        QVERIFY(!host.window.Open(QStringLiteral("Palvero Hub"), QPoint(10, 10), QSize(1280, 720)));
        // Close() has to cope with a window that never opened, and no native window may be left
        // behind by the failed attempt.
        host.window.Close();
        QVERIFY(!host.window.window());
    }

    void secondaryWindowGetsItsOwnEngineWithEveryPlugin()
    {
        HostFixture host;
        QVERIFY(host.window.Open(QStringLiteral("Palvero Hub"), QPoint(10, 10), QSize(1280, 720)));
        engine::MultiWindow *mainWindows = multiWindowOf(host.window.viewController());
        int changes = 0;
        mainWindows->setWindowsChangedListener([&changes] { ++changes; });

        const QString arguments = QStringLiteral("{\"kind\":\"quick_punch\"}");
        const qint64 id = mainWindows->createWindow(arguments);
        // The main window has id 0, so the first secondary window gets 1.
        QCOMPARE(id, 1);
        QCOMPARE(changes, 0); // told later, from the event loop
        QTRY_COMPARE(changes, 1);
        QCOMPARE(mainWindows->windowIds(), (QList<qint64>{0, 1}));

        EngineViewController *secondary = host.hub.engineOf(id);
        QVERIFY(secondary && secondary != host.window.viewController());
        QCOMPARE(secondary->registrar().names(), kPluginOrder);
        QCOMPARE(secondary->view()->property("pluginsAtStart").toStringList(), kPluginOrder);
        // The arguments differ from the main engine's: a marker, the window's id as text and the
        // text given to createWindow(). The entry can tell from them which window it is building,
        // and "--autostart" is not passed on.
        QCOMPARE(secondary->view()->property("arguments").toStringList(),
                 (QStringList{QStringLiteral("multi_window"), QStringLiteral("1"), arguments}));
        QCOMPARE(multiWindowOf(secondary)->currentWindowId(), id);
        QCOMPARE(multiWindowOf(secondary)->currentWindowArguments(), arguments);
        QCOMPARE(mainWindows->currentWindowArguments(), QString());
        // A secondary window stays hidden until showWindow() is called for it.
        QVERIFY(!secondary->hostWindow()->isVisible());

        QVERIFY(mainWindows->showWindow(id));
        QVERIFY(secondary->hostWindow()->isVisible());
        QVERIFY(mainWindows->closeWindow(id));
        // Closing may finish later, from the event loop, hence the waiting checks. After that the
        // id is unknown and showWindow() answers false.
        QTRY_VERIFY(!mainWindows->windowExists(id));
        QTRY_COMPARE(changes, 2);
        QVERIFY(!mainWindows->showWindow(id));
    }

    void methodCallsAreDeliveredLater()
    {
        HostFixture host;
        QVERIFY(host.window.Open(QStringLiteral("Palvero Hub"), QPoint(10, 10), QSize(1280, 720)));
        engine::MultiWindow *mainWindows = multiWindowOf(host.window.viewController());
        const qint64 id = mainWindows->createWindow(QStringLiteral("{}"));
        engine::MultiWindow *popupWindows = multiWindowOf(host.hub.engineOf(id));

        QStringList received;
        mainWindows->setMethodHandler([&received](const QString &method, const QVariant &arguments) {
            received << method + QLatin1Char('=') + arguments.toMap().value(QStringLiteral("company_id")).toString();
            return QVariant(QStringLiteral("ok"));
        });
        auto call = invokeAndDescribe(popupWindows, engine::MultiWindow::kMainWindowId,
                                      QStringLiteral("messenger.openChat"),
                                      QVariantMap{{QStringLiteral("company_id"), QStringLiteral("c1")}});
        // The call has started, but the handler must not run inside invokeMethod(); it gets its
        // turn when the event loop runs in the next line.
        QVERIFY(received.isEmpty());
        QCOMPARE(QCoro::waitFor(call), QStringLiteral("result:ok"));
        QCOMPARE(received, QStringList{QStringLiteral("messenger.openChat=c1")});

        // The popup has set no method handler, and no window has the id 42. Both calls have to end
        // in a WindowMethodError, not in an empty result or in a wait without end.
        QVERIFY(QCoro::waitFor(invokeAndDescribe(mainWindows, id, QStringLiteral("bringToFront"), {}))
                    .startsWith(QStringLiteral("error:")));
        QVERIFY(QCoro::waitFor(invokeAndDescribe(mainWindows, 42, QStringLiteral("bringToFront"), {}))
                    .startsWith(QStringLiteral("error:")));
    }

    void preventCloseKeepsTheWindowAndTellsTheApplication()
    {
        HostFixture host;
        QVERIFY(host.window.Open(QStringLiteral("Palvero Hub"), QPoint(10, 10), QSize(1280, 720)));
        QTRY_VERIFY(host.window.window()->isVisible());
        auto *manager = host.window.viewController()->registrar().plugin<engine::WindowManager>(
            engine::WindowManager::pluginName());
        QVERIFY(manager);
        int closeRequests = 0;
        manager->setPreventClose(true);
        manager->setCloseListener([&closeRequests] { ++closeRequests; });

        // close() returns false because the window refused it. The application learns of the
        // attempt through its listener and can then decide for itself.
        QVERIFY(!host.window.window()->close());
        QTRY_COMPARE(closeRequests, 1);
        QVERIFY(host.window.window()->isVisible());

        manager->setAlwaysOnTop(true);
        QVERIFY(manager->isAlwaysOnTop());
        // Qt hides a widget when its window flags change, so a change of the always-on-top state
        // must not leave the window hidden.
        QVERIFY(host.window.window()->isVisible());
        manager->setAlwaysOnTop(false);
        QVERIFY(!manager->isAlwaysOnTop());

        // Has to work although prevent-close is still set, which made close() fail above.
        manager->destroy();
        QVERIFY(host.window.window()); // never inside the caller's call
        QTRY_VERIFY(!host.window.window());
    }

    // When the preference cannot be read, no title bar call is made at all, instead of a guess in
    // either direction.
    void titleBarFollowsTheDesktopPreference_data()
    {
        QTest::addColumn<int>("light"); // -1: cannot be read
        QTest::addColumn<QList<bool>>("darkCalls");
        QTest::newRow("dark desktop") << 0 << QList<bool>{true};
        QTest::newRow("light desktop") << 1 << QList<bool>{false};
        QTest::newRow("unreadable") << -1 << QList<bool>{};
    }

    void titleBarFollowsTheDesktopPreference()
    {
        HostFixture host;
        QFETCH(int, light);
        if (light >= 0)
            host.platform.light = light == 1;
        QVERIFY(host.window.Open(QStringLiteral("Palvero Hub"), QPoint(10, 10), QSize(1280, 720)));
        QTEST(host.platform.darkCalls, "darkCalls");

        // Plays a change of the desktop's theme. One dark call is expected whatever the row began
        // with, so the window has to listen even when the preference could not be read at first,
        // and has to read it anew on each signal.
        host.platform.light = false;
        host.platform.darkCalls.clear();
        for (const auto &listener : host.platform.listeners)
            listener();
        QCOMPARE(host.platform.darkCalls, QList<bool>{true});
    }

    void aWaveInMemoryIsReadForTheAudioOutput_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("floating");
        QTest::addColumn<int>("sampleBytes");
        // Four bytes are whole frames in each readable row: two of 16-bit mono or 8-bit stereo,
        // one of 16-bit stereo or 32-bit mono.
        const QByteArray four(4, '\x11');
        QTest::newRow("16-bit mono") << riffWave(formatChunk(1, 1, 22050, 16) + chunk("data", four)) << true
                                     << 22050 << 1 << 16 << false << 4;
        QTest::newRow("8-bit stereo") << riffWave(formatChunk(1, 2, 8000, 8) + chunk("data", four)) << true << 8000
                                      << 2 << 8 << false << 4;
        QTest::newRow("float") << riffWave(formatChunk(3, 1, 48000, 32) + chunk("data", four)) << true << 48000 << 1
                               << 32 << true << 4;
        // Expected to come back as plain 16-bit samples, so the reader has to take the format from
        // the extension and not stop at the marker.
        QTest::newRow("extensible header") << riffWave(formatChunk(1, 2, 44100, 16, true) + chunk("data", four))
                                           << true << 44100 << 2 << 16 << false << 4;
        // An odd-sized chunk before the samples is padded to an even length.
        QTest::newRow("odd chunk between") << riffWave(formatChunk(1, 1, 22050, 16) + chunk("LIST", "abc")
                                                       + chunk("data", four))
                                           << true << 22050 << 1 << 16 << false << 4;
        QTest::newRow("compressed") << riffWave(formatChunk(2, 1, 22050, 4) + chunk("data", four)) << false << 0 << 0
                                    << 0 << false << 0;
        // The chunk declares 400 bytes and only 4 follow. Such a file is refused, not read as far
        // as it goes.
        QTest::newRow("samples cut short") << riffWave(formatChunk(1, 1, 22050, 16) + chunk("data", four, 400))
                                           << false << 0 << 0 << 0 << false << 0;
        // A frame of 16-bit stereo has 4 bytes, so 6 bytes are one and a half.
        QTest::newRow("half a frame") << riffWave(formatChunk(1, 2, 22050, 16) + chunk("data", QByteArray(6, 'x')))
                                      << false << 0 << 0 << 0 << false << 0;
        // Both chunks are valid by themselves; their order alone makes the file unreadable.
        QTest::newRow("samples before the format") << riffWave(chunk("data", four) + formatChunk(1, 1, 22050, 16))
                                                   << false << 0 << 0 << 0 << false << 0;
        QTest::newRow("not a wave") << QByteArray("ID3\x04 an mp3 file") << false << 0 << 0 << 0 << false << 0;
    }

    void aWaveInMemoryIsReadForTheAudioOutput()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, readable);
        const std::optional<PcmWave> wave = readPcmWave(file);
        QCOMPARE(wave.has_value(), readable);
        // The zeros in the unreadable rows are only fillers, as there is no wave to compare them
        // with.
        if (!wave)
            return;
        QTEST(wave->sampleRate, "rate");
        QTEST(wave->channels, "channels");
        QTEST(wave->bitsPerSample, "bits");
        QTEST(wave->floatingPoint, "floating");
        QTEST(int(wave->samples.size()), "sampleBytes");
    }

    // Qt's media player crashes while it is built when the media framework lacks its codec
    // plug-ins (as on this kind of small installation): a sound from memory must never need one.
    void aSoundFromMemoryPlaysWithoutTheMediaPlayer()
    {
        QLibrary library(QStringLiteral(PALVERO_SOUND_LIBRARY));
        // resolve() loads the library if needed. Null covers a missing library as well as a
        // missing symbol, and errorString() tells which it was.
        const auto create = reinterpret_cast<SoundBackendFactory>(library.resolve(PALVERO_SOUND_BACKEND_SYMBOL));
        QVERIFY2(create, qPrintable(library.errorString()));
        // Declared before the backend, so it outlives it. Objects that the backend makes as its
        // children can be listed below.
        QObject owner;
        const std::unique_ptr<SoundBackend> sounds(create(&owner));
        QVERIFY(sounds);
        (void)sounds->playBytes(shortTone(), 0.5);
        // Only this refusal is checked; whether the tone above can be played depends on the audio
        // output of the machine.
        QVERIFY(!sounds->playBytes("not a sound", 0.5));
        // Compares class names as text, so no multimedia header is needed here.
        for (const QObject *child : owner.findChildren<QObject *>())
            QVERIFY2(qstrcmp(child->metaObject()->className(), "QMediaPlayer") != 0, "a media player was made");
        sounds->stopAll();
    }

    // A tray host that shows only exported menus shows the icon's own menu, so the menu the
    // application sets must be the icon's; the pop-up on request must not open it twice.
    void theTrayMenuIsTheIconsOwnAndReportsItsKeys()
    {
        QtTray tray;
        QStringList clicked;
        tray.setMenuListener([&clicked](const QString &key) { clicked.append(key); });
        tray.setMenu({{QStringLiteral("show"), QStringLiteral("Öffnen"), false},
                      {{}, {}, true},
                      {QStringLiteral("quit"), QStringLiteral("Beenden"), false}});
        auto *icon = tray.findChild<QSystemTrayIcon *>();
        QVERIFY(icon);
        QMenu *menu = icon->contextMenu();
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Öffnen"));
        QVERIFY(actions.at(1)->isSeparator());
        QCOMPARE(actions.at(2)->text(), QStringLiteral("Beenden"));
        // Triggered in the opposite order of the menu, so the result matches only if each action
        // reports its own key.
        actions.at(2)->trigger();
        actions.at(0)->trigger();
        QCOMPARE(clicked, (QStringList{QStringLiteral("quit"), QStringLiteral("show")}));

        // Replacing the menu hands the new one over.
        tray.setMenu({{QStringLiteral("quit"), QStringLiteral("Beenden"), false}});
        QVERIFY(icon->contextMenu());
        QCOMPARE(icon->contextMenu()->actions().size(), 1);

        // Fetched again, because the earlier pointer belongs to the menu that was replaced.
        menu = icon->contextMenu();
        const QPoint shownAt(120, 140);
        menu->popup(shownAt); // as the tray shows it on a right press
        QTRY_VERIFY(menu->isVisible());
        const QPoint where = menu->pos();
        // A second pop-up would show as a move of the menu, so its position must stay the same
        // while it is open. Once it is hidden, the same call has to open it.
        tray.popUpMenu();
        QCOMPARE(menu->pos(), where);
        menu->hide();
        tray.popUpMenu();
        QTRY_VERIFY(menu->isVisible());

        tray.destroy();
        QVERIFY(!tray.findChild<QSystemTrayIcon *>());
    }

    // After the first frame the loaded libraries' relocation tables leave the resident set; the
    // libraries go on working, and one loaded afterwards binds and runs as before.
    void relocationTablesLeaveTheResidentSetAndLoadingGoesOn()
    {
        // A library no other test loads, freshly bound: its table (400 KiB) is resident now.
        QLibrary charts(QStringLiteral("Qt6Charts"), 6);
        QVERIFY2(charts.load(), qPrintable(charts.errorString()));
        const qint64 before = residentKiB();
        // Stops the test where residentKiB() could only answer -1.
        QVERIFY(before > 0);
        const std::size_t released = ReleaseRelocationTables();
        // The two limits have different units: 1024 * 1024 bytes for what the call reports, 200
        // KiB for the drop in resident memory.
        QVERIFY2(released > 1024 * 1024, qPrintable(QString::number(released)));
        const qint64 after = residentKiB();
        QVERIFY2(before - after >= 200, qPrintable(QStringLiteral("%1 KiB before, %2 KiB after").arg(before).arg(after)));

        // Laying out and drawing a widget runs through Qt code that was loaded before the release.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit(QStringLiteral("Inhalt"), &window));
        window.resize(120, 40);
        QVERIFY(!window.grab().toImage().isNull());
        QLibrary library(QStringLiteral(PALVERO_SOUND_LIBRARY));
        const auto create = reinterpret_cast<SoundBackendFactory>(library.resolve(PALVERO_SOUND_BACKEND_SYMBOL));
        QVERIFY2(create, qPrintable(library.errorString()));
        QObject owner;
        const std::unique_ptr<SoundBackend> sounds(create(&owner));
        QVERIFY(sounds);
        QVERIFY(!sounds->playBytes("not a sound", 0.5));
        // The second figure may not be smaller than the first, so the function has to count tables
        // it has released before and not just those newly read in.
        QCOMPARE(ReleaseRelocationTables() >= released, true);
    }

    // Freeing many megabytes (a large screen left) hands their pages back at the next look;
    // a look without new growth since then does nothing.
    void freedHeapGoesBackOnceItHasGrown()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator keeps books of its own");
#endif
        // With an interval of an hour, no look of the watch's own can fall into the test; each one
        // is an explicit check(). The 4 MiB are far below the growth produced here.
        FreedHeapWatch watch(nullptr, std::chrono::hours(1), 4 * 1024 * 1024);
        QVERIFY(!watch.check());

        // Small blocks with a survivor after every few, so the freed ones are holes the heap
        // cannot shrink past on its own.
        std::vector<std::unique_ptr<char[]>> freed, kept;
        // 24576 blocks of 1000 bytes are about 23 MiB, with a small survivor after each eighth
        // one, 3072 in all.
        for (int i = 0; i < 24 * 1024; ++i) {
            freed.emplace_back(new char[1000]);
            // Memory that was never written to need not be resident, so it could not show up in
            // the figures.
            std::memset(freed.back().get(), 1, 1000);
            if (i % 8 == 0)
                kept.emplace_back(new char[16]);
        }
        freed.clear();
        // Read after the blocks were freed, so the drop measured next comes from check() and not
        // from the deletes. The survivors live on to the end of the test and keep the holes in
        // place.
        const qint64 before = residentKiB();
        QVERIFY(watch.check());
        const qint64 after = residentKiB();
        QVERIFY2(before - after > 8 * 1024, qPrintable(QStringLiteral("%1 KiB before, %2 KiB after").arg(before).arg(after)));
        QVERIFY(!watch.check());
    }

    // A worker thread that builds a large answer out of small blocks hands their pages back as
    // it frees them, also after a block of many megabytes has come and gone before.
    void heapFreedOnWorkerThreadsGoesBack()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator keeps books of its own");
#endif
        // With glibc's default settings, freeing a mapped block of this size raises the limit for
        // mapping to that size and the limit for trimming to twice as much, 48 MiB. The roughly 31
        // MiB freed by the worker could then stay in the heap, and that is the state this test
        // starts from.
        constexpr std::size_t kLarge = 24 * 1024 * 1024;
        {
            const std::unique_ptr<char[]> large(new char[kLarge]);
            std::memset(large.get(), 1, kLarge);
        }
        // Read once the large block is gone, so that its 24 MiB do not hide growth caused by the
        // worker.
        const qint64 before = residentKiB();
        qint64 peak = 0;
        std::thread worker([&peak] {
            std::vector<std::unique_ptr<char[]>> blocks;
            // 32768 blocks of 1000 bytes are about 31 MiB, enough to pass the 24 MiB asked for at
            // the peak.
            for (int i = 0; i < 32 * 1024; ++i) {
                blocks.emplace_back(new char[1000]);
                std::memset(blocks.back().get(), 1, 1000);
            }
            // Read while all blocks are alive. A plain variable will do, because join() completes
            // before the main thread looks at it.
            peak = residentKiB();
            // Frees from the last block to the first, so free space gathers at the end of the
            // heap, where it can be trimmed.
            while (!blocks.empty())
                blocks.pop_back();
        });
        worker.join();
        ReturnFreedHeapToSystem();
        const qint64 after = residentKiB();
        QVERIFY2(peak - before > 24 * 1024, qPrintable(QStringLiteral("%1 KiB at the peak").arg(peak - before)));
        // Compared with the reading from before the worker ran: of its roughly 31 MiB, less than 8
        // may remain.
        QVERIFY2(after - before < 8 * 1024,
                 qPrintable(QStringLiteral("%1 KiB before, %2 KiB after").arg(before).arg(after)));
    }
};

QTEST_MAIN(TestHostEngines)
#include "tst_host_engines.moc"
