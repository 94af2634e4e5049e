#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <optional>

namespace palvero {

class EngineContext;

/// The main engine's one quick-punch window: made on the first request, reused afterwards, and
/// forgotten when the window goes away.
class QuickPunchWindowManager final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kShowDelay{30};

    explicit QuickPunchWindowManager(EngineContext &context, QObject *parent = nullptr);

    /// Hands the session to the window (a new one, or the existing one through "updateContext"),
    /// shows it and brings it to the front. A call while another runs returns at once; errors of
    /// the window facility reach the caller.
    QCoro::Task<> showOrCreate(QString companyId, QString token, QString userId);
    /// Stops following the window list.
    QCoro::Task<> dispose();

    std::optional<qint64> windowId() const { return _windowId; }
    bool isBusy() const { return _busy; }

private:
    QCoro::Task<qint64> createAndShow(const QString &arguments);

    EngineContext &_context;
    std::optional<qint64> _windowId;
    bool _busy = false;
    bool _subscribed = false;
};

} // namespace palvero
