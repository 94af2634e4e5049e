#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtWidgets/QDialog>

#include <optional>

class QCalendarWidget;

namespace palvero {

/// A month calendar with confirming and cancelling buttons; accepted with the chosen day.
class DatePickerDialog final : public QDialog {
    Q_OBJECT
public:
    DatePickerDialog(QDate initial, const QString &confirmText, const QString &cancelText, QWidget *parent = nullptr);

    QDate selectedDate() const;

    /// Opens it over the window of `anchor` (a click beside it cancels); none when cancelled.
    static QCoro::Task<std::optional<QDate>> pick(QWidget *anchor, QDate initial, QString confirmText,
                                                  QString cancelText);

private:
    QCalendarWidget *_calendar;
};

} // namespace palvero
