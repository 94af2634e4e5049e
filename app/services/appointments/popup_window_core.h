#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <optional>

namespace palvero {

class EngineContext;
class SessionLog;

/**
 * The main engine's side of a pop-up window that is made once and reused: the message and the
 * reminder pop-ups both run on it.
 *
 * `showOrCreate` hands the argument text to the remembered window ("updateContext") or makes a
 * new one, shows it after a short delay and brings it to the front. A window that cannot be
 * shown is replaced once. A call while another runs is dropped, not queued. Failures end in one
 * WARN line "<warnPrefix><reason>"; nothing reaches the caller.
 *
 * The window is looked up again before every use, so one that went away is replaced on the next
 * show; its owner also runs `syncWindowExistence` on every windows-changed notification.
 */
class PopupWindowCore final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kShowDelay{30};

    PopupWindowCore(EngineContext &context, QString warnPrefix, std::chrono::milliseconds showDelay = kShowDelay,
                    QObject *parent = nullptr);

    QCoro::Task<> showOrCreate(QString argumentText);

    /// Forgets the remembered window when the facility no longer lists it; a failed listing keeps it.
    void syncWindowExistence();
    std::optional<qint64> windowId() const { return _windowId; }
    bool isShowing() const { return _showing; }

private:
    QCoro::Task<qint64> getOrCreateController(QString argumentText);

    EngineContext &_context;
    QString _warnPrefix;
    std::chrono::milliseconds _showDelay;
    std::optional<qint64> _windowId;
    bool _showing = false;
};

/// Repeats `attempt` while the window facility is not registered yet in a freshly started
/// engine: up to `attempts` tries, `wait` apart, with one WARN "<logPrefix><what> missing plugin;
/// retrying..." at the first miss. Other errors end it at once; the last miss is raised.
QCoro::Task<qint64> retryIfMissingPlugin(std::function<qint64()> attempt, SessionLog &log, QString logPrefix,
                                         QString what, int attempts = 20,
                                         std::chrono::milliseconds wait = std::chrono::milliseconds(50));

/// The error `retryIfMissingPlugin` repeats on.
class MissingPluginError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace palvero
