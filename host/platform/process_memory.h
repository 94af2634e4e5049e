#pragma once

namespace palvero::host {

/// Hands the heap's free pages back to the system. Start-up leaves many of them behind: most of
/// what it allocates (style sheets parsed, settings read, screens laid out) is freed again, but
/// the allocator keeps the pages for reuse, and they count as the program's memory until then.
void ReturnFreedHeapToSystem();

} // namespace palvero::host
