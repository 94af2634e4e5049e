/*
 * Lets tests of the desktop services run without a real tray, window or system-wide hotkey. Each
 * fake implements a plug-in interface, logs the calls of interest or keeps the last value set, and
 * stores the listeners it is given. The tests read those public fields, set flags to steer the
 * answers, and play the desktop's part by calling a stored listener or helpers such as `appear`
 * and `press`.
 */
#pragma once

// Fakes of the tray, window and global-hotkey plug-ins for the desktop services' tests.

#include "engine/global_hotkeys.h"
#include "engine/tray.h"
#include "engine/plugin_registrar.h"
#include "engine/window_manager.h"
#include "toolkit/next_signal.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace palvero::test {

// A test that needs a tray arriving late sets `available` to false first and calls `appear`
// afterwards.
class FakeTray final : public QObject, public engine::Tray {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::Tray)
public:
    bool available = true;
    QList<engine::TrayMenuItem> menu;
    QStringList calls;
    MouseListener mouse;
    MenuListener menuListener;
    AvailableListener availableListener;

    bool isAvailable() const override { return available; }
    void setAvailableListener(AvailableListener listener) override { availableListener = std::move(listener); }
    /// The desktop's tray comes up: reported to whoever waits for it, as the plug-in does.
    void appear()
    {
        available = true;
        // The listener is taken out before it is called, so it is told once, and one that it
        // registers during the call is kept.
        if (auto listener = std::exchange(availableListener, nullptr))
            listener();
    }
    // Logs only that an icon was set, not which one, while the tooltip is logged with its text.
    void setIcon(const QString &) override { calls << QStringLiteral("icon"); }
    void setToolTip(const QString &text) override { calls << QStringLiteral("tooltip:") + text; }
    // Not logged; only the latest menu can be inspected.
    void setMenu(const QList<engine::TrayMenuItem> &items) override { menu = items; }
    void show() override { calls << QStringLiteral("show"); }
    void destroy() override { calls << QStringLiteral("destroy"); }
    void popUpMenu() override { calls << QStringLiteral("popUp"); }
    void setMouseListener(MouseListener listener) override { mouse = std::move(listener); }
    void setMenuListener(MenuListener listener) override { menuListener = std::move(listener); }
};

// The state does not follow the calls: `hide` leaves `isVisible` true and `restore` leaves
// `minimized` as the test set it.
class FakeWindowManager final : public QObject, public engine::WindowManager {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::WindowManager)
public:
    QStringList calls;
    bool minimized = false;
    bool preventClose = false;
    CloseListener closeListener;

    void ensureInitialized() override {}
    void show() override { calls << QStringLiteral("show"); }
    void hide() override { calls << QStringLiteral("hide"); }
    bool isVisible() const override { return true; }
    void focus() override { calls << QStringLiteral("focus"); }
    bool isMinimized() const override { return minimized; }
    void restore() override { calls << QStringLiteral("restore"); }
    void setAlwaysOnTop(bool) override {}
    bool isAlwaysOnTop() const override { return false; }
    // Only remembered. Nothing here acts on it, so a test plays a close attempt through
    // `closeListener`.
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    bool isPreventClose() const override { return preventClose; }
    void setCloseListener(CloseListener listener) override { closeListener = std::move(listener); }
    void destroy() override { calls << QStringLiteral("destroy"); }
};

/// Records registrations; refuses the combinations listed in `refuse`; an unregister-all that
/// never answers when `hang` is set.
class FakeHotkeys final : public QObject, public engine::GlobalHotkeys {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::GlobalHotkeys)
public:
    struct Registered {
        engine::HotKey hotKey;
        Handler handler;
    };
    QList<Registered> registered;
    QList<engine::HotKey> attempts;
    std::function<std::optional<QString>(const engine::HotKey &)> refuse;
    std::optional<QString> unavailable;
    bool hang = false;
    int unregisterCalls = 0;

    std::optional<QString> unavailableReason() const override { return unavailable; }
    QCoro::Task<std::optional<QString>> registerHotkey(engine::HotKey hotKey, Handler onPressed) override
    {
        // Logged before the refusal check, so a refused combination appears in `attempts` but not
        // in `registered`.
        attempts << hotKey;
        if (refuse) {
            if (auto error = refuse(hotKey))
                co_return error;
        }
        registered << Registered{hotKey, std::move(onPressed)};
        co_return std::nullopt;
    }
    QCoro::Task<> unregisterAll() override
    {
        ++unregisterCalls;
        // Counted and cleared before the possible hang, so a test can see both effects while the
        // call is still unanswered.
        registered.clear();
        if (hang)
            // Resumes when the fake goes, so the hanging exit step does not outlive the test.
            co_await NextSignal(this, &FakeHotkeys::never);
    }
    /// Presses the combination registered under the id.
    bool press(const QString &id)
    {
        // Goes by the identifier alone and calls the first match. The result is false for an id
        // that was refused, never registered or already cleared by `unregisterAll`.
        for (const Registered &entry : std::as_const(registered)) {
            if (entry.hotKey.identifier == id) {
                entry.handler();
                return true;
            }
        }
        return false;
    }

Q_SIGNALS:
    void never();
};

} // namespace palvero::test
