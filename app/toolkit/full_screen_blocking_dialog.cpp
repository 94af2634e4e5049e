/*
 * Keeps the content as large as the dialog and hands one result from `closeWith` to whoever waits
 * in `openAndWait`. The first result wins; the dialog is watched by a weak pointer while waiting,
 * as it may be deleted meanwhile.
 */
#include "toolkit/full_screen_blocking_dialog.h"

#include "toolkit/dialog_host.h"

namespace palvero {

FullScreenBlockingDialog::FullScreenBlockingDialog(QWidget *content, const QString &barrierLabel)
    : _content(content)
{
    setObjectName(QStringLiteral("fullScreenBlockingDialog"));
    setAccessibleName(barrierLabel);
    content->setParent(this);
    content->setGeometry(rect());
    // Changing a widget's parent hides it, so it has to be shown again.
    content->show();
}

FullScreenBlockingDialog *FullScreenBlockingDialog::open(QWidget *anchor, FullScreenBlockingDialog *dialog)
{
    DialogHost::openFullScreen(anchor, dialog);
    return dialog;
}

QCoro::Task<std::any> FullScreenBlockingDialog::openAndWait(QWidget *anchor, FullScreenBlockingDialog *dialog)
{
    QPointer<FullScreenBlockingDialog> guard(dialog);
    auto closing = DialogHost::openFullScreenAndWait(anchor, dialog);
    co_await closing;
    // The host deletes the dialog only one turn after `finished()`, so the result is still here.
    co_return guard ? guard->result() : std::any();
}

void FullScreenBlockingDialog::closeWith(std::any result)
{
    if (_finished)
        return;
    // Flag and result are set before `done`, whose `finished()` signal may lead straight to code
    // that reads them.
    _finished = true;
    _result = std::move(result);
    done(QDialog::Accepted);
}

void FullScreenBlockingDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (_content)
        _content->setGeometry(rect());
}

} // namespace palvero
