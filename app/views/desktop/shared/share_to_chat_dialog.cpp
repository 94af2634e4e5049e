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
    QPointer<QDialog> guard(dialog);
    DialogHost::open(context, dialog, true);
    if (!guard)
        co_return;
    auto closing = qCoro(dialog, &QDialog::finished);
    co_await closing;
}

} // namespace palvero
