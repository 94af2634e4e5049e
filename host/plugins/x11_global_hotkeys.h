#pragma once

#include "engine/global_hotkeys.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <optional>

class QSocketNotifier;
struct _XDisplay;

namespace palvero::host {

/// Global hotkeys as key grabs on the root window, through an X connection of the plug-in's
/// own, so that the grabs and their presses never mix with the toolkit's event stream.
/// Without an X display (a Wayland session, offscreen) every registration is refused.
class X11GlobalHotkeys final : public QObject, public engine::GlobalHotkeys {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::GlobalHotkeys)
public:
    static constexpr const char *kNoDisplay = "no X11 display: global hotkeys need an X11 session";

    /// The display of the toolkit's X session; none on any other platform.
    static std::optional<QString> sessionDisplay();

    /// `display`: the X display to grab on ("" for $DISPLAY); none for no display at all.
    explicit X11GlobalHotkeys(std::optional<QString> display = sessionDisplay(), QObject *parent = nullptr);
    ~X11GlobalHotkeys() override;

    std::optional<QString> unavailableReason() const override;
    QCoro::Task<std::optional<QString>> registerHotkey(engine::HotKey hotKey, Handler onPressed) override;
    QCoro::Task<> unregisterAll() override;

    /// Reads the presses waiting on the connection.
    void readEvents();

private:
    struct Grab {
        unsigned keycode = 0;
        unsigned modifiers = 0;
        unsigned relevant = 0;
        QList<unsigned> variants;
        Handler handler;
    };

    std::optional<QString> grab(const engine::HotKey &hotKey, Handler onPressed);
    void release(const Grab &grab);
    bool ensureOpen();

    std::optional<QString> _displayName;
    bool _openTried = false;
    _XDisplay *_display = nullptr;
    QSocketNotifier *_notifier = nullptr;
    QList<Grab> _grabs;
};

} // namespace palvero::host
