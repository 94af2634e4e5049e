/*
 * Asks for an hour and a minute in a dialog with one time field and two buttons. pick() creates
 * the dialog, lets DialogHost open it and waits for the result, then reads the field through
 * selectedTime() if the user accepted. Seconds are cut both when the field is filled and when it
 * is read.
 */
#include "toolkit/time_picker_dialog.h"

#include "toolkit/dialog_host.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

TimePickerDialog::TimePickerDialog(const QTime &initial, const QString &confirmText, const QString &cancelText,
                                   QWidget *parent)
    : QDialog(parent), _editor(new QTimeEdit(this))
{
    setObjectName(QStringLiteral("timePickerDialog"));
    _editor->setObjectName(QStringLiteral("timePickerEdit"));
    _editor->setDisplayFormat(QStringLiteral("HH:mm"));
    // Stepping up from 23 hours gives 00 instead of stopping.
    _editor->setWrapping(true);
    // An invalid initial time has hour -1, so the rebuilt time is invalid too; the edit ignores it
    // and stays at midnight.
    _editor->setTime(QTime(initial.hour(), initial.minute()));
    QFont large = _editor->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    _editor->setFont(large);
    _editor->setMinimumHeight(56);

    auto *confirm = new QPushButton(confirmText, this);
    confirm->setObjectName(QStringLiteral("timePickerConfirm"));
    confirm->setDefault(true);
    auto *cancel = new QPushButton(cancelText, this);
    cancel->setObjectName(QStringLiteral("timePickerCancel"));
    cancel->setFlat(true);
    // Buttons in a dialog are auto-default and become the default when focused; with that off,
    // confirm stays the default.
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(_editor);
    layout->addLayout(buttons);

    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QTime TimePickerDialog::selectedTime() const
{
    const QTime time = _editor->time();
    return QTime(time.hour(), time.minute());
}

QCoro::Task<std::optional<QTime>> TimePickerDialog::pick(QWidget *anchor, QTime initial, QString confirmText,
                                                         QString cancelText)
{
    // The dialog can be destroyed during the wait; QPointer then reads null and the answer is
    // none.
    QPointer dialog(new TimePickerDialog(initial, confirmText, cancelText));
    auto answering = DialogHost::openAndWait(anchor, dialog, true);
    const int result = co_await answering;
    // The host deletes the dialog later, so its choice is still readable here.
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->selectedTime();
}

} // namespace palvero
