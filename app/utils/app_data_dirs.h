#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QString>

#include <stdexcept>

namespace palvero {

/// Raised by `AppDataDirs::ensureCreated` when a folder cannot be made.
class AppDataDirsError : public std::runtime_error {
public:
    explicit AppDataDirsError(const std::string &what) : std::runtime_error(what) {}
};

/// The per-user application folder and the folders below it. Holds nothing: every answer is
/// computed anew from the environment, so a test that points "APPDATA" elsewhere is seen at once.
class AppDataDirs final {
public:
    /// "Palvero Works/Palvero Hub" below "APPDATA" when that is set and not empty, otherwise
    /// "Palvero Hub" below the platform's application-support folder. Not created here.
    QDir appRootDir() const;
    QDir configDir() const;
    QDir logsDir() const;
    QDir databasesDir() const;

    /// "shared_preferences.json" in the "config" folder.
    QString sharedPreferencesFile() const;
    /// "shared_preferences.json" in the application folder itself (the earlier layout).
    QString legacySharedPreferencesFile() const;

    /// Creates the application folder, "config", "logs" and "databases", in this order, with
    /// any missing parents, off the GUI thread. Throws `AppDataDirsError` on failure.
    QCoro::Task<> ensureCreated() const;
    /// The same, on the calling thread; empty on success, else the folder that could not be made.
    QString createNow() const;
};

/// The application folder and its folders are the user's alone (0700), as are the files in
/// them that hold personal data (0600): preferences, logs, databases. False when the mode
/// could not be set.
bool makeOwnerOnlyFolder(const QString &path);
bool makeOwnerOnlyFile(const QString &path);

} // namespace palvero
