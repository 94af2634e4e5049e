/*
 * Runs an update from a delayed check through the download to the start of the updater, as a chain
 * of coroutines. A service has to be created first; each check then takes along that service and
 * the current generation number. Replacing the service or disposing raises the number, and a step
 * resuming after a wait gives up when its own no longer holds. The progress fields drive the
 * blocked login, so a check that ends without an installation has to put them back to idle.
 */
#include "viewmodels/update/desktop_update_view_model.h"

#include "toolkit/mounted.h"
#include "toolkit/next_signal.h"
#include "update/update_service.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace palvero {

DesktopUpdateViewModel::DesktopUpdateViewModel(Logger logger, ServiceFactory serviceFactory,
                                               std::chrono::milliseconds checkDelay, QObject *parent)
    : ChangeNotifier(parent), _logger(std::move(logger)), _serviceFactory(std::move(serviceFactory)),
      _checkDelay(checkDelay)
{
}

DesktopUpdateViewModel::~DesktopUpdateViewModel()
{
    // dispose() empties the pointer, so a service it has already ended isn't ended again here.
    if (_service)
        _service->dispose();
}

void DesktopUpdateViewModel::log(const QString &message) const
{
    if (_logger)
        _logger(message);
}

void DesktopUpdateViewModel::recreateService(const QString &channel)
{
    // Raised before the old service is disposed, so a check still running on it already counts as
    // outdated.
    ++_generation;
    _optionalOfferShown = false;
    if (_service)
        _service->dispose();
    // Without a factory the service is null, and a startup check then returns before it changes
    // any state.
    _service = _serviceFactory ? _serviceFactory(channel, _logger) : nullptr;
    _channel = channel;
}

void DesktopUpdateViewModel::setProgress(bool busy, bool forced, qint64 receivedBytes, std::optional<qint64> totalBytes)
{
    _busy = busy;
    _forced = forced;
    _receivedBytes = receivedBytes;
    _totalBytes = totalBytes;
    // After dispose() the fields may still be written, but listeners no longer hear of it.
    if (!_disposed)
        notifyListeners();
}

void DesktopUpdateViewModel::setChecking(bool checking)
{
    _checking = checking;
    if (!_disposed)
        notifyListeners();
}

void DesktopUpdateViewModel::setInstallFailure(const QString &reason)
{
    // Reason and checking flag are set before setProgress, whose single notification then shows
    // them together with the idle progress.
    _installFailure = reason;
    _checking = false;
    setProgress(false, false, 0, std::nullopt);
}

void DesktopUpdateViewModel::settleIdle(int generation)
{
    // An outdated check must not clear the busy state that a newer one has set.
    if (!holds(generation))
        return;
    _checking = false;
    setProgress(false, false, 0, std::nullopt);
}

QCoro::Task<> DesktopUpdateViewModel::runStartupUpdateCheck(bool allowDowngrade)
{
    const int generation = _generation;
    // The local shared pointer keeps the service alive across the waits, even when
    // recreateService() or dispose() lets go of the member meanwhile.
    const std::shared_ptr<UpdateService> service = _service;
    if (!service)
        co_return;
    // The logger outlives this object: failures that end after it are still logged.
    const Logger logger = _logger;
    _checking = true;
    _installFailure.reset();
    setProgress(true, false, 0, std::nullopt);
    Mounted self(this);
    QString failure;
    try {
        // The timer is this object's: when it goes first, the wait still ends and the check with it.
        QPointer<QTimer> wait = new QTimer(this);
        wait->setSingleShot(true);
        wait->start(_checkDelay);
        const auto elapsed = co_await NextSignal(wait.data(), &QTimer::timeout);
        // Deleted before the checks so that the early return frees the timer too; if its owner
        // went first, the QPointer is null and the delete does nothing.
        delete wait.data();
        // Leaves without settling: the state is gone or belongs to a newer check.
        if (!elapsed || !self || !holds(generation))
            co_return;
        auto checking = service->checkForcedUpdateRequirement(allowDowngrade);
        ForcedUpdateCheckResult result = co_await checking;
        if (!self || !holds(generation))
            co_return;
        _checking = false;
        if (!result.updateAvailable) {
            setProgress(false, false, 0, std::nullopt);
            co_return;
        }
        // Handed over once already and refused: said, not repeated.
        if (result.refusedInstall) {
            setInstallFailure(*result.refusedInstall);
            co_return;
        }
        // Only the forced flag changes here; busy and the byte counts are passed back as they
        // stand.
        setProgress(_busy, result.manifest.payload.forced, _receivedBytes, _totalBytes);
        if (result.manifest.payload.forced) {
            // A forced update skips the question to the user and is installed silently.
            auto installing = _downloadWithProgressAndInstall(generation, service, std::move(result.manifest),
                                                              std::move(result.rawText), true);
            co_await installing;
            co_return;
        }
        if (_optionalOfferShown) {
            // Offered once per service; the login must not stay blocked by a second check.
            setProgress(false, false, 0, std::nullopt);
            co_return;
        }
        // Set before the question is awaited, so a second check during an open prompt doesn't ask
        // again.
        _optionalOfferShown = true;
        std::optional<bool> answer;
        if (optionalUpdatePrompt) {
            auto asking = optionalUpdatePrompt(result.manifest);
            answer = co_await asking;
        }
        if (!self || !holds(generation))
            co_return;
        // An empty answer differs from true as well, so a missing prompt counts as postponed.
        if (answer != true) {
            log(QStringLiteral("Update decision: postponed by user."));
            setProgress(false, false, 0, std::nullopt);
            co_return;
        }
        auto installing = _downloadWithProgressAndInstall(generation, service, std::move(result.manifest),
                                                          std::move(result.rawText), false);
        co_await installing;
        co_return;
    } catch (const std::exception &error) {
        // Failures of the check, the prompt and the updater start arrive here; those of the
        // download are caught where it is awaited.
        failure = QString::fromUtf8(error.what());
    }
    // Uses the copied logger, as log() would read a member of an object that may be gone.
    if (logger)
        logger(QStringLiteral("Startup update check failed: ") + failure);
    if (self)
        settleIdle(generation);
}

QCoro::Task<> DesktopUpdateViewModel::_downloadWithProgressAndInstall(int generation,
                                                                      std::shared_ptr<UpdateService> service,
                                                                      UpdateManifest manifest, QString rawText,
                                                                      bool silent)
{
    if (!service) {
        log(QStringLiteral("Update service not available; cannot download update."));
        co_return;
    }
    // The flag is read now because the manifest is moved into the service below.
    setProgress(true, manifest.payload.forced, 0, std::nullopt);
    const Logger logger = _logger;
    Mounted self(this);
    QPointer<DesktopUpdateViewModel> guard(this);
    // The service may report after this object is gone or its generation has passed; the guard and
    // the number make such reports do nothing. The forced flag is passed on unchanged.
    const auto progress = [guard, generation](qint64 received, std::optional<qint64> total) {
        if (guard && guard->holds(generation))
            guard->setProgress(true, guard->_forced, received, total);
    };
    std::optional<StagedUpdate> staged;
    QString failure;
    try {
        auto staging = service->stageUpdate(std::move(manifest), std::move(rawText), progress);
        staged = co_await staging;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Empty only after an exception. A failed download is logged and settles to idle, without an
    // install failure for the user.
    if (!staged) {
        if (logger)
            logger(QStringLiteral("Update download failed: ") + failure);
        if (self)
            settleIdle(generation);
        co_return;
    }
    if (!self || !holds(generation))
        co_return;
    // Decided from the staged manifest, since the parameter has been moved from.
    if (staged->manifest.payload.forced) {
        auto ready = _onForcedUpdateReady(generation, std::move(service), std::move(*staged));
        co_await ready;
    } else {
        auto installing = _installStagedUpdate(generation, std::move(service), std::move(*staged), silent);
        co_await installing;
    }
}

QCoro::Task<> DesktopUpdateViewModel::_onForcedUpdateReady(int generation, std::shared_ptr<UpdateService> service,
                                                           StagedUpdate staged)
{
    // The view is awaited to its end before the installation starts, and the generation is checked
    // again in between, as the service may have been replaced while it was showing.
    log(QStringLiteral("Update decision: forced update required."));
    Mounted self(this);
    if (forcedUpdateUi) {
        try {
            auto showing = forcedUpdateUi();
            co_await showing;
        } catch (...) { // the blocking view is a courtesy: the mandatory installation goes on without it
        }
        if (!self || !holds(generation))
            co_return;
    }
    // Always silent: the silent flag of the download step has no effect on a forced update.
    auto installing = _installStagedUpdate(generation, std::move(service), std::move(staged), true);
    co_await installing;
}

QCoro::Task<> DesktopUpdateViewModel::_installStagedUpdate(int generation, std::shared_ptr<UpdateService> service,
                                                           StagedUpdate staged, bool silent)
{
    if (!service) {
        log(QStringLiteral("Update service not available; cannot launch updater."));
        co_return;
    }
    log(QStringLiteral("Starting updater with parameters..."));
    Mounted self(this);
    // The staged update is a parameter held in the coroutine's frame, so its manifest and files
    // last through the wait.
    auto installing = service->installWithUpdater(staged.manifest, silent, staged.manifestFile, staged.packageFile);
    // After a successful start nothing is reset: busy stays set while the updater takes over. A
    // failed start shows the service's status message, or an empty reason when it has none.
    const bool started = co_await installing;
    // A start that failed would otherwise leave the login blocked behind `busy` and `forced`.
    if (!started && self && holds(generation))
        setInstallFailure(service->status().message.value_or(QString()));
}

// Ends the service, silences notifications and outdates running checks. A later call finds no
// service and only raises the number again.
void DesktopUpdateViewModel::dispose()
{
    if (_service)
        _service->dispose();
    _service.reset();
    _disposed = true;
    ++_generation;
}

} // namespace palvero
