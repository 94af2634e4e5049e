#pragma once

#include "updater/archive_extract.h"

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
    ExtractionLimits extraction;
};

/// The name of the application's program in a version folder.
inline constexpr auto kApplicationProgram = "palvero-hub";
/// The application library the program loads, relative to the version folder.
inline constexpr auto kApplicationLibrary = "data/app.so";

/**
 * What the updater program does with its command line. It waits for the application to end,
 * then installs the staged update: checks the staged manifest's signature with a pinned key and
 * the package's digest, extracts the package into "versions/<version>.partial" within
 * `UpdaterOptions::extraction`, checks that it holds a program that can start (an executable
 * regular file, a binary or a script, and the application library, both inside the folder),
 * renames it to "versions/<version>", points "current" at it with one rename, writes "current.txt" and
 * "state.json" (temporary file and rename) and removes the staged files.
 *
 * A refusal leaves the installation as it was and records why beside the staged package
 * (`InstallFailure`), so that the application, started again, says so rather than handing the
 * same package over once more. With "--launchAfter" the installed version is started in either
 * case: only a regular file inside the version folder that "current" leads to, by its resolved
 * path. An application that did not end is left alone: nothing changes, nothing is recorded or
 * started beside it.
 *
 * Answers 0 when the update was installed, 1 when it was refused.
 */
int runUpdater(const UpdaterArguments &arguments, const UpdaterOptions &options);

} // namespace palvero::updater
