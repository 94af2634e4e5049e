#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtWidgets/QDialog>

#include <optional>

class QCalendarWidget;

namespace palvero {

/// A month calendar to pick one day between two bounds. Accepted means a day was chosen.
class DatePickerDialog final : public QDialog {
    Q_OBJECT
public:
    /// `initial` is moved into the bounds.
    DatePickerDialog(const QDate &initial, const QDate &first, const QDate &last, const QString &confirmText,
                     const QString &cancelText, QWidget *parent = nullptr);

    QDate selectedDate() const;
    QCalendarWidget *calendar() const { return _calendar; }

    /// Opens the picker over the window of `anchor` (a click beside it cancels); none when
    /// cancelled.
    static QCoro::Task<std::optional<QDate>> pick(QWidget *anchor, QDate initial, QDate first, QDate last,
                                                  QString confirmText, QString cancelText);

private:
    QCalendarWidget *_calendar;
};

} // namespace palvero
