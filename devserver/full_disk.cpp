// For tests: "--fail-writes-while <file>" makes every write of the store fail as on a full disk
// (SQLITE_FULL) for as long as that file exists, so that a test can fill and free the disk of a
// running server without root. Reads go on as before.

#include "devserver/dev_module.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QFileInfo>

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>

namespace devserver::full_disk {

namespace {

// The C callbacks of SQLite reach the hook through these; set once, before the store opens.
QString flagFile;
// Null until install() finds the default layer; the shim functions that use it do so without a
// check.
sqlite3_vfs *realVfs = nullptr;

bool diskFull()
{
    // Looked up on each write, so creating or removing the file takes effect with the next one,
    // without a restart.
    return QFileInfo::exists(flagFile);
}

/// Our file: the real one's state follows it in the same allocation.
struct ShimFile {
    // Has to stay the first member: SQLite holds a sqlite3_file pointer, which the callbacks cast
    // back to ShimFile.
    sqlite3_file base;
    sqlite3_file *real;
};

// Valid only for files that went through shimOpen(), which sets the pointer.
sqlite3_file *real(sqlite3_file *file)
{
    return reinterpret_cast<ShimFile *>(file)->real;
}

int shimClose(sqlite3_file *file)
{
    // Nothing is freed here, since SQLite owns the allocation that holds both files.
    return real(file)->pMethods->xClose(real(file));
}
int shimRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}
int shimWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    // Decided before the real write, so a failing call leaves the file's content untouched rather
    // than half written.
    if (diskFull())
        return SQLITE_FULL;
    return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
}
int shimTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    return real(file)->pMethods->xTruncate(real(file), size);
}
int shimSync(sqlite3_file *file, int flags)
{
    return real(file)->pMethods->xSync(real(file), flags);
}
int shimFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return real(file)->pMethods->xFileSize(real(file), size);
}
int shimLock(sqlite3_file *file, int level)
{
    return real(file)->pMethods->xLock(real(file), level);
}
int shimUnlock(sqlite3_file *file, int level)
{
    return real(file)->pMethods->xUnlock(real(file), level);
}
int shimCheckReservedLock(sqlite3_file *file, int *out)
{
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int shimFileControl(sqlite3_file *file, int op, void *arg)
{
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}
int shimSectorSize(sqlite3_file *file)
{
    return real(file)->pMethods->xSectorSize(real(file));
}
int shimDeviceCharacteristics(sqlite3_file *file)
{
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}
// The four shared-memory calls serve SQLite's write-ahead log index. They go straight through, so
// the flag file has no effect on them.
int shimShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
{
    return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
}
int shimShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}
void shimShmBarrier(sqlite3_file *file)
{
    real(file)->pMethods->xShmBarrier(real(file));
}
int shimShmUnmap(sqlite3_file *file, int deleteFlag)
{
    return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}
// No memory mapping: every write of a page then goes through xWrite.
int shimFetch(sqlite3_file *, sqlite3_int64, int, void **out)
{
    *out = nullptr;
    // A null pointer together with SQLITE_OK means "not mapped", and SQLite falls back to xRead.
    return SQLITE_OK;
}
// Nothing to release, since shimFetch() never hands out a page.
int shimUnfetch(sqlite3_file *, sqlite3_int64, void *)
{
    return SQLITE_OK;
}

// The entries are positional and must keep the order of the SQLite struct. Version 3 announces the
// methods up to xFetch and xUnfetch.
const sqlite3_io_methods shimMethods = {
    3,
    shimClose,
    shimRead,
    shimWrite,
    shimTruncate,
    shimSync,
    shimFileSize,
    shimLock,
    shimUnlock,
    shimCheckReservedLock,
    shimFileControl,
    shimSectorSize,
    shimDeviceCharacteristics,
    shimShmMap,
    shimShmLock,
    shimShmBarrier,
    shimShmUnmap,
    shimFetch,
    shimUnfetch,
};

int shimOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *shim = reinterpret_cast<ShimFile *>(file);
    // shim + 1 is the first byte behind ShimFile. With two pointers of 8 bytes each, the real file
    // starts at offset 16, in the space that szOsFile reserves for it.
    shim->real = reinterpret_cast<sqlite3_file *>(shim + 1);
    // The real layer gets its own sqlite3_vfs, not the shim's, because it may read its own data
    // from it.
    const int result = realVfs->xOpen(realVfs, name, shim->real, flags, outFlags);
    // A file the real one did not open gets no methods, so SQLite does not close it.
    shim->base.pMethods = shim->real->pMethods ? &shimMethods : nullptr;
    return result;
}

int shimDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return realVfs->xDelete(realVfs, name, syncDir);
}
int shimAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return realVfs->xAccess(realVfs, name, flags, out);
}
int shimFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return realVfs->xFullPathname(realVfs, name, size, out);
}
int shimRandomness(sqlite3_vfs *, int size, char *out)
{
    return realVfs->xRandomness(realVfs, size, out);
}
int shimSleep(sqlite3_vfs *, int microseconds)
{
    return realVfs->xSleep(realVfs, microseconds);
}
int shimCurrentTime(sqlite3_vfs *, double *out)
{
    return realVfs->xCurrentTime(realVfs, out);
}
int shimGetLastError(sqlite3_vfs *, int size, char *out)
{
    // The real layer may leave this callback out; 0 then stands for "no error code".
    return realVfs->xGetLastError ? realVfs->xGetLastError(realVfs, size, out) : 0;
}
// Present from version 2 of the struct on, which is why install() turns down older layers.
int shimCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return realVfs->xCurrentTimeInt64(realVfs, out);
}

// SQLite keeps the pointer after registration and does not copy the struct, so it must live as
// long as the process.
sqlite3_vfs shimVfs;

void install(const QString &file)
{
    // The default layer has to be looked up before the shim is registered as default, or the shim
    // would find itself and call itself without end.
    if (sqlite3_initialize() != SQLITE_OK || !(realVfs = sqlite3_vfs_find(nullptr)) || realVfs->iVersion < 2)
        throw std::invalid_argument("--fail-writes-while: no file system layer to wrap");
    flagFile = file;
    std::memset(&shimVfs, 0, sizeof shimVfs);
    // Version 2 covers xCurrentTimeInt64 and keeps SQLite from looking at the system call members
    // of version 3, which stay null.
    shimVfs.iVersion = 2;
    // SQLite allocates this many bytes per file: the shim's part plus whatever the real layer asks
    // for.
    shimVfs.szOsFile = int(sizeof(ShimFile)) + realVfs->szOsFile;
    // shimFullPathname() lets the real layer fill the buffer, so the size must be the real one's.
    shimVfs.mxPathname = realVfs->mxPathname;
    shimVfs.zName = "palvero-full-disk";
    shimVfs.xOpen = shimOpen;
    shimVfs.xDelete = shimDelete;
    shimVfs.xAccess = shimAccess;
    shimVfs.xFullPathname = shimFullPathname;
    shimVfs.xRandomness = shimRandomness;
    shimVfs.xSleep = shimSleep;
    shimVfs.xCurrentTime = shimCurrentTime;
    shimVfs.xGetLastError = shimGetLastError;
    shimVfs.xCurrentTimeInt64 = shimCurrentTimeInt64;
    // The 1 makes the shim the default, so a database opened without naming a layer goes through
    // it. Databases opened earlier keep the old one.
    if (sqlite3_vfs_register(&shimVfs, 1) != SQLITE_OK)
        throw std::invalid_argument("--fail-writes-while: the file system layer cannot be wrapped");
}

const QCommandLineOption failWritesOption(
    QStringLiteral("fail-writes-while"),
    QStringLiteral("For tests: every write of the store fails as on a full disk while this file exists."),
    QStringLiteral("file"));

// Runs during static initialization, after failWritesOption because that is defined above it. The
// callback comes later, once main() has parsed the command line; without the option, SQLite stays
// as it is.
const bool registered = registerDevOptions({{failWritesOption}, [](const QCommandLineParser &parser) {
                                                if (parser.isSet(failWritesOption))
                                                    install(parser.value(failWritesOption));
                                            }});

} // namespace

} // namespace devserver::full_disk
