#pragma once

#include <QtCore/QString>

#include <optional>

namespace palvero {

/**
 * The installation: "<root>/versions/<version>/" holds each installed version, "<root>/current"
 * links to the one in use, "current.txt" and "state.json" name it, and "updater/" may hold the
 * updater. The application only reads these; the updater maintains them.
 */
struct InstallLayout {
    QString root;

    QString versionsDir() const;
    QString currentLink() const;
    QString currentPointerFile() const;
    QString stateFile() const;
    QString updaterDir() const;

    /// The layout of an executable in "<root>/versions/<name>/" or in "<root>/current/"; none
    /// for any other place (a build tree). Only the executable's own folder and the two above it
    /// are looked at.
    static std::optional<InstallLayout> ofExecutable(const QString &executablePath);
    /// The same, throwing `UpdateError` with "Not an installed layout: <folder>" or "Install
    /// folder is not writable: <root>".
    static InstallLayout requireInstalled(const QString &executablePath);

    /// The trimmed content of "current.txt", else the text of "currentVersion" in "state.json";
    /// none when neither gives a text or reading fails.
    std::optional<QString> readCurrentVersion() const;
};

/// The path that starts the installed application whatever version is current:
/// "<root>/current/<name>" for an installed executable, the executable itself otherwise.
QString stableLaunchPath(const QString &executablePath);

/// The version with every character other than ASCII letters, digits, ".", "_" and "-"
/// replaced by "_"; safe as one file name ("." and ".." become "_" and "__").
QString safeVersionName(const QString &version);

/// Makes sure `path` is a folder of the user's own, not a link, with mode 0700 (created with
/// missing parents). Throws `UpdateError` otherwise.
void ensurePrivateFolder(const QString &path);

} // namespace palvero
