/*
 * Creates or deletes one desktop entry file that launches the program with --autostart. enable and
 * disable gather paths and text on the calling thread, hand copies to a QtConcurrent worker and
 * await its result. The worker reports failure as text, which the coroutine turns into an
 * exception; ensureMatchesSetting catches that and logs it. The service keeps no record of whether
 * the entry exists, so each call goes to the file system.
 */
#include "services/desktop/autostart_service.h"

#include "update/update_paths.h"
#include "utils/session_log.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

#include <stdexcept>

namespace palvero {

namespace {

// File work off the GUI thread; the error comes back as text (empty on success).
QString writeEntry(const QString &dir, const QString &path, const QByteArray &text)
{
    if (!QDir().mkpath(dir))
        return QStringLiteral("cannot create the folder ") + dir;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // QSaveFile writes to a temporary file, so an entry already at the path stays intact until
    // commit; a short write or -1 ends here without replacing it.
    if (file.write(text) != text.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QString removeEntry(const QString &path)
{
    QFile file(path);
    // An absent file skips remove() and counts as success, so disable can be called repeatedly.
    if (!file.exists() || file.remove())
        return {};
    return file.errorString();
}

} // namespace

AutostartService::AutostartService(SessionLog &log, QString autostartDir, QString programPath)
    : _log(log), _dir(std::move(autostartDir)), _program(std::move(programPath))
{
    // Only the folder gets its real value here; an empty _program stays empty and is looked up at
    // each enable.
    if (_dir.isEmpty())
        _dir = QDir(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation))
                   .filePath(QStringLiteral("autostart"));
}

QString AutostartService::entryPath() const
{
    return QDir(_dir).filePath(QString::fromLatin1(kEntryName));
}

QString AutostartService::quoteExecArgument(const QString &argument)
{
    // Inside quotes, '"', '`', '$' and '\' take a backslash; then the file's own string rule
    // doubles every backslash, and '%' is doubled so that it is no field code.
    QString quoted;
    // Two passes, because the second must also double the backslashes the first added: a$b becomes
    // a\$b and then a\\$b, and a single backslash ends up as four.
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    QString escaped;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('%'))
            escaped += QStringLiteral("%%");
        else
            escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString AutostartService::entryText(const QString &programPath)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Palvero Hub\nExec=")
           + quoteExecArgument(programPath) + QStringLiteral(" --autostart\n");
}

QCoro::Task<> AutostartService::enable()
{
    const QString program = _program.isEmpty() ? launchPath() : _program;
    // The worker gets copies and does not touch the service, and the code after the wait uses no
    // member.
    const QString dir = _dir;
    const QString path = entryPath();
    const QByteArray text = entryText(program).toUtf8();
    _log.info(QStringLiteral("AutostartService writing ") + path);
    auto writing = QtConcurrent::run([dir, path, text] { return writeEntry(dir, path, text); });
    const QString error = co_await writing;
    if (!error.isEmpty())
        throw std::runtime_error(("Failed to enable autostart: " + error).toStdString());
}

QCoro::Task<> AutostartService::disable()
{
    const QString path = entryPath();
    _log.info(QStringLiteral("AutostartService removing ") + path);
    auto removing = QtConcurrent::run([path] { return removeEntry(path); });
    const QString error = co_await removing;
    if (!error.isEmpty())
        throw std::runtime_error(("Failed to disable autostart: " + error).toStdString());
}

QCoro::Task<> AutostartService::ensureMatchesSetting(bool enabled)
{
    // Bound before the wait, so the handler reaches the log without going through this.
    SessionLog &log = _log;
    try {
        auto changing = enabled ? enable() : disable();
        co_await changing;
    } catch (const std::exception &error) {
        log.warn(QStringLiteral("AutostartService ensureMatchesSetting failed: ") + QString::fromUtf8(error.what()));
    }
}

QString AutostartService::launchPath()
{
    return stableLaunchPath(QCoreApplication::applicationFilePath());
}

} // namespace palvero
