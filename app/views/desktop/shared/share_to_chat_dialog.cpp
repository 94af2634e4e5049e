#include "views/desktop/shared/share_to_chat_dialog.h"

#include "l10n/app_localizations.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/dialog_host.h"

#include <QtWidgets/QWidget>

namespace palvero {

QCoro::Task<> showShareToChatDialog(QWidget *context, QUrl shareUrl, QUrl inAppUri,
                                    std::optional<mervane_shared::User>, std::optional<mervane_shared::Company>)
{
    // The screens inherit the engine's language as their locale.
    const AppLocalizations &texts = lookupAppLocalizations(resolveAppLocale(context->locale()));
    auto *dialog = new ConfirmDialog(texts.shareToChatTitle(),
                                     shareUrl.toString() + QLatin1Char('\n') + inAppUri.toString(),
                                     texts.shareToChatConfirm(), QString());
    dialog->setObjectName(QStringLiteral("shareToChatDialog"));
    auto closing = DialogHost::openAndWait(context, dialog, true);
    co_await closing;
}

} // namespace palvero
