/*
 * Keeps a small JSON record of a refused package in a folder. write(), read() and remove() reach
 * the same file through pathIn(). A file that cannot be opened, a document that is not an object
 * or an empty version makes read() return none, while write() throws when it cannot store the
 * record.
 */
#include "update/install_failure.h"

#include "mervane_shared/json_text.h"
#include "update/update_error.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

namespace palvero {

namespace {

constexpr qint64 kMaxRecordBytes = 64 * 1024;

QString textOf(const Json &document, const char *key)
{
    // A missing member and one that is not a string both read as empty.
    const auto member = document.find(key);
    if (member == document.end() || !member->is_string())
        return {};
    return QString::fromStdString(member->get<std::string>());
}

QString pathIn(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(InstallFailure::kFileName));
}

} // namespace

bool InstallFailure::covers(const QString &offeredVersion, const QString &offeredSha256) const
{
    // An empty digest covers nothing, even an offer whose digest is empty too. Only the offered
    // digest is lowered here; read() has already lowered the stored one.
    return !packageSha256.isEmpty() && version == offeredVersion && packageSha256 == offeredSha256.toLower();
}

std::optional<InstallFailure> InstallFailure::read(const QString &folder)
{
    QFile file(pathIn(folder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A longer file is parsed from its first 65,536 bytes only.
    const Json document = mervane_shared::parseJson(file.read(kMaxRecordBytes));
    if (!document.is_object())
        return std::nullopt;
    InstallFailure failure{textOf(document, "version"), textOf(document, "package_sha256").toLower(),
                           textOf(document, "reason")};
    if (failure.version.isEmpty())
        return std::nullopt;
    return failure;
}

void InstallFailure::write(const QString &folder) const
{
    const Json document = {{"version", version.toStdString()},
                           {"package_sha256", packageSha256.toStdString()},
                           {"reason", reason.toStdString()}};
    const QByteArray bytes = QByteArray::fromStdString(document.dump(2)) + '\n';
    QSaveFile file(pathIn(folder));
    // Until commit() renames the temporary file, an earlier record stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw UpdateError(QStringLiteral("Cannot write %1: %2").arg(pathIn(folder), file.errorString()));
    QFile::setPermissions(pathIn(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void InstallFailure::remove(const QString &folder)
{
    QFile::remove(pathIn(folder));
}

} // namespace palvero
