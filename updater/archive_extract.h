#pragma once

#include "update/update_limits.h"

#include <QtCore/QString>

namespace palvero::updater {

/// How much one archive may put on the disk.
struct ExtractionLimits {
    /// All files together, counted by their extent (a hole of a sparse file counts).
    qint64 maxTotalBytes = kMaxExtractedBytes;
    /// Files, folders and links together.
    qint64 maxEntries = kMaxExtractedEntries;
};

/// Extracts a tar (optionally gzip-compressed) or zip archive into the existing, empty folder
/// `destination`, which only this process writes to. Only files, folders and symbolic links are
/// taken, each created below the folder opened as a descriptor without following any link; once
/// all are written, every link is followed step by step through the links it meets, as the
/// system would. An absolute name, a ".." step, a name through a link, a hard link, a device or
/// other special file, and a link that leads outside the folder, that loops or has an absolute
/// target refuse the whole archive with `UpdateError`; the caller removes the folder then.
/// Permissions keep their rwx bits only; owners are not restored. An archive that passes one of
/// `limits` is refused before the first byte past it is written.
void extractArchive(const QString &archivePath, const QString &destination, const ExtractionLimits &limits = {});

} // namespace palvero::updater
