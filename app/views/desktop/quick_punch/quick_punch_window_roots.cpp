/*
 * Wraps a set of secondary window roots so that the quick-punch kind gets its own preparation and
 * root widget, while calls for other kinds pass through to the wrapped functions. Both returned
 * functions own what they need from `base`, so nothing refers to it once the call has returned.
 */
#include "views/desktop/quick_punch/quick_punch_window_roots.h"

#include "services/desktop/tray_subwindow_service.h"
#include "views/desktop/quick_punch/quick_punch_window_app.h"

#include <QtWidgets/QWidget>

namespace palvero {

namespace {

// A plain coroutine: its by-value parameters live in its frame, so `base` stays callable across
// the wait, while `context` is a reference and must outlive the task. Without a `base`, other
// kinds finish at once.
QCoro::Task<> prepareWindow(EngineContext &context, SecondaryWindowKind kind, quint16 port,
                            std::function<QCoro::Task<>(EngineContext &, SecondaryWindowKind)> base)
{
    if (kind == SecondaryWindowKind::QuickPunch) {
        auto initializing = TraySubwindowService::ensureInitialized(context, port);
        co_await initializing;
        co_return;
    }
    if (base) {
        auto preparing = base(context, kind);
        co_await preparing;
    }
}

} // namespace

SecondaryWindowRoots withQuickPunchWindow(SecondaryWindowRoots base, quint16 singleInstancePort)
{
    SecondaryWindowRoots roots;
    roots.prepare = [port = singleInstancePort, prepare = base.prepare](EngineContext &context,
                                                                        SecondaryWindowKind kind) {
        return prepareWindow(context, kind, port, prepare);
    };
    roots.createRoot = [create = std::move(base.createRoot)](EngineContext &context, SecondaryWindowKind kind,
                                                             const QString &arguments) -> QWidget * {
        if (kind == SecondaryWindowKind::QuickPunch)
            return new QuickPunchWindowApp(context, arguments);
        // Without a base function, other kinds get a null root.
        return create ? create(context, kind, arguments) : nullptr;
    };
    return roots;
}

} // namespace palvero
