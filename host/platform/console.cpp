/*
 * Gives a process whose standard output is closed a terminal to write to, but only while a
 * debugger traces it. The free functions decide and order the steps through the platform
 * interface; the Linux class answers them with descriptor calls, /proc and /dev/tty.
 */
#include "host/platform/console.h"

#include <QtCore/QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace palvero::host {

void prepareProcessConsole(ConsolePlatform &platform)
{
    if (!platform.attachParentConsole() && platform.isDebuggerPresent())
        OpenDebugConsole(platform);
}

void OpenDebugConsole(ConsolePlatform &platform)
{
    if (!platform.allocateConsole())
        return;
    if (!platform.reopenOnConsole(1))
        platform.duplicateStandardOutputOnto(1);
    // Descriptor 1 is settled first, because this fallback copies whatever it then refers to onto
    // 2.
    if (!platform.reopenOnConsole(2))
        platform.duplicateStandardOutputOnto(2);
    platform.resynchroniseStreams();
}

bool LinuxConsolePlatform::attachParentConsole()
{
    // A started process inherits its parent's terminal; it is "attached" when its output goes
    // somewhere at all.
    return ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

bool LinuxConsolePlatform::isDebuggerPresent()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // Files under /proc report size 0, so the text is read whole rather than until atEnd().
    // "TracerPid:" has 10 characters: "TracerPid:\t0" leaves "0", no tracer, while
    // "TracerPid:\t412" gives true.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed() != "0";
    return false;
}

bool LinuxConsolePlatform::allocateConsole()
{
    // The controlling terminal, when there is one, serves as the console.
    const int tty = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
    // The open only probes for a terminal; reopenOnConsole opens the path again for each stream.
    if (tty == -1)
        return false;
    ::close(tty);
    return true;
}

bool LinuxConsolePlatform::reopenOnConsole(int descriptor)
{
    std::FILE *stream = descriptor == 2 ? stderr : stdout;
    return std::freopen("/dev/tty", "w", stream) != nullptr;
}

void LinuxConsolePlatform::duplicateStandardOutputOnto(int descriptor)
{
    ::dup2(STDOUT_FILENO, descriptor);
}

void LinuxConsolePlatform::resynchroniseStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
}

} // namespace palvero::host
