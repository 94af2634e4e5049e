/*
 * Asks a yes-or-no question in a dialog laid over the anchor's window and gives the answer as a
 * coroutine result. The constructor builds the widgets and ties the buttons to accept and reject;
 * `ask` then passes the dialog to `DialogHost`, which owns it from there, and suspends until it
 * finishes. Any end other than acceptance, even the window going away, comes out as false.
 */
#include "toolkit/confirm_dialog.h"

#include "toolkit/dialog_host.h"
#include "toolkit/theme_colors_of.h"

#include <QCoro/QCoroSignal>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {
constexpr int kPadding = 24;
constexpr int kMaxTextWidth = 420;
} // namespace

ConfirmDialog::ConfirmDialog(const QString &title, const QString &message, const QString &confirmText,
                             const QString &cancelText, QWidget *parent)
    : QDialog(parent), _title(new QLabel(title, this)), _message(new QLabel(message, this)),
      _confirm(new QPushButton(confirmText, this)), _cancel(new QPushButton(cancelText, this))
{
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    _title->setObjectName(QStringLiteral("confirmDialogTitle"));
    _title->setProperty("styleRole", QStringLiteral("titleLarge"));
    _title->setWordWrap(true);
    // Hidden rather than left blank, so that an empty title takes neither a row nor spacing above
    // the message.
    _title->setVisible(!title.isEmpty());
    _message->setObjectName(QStringLiteral("confirmDialogMessage"));
    _message->setWordWrap(true);
    _message->setMaximumWidth(kMaxTextWidth);
    _message->setMinimumWidth(qMin(kMaxTextWidth, 280));
    _confirm->setObjectName(QStringLiteral("confirmButton"));
    // `DialogHost` takes an explicit default at once, so Enter confirms, and with no input field
    // here the focus starts on this button.
    _confirm->setDefault(true);
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    _cancel->setFlat(true);
    _cancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(16);
    layout->addWidget(_title);
    layout->addWidget(_message);
    layout->addLayout(buttons);

    connect(_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ConfirmDialog::setConfirmIcon(LineIcon icon)
{
    _confirm->setIcon(lineIcon(icon, themeColorsOf(this).onPrimary));
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget *anchor, QString title, QString message, QString confirmText,
                                     QString cancelText, std::optional<LineIcon> confirmIcon)
{
    auto *dialog = new ConfirmDialog(title, message, confirmText, cancelText);
    if (confirmIcon)
        dialog->setConfirmIcon(*confirmIcon);
    // The dialog is already open when this call returns; only its result is awaited.
    auto answering = DialogHost::openAndWait(anchor, dialog, true);
    const int result = co_await answering;
    // Only the number is used after resuming, since the host is about to delete the dialog.
    co_return result == QDialog::Accepted;
}

} // namespace palvero
