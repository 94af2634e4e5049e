// The taskbar mark of X11 is the client's to clear: a marked window loses it when it becomes
// the active window, as a flash ends when the window comes to the foreground; other windows,
// and windows whose mark was cleared already, are left alone.

#include "host/plugins/x11_window_attention.h"

#include <QtGui/QWindow>
#include <QtTest/QtTest>

namespace tst_x11_window_attention {

using namespace palvero;

class TestX11WindowAttention final : public QObject {
    Q_OBJECT

    struct Written {
        bool urgent;
        quintptr handle;
        bool operator==(const Written &other) const { return urgent == other.urgent && handle == other.handle; }
    };

    /// Two shown windows, the other one active, and the plug-in with its writes recorded.
    struct Fixture {
        QList<Written> written;
        host::X11WindowAttention attention{nullptr, [this](bool urgent, quintptr handle) { written.append({urgent, handle}); }};
        std::unique_ptr<QWindow> main = shownWindow();
        std::unique_ptr<QWindow> other = shownWindow();
        quintptr handle = 0;

        Fixture()
        {
            activate(other.get());
            handle = quintptr(main->winId());
        }
        static std::unique_ptr<QWindow> shownWindow()
        {
            auto window = std::make_unique<QWindow>();
            window->resize(200, 100);
            window->show();
            return window;
        }
        static void activate(QWindow *window)
        {
            window->requestActivate();
            QTRY_COMPARE(QGuiApplication::focusWindow(), window);
        }
    };

private Q_SLOTS:
    void activatingTheMarkedWindowClearsItsMark()
    {
        Fixture f;
        f.attention.flashFrame(true, f.handle);
        QCOMPARE(f.written, (QList<Written>{{true, f.handle}}));
        Fixture::activate(f.main.get());
        QCOMPARE(f.written, (QList<Written>{{true, f.handle}, {false, f.handle}}));

        // Cleared once: going away and back leaves the hint alone.
        Fixture::activate(f.other.get());
        Fixture::activate(f.main.get());
        QCOMPARE(f.written.size(), 2);
    }

    void aMarkClearedBeforeActivationIsNotWrittenAgain()
    {
        Fixture f;
        f.attention.flashFrame(true, f.handle);
        f.attention.flashFrame(false, f.handle);
        f.attention.flashFrame(false, 0);
        Fixture::activate(f.main.get());
        QCOMPARE(f.written, (QList<Written>{{true, f.handle}, {false, f.handle}}));
    }
};

} // namespace tst_x11_window_attention

QTEST_MAIN(tst_x11_window_attention::TestX11WindowAttention)
#include "tst_x11_window_attention.moc"
