#include "updater/archive_extract.h"

#include "update/update_error.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include <unistd.h>

namespace palvero::updater {

namespace {

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive *)>;

QString archiveError(struct archive *archive)
{
    const char *text = archive_error_string(archive);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown archive error");
}

// Whether `path` (relative, "/"-separated) stays inside its root: no step climbs above it.
bool staysInside(const QStringList &parts)
{
    int depth = 0;
    for (const QString &part : parts) {
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            if (--depth < 0)
                return false;
        } else {
            ++depth;
        }
    }
    return true;
}

// The entry's name without a leading "./"; throws for names that leave the folder.
QString checkedName(struct archive_entry *entry)
{
    const char *raw = archive_entry_pathname(entry);
    QString name = raw ? QString::fromUtf8(raw) : QString();
    if (name.startsWith(QLatin1Char('/')))
        throw UpdateError(QStringLiteral("Archive entry has an absolute path: ") + name);
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        throw UpdateError(QStringLiteral("Archive entry leaves the folder: ") + name);
    while (name.startsWith(QStringLiteral("./")))
        name = name.mid(2);
    return name;
}

void checkEntry(struct archive_entry *entry, const QString &name)
{
    if (archive_entry_hardlink(entry))
        throw UpdateError(QStringLiteral("Archive entry is a hard link: ") + name);
    const auto type = archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
        const char *rawTarget = archive_entry_symlink(entry);
        const QString target = rawTarget ? QString::fromUtf8(rawTarget) : QString();
        QStringList parts = name.split(QLatin1Char('/'));
        parts.removeLast();
        parts += target.split(QLatin1Char('/'));
        if (target.isEmpty() || target.startsWith(QLatin1Char('/')) || !staysInside(parts))
            throw UpdateError(QStringLiteral("Archive link points outside the folder: ") + name);
        return;
    }
    if (type != AE_IFREG && type != AE_IFDIR)
        throw UpdateError(QStringLiteral("Archive entry is not a file, folder or link: ") + name);
}

void copyData(struct archive *in, struct archive *out)
{
    for (;;) {
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int read = archive_read_data_block(in, &block, &size, &offset);
        if (read == ARCHIVE_EOF)
            return;
        if (read != ARCHIVE_OK)
            throw UpdateError(QStringLiteral("Cannot read the archive: ") + archiveError(in));
        if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK)
            throw UpdateError(QStringLiteral("Cannot extract the archive: ") + archiveError(out));
    }
}

// libarchive's checks against absolute paths are made on the names it writes, so the names stay
// relative and the extraction runs in the destination folder.
class WorkingFolder final {
public:
    explicit WorkingFolder(const QString &path) : _previous(QDir::currentPath())
    {
        if (!QDir::setCurrent(path))
            throw UpdateError(QStringLiteral("Cannot enter ") + path);
    }
    ~WorkingFolder() { QDir::setCurrent(_previous); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

private:
    QString _previous;
};

} // namespace

void extractArchive(const QString &archivePath, const QString &destination)
{
    ArchivePtr in(archive_read_new(), archive_read_free);
    archive_read_support_filter_gzip(in.get());
    archive_read_support_format_tar(in.get());
    archive_read_support_format_zip(in.get());
    if (archive_read_open_filename(in.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        throw UpdateError(QStringLiteral("Cannot open the archive: ") + archiveError(in.get()));

    ArchivePtr out(archive_write_disk_new(), archive_write_free);
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM
                                                  | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                  | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS
                                                  | ARCHIVE_EXTRACT_NO_OVERWRITE);
    const WorkingFolder inside(destination);
    for (;;) {
        struct archive_entry *entry = nullptr;
        const int header = archive_read_next_header(in.get(), &entry);
        if (header == ARCHIVE_EOF)
            break;
        if (header != ARCHIVE_OK)
            throw UpdateError(QStringLiteral("Cannot read the archive: ") + archiveError(in.get()));
        const QString name = checkedName(entry);
        checkEntry(entry, name);
        if (name.isEmpty() || name == u"." || name == u"./")
            continue;
        archive_entry_set_pathname_utf8(entry, name.toUtf8().constData());
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK)
            throw UpdateError(QStringLiteral("Cannot extract %1: %2").arg(name, archiveError(out.get())));
        if (archive_entry_size(entry) > 0)
            copyData(in.get(), out.get());
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK)
            throw UpdateError(QStringLiteral("Cannot extract %1: %2").arg(name, archiveError(out.get())));
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        throw UpdateError(QStringLiteral("Cannot extract the archive: ") + archiveError(out.get()));
}

} // namespace palvero::updater
