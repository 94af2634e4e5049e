#include "toolkit/date_picker_dialog.h"

#include "toolkit/dialog_host.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

DatePickerDialog::DatePickerDialog(QDate initial, const QString &confirmText, const QString &cancelText,
                                   QWidget *parent)
    : QDialog(parent), _calendar(new QCalendarWidget(this))
{
    setObjectName(QStringLiteral("datePickerDialog"));
    _calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    _calendar->setGridVisible(false);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    if (initial.isValid())
        _calendar->setSelectedDate(initial);
    auto *confirm = new QPushButton(confirmText, this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setDefault(true);
    auto *cancel = new QPushButton(cancelText, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(_calendar);
    layout->addLayout(buttons);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

QDate DatePickerDialog::selectedDate() const
{
    return _calendar->selectedDate();
}

QCoro::Task<std::optional<QDate>> DatePickerDialog::pick(QWidget *anchor, QDate initial, QString confirmText,
                                                         QString cancelText)
{
    auto *dialog = new DatePickerDialog(initial, confirmText, cancelText);
    QPointer<DatePickerDialog> guard(dialog);
    auto answering = DialogHost::openAndWait(anchor, dialog, true);
    const int result = co_await answering;
    // The host deletes the dialog one turn after it finished, so the choice is still readable.
    if (result != QDialog::Accepted || !guard)
        co_return std::nullopt;
    co_return guard->selectedDate();
}

} // namespace palvero
