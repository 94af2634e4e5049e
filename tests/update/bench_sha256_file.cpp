// The digest of a 256 MiB package: throughput and the resident memory before and after.
#include "update/update_crypto.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Finds the VmRSS line in the kernel's status text for this process and keeps the first word after
// the six-character label, so "VmRSS: 5120 kB" gives 5120. Returns -1 if the file cannot be opened
// or has no such line.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

int main()
{
    constexpr qint64 kMiB = 1 << 20;
    constexpr qint64 kSize = 256 * kMiB;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.tar.gz"));
    {
        // The enclosing block closes the file, which flushes it, before the digest opens the same
        // path again.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(kMiB, '\0');
        // Bytes run 0, 131, 6 (262 & 0xFF) and repeat after 256.
        for (qint64 i = 0; i < kMiB; ++i)
            block[i] = char((i * 131) & 0xFF);
        for (qint64 written = 0; written < kSize; written += kMiB)
            file.write(block);
    }
    const qint64 before = residentKiB();
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString digest = palvero::sha256FileHex(path);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        best = std::max(best, 256.0 / seconds);
        std::printf("run %d: %.0f MiB/s (%s)\n", run + 1, 256.0 / seconds, qPrintable(digest.left(12)));
    }
    std::printf("best %.0f MiB/s; resident memory %lld KiB before, %lld KiB after\n", best,
                static_cast<long long>(before), static_cast<long long>(residentKiB()));
    // A best run below 300 MiB/s exits with 1, the same status as a package that could not be
    // created.
    return best >= 300.0 ? 0 : 1;
}
