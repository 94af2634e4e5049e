/*
 * Shows a small dialog with a time field and turns its answer into an optional: confirming gives
 * the time in the field, and any other way of closing gives none.
 */
#include "views/desktop/plantrail/plantrail_time_picker.h"

#include "toolkit/dialog_host.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

class TimePickerDialog final : public QDialog {
public:
    TimePickerDialog(QTime initial, const QString &confirmText, const QString &cancelText)
        : _edit(new QTimeEdit(initial, this))
    {
        setObjectName(QStringLiteral("timePickerDialog"));
        _edit->setObjectName(QStringLiteral("timePickerEdit"));
        // Hours run from 00 to 23 with leading zeros, so five past nine in the evening reads
        // 21:05. Seconds have no section and cannot be edited.
        _edit->setDisplayFormat(QStringLiteral("HH:mm"));
        auto *confirm = new QPushButton(confirmText, this);
        confirm->setObjectName(QStringLiteral("timePickerConfirm"));
        // The default button answers the Enter key.
        confirm->setDefault(true);
        auto *cancel = new QPushButton(cancelText, this);
        cancel->setObjectName(QStringLiteral("timePickerCancel"));
        cancel->setFlat(true);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(_edit);
        layout->addLayout(buttons);
        connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QTime time() const { return _edit->time(); }

private:
    QTimeEdit *_edit;
};

} // namespace

QCoro::Task<std::optional<QTime>> pickTime(QWidget *anchor, QTime initial, QString confirmText,
                                           QString cancelText)
{
    // The pointer turns null by itself if the dialog is destroyed while the coroutine waits.
    QPointer dialog(new TimePickerDialog(initial, confirmText, cancelText));
    auto answering = DialogHost::openAndWait(anchor, dialog, true);
    const int result = co_await answering;
    // An accepted result is not enough: the time is read from the dialog's field, so the dialog
    // must still exist.
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->time();
}

} // namespace palvero
