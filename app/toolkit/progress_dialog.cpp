/*
 * Shows a spinner beside a wrapped message and stays until the program calls finish(). A QDialog
 * normally ends on Escape or a close request; here reject() does nothing and closeEvent() refuses
 * until finish() has set _finishing. Whoever opens one must therefore reach finish() on every
 * path, also after an error.
 */
#include "toolkit/progress_dialog.h"

#include "toolkit/dialog_host.h"
#include "toolkit/spinner.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace palvero {

ProgressDialog::ProgressDialog(const QString &message, QWidget *parent)
    : QDialog(parent), _spinner(new Spinner(this)), _message(new QLabel(message, this))
{
    setObjectName(QStringLiteral("progressDialog"));
    _message->setObjectName(QStringLiteral("progressDialogMessage"));
    _message->setWordWrap(true);
    _message->setMinimumWidth(200);
    _message->setMaximumWidth(360);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    layout->addWidget(_spinner);
    layout->addWidget(_message, 1);
}

ProgressDialog *ProgressDialog::showOver(QWidget *anchor, const QString &message)
{
    auto *dialog = new ProgressDialog(message);
    DialogHost::open(anchor, dialog, false);
    return dialog;
}

void ProgressDialog::setMessage(const QString &message)
{
    _message->setText(message);
}

QString ProgressDialog::message() const
{
    return _message->text();
}

void ProgressDialog::finish()
{
    // Set before accept(), so that a close event sent while the dialog ends is no longer ignored.
    _finishing = true;
    accept();
}

void ProgressDialog::reject()
{
    // Escape and the window's close request land here; only finish() ends the dialog.
}

void ProgressDialog::closeEvent(QCloseEvent *event)
{
    if (!_finishing)
        event->ignore();
}

} // namespace palvero
