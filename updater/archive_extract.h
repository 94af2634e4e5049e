#pragma once

#include <QtCore/QString>

namespace palvero::updater {

/// Extracts a tar (optionally gzip-compressed) or zip archive into the existing, empty folder
/// `destination`. Only files, folders and links that stay inside it are taken: an absolute path,
/// a ".." step, a hard link, a link that points outside, a device or other special file, and a
/// path through a link refuse the whole archive with `UpdateError`. Permissions keep their
/// rwx bits only; owners are not restored.
void extractArchive(const QString &archivePath, const QString &destination);

} // namespace palvero::updater
