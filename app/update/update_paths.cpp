#include "update/update_paths.h"

#include "mervane_shared/json_text.h"
#include "update/update_error.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace palvero {

namespace {

constexpr qint64 kMaxPointerBytes = 64 * 1024;

std::optional<QString> readSmallText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxPointerBytes);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

} // namespace

QString InstallLayout::versionsDir() const
{
    return QDir(root).filePath(QStringLiteral("versions"));
}

QString InstallLayout::currentLink() const
{
    return QDir(root).filePath(QStringLiteral("current"));
}

QString InstallLayout::currentPointerFile() const
{
    return QDir(root).filePath(QStringLiteral("current.txt"));
}

QString InstallLayout::stateFile() const
{
    return QDir(root).filePath(QStringLiteral("state.json"));
}

QString InstallLayout::updaterDir() const
{
    return QDir(root).filePath(QStringLiteral("updater"));
}

std::optional<InstallLayout> InstallLayout::ofExecutable(const QString &executablePath)
{
    const QDir folder = QFileInfo(executablePath).absoluteDir();
    QDir parent = folder;
    if (!parent.cdUp())
        return std::nullopt;
    if (parent.dirName() == u"versions" && !folder.dirName().isEmpty()) {
        QDir root = parent;
        if (root.cdUp())
            return InstallLayout{root.absolutePath()};
        return std::nullopt;
    }
    if (folder.dirName() == u"current" && QFileInfo(parent.filePath(QStringLiteral("versions"))).isDir())
        return InstallLayout{parent.absolutePath()};
    return std::nullopt;
}

InstallLayout InstallLayout::requireInstalled(const QString &executablePath)
{
    const auto layout = ofExecutable(executablePath);
    if (!layout)
        throw UpdateError(QStringLiteral("Not an installed layout: ") + QFileInfo(executablePath).absolutePath());
    if (::access(QFile::encodeName(layout->root).constData(), W_OK | X_OK) != 0
        || ::access(QFile::encodeName(layout->versionsDir()).constData(), W_OK | X_OK) != 0)
        throw UpdateError(QStringLiteral("Install folder is not writable: ") + layout->root);
    return *layout;
}

std::optional<QString> InstallLayout::readCurrentVersion() const
{
    if (const auto pointer = readSmallText(currentPointerFile())) {
        const QString version = pointer->trimmed();
        if (!version.isEmpty())
            return version;
    }
    const auto state = readSmallText(stateFile());
    if (!state)
        return std::nullopt;
    const Json document = mervane_shared::parseJson(*state);
    if (!document.is_object() || !document.contains("currentVersion"))
        return std::nullopt;
    const Json &value = document["currentVersion"];
    const QString version =
        (value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump())).trimmed();
    if (version.isEmpty() || value.is_null())
        return std::nullopt;
    return version;
}

QString stableLaunchPath(const QString &executablePath)
{
    const auto layout = InstallLayout::ofExecutable(executablePath);
    if (!layout)
        return executablePath;
    return QDir(layout->currentLink()).filePath(QFileInfo(executablePath).fileName());
}

QString safeVersionName(const QString &version)
{
    QString name;
    name.reserve(version.size());
    for (const QChar c : version) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.'
                          || u == u'_' || u == u'-';
        name += keep ? c : QLatin1Char('_');
    }
    // "." and ".." would name the staging folder's parents.
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QString(qMax<qsizetype>(name.size(), 1), QLatin1Char('_'));
    return name;
}

void ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (!QDir().mkpath(path))
            throw UpdateError(QStringLiteral("Cannot create the update folder: ") + path);
        if (::lstat(native.constData(), &info) != 0)
            throw UpdateError(QStringLiteral("Cannot create the update folder: ") + path);
    }
    if (S_ISLNK(info.st_mode))
        throw UpdateError(QStringLiteral("Update folder is a link: ") + path);
    if (!S_ISDIR(info.st_mode))
        throw UpdateError(QStringLiteral("Update folder is not a folder: ") + path);
    if (info.st_uid != ::geteuid())
        throw UpdateError(QStringLiteral("Update folder is not the user's own: ") + path);
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw UpdateError(QStringLiteral("Cannot make the update folder private: ") + path);
}

} // namespace palvero
