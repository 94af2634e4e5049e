#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace palvero {

/// The plain-text diagnostic log of one engine run: one file per engine start in the logs
/// folder, one line per call, in call order. Until `start` has succeeded (and whenever a line
/// cannot be written) lines are dropped silently; no call ever raises or waits on the disk
/// beyond one append.
class SessionLog final {
public:
    enum class Level { Info, Warn, Error };

    using TimeSource = std::function<QDateTime()>;

    /// `now` gives the local time for the file name and every line; the system time when empty.
    explicit SessionLog(TimeSource now = {});
    ~SessionLog();
    SessionLog(const SessionLog &) = delete;
    SessionLog &operator=(const SessionLog &) = delete;

    /// Creates `logsDir` when missing, opens the file of the current local time for appending
    /// (an existing file of that name is continued) and writes the first line. False when the
    /// folder or the file cannot be made; the log then stays silent. A second call on a started
    /// log changes nothing and answers true.
    bool start(const QString &logsDir);

    bool isStarted() const;
    /// Path of the open log file; empty before a successful start.
    QString filePath() const;

    void info(const QString &message) { log(Level::Info, message); }
    void warn(const QString &message) { log(Level::Warn, message); }
    void error(const QString &message) { log(Level::Error, message); }
    /// "[<local ISO-8601 time>] [<LEVEL>] <message>"; a message with line breaks stays as it is.
    void log(Level level, const QString &message);

    /// "palvero-hub_<yyyyMMdd>_<HHmmss>.log" for the given local start time.
    static QString fileNameFor(const QDateTime &localTime);
    /// Year-month-dayThh:mm:ss.mmm, then three microsecond digits only when `extraMicros`
    /// (0..999, beyond the milliseconds) is not zero; no zone designator.
    static QString formatLocalIsoTime(const QDateTime &localTime, int extraMicros = 0);
    static QString levelText(Level level);

    /// Expires when the log is destroyed: work that may outlive its engine checks it before
    /// it logs.
    std::weak_ptr<const void> lifetime() const { return _lifetime; }

private:
    void writeRaw(const QString &line);
    QDateTime now() const;

    TimeSource _now;
    // Other threads may print while the engine's loop logs; one line is written at a time.
    mutable QMutex _mutex;
    std::unique_ptr<QFile> _file;
    std::shared_ptr<const void> _lifetime = std::make_shared<int>(0);
};

} // namespace palvero
