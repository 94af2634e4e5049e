#include "updater/archive_extract.h"

#include "update/update_error.h"

#include <QtCore/QByteArrayList>
#include <QtCore/QFile>
#include <QtCore/QList>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palvero::updater {

namespace {

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive *)>;
using Steps = QByteArrayList;

// As many links as the system follows in one lookup.
constexpr int kMaxLinksFollowed = 40;

class Descriptor final {
public:
    explicit Descriptor(int fd = -1) : _fd(fd) {}
    ~Descriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    Descriptor(Descriptor &&other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(_fd, other._fd);
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return _fd; }
    bool valid() const { return _fd >= 0; }
    /// Closes now, for the error a close may report.
    int close() { return ::close(std::exchange(_fd, -1)); }

private:
    int _fd;
};

struct Link {
    QByteArray name;
    Steps steps;
    QByteArray target;
};

struct Folder {
    QByteArray name;
    Steps steps;
    mode_t mode;
    std::optional<timespec> modified;
};

QString archiveError(struct archive *archive)
{
    const char *text = archive_error_string(archive);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown archive error");
}

QString shown(const QByteArray &name)
{
    return QString::fromUtf8(name);
}

UpdateError cannotExtract(const QByteArray &name, int error)
{
    return UpdateError(QStringLiteral("Cannot extract %1: %2").arg(shown(name), QString::fromLocal8Bit(std::strerror(error))));
}

UpdateError leadsOutside(const QByteArray &name)
{
    return UpdateError(QStringLiteral("Archive link points outside the folder: ") + shown(name));
}

QByteArray nameOf(struct archive_entry *entry)
{
    const char *utf8 = archive_entry_pathname_utf8(entry);
    const char *raw = utf8 ? utf8 : archive_entry_pathname(entry);
    return raw ? QByteArray(raw) : QByteArray();
}

QByteArray linkTargetOf(struct archive_entry *entry)
{
    const char *utf8 = archive_entry_symlink_utf8(entry);
    const char *raw = utf8 ? utf8 : archive_entry_symlink(entry);
    return raw ? QByteArray(raw) : QByteArray();
}

// The steps of an entry's name below the root; throws for a name that could leave it.
Steps stepsOf(const QByteArray &name)
{
    if (name.startsWith('/'))
        throw UpdateError(QStringLiteral("Archive entry has an absolute path: ") + shown(name));
    Steps steps;
    for (const QByteArray &step : name.split('/')) {
        if (step == "..")
            throw UpdateError(QStringLiteral("Archive entry leaves the folder: ") + shown(name));
        if (!step.isEmpty() && step != ".")
            steps.append(step);
    }
    return steps;
}

// The folder of the first `count` steps below the root, opened step by step without following a
// link; with `create`, missing folders are made. Throws when a step is a link or not a folder.
Descriptor openFolder(int root, const Steps &steps, qsizetype count, bool create, const QByteArray &name)
{
    Descriptor folder(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (!folder.valid())
        throw cannotExtract(name, errno);
    for (qsizetype i = 0; i < count; ++i) {
        const char *step = steps[i].constData();
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(folder.get(), step, kFlags);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(folder.get(), step, 0755) != 0 && errno != EEXIST)
                throw cannotExtract(name, errno);
            next = ::openat(folder.get(), step, kFlags);
        }
        if (next < 0) {
            if (errno == ELOOP || errno == ENOTDIR)
                throw UpdateError(QStringLiteral("Archive entry passes through a link or file: ") + shown(name));
            throw cannotExtract(name, errno);
        }
        folder = Descriptor(next);
    }
    return folder;
}

void writeAll(int fd, const void *data, size_t size, la_int64_t offset, const QByteArray &name)
{
    const char *at = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, at, size, off_t(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw cannotExtract(name, errno);
        }
        at += written;
        offset += written;
        size -= size_t(written);
    }
}

std::optional<timespec> modifiedOf(struct archive_entry *entry)
{
    if (!archive_entry_mtime_is_set(entry))
        return std::nullopt;
    return timespec{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)};
}

void setModified(int fd, const std::optional<timespec> &modified)
{
    if (!modified)
        return;
    const timespec times[2] = {{0, UTIME_OMIT}, *modified};
    ::futimens(fd, times); // a time not kept is no reason to refuse the package
}

// The archive's bytes still allowed on the disk; every file takes its extent from it.
class Budget final {
public:
    explicit Budget(qint64 bytes) : _bytes(bytes), _left(bytes) {}

    /// Throws unless a file reaching `end` bytes still fits.
    void require(qint64 end) const
    {
        if (end < 0 || end > _left)
            throw UpdateError(QStringLiteral("Package extracts to more than %1 bytes").arg(_bytes));
    }
    void take(qint64 extent) { _left -= extent; }

private:
    qint64 _bytes;
    qint64 _left;
};

void writeFile(struct archive *in, struct archive_entry *entry, int root, const QByteArray &name, const Steps &steps,
               Budget &budget)
{
    // The size a header announces is taken at its word before anything is written.
    const std::optional<qint64> declared =
        archive_entry_size_is_set(entry) ? std::optional<qint64>(archive_entry_size(entry)) : std::nullopt;
    qint64 extent = declared.value_or(0);
    budget.require(extent);
    const Descriptor parent = openFolder(root, steps, steps.size() - 1, true, name);
    Descriptor file(::openat(parent.get(), steps.last().constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        throw cannotExtract(name, errno);
    for (;;) {
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int read = archive_read_data_block(in, &block, &size, &offset);
        if (read == ARCHIVE_EOF)
            break;
        if (read != ARCHIVE_OK)
            throw UpdateError(QStringLiteral("Cannot read the archive: ") + archiveError(in));
        if (offset < 0 || size > size_t(std::numeric_limits<qint64>::max() - offset))
            budget.require(-1); // no file reaches that far
        const qint64 end = qint64(offset) + qint64(size);
        budget.require(end);
        writeAll(file.get(), block, size, offset, name);
        extent = std::max(extent, end);
    }
    budget.take(extent);
    // A sparse file may end in a hole that no block wrote.
    if (declared && ::ftruncate(file.get(), off_t(*declared)) != 0)
        throw cannotExtract(name, errno);
    if (::fchmod(file.get(), archive_entry_perm(entry) & 0777) != 0)
        throw cannotExtract(name, errno);
    setModified(file.get(), modifiedOf(entry));
    if (file.close() != 0)
        throw cannotExtract(name, errno);
}

// Made private first and given its own mode once everything below it is written.
void makeFolder(int root, const QByteArray &name, const Steps &steps)
{
    const Descriptor parent = openFolder(root, steps, steps.size() - 1, true, name);
    if (::mkdirat(parent.get(), steps.last().constData(), 0700) == 0)
        return;
    const int error = errno;
    struct stat info {};
    if (error != EEXIST || ::fstatat(parent.get(), steps.last().constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISDIR(info.st_mode))
        throw cannotExtract(name, error);
}

void makeLink(int root, const Link &link)
{
    if (link.target.isEmpty() || link.target.startsWith('/'))
        throw leadsOutside(link.name);
    const Descriptor parent = openFolder(root, link.steps, link.steps.size() - 1, true, link.name);
    if (::symlinkat(link.target.constData(), parent.get(), link.steps.last().constData()) != 0)
        throw cannotExtract(link.name, errno);
}

// Pushed so that the first step is taken next.
void pushSteps(QByteArrayList &pending, const QByteArray &path)
{
    const QByteArrayList steps = path.split('/');
    for (auto step = steps.crbegin(); step != steps.crend(); ++step)
        pending.append(*step);
}

std::optional<QByteArray> readLinkAt(int root, const QByteArray &path)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(root, path.constData(), target.data(), std::size_t(target.size()));
    if (length < 0 || length >= target.size())
        return std::nullopt;
    target.truncate(length);
    return target;
}

// Whether the link, followed step by step through every link met on the way (each step's ".."
// going up from where the links before it led, as the system resolves it), stays below the
// root. Steps below one that does not exist count by their names: nothing is added afterwards.
bool leadsInside(int root, const Link &link)
{
    Steps at = link.steps.mid(0, link.steps.size() - 1);
    QByteArrayList pending;
    pushSteps(pending, link.target);
    qsizetype missingFrom = -1; // the depth below which nothing exists; -1 while everything does
    int followed = 0;
    while (!pending.isEmpty()) {
        const QByteArray step = pending.takeLast();
        if (step.isEmpty() || step == ".")
            continue;
        if (step == "..") {
            if (at.isEmpty())
                return false;
            at.removeLast();
            if (missingFrom >= 0 && at.size() < missingFrom)
                missingFrom = -1;
            continue;
        }
        at.append(step);
        if (missingFrom >= 0)
            continue;
        const QByteArray path = at.join('/');
        struct stat info {};
        if (::fstatat(root, path.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            missingFrom = at.size();
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            if (++followed > kMaxLinksFollowed)
                throw UpdateError(QStringLiteral("Archive link loops: ") + shown(link.name));
            const std::optional<QByteArray> next = readLinkAt(root, path);
            if (!next || next->isEmpty() || next->startsWith('/'))
                return false;
            at.removeLast();
            pushSteps(pending, *next);
        } else if (!S_ISDIR(info.st_mode)) {
            missingFrom = at.size(); // nothing lies below a file
        }
    }
    return true;
}

void applyFolderModes(int root, QList<Folder> folders)
{
    // The deepest first: a folder made read-only must not close the way to those below it.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const Folder &a, const Folder &b) { return a.steps.size() > b.steps.size(); });
    for (const Folder &folder : folders) {
        const Descriptor opened = openFolder(root, folder.steps, folder.steps.size(), false, folder.name);
        if (::fchmod(opened.get(), folder.mode) != 0)
            throw cannotExtract(folder.name, errno);
        setModified(opened.get(), folder.modified);
    }
}

} // namespace

void extractArchive(const QString &archivePath, const QString &destination, const ExtractionLimits &limits)
{
    ArchivePtr in(archive_read_new(), archive_read_free);
    archive_read_support_filter_gzip(in.get());
    archive_read_support_format_tar(in.get());
    archive_read_support_format_zip(in.get());
    if (archive_read_open_filename(in.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        throw UpdateError(QStringLiteral("Cannot open the archive: ") + archiveError(in.get()));

    const Descriptor root(::open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.valid())
        throw UpdateError(QStringLiteral("Cannot enter %1: %2").arg(destination, QString::fromLocal8Bit(std::strerror(errno))));

    QList<Link> links;
    QList<Folder> folders;
    Budget budget(limits.maxTotalBytes);
    qint64 entries = 0;
    for (;;) {
        struct archive_entry *entry = nullptr;
        const int header = archive_read_next_header(in.get(), &entry);
        if (header == ARCHIVE_EOF)
            break;
        if (header != ARCHIVE_OK)
            throw UpdateError(QStringLiteral("Cannot read the archive: ") + archiveError(in.get()));
        const QByteArray name = nameOf(entry);
        const Steps steps = stepsOf(name);
        if (archive_entry_hardlink(entry))
            throw UpdateError(QStringLiteral("Archive entry is a hard link: ") + shown(name));
        const auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            throw UpdateError(QStringLiteral("Archive entry is not a file, folder or link: ") + shown(name));
        if (steps.isEmpty())
            continue; // the root itself
        if (++entries > limits.maxEntries)
            throw UpdateError(QStringLiteral("Package holds more than %1 entries").arg(limits.maxEntries));
        if (type == AE_IFREG) {
            writeFile(in.get(), entry, root.get(), name, steps, budget);
        } else if (type == AE_IFDIR) {
            makeFolder(root.get(), name, steps);
            folders.append({name, steps, mode_t(archive_entry_perm(entry) & 0777), modifiedOf(entry)});
        } else {
            links.append({name, steps, linkTargetOf(entry)});
            makeLink(root.get(), links.last());
        }
    }
    // Only now is every link there that another one may lead through.
    for (const Link &link : links)
        if (!leadsInside(root.get(), link))
            throw leadsOutside(link.name);
    applyFolderModes(root.get(), folders);
}

} // namespace palvero::updater
