#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace palvero::updater {

/// The updater's command line, as the application builds it.
struct UpdaterArguments {
    QString appRoot;
    QString targetVersion;
    QString manifestPath;
    QString packagePath;
    QString cleanupDir;
    QByteArray publicKey;
    qint64 pid = 0;
    bool launchAfter = false;
    bool silent = false;

    /// None with the reason in `error` for an unknown or incomplete command line.
    static std::optional<UpdaterArguments> parse(const QStringList &arguments, QString *error);
};

struct UpdaterOptions {
    /// How long the application may take to end.
    std::chrono::milliseconds exitWait{60'000};
    /// The keys this updater accepts, whatever the command line names.
    QList<QByteArray> pinnedKeys;
    /// Starts the installed application; false when it did not start.
    std::function<bool(const QString &program, const QString &workingDirectory)> launch;
    std::function<void(const QString &)> log;
};

/// The name of the application's program in a version folder.
inline constexpr auto kApplicationProgram = "palvero-hub";

/**
 * Installs a staged update into the layout: waits for the application to end, checks the staged
 * manifest's signature with a pinned key and the package's digest, extracts the package into
 * "versions/<version>.partial", renames it to "versions/<version>", points "current" at it with
 * one rename, writes "current.txt" and "state.json" (temporary file and rename), removes the
 * staged files and starts the new version. Throws `UpdateError` on any failure, with the
 * installation as it was before.
 */
void install(const UpdaterArguments &arguments, const UpdaterOptions &options);

} // namespace palvero::updater
