/*
 * Opens a full-screen blocking dialog around content built by a factory, either returning the
 * dialog or awaiting its result, and closes it from any widget inside.
 */
#include "views/desktop/shared/full_screen_blocking.h"

#include "toolkit/full_screen_blocking_dialog.h"

#include <QtWidgets/QWidget>

namespace palvero {

namespace {

QString barrierLabel()
{
    return QStringLiteral("blocking");
}

} // namespace

FullScreenBlockingDialog *openFullScreenBlocking(QWidget *anchor, const std::function<QWidget *()> &makeContent)
{
    return FullScreenBlockingDialog::open(anchor, new FullScreenBlockingDialog(makeContent(), barrierLabel()));
}

QCoro::Task<std::any> showFullScreenBlockingDialog(QWidget *anchor, std::function<QWidget *()> makeContent)
{
    auto *dialog = new FullScreenBlockingDialog(makeContent(), barrierLabel());
    auto closing = FullScreenBlockingDialog::openAndWait(anchor, dialog);
    co_return co_await closing;
}

// The search starts at the given widget itself and climbs the parents, so with nested dialogs the
// innermost one closes. Null, or a widget outside such a dialog, does nothing.
void closeFullScreenBlocking(QWidget *inside, std::any result)
{
    for (QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<FullScreenBlockingDialog *>(w)) {
            dialog->closeWith(std::move(result));
            return;
        }
    }
}

} // namespace palvero
