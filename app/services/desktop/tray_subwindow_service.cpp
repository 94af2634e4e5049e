#include "services/desktop/tray_subwindow_service.h"

#include "engine/tray.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "utils/single_instance.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>

namespace palvero {

TraySubwindowService::TraySubwindowService(EngineContext &context, quint16 singleInstancePort,
                                           std::chrono::milliseconds retryDelay)
    : _context(context), _port(singleInstancePort), _retryDelay(retryDelay)
{
}

QCoro::Task<> TraySubwindowService::ensureInitialized(EngineContext &context, quint16 singleInstancePort,
                                                      std::chrono::milliseconds retryDelay)
{
    TraySubwindowService &service = context.engineObject<TraySubwindowService>(
        [&] { return new TraySubwindowService(context, singleInstancePort, retryDelay); });
    if (service._initialized || service._initializing)
        co_return;
    co_await service._init();
}

QCoro::Task<> TraySubwindowService::_init()
{
    Mounted self(this);
    _initializing = true;
    const QList<engine::TrayMenuItem> menu{
        {QString::fromLatin1(kMenuShow), QStringLiteral("Öffnen"), false},
        {QString(), QString(), true},
        {QString::fromLatin1(kMenuQuit), QStringLiteral("Beenden"), false},
    };
    engine::Tray *tray = nullptr;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        tray = enginePlugin<engine::Tray>(_context);
        if (tray)
            break;
        if (attempt == 1)
            _context.log().warn(QStringLiteral("TraySubwindowService: setContextMenu missing plugin; retrying..."));
        if (attempt == kAttempts) {
            _context.log().warn(QStringLiteral("TraySubwindowService: setContextMenu still failing after retries: "
                                               "tray plug-in not registered"));
            break;
        }
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(_retryDelay);
        co_await wait;
        if (!self)
            co_return;
    }
    if (tray) {
        tray->setMenu(menu);
        tray->setMenuListener([self](const QString &key) {
            if (self)
                self->onTrayMenuItemClick(key);
        });
        tray->setMouseListener([self](engine::Tray::MouseEvent event) {
            if (self && event == engine::Tray::MouseEvent::rightMouseUp)
                self->onTrayIconRightMouseUp();
        });
    }
    _context.log().info(QStringLiteral("TraySubwindowService initialized"));
    _initializing = false;
    _initialized = true;
}

void TraySubwindowService::onTrayIconRightMouseUp()
{
    if (auto *tray = enginePlugin<engine::Tray>(_context))
        tray->popUpMenu();
}

void TraySubwindowService::onTrayMenuItemClick(const QString &key)
{
    if (key == QLatin1String(kMenuShow)) {
        fireAndForget(SingleInstance::activateExisting(_context, _port), _context.log(),
                      QStringLiteral("Activating the main window failed"));
        return;
    }
    // All windows share one process: the main instance's orderly exit ends this window too, so
    // the window does not end the process itself and cut that exit short.
    if (key == QLatin1String(kMenuQuit))
        fireAndForget(SingleInstance::requestExit(_context, _port), _context.log(),
                      QStringLiteral("Asking the main window to exit failed"));
}

} // namespace palvero
