#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <chrono>
#include <cstddef>

namespace palvero::host {

/// The heap's settings for a session of hours: at most two arenas, blocks of a megabyte and
/// more mapped on their own (and so given back when freed), and a free top of more than 4 MiB
/// trimmed at once. Made when the host's code is loaded, before main; returns the arenas set
/// (0 where the allocator has no such settings).
inline constexpr std::size_t kHeapArenas = 2;
inline constexpr std::size_t kHeapMapThreshold = 1024 * 1024;
inline constexpr std::size_t kHeapTrimThreshold = 4 * 1024 * 1024;
std::size_t TuneHeapForLongSessions();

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

/// Bytes that the heap's arenas hold free for reuse.
std::size_t FreeHeapBytes();

/// Hands the heap's free pages back whenever what it holds free has grown by more than
/// `threshold` since it last looked: leaving a large screen (dozens of cached accounting pages)
/// frees many megabytes at once, which the allocator would keep for the rest of the session.
class FreedHeapWatch final : public QObject {
public:
    static constexpr std::chrono::milliseconds kInterval{5'000};
    static constexpr std::size_t kThreshold = 4 * 1024 * 1024;

    explicit FreedHeapWatch(QObject *parent = nullptr, std::chrono::milliseconds interval = kInterval,
                            std::size_t threshold = kThreshold);

    /// Looks once, as the timer does; true when it handed pages back.
    bool check();

private:
    QTimer _timer;
    std::size_t _threshold;
    std::size_t _freeBefore;
};

} // namespace palvero::host
