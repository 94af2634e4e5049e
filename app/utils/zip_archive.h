#pragma once

// Reading and replacing one member of a ZIP archive held in memory (no ZIP64, no encryption):
// enough to mend a file that a library wrote before it is handed on.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <stdexcept>

namespace palvero::zip {

/// An archive that cannot be read or rewritten; the text says why.
class ZipArchiveError : public std::runtime_error {
public:
    explicit ZipArchiveError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

/// The uncompressed content of the member `name`; none when the archive has no such member.
/// Throws `ZipArchiveError` for an archive it cannot read.
std::optional<QByteArray> readEntry(const QByteArray &archive, const QString &name);

/// The archive with the content of the member `name` replaced (deflated anew); every other
/// member is copied as it was, in its order. Throws `ZipArchiveError` when the archive cannot
/// be read or has no such member.
QByteArray replaceEntry(const QByteArray &archive, const QString &name, const QByteArray &content);

} // namespace palvero::zip
