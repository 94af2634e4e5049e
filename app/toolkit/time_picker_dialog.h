#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QTime>
#include <QtWidgets/QDialog>

#include <optional>

class QTimeEdit;

namespace palvero {

/// Picks a time of day in hours and minutes (24-hour). Accepted means a time was chosen.
class TimePickerDialog final : public QDialog {
    Q_OBJECT
public:
    TimePickerDialog(const QTime &initial, const QString &confirmText, const QString &cancelText,
                     QWidget *parent = nullptr);

    /// The chosen hour and minute (seconds zero).
    QTime selectedTime() const;
    QTimeEdit *editor() const { return _editor; }

    /// Opens the picker over the window of `anchor` (a click beside it cancels); none when
    /// cancelled.
    static QCoro::Task<std::optional<QTime>> pick(QWidget *anchor, QTime initial, QString confirmText,
                                                  QString cancelText);

private:
    QTimeEdit *_editor;
};

} // namespace palvero
