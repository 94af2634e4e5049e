#pragma once

#include "update/update_config.h"
#include "update/update_limits.h"
#include "update/update_manifest.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;

namespace palvero {

class AppShutdown;
class EngineContext;

enum class UpdatePhase { idle, checking, downloading, verifying, readyToInstall, installing, failed };

/// What the service is doing; informational, shown nowhere.
struct UpdateStatus {
    UpdatePhase phase = UpdatePhase::idle;
    std::optional<QString> message;
    std::optional<UpdateManifest> manifest;
    std::optional<QString> packageFile;
    std::optional<QString> manifestFile;
};

struct ForcedUpdateCheckResult {
    UpdateManifest manifest;
    bool updateAvailable = false;
    /// The reply's body as decoded; the staged copy for the updater is this text.
    QString rawText;
    /// Set when the updater already refused this very package, or cannot install its format,
    /// with the reason: it is neither fetched nor handed over.
    std::optional<QString> refusedInstall;
};

struct StagedUpdate {
    UpdateManifest manifest;
    QString packageFile;
    QString manifestFile;
};

/**
 * One self-update of one release channel: fetches and accepts the channel's signed manifest,
 * decides whether it offers an update, downloads the package into the user's private "updates"
 * folder with progress, checks its digest, and hands it to the updater program of the
 * installation, after which the application ends. Every step is logged to the logger and to
 * "palvero-hub-update.log" in the "updates" folder. Failures of the check and the staging are
 * raised as `UpdateError`; a failed installation start is logged and returned.
 */
class UpdateService final : public QObject {
    Q_OBJECT
public:
    static constexpr auto kApplicationId = "palvero-hub";
    static constexpr std::chrono::milliseconds kManifestTimeout{15'000};
    static constexpr std::chrono::milliseconds kPackageStallTimeout{30'000};
    static constexpr qint64 kMaxPackageBytes = palvero::kMaxPackageBytes;

    using Logger = std::function<void(const QString &)>;
    using Progress = std::function<void(qint64 received, std::optional<qint64> total)>;
    /// Starts a program detached with an argument list (no shell), its output appended to
    /// `logFile`; false with the reason in `error` when it did not start.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments,
                                        const QString &workingDirectory, const QString &logFile, QString *error)>;

    struct Options {
        /// Asked at every check, so that a change of the environment is followed.
        std::function<UpdateSource()> source = [] { return UpdateSource::production(); };
        /// The build's release version; none leaves the installation's "current.txt" to say.
        std::optional<QString> buildVersion;
        /// The private folder of packages, staged manifests and logs.
        QString stagingRoot;
        /// The running program, whose layout receives the update.
        QString executablePath;
        qint64 processId = 0;
        std::chrono::milliseconds manifestTimeout = kManifestTimeout;
        std::chrono::milliseconds packageStallTimeout = kPackageStallTimeout;
        qint64 maxPackageBytes = kMaxPackageBytes;
        Launcher launcher;
        /// Asked for the orderly exit once the updater runs; required.
        AppShutdown *shutdown = nullptr;
    };

    /// The options of the running application in this engine.
    static Options optionsFor(EngineContext &context);
    /// The detached start through QProcess.
    static bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                              const QString &logFile, QString *error);

    static std::shared_ptr<UpdateService> forChannel(const QString &channel, Logger logger, Options options);
    ~UpdateService() override;

    const QString &channel() const { return _channel; }
    const UpdateStatus &status() const { return _status; }
    QString logFilePath() const;

    QCoro::Task<ForcedUpdateCheckResult> checkForcedUpdateRequirement(bool allowDowngrade);
    QCoro::Task<StagedUpdate> stageUpdate(UpdateManifest manifest, QString rawText, Progress progress);
    /// Starts the updater and ends the application: answers true then (a test's replaced exit
    /// returns). False when the updater did not start; the failure is logged and in the status.
    QCoro::Task<bool> installWithUpdater(UpdateManifest manifest, bool silent, QString manifestFile, QString packageFile);
    /// Stops the status notifications.
    void dispose();

    /// Greater than 0 when `first` is newer; see the comparison rules in the .cpp.
    static int compareVersions(const QString &first, const QString &second);
    /// "zip", "tar.gz" ("tar.gz" and "tgz"), "msi", else "bin".
    static QString extensionForFormat(const QString &format);

Q_SIGNALS:
    void statusChanged();

private:
    UpdateService(QString channel, Logger logger, Options options);

    std::optional<QString> currentVersionGuess() const;
    QString stagingPathForVersion(const QString &version) const;
    /// The same folder, made private (with missing parents).
    QString stagingDirForVersion(const QString &version) const;
    /// Answers the digest of what it wrote, taken as the bytes arrived.
    QCoro::Task<QString> downloadToFile(QNetworkAccessManager &network, QUrl url, QString path, Progress progress);
    QCoro::Task<> reverifyStaged(const UpdateManifest &manifest, const QString &manifestFile,
                                 const QString &packageFile, const QByteArray &publicKey);
    void setStatus(UpdateStatus status);
    void log(const QString &message);

    QString _channel;
    Logger _logger;
    Options _options;
    UpdateStatus _status;
    std::unique_ptr<QFile> _logFile;
    bool _logFileTried = false;
    bool _disposed = false;
    /// The key the accepted manifest verified with, handed to the updater.
    QByteArray _acceptedKey;
};

} // namespace palvero
