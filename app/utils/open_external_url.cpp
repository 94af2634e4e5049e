#include "utils/open_external_url.h"

#include "global/engine_context.h"

#include <QtGui/QDesktopServices>

namespace palvero {

QCoro::Task<bool> openExternalUrl(EngineContext &context, QUrl uri)
{
    const QString text = QString::fromUtf8(uri.toEncoded()).trimmed();
    if (text.isEmpty())
        co_return false;
    const QUrl target = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    if (!target.isValid())
        co_return false;
    try {
        const auto &opener = context.urlOpener();
        co_return opener ? opener(target) : QDesktopServices::openUrl(target);
    } catch (...) { // never raises: a failing opener answers false like a refusing one; the caller tells the user
        co_return false;
    }
}

} // namespace palvero
