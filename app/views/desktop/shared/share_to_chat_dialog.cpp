#include "views/desktop/shared/share_to_chat_dialog.h"

#include "toolkit/confirm_dialog.h"
#include "toolkit/dialog_host.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QPointer>

namespace palvero {

QCoro::Task<> showShareToChatDialog(QWidget *context, QUrl shareUrl, QUrl inAppUri,
                                    std::optional<mervane_shared::User>, std::optional<mervane_shared::Company>)
{
    auto *dialog = new ConfirmDialog(QStringLiteral("Teilen"),
                                     shareUrl.toString() + QLatin1Char('\n') + inAppUri.toString(),
                                     QStringLiteral("OK"), QString());
    dialog->setObjectName(QStringLiteral("shareToChatDialog"));
    auto closing = DialogHost::openAndWait(context, dialog, true);
    co_await closing;
}

} // namespace palvero
