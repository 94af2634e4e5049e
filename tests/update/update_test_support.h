/*
 * Builds the inputs an updater test needs and condenses a folder into a hash for comparison.
 * Package bytes come first: tarGz() makes them from a list of entries, their sha256Hex() goes into
 * a payload, and signedManifest() then signs that payload with the secret half of a key pair.
 * writeBytes() puts the results on disk. treeDigest() is meant to be taken before and after a run,
 * so that two equal values show the tree was left alone. The functions share no state of their
 * own, so they can be called in whatever order the data allows.
 */
#pragma once

// Signed manifests, key pairs and archives for the self-update tests.

#include "mervane_shared/json.h"
#include "update/canonical_json.h"
#include "update/update_manifest.h"

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QString>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <vector>

namespace palvero::test {

struct KeyPair {
    QByteArray publicKey; ///< Base64
    QByteArray secretKey; ///< raw 64 bytes
};

/// The repository's test key pair, which the build pins in its test channel.
inline KeyPair repositoryTestKey()
{
    // A file that cannot be opened yields an empty array, not an error, so missing test data shows
    // up as an empty key pair. Trimming drops the newline at the end of a key file, which would
    // otherwise make the public key differ from the same key held without one.
    const auto read = [](const char *name) {
        QFile file(QStringLiteral(PALVERO_TEST_DATA_DIR "/update/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    return {read("test_signing_key.pub"), QByteArray::fromBase64(read("test_signing_key.secret"))};
}

// Makes a random pair on each call, for tests that need a validly formed key nobody pinned. Both
// members stay empty when libsodium cannot be initialised.
inline KeyPair freshKeyPair()
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    // A negative result is the only failure; libsodium returns 1 when it was initialised before,
    // so repeated calls pass.
    if (sodium_init() < 0)
        return {};
    crypto_sign_keypair(publicKey, secretKey);
    return {QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64(),
            QByteArray(reinterpret_cast<const char *>(secretKey), sizeof secretKey)};
}

/// Base64 of the signature over the canonical bytes of `signedObject`.
inline QByteArray signBytes(const QByteArray &message, const QByteArray &secretKey)
{
    // The message is signed exactly as given; bringing it into canonical form is up to the caller.
    // `secretKey` must hold the full 64 raw bytes, since libsodium receives a pointer without a
    // length. The signature has a fixed size, so its length is not asked for.
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(message.constData()),
                         std::size_t(message.size()), reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64();
}

/// A manifest document whose signature covers `payload` as the client rebuilds it.
inline Json signedManifest(const Json &payload, const QByteArray &secretKey)
{
    // The payload is parsed and rendered again before signing, so the signature covers the rebuilt
    // bytes and not the JSON text that ends up in the document.
    const QByteArray message = canonicalJsonBytes(ManifestPayload::fromJson(payload).signedObject());
    return Json{{"payload", payload}, {"signature", signBytes(message, secretKey).toStdString()}};
}

// Lower-case hex, 64 characters.
inline QByteArray sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

/// One entry of a test archive: a file with content, a folder, a symbolic or hard link with its
/// target, or a special file.
struct ArchiveEntry {
    enum class Kind { File, Folder, Link, HardLink, CharDevice, Fifo };
    Kind kind;
    QByteArray name;
    QByteArray content; ///< the target for links
    /// The permission bits; 0 for the usual ones of its kind.
    int perm = 0;
};

inline ArchiveEntry fileEntry(const char *name, QByteArray content) { return {ArchiveEntry::Kind::File, name, content}; }
inline ArchiveEntry linkEntry(const char *name, const char *target) { return {ArchiveEntry::Kind::Link, name, target}; }
inline ArchiveEntry hardLinkEntry(const char *name, const char *target)
{
    return {ArchiveEntry::Kind::HardLink, name, target};
}
inline ArchiveEntry specialEntry(ArchiveEntry::Kind kind, const char *name) { return {kind, name, {}}; }

/// A gzip-compressed tar of the entries, names as given (absolute and ".." ones included).
inline QByteArray tarGz(const QList<ArchiveEntry> &entries)
{
    // The compressed archive has to fit into these 4 MiB. Large contents are fine as long as they
    // compress well, like a run of one repeated byte.
    std::vector<char> buffer(4 << 20);
    size_t used = 0;
    struct archive *out = archive_write_new();
    archive_write_add_filter_gzip(out);
    archive_write_set_format_pax_restricted(out);
    archive_write_open_memory(out, buffer.data(), buffer.size(), &used);
    for (const ArchiveEntry &item : entries) {
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.constData());
        switch (item.kind) {
        case ArchiveEntry::Kind::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // Files are the one kind that reads `perm`. The fallback 0755 makes a file executable
            // unless a test asks for something else, such as 0644.
            archive_entry_set_perm(entry, item.perm ? item.perm : 0755);
            // Tar stores the size in the header, so it has to be known before the header is
            // written.
            archive_entry_set_size(entry, item.content.size());
            break;
        case ArchiveEntry::Kind::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case ArchiveEntry::Kind::Link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, item.content.constData());
            break;
        case ArchiveEntry::Kind::HardLink:
            // A hard link is written as a regular file with a link target and without a size,
            // because it brings no content of its own.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0755);
            archive_entry_set_hardlink(entry, item.content.constData());
            break;
        case ArchiveEntry::Kind::CharDevice:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_perm(entry, 0666);
            archive_entry_set_rdevmajor(entry, 1);
            archive_entry_set_rdevminor(entry, 3);
            break;
        case ArchiveEntry::Kind::Fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            archive_entry_set_perm(entry, 0644);
            break;
        }
        archive_write_header(out, entry);
        // Data follows its header and exists for files alone; the target of a link already went
        // out with the header.
        if (item.kind == ArchiveEntry::Kind::File)
            archive_write_data(out, item.content.constData(), std::size_t(item.content.size()));
        archive_entry_free(entry);
    }
    // Closing flushes what the gzip filter still holds, so `used` has its final value only
    // afterwards. Reading it earlier would cut the archive short.
    archive_write_close(out);
    archive_write_free(out);
    return QByteArray(buffer.data(), qsizetype(used));
}

// Creates missing parent folders and replaces an existing file. A parent that could not be made
// shows up as a failed open, and a short write also returns false.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

/// Every path below `root` with its content (files) or target (links), sorted: two equal
/// digests mean nothing was added, removed or changed.
inline QByteArray treeDigest(const QString &root)
{
    QStringList lines;
    // Hidden and System bring in dot files and dangling links. Links to folders are not followed,
    // so a link to its own folder is listed once and cannot cause endless recursion.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString line = QDir(root).relativeFilePath(path) + QLatin1Char(' ');
        // Links are tested first because isFile() follows them: a link to a file would otherwise
        // be recorded as that file's content. symLinkTarget() returns an absolute path, so digests
        // of trees with links are comparable for the same root only.
        if (info.isSymLink()) {
            line += QStringLiteral("-> ") + info.symLinkTarget();
        } else if (info.isFile()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            line += QString::fromLatin1(sha256Hex(file.readAll()));
        } else {
            // Folders land here, as does whatever is neither a link nor a regular file.
            line += QStringLiteral("dir");
        }
        lines << line;
    }
    // The iterator promises no order, so without sorting the same tree could give two different
    // digests.
    lines.sort();
    return sha256Hex(lines.join(QLatin1Char('\n')).toUtf8());
}

} // namespace palvero::test
