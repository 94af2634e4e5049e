#pragma once

#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <optional>

namespace palvero::engine {
class PluginRegistrar;
}

namespace palvero {

class SessionLog;

/// The message text as the pop-up shows it: white-space runs become one blank, trimmed, and cut
/// after 140 UTF-16 units with "…" (never inside a surrogate pair).
QString messengerPopupPreview(const QString &text);

/// The pop-up's argument object for a new-message payload, keys in the pop-up's reading order.
Json buildMessengerPopupArgs(const Json &payload, const QString &mainWindowId, bool isDarkMode);

/**
 * Shows the one message pop-up window of the main engine: creates it, or gives the existing one
 * the new arguments, and shows it. A show that comes while another runs is dropped, not queued.
 * The window is forgotten when it is gone from the window list, refuses its arguments or fails
 * to show.
 */
class MessengerMessagePopupWindowManager final : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds beforeShow{30};
    };

    MessengerMessagePopupWindowManager(engine::PluginRegistrar *registrar, SessionLog &log,
                                       std::function<bool()> isDarkMode, Timing timing, QObject *parent = nullptr);
    MessengerMessagePopupWindowManager(engine::PluginRegistrar *registrar, SessionLog &log,
                                       std::function<bool()> isDarkMode, QObject *parent = nullptr)
        : MessengerMessagePopupWindowManager(registrar, log, std::move(isDarkMode), Timing{}, parent)
    {
    }

    /// Starts the pop-up for a "messenger.message.new" payload unless the main window has the focus.
    void maybeShowForNewMessage(const Json &payload);
    QCoro::Task<> showOrCreate(QString argsJson);

    std::optional<qint64> windowId() const { return _windowId; }
    bool busy() const { return _busy; }

private:
    QCoro::Task<> getOrCreateWindow(QString argsJson);
    void checkWindowExists();

    engine::PluginRegistrar *_registrar;
    SessionLog &_log;
    std::function<bool()> _isDarkMode;
    Timing _timing;
    std::optional<qint64> _windowId;
    bool _busy = false;
};

} // namespace palvero
