#include "viewmodels/update/desktop_update_view_model.h"

#include "toolkit/mounted.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>

namespace palvero {

DesktopUpdateViewModel::DesktopUpdateViewModel(Logger logger, std::chrono::milliseconds checkDelay, QObject *parent)
    : ChangeNotifier(parent), _logger(std::move(logger)), _checkDelay(checkDelay)
{
}

DesktopUpdateViewModel::~DesktopUpdateViewModel() = default;

void DesktopUpdateViewModel::recreateService(const QString &channel)
{
    ++_generation;
    _optionalOfferShown = false;
    _channel = channel;
}

QCoro::Task<> DesktopUpdateViewModel::runStartupUpdateCheck(bool allowDowngrade)
{
    Q_UNUSED(allowDowngrade);
    const int generation = _generation;
    if (!_channel)
        co_return;
    setProgress(true, false, 0, std::nullopt);
    Mounted self(this);
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(_checkDelay);
    co_await wait;
    if (!self || _generation != generation)
        co_return;
    // No update service yet: the check finds no update.
    setProgress(false, false, _receivedBytes, _totalBytes);
}

void DesktopUpdateViewModel::setProgress(bool busy, bool forced, qint64 receivedBytes,
                                         std::optional<qint64> totalBytes)
{
    _busy = busy;
    _forced = forced;
    _receivedBytes = receivedBytes;
    _totalBytes = totalBytes;
    if (!_disposed)
        notifyListeners();
}

void DesktopUpdateViewModel::dispose()
{
    _disposed = true;
    _channel.reset();
    ++_generation;
}

} // namespace palvero
