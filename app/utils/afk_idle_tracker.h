#pragma once

#include <QtCore/QObject>

#include <chrono>
#include <functional>
#include <memory>

class QWindow;

namespace palvero {

class Clock;
class EngineContext;
class OneShotTimer;

/// The away detector of the presence status: pointer and key input in the main engine's
/// windows keeps the user present; after the idle limit without counted input he is reported
/// away, and back at the next counted input. Input within half a second of the last counted
/// one is not counted, which keeps the work per event to one comparison.
class AfkIdleTracker final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kIdleLimit{600'000};
    static constexpr qint64 kMinGapUs = 500'000;

    /// Monotonic microseconds.
    using Now = std::function<qint64()>;
    /// Sends the report without waiting; its result is not looked at.
    using Report = std::function<void(bool afk)>;
    /// Whether input to the window counts (it belongs to this engine).
    using WindowFilter = std::function<bool(QWindow *window)>;

    AfkIdleTracker(const Clock &timers, Now now, Report report, WindowFilter counts,
                   std::chrono::milliseconds idleLimit = kIdleLimit, QObject *parent = nullptr);
    ~AfkIdleTracker() override;

    /// The main engine's tracker: the engine's clock, presence reports through the engine's
    /// backend client, input of the main window and the windows it owns. `now` and
    /// `idleLimit` are test seams; by default a monotonic clock and the 600 s.
    static std::unique_ptr<AfkIdleTracker> forEngine(EngineContext &context, Now now = {},
                                                     std::chrono::milliseconds idleLimit = kIdleLimit);

    /// Once: watches the application's input and starts the timer.
    void ensureInitialized();
    bool isInitialized() const { return _initialized; }
    bool isAfk() const { return _afk; }
    /// When the last counted input came, on the `Now` clock.
    qint64 lastActivityUs() const { return _lastActivityUs; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    void _onActivity();

private:
    void _restartTimer();
    void _setAfk(bool value);

    Now _now;
    Report _report;
    WindowFilter _counts;
    std::chrono::milliseconds _idleLimit;
    std::unique_ptr<OneShotTimer> _timer;
    qint64 _lastActivityUs;
    bool _afk = false;
    bool _initialized = false;
};

} // namespace palvero
