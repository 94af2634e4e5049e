#pragma once

#include "services/appointments/timetracking_appointment_reminder_popup_args.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace palvero {

class ElidedLabel;
class EngineContext;

/// The root of the reminder pop-up's own engine: one card with the heading, the appointment's
/// title and start time, and a close button. A click on the card asks the main window to open
/// that day and hides the pop-up; it is only ever hidden, never closed, so it can be reused.
class TimetrackingAppointmentReminderPopupWindowApp final : public QWidget {
    Q_OBJECT
public:
    TimetrackingAppointmentReminderPopupWindowApp(EngineContext &context, QString initialArguments,
                                                  QWidget *parent = nullptr);

    /// The compact card the window is given: a heading, two lines of detail.
    static constexpr QSize kSize{360, 96};

    const std::optional<TimetrackingAppointmentReminderPopupArgs> &arguments() const { return _args; }
    QSize sizeHint() const override { return kSize; }
    /// Applies an argument text; anything not decoding to valid arguments is ignored.
    void applyArgsString(const QString &text);
    QCoro::Task<> openAppointmentsDay();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> initWindow();
    void sync();
    /// Compact, in the bottom right corner of the screen, above the other windows.
    void placeWindow(qint64 ownWindowId);
    void bringToFront();
    void hideWindow();

    EngineContext &_context;
    QString _initialArguments;
    std::optional<TimetrackingAppointmentReminderPopupArgs> _args;
    bool _firstBuildLogged = false;
    QWidget *_card = nullptr;
    QLabel *_icon = nullptr;
    ElidedLabel *_heading = nullptr;
    ElidedLabel *_detail = nullptr;
    QToolButton *_close = nullptr;
};

} // namespace palvero
