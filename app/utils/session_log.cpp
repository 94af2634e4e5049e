/*
 * Writes time-stamped lines to a log file that start() opens once and that stays open until the
 * object goes. The file pointer doubles as the started flag and is guarded by the mutex, as lines
 * may come from several threads. Both the opening line and each later message pass through
 * writeRaw, which holds the lock for one write.
 */
#include "utils/session_log.h"

#include <QtCore/QDir>
#include <QtCore/QMutexLocker>

namespace palvero {

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

SessionLog::SessionLog(TimeSource now) : _now(std::move(now)) {}

SessionLog::~SessionLog() = default;

// Converts whatever the time source returns to local time, so a source giving UTC still produces
// local stamps.
QDateTime SessionLog::now() const
{
    return (_now ? _now() : QDateTime::currentDateTime()).toLocalTime();
}

bool SessionLog::start(const QString &logsDir)
{
    QMutexLocker lock(&_mutex);
    if (_file)
        return true;
    if (logsDir.isEmpty() || !QDir().mkpath(logsDir))
        return false;

    // Read once, so that the file name and the first line show the same moment.
    const QDateTime startedAt = now();
    auto file = std::make_unique<QFile>(QDir(logsDir).filePath(fileNameFor(startedAt)));
    // Unbuffered: every line goes to the file in one append, so two engines sharing a file
    // never interleave inside a line and nothing waits in a buffer when the process dies.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, ownerOnly))
        return false;
    // A file continued from an earlier start may predate the owner-only mode.
    file->setPermissions(ownerOnly);
    // Stored only after a successful open, so a non-null pointer means an open file, and a failed
    // start can be tried again.
    _file = std::move(file);
    // writeRaw locks the same mutex, which is not recursive; calling it with the lock still held
    // would deadlock.
    lock.unlock();

    writeRaw(QStringLiteral("--- Palvero Hub session start ") + formatLocalIsoTime(startedAt)
             + QStringLiteral(" ---"));
    return true;
}

bool SessionLog::isStarted() const
{
    QMutexLocker lock(&_mutex);
    return _file != nullptr;
}

QString SessionLog::filePath() const
{
    QMutexLocker lock(&_mutex);
    return _file ? _file->fileName() : QString();
}

void SessionLog::log(Level level, const QString &message)
{
    // Spares the formatting while there is no file. The lock is released again on return, so
    // writeRaw makes its own check.
    if (!isStarted())
        return;
    writeRaw(QLatin1Char('[') + formatLocalIsoTime(now()) + QStringLiteral("] [")
             + levelText(level) + QStringLiteral("] ") + message);
}

void SessionLog::writeRaw(const QString &line)
{
    QMutexLocker lock(&_mutex);
    if (!_file)
        return;
    // A failed write loses this line only; the next one is tried again.
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (_file->write(bytes) != bytes.size())
        _file->unsetError();
}

// The name is exact to the second: a start at 09:05:02 ends in "_090502.log", and another start
// within that second gets the same name and appends to that file.
QString SessionLog::fileNameFor(const QDateTime &localTime)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    return QStringLiteral("palvero-hub_") + QString::number(date.year()) + twoDigits(date.month())
        + twoDigits(date.day()) + QLatin1Char('_') + twoDigits(time.hour()) + twoDigits(time.minute())
        + twoDigits(time.second()) + QStringLiteral(".log");
}

QString SessionLog::formatLocalIsoTime(const QDateTime &localTime, int extraMicros)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                       .arg(date.year(), 4, 10, QLatin1Char('0'))
                       .arg(twoDigits(date.month()), twoDigits(date.day()), twoDigits(time.hour()),
                            twoDigits(time.minute()), twoDigits(time.second()))
                       .arg(time.msec(), 3, 10, QLatin1Char('0'));
    // With 40 ms the text ends in ".040"; extraMicros of 7 makes it ".040007". Values outside 1 to
    // 999 add nothing, so the fraction has either three or six digits.
    if (extraMicros > 0 && extraMicros < 1000)
        text += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    return text;
}

QString SessionLog::levelText(Level level)
{
    switch (level) {
    case Level::Info:
        return QStringLiteral("INFO");
    case Level::Warn:
        return QStringLiteral("WARN");
    case Level::Error:
        return QStringLiteral("ERROR");
    }
    // Reached only by a value outside the enumeration, which is logged as INFO.
    return QStringLiteral("INFO");
}

} // namespace palvero
