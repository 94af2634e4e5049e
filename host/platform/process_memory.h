#pragma once

#include <cstddef>

namespace palvero::host {

/// Hands the heap's free pages back to the system. Start-up leaves many of them behind: most of
/// what it allocates (style sheets parsed, settings read, screens laid out) is freed again, but
/// the allocator keeps the pages for reuse, and they count as the program's memory until then.
void ReturnFreedHeapToSystem();

/// Lets go of the pages that hold the loaded libraries' relocation tables, and returns how many
/// bytes that were. The loader reads each table once, while it binds its library, yet its pages
/// stay in the program's resident set; the application library's alone take about a megabyte.
/// Only pages of read-only file mappings are let go: touched again, they are read back from
/// the file, so nothing depends on when this runs.
std::size_t ReleaseRelocationTables();

} // namespace palvero::host
