/*
 * Lets the user choose one day within a range, in a dialog over the anchor's window. The
 * constructor sets up the calendar and gives it the focus, which `DialogHost` notes before it
 * reparents the dialog; `pick` opens it, suspends until it finishes and then reads the day from
 * the calendar. A cancelled or vanished dialog gives no date.
 */
#include "toolkit/date_picker_dialog.h"

#include "toolkit/dialog_host.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

DatePickerDialog::DatePickerDialog(const QDate &initial, const QDate &first, const QDate &last,
                                   const QString &confirmText, const QString &cancelText, QWidget *parent)
    : QDialog(parent), _calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("datePickerDialog"));
    _calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    _calendar->setGridVisible(false);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    _calendar->setDateRange(first, last);
    // Needs `first` not to be after `last`. With a range of 1 to 31 March, an initial 5 April
    // opens on 31 March.
    _calendar->setSelectedDate(std::clamp(initial, first, last));

    auto *confirm = new QPushButton(confirmText, this);
    confirm->setObjectName(QStringLiteral("datePickerConfirm"));
    confirm->setDefault(true);
    auto *cancel = new QPushButton(cancelText, this);
    cancel->setObjectName(QStringLiteral("datePickerCancel"));
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(_calendar);
    layout->addLayout(buttons);

    // The days are the field: arrow keys move the day as soon as the picker opens.
    _calendar->setFocus();

    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter or a double click on a day accepts at once; a single click only selects it.
    connect(_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

QDate DatePickerDialog::selectedDate() const
{
    return _calendar->selectedDate();
}

QCoro::Task<std::optional<QDate>> DatePickerDialog::pick(QWidget *anchor, QDate initial, QDate first, QDate last,
                                                         QString confirmText, QString cancelText)
{
    // Turns null if the dialog is destroyed during the wait, which is checked before the date is
    // read.
    QPointer dialog(new DatePickerDialog(initial, first, last, confirmText, cancelText));
    auto answering = DialogHost::openAndWait(anchor, dialog, true);
    const int result = co_await answering;
    // The host deletes the dialog later, so its choice is still readable here.
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->selectedDate();
}

} // namespace palvero
