#pragma once

#include <QtCore/QObject>

class QSocketNotifier;

namespace palvero {

/// Turns SIGTERM, SIGINT and SIGHUP into `received` on the event loop, so that a request to end
/// from the desktop, a terminal or a script runs the same orderly exit as the tray's quit. A
/// signal handler may do almost nothing, so it only writes the signal's number into a pipe
/// that a socket notifier reads. One per process; the previous handlers return when it goes.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    /// False when the pipe or the handlers could not be set up; the signals then keep their
    /// default (abrupt) effect.
    bool isActive() const { return _notifier != nullptr; }

    /// "SIGTERM", "SIGINT", "SIGHUP", else "signal <n>".
    static QString nameOf(int signal);

Q_SIGNALS:
    void received(int signal);

private:
    void readPending();

    int _fds[2] = {-1, -1};
    QSocketNotifier *_notifier = nullptr;
};

} // namespace palvero
