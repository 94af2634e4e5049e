#include "host/platform/process_memory.h"

#include <malloc.h>

#if defined(__linux__)
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>

namespace palvero::host {

std::size_t TuneHeapForLongSessions()
{
#if defined(__GLIBC__)
    // Worker threads that decode large answers would each take an arena of their own, whose
    // free top the trim leaves alone; two arenas are plenty for the few that run at once.
    mallopt(M_ARENA_MAX, int(kHeapArenas));
    // Fixed thresholds: by default, freeing one large block raises both to its size, after
    // which blocks of megabytes come from the arenas and the arenas keep up to twice that free.
    mallopt(M_MMAP_THRESHOLD, int(kHeapMapThreshold));
    mallopt(M_TRIM_THRESHOLD, int(kHeapTrimThreshold));
    return kHeapArenas;
#else
    return 0;
#endif
}

namespace {

// Before main and so before any thread: an arena taken by a thread stays that thread's.
[[maybe_unused]] const std::size_t heapTuned = TuneHeapForLongSessions();

} // namespace

void ReturnFreedHeapToSystem()
{
#if defined(__GLIBC__)
    // Releases free pages inside the heap and its thread arenas too, not only at their tops.
    malloc_trim(0);
#endif
}

std::size_t FreeHeapBytes()
{
#if defined(__GLIBC__)
    return mallinfo2().fordblks;
#else
    return 0;
#endif
}

FreedHeapWatch::FreedHeapWatch(QObject *parent, std::chrono::milliseconds interval, std::size_t threshold)
    : QObject(parent), _threshold(threshold), _freeBefore(FreeHeapBytes())
{
    _timer.setInterval(interval);
    // To the second is close enough, and lets the system put the wake-up with others.
    _timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&_timer, &QTimer::timeout, this, &FreedHeapWatch::check);
    _timer.start();
}

bool FreedHeapWatch::check()
{
    const std::size_t free = FreeHeapBytes();
    // Chunks handed back stay free in the allocator's books: only growth beyond them counts.
    if (free <= _freeBefore + _threshold) {
        _freeBefore = std::min(_freeBefore, free);
        return false;
    }
    ReturnFreedHeapToSystem();
    _freeBefore = FreeHeapBytes();
    return true;
}

#if defined(__linux__)

namespace {

struct Released {
    std::uintptr_t pageSize = 4096;
    std::size_t bytes = 0;
};

/// The read-only loaded segment of `info` that holds [begin, end), if there is one.
bool inReadOnlySegment(const dl_phdr_info &info, std::uintptr_t begin, std::uintptr_t end)
{
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info.dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const std::uintptr_t start = info.dlpi_addr + segment.p_vaddr;
        if (begin >= start && end <= start + segment.p_memsz)
            return !(segment.p_flags & PF_W);
    }
    return false;
}

int releaseTableOf(dl_phdr_info *info, size_t, void *data)
{
    auto &released = *static_cast<Released *>(data);
    const ElfW(Dyn) *dynamic = nullptr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn) *>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    }
    if (!dynamic)
        return 0;
    std::uintptr_t table = 0;
    std::size_t size = 0;
    for (const ElfW(Dyn) *entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_RELA:
            table = entry->d_un.d_ptr;
            break;
        case DT_RELASZ:
            size = entry->d_un.d_val;
            break;
        case DT_TEXTREL:
            return 0; // its code was written to: its pages are the process's own
        case DT_FLAGS:
            if (entry->d_un.d_val & DF_TEXTREL)
                return 0;
            break;
        default:
            break;
        }
    }
    if (!table || !size)
        return 0;
    // The loader may have turned the entry into an address already; an offset lies below the
    // library's load address.
    if (table < info->dlpi_addr)
        table += info->dlpi_addr;
    const std::uintptr_t mask = released.pageSize - 1;
    const std::uintptr_t begin = (table + mask) & ~mask;
    const std::uintptr_t end = (table + size) & ~mask;
    // Whole pages of the table only, and never a page the process may have written to.
    if (end <= begin || !inReadOnlySegment(*info, table, table + size))
        return 0;
    if (madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED) == 0)
        released.bytes += end - begin;
    return 0;
}

} // namespace

std::size_t ReleaseRelocationTables()
{
    Released released;
    if (const long pageSize = sysconf(_SC_PAGESIZE); pageSize > 0)
        released.pageSize = std::uintptr_t(pageSize);
    dl_iterate_phdr(&releaseTableOf, &released);
    return released.bytes;
}

#else

std::size_t ReleaseRelocationTables()
{
    return 0;
}

#endif

} // namespace palvero::host
