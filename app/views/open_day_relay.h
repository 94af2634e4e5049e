#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <chrono>
#include <functional>

class QTimer;

namespace palvero {

class EngineContext;

/// Carries a reminder pop-up's request to open a day to the appointments view: selects the
/// company, goes to "/activity/appointments" after the next frame, then polls until the
/// time-tracking screen listens for "ui.timetracking.open_appointments_day" and hands it the
/// payload. Gives up after `kMaxTicks` ticks; a new request cancels the running one.
class OpenDayRelay final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTickInterval{100};
    static constexpr int kMaxTicks = 25;
    static constexpr const char *kRequestId = "ui.desktop.open_timetracking_day_from_popup";
    static constexpr const char *kTargetId = "ui.timetracking.open_appointments_day";

    /// `go` moves the application router; its errors are swallowed.
    OpenDayRelay(EngineContext &context, std::function<void(const QString &)> go,
                 std::chrono::milliseconds tickInterval = kTickInterval, QObject *parent = nullptr);
    ~OpenDayRelay() override;

    /// The bus event's handler.
    void onOpenTimetrackingDayFromPopup(const Json &event);

    bool isPolling() const;
    int ticks() const { return _ticks; }

private:
    void startPolling(Json payload);
    void tick();

    EngineContext &_context;
    std::function<void(const QString &)> _go;
    std::chrono::milliseconds _interval;
    QPointer<QTimer> _timer;
    Json _payload;
    int _ticks = 0;
    quint64 _listener = 0;
};

} // namespace palvero
