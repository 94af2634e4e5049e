#include "host/platform/process_memory.h"

#include <malloc.h>

namespace palvero::host {

void ReturnFreedHeapToSystem()
{
#if defined(__GLIBC__)
    // Releases free pages inside the heap and its thread arenas too, not only at their tops.
    malloc_trim(0);
#endif
}

} // namespace palvero::host
