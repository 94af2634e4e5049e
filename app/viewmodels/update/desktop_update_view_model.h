#pragma once

#include "toolkit/change_notifier.h"
#include "update/update_manifest.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class UpdateService;
struct StagedUpdate;

/**
 * The self-update state of the login page: owns the update service of the chosen channel, runs
 * the start-up check, asks about an optional update, downloads with progress and hands the
 * package to installation (a mandatory one behind the login screen's blocking view).
 *
 * `busy` is true from construction until the first check ends, so the automatic and the manual
 * sign-in wait for it; a check that hangs ends at its own time limit. Every
 * `recreateService` starts a new generation: work of an older one may still finish, but changes
 * nothing here. A service's download outlives its replacement (the work holds the service), so
 * two services never share one progress.
 */
class DesktopUpdateViewModel : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCheckDelay{1'000};

    using Logger = std::function<void(const QString &)>;
    /// Answers true (install now), false or none.
    using OptionalUpdatePrompt = std::function<QCoro::Task<std::optional<bool>>(UpdateManifest)>;
    /// Completes once the blocking view of a mandatory update is shown.
    using ForcedUpdateUi = std::function<QCoro::Task<>()>;
    /// Makes the service of a channel; none leaves the view model without one.
    using ServiceFactory = std::function<std::shared_ptr<UpdateService>(const QString &channel, Logger logger)>;

    explicit DesktopUpdateViewModel(Logger logger, ServiceFactory serviceFactory = {},
                                    std::chrono::milliseconds checkDelay = kCheckDelay, QObject *parent = nullptr);
    ~DesktopUpdateViewModel() override;

    bool busy() const { return _busy; }
    bool forced() const { return _forced; }
    qint64 receivedBytes() const { return _receivedBytes; }
    std::optional<qint64> totalBytes() const { return _totalBytes; }
    /// The manifest is being asked for: from construction and from the start of every check
    /// until it has answered.
    bool checking() const { return _checking; }
    /// Why the last update was not installed (the updater refused the package or did not
    /// start); cleared when a check starts.
    const std::optional<QString> &installFailure() const { return _installFailure; }
    int generation() const { return _generation; }
    bool optionalOfferShown() const { return _optionalOfferShown; }
    /// The channel of the current service; none before the first `recreateService`.
    const std::optional<QString> &channel() const { return _channel; }
    UpdateService *service() const { return _service.get(); }

    OptionalUpdatePrompt optionalUpdatePrompt;
    ForcedUpdateUi forcedUpdateUi;

    /// Starts a new generation with a new service for `channel`; no check starts here.
    void recreateService(const QString &channel);
    /// The start-up check: completes when the check, the offer and any download and
    /// installation start have ended. Never throws; failures are logged.
    QCoro::Task<> runStartupUpdateCheck(bool allowDowngrade = false);
    void dispose();

protected:
    /// Sets the state the login page shows and notifies.
    void setProgress(bool busy, bool forced, qint64 receivedBytes, std::optional<qint64> totalBytes);
    /// Whether the manifest is still being asked for; notifies.
    void setChecking(bool checking);
    /// Ends the check phase with a failed installation, idle, and notifies.
    void setInstallFailure(const QString &reason);

private:
    QCoro::Task<> _downloadWithProgressAndInstall(int generation, std::shared_ptr<UpdateService> service,
                                                  UpdateManifest manifest, QString rawText, bool silent);
    QCoro::Task<> _installStagedUpdate(int generation, std::shared_ptr<UpdateService> service, StagedUpdate staged,
                                       bool silent);
    QCoro::Task<> _onForcedUpdateReady(int generation, std::shared_ptr<UpdateService> service, StagedUpdate staged);
    void log(const QString &message) const;
    bool holds(int generation) const { return !_disposed && _generation == generation; }
    void settleIdle(int generation);

    Logger _logger;
    ServiceFactory _serviceFactory;
    std::chrono::milliseconds _checkDelay;
    std::shared_ptr<UpdateService> _service;
    std::optional<QString> _channel;
    int _generation = 0;
    bool _optionalOfferShown = false;
    bool _disposed = false;
    bool _busy = true;
    bool _checking = true;
    bool _forced = false;
    qint64 _receivedBytes = 0;
    std::optional<qint64> _totalBytes;
    std::optional<QString> _installFailure;
};

} // namespace palvero
