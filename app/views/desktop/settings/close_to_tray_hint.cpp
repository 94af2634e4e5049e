/*
 * Connects the tray service's close-to-tray question to a confirm dialog shown over the
 * application's root. The hidden anchor installs a callback in the service, and each call of it
 * starts `askCloseToTray`, which reads the texts and awaits the dialog.
 */
#include "views/desktop/settings/close_to_tray_hint.h"

#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "services/desktop/tray_service.h"
#include "toolkit/confirm_dialog.h"

#include <QtCore/QPointer>

namespace palvero {

namespace {

// Gives no value when the anchor or the context is already gone, which callers can tell from a
// false answer. Both are read before the wait only.
QCoro::Task<std::optional<bool>> askCloseToTray(QPointer<CloseToTrayHintAnchor> anchor, QPointer<EngineContext> context)
{
    if (!anchor || !context)
        co_return std::nullopt;
    const QString title = context->moduleText(QStringLiteral("tray.hint.title"));
    const QString text = context->moduleText(QStringLiteral("tray.hint.text"));
    const QString quit = context->moduleText(QStringLiteral("tray.hint.quit"));
    const QString ok = context->moduleText(QStringLiteral("tray.hint.ok"));
    auto asking = ConfirmDialog::ask(anchor->parentWidget(), title, text, quit, ok);
    const bool quitChosen = co_await asking;
    co_return quitChosen;
}

} // namespace

CloseToTrayHintAnchor::CloseToTrayHintAnchor(EngineContext &context, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("closeToTrayHintAnchor"));
    hide();
    MainAppProviders *providers = context.mainAppProviders();
    if (!providers)
        return;
    QPointer<CloseToTrayHintAnchor> self(this);
    QPointer<EngineContext> contextGuard(&context);
    // The callback stays in the service after the anchor is gone; the guarded pointers then turn a
    // call into an empty answer.
    providers->tray().closeToTrayHint = [self, contextGuard] { return askCloseToTray(self, contextGuard); };
}

} // namespace palvero
