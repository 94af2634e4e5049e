#pragma once

#include "toolkit/change_notifier.h"
#include "update/update_manifest.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <optional>

namespace palvero {

/**
 * The self-update state of the login page.
 *
 * Until the update service exists, every check finds no update: `runStartupUpdateCheck` keeps
 * `busy` for the check's wait and then clears it. `busy` is true from construction, so the
 * login waits for the first check. The login screen fills the two callbacks; they are kept for
 * the update service, which asks them when it offers or installs an update.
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

    explicit DesktopUpdateViewModel(Logger logger, std::chrono::milliseconds checkDelay = kCheckDelay,
                                    QObject *parent = nullptr);
    ~DesktopUpdateViewModel() override;

    bool busy() const { return _busy; }
    bool forced() const { return _forced; }
    qint64 receivedBytes() const { return _receivedBytes; }
    std::optional<qint64> totalBytes() const { return _totalBytes; }
    int generation() const { return _generation; }
    /// The channel of the current service; none before the first `recreateService`.
    const std::optional<QString> &channel() const { return _channel; }

    OptionalUpdatePrompt optionalUpdatePrompt;
    ForcedUpdateUi forcedUpdateUi;

    /// Starts a new generation for `channel` ("stable" or "beta"); results of older checks are
    /// dropped. No check starts here.
    void recreateService(const QString &channel);
    /// Completes when the check has ended.
    QCoro::Task<> runStartupUpdateCheck(bool allowDowngrade = false);
    void dispose();

protected:
    /// Sets the state the login page shows and notifies.
    void setProgress(bool busy, bool forced, qint64 receivedBytes, std::optional<qint64> totalBytes);

private:
    Logger _logger;
    std::chrono::milliseconds _checkDelay;
    std::optional<QString> _channel;
    int _generation = 0;
    bool _optionalOfferShown = false;
    bool _disposed = false;
    bool _busy = true;
    bool _forced = false;
    qint64 _receivedBytes = 0;
    std::optional<qint64> _totalBytes;
};

} // namespace palvero
