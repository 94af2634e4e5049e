// palvero-updater: installs a staged update of Palvero Hub once the application has ended.
// The application starts it with the staged files; see updater_install.h.

#include "update/update_keys.h"
#include "updater/updater_install.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QProcess>

#include <cstdio>

namespace {

void logLine(const QString &message)
{
    const QString line = QLatin1Char('[') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                         + QStringLiteral("] [updater] ") + message + QLatin1Char('\n');
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString error;
    const auto arguments = palvero::updater::UpdaterArguments::parse(app.arguments().mid(1), &error);
    if (!arguments) {
        logLine(error);
        return 2;
    }
    palvero::updater::UpdaterOptions options;
    options.pinnedKeys = palvero::UpdateKeys::pinned();
    options.log = logLine;
    options.launch = [](const QString &program, const QString &workingDirectory) {
        return QProcess::startDetached(program, {}, workingDirectory);
    };
    return palvero::updater::runUpdater(*arguments, options);
}
