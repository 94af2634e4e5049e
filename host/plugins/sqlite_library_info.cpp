/*
 * Asks SQLite itself at run time, so the answers describe the library in use, not the header
 * compiled against.
 */
#include "host/plugins/sqlite_library_info.h"

#include <sqlite3.h>

namespace palvero::host {

QString SqliteLibraryInfo::libraryVersion() const
{
    return QString::fromLatin1(sqlite3_libversion());
}

bool SqliteLibraryInfo::isThreadSafe() const
{
    return sqlite3_threadsafe() != 0;
}

} // namespace palvero::host
