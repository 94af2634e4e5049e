#pragma once

#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <optional>

namespace palvero {

class EngineContext;
class PopupWindowCore;

/// The main engine's one reminder pop-up: turns a reminder payload into the window's arguments
/// and shows it, reusing the window for every later reminder.
class TimetrackingAppointmentReminderPopupWindowManager final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kKind = "timetracking_appointment_reminder_popup";

    explicit TimetrackingAppointmentReminderPopupWindowManager(
        EngineContext &context, std::chrono::milliseconds showDelay = std::chrono::milliseconds(30),
        QObject *parent = nullptr);
    ~TimetrackingAppointmentReminderPopupWindowManager() override;

    /// The engine's manager, made on first use.
    static TimetrackingAppointmentReminderPopupWindowManager &instance(EngineContext &context);

    /// The window's arguments for a payload ("starts_at", else "start"); none when company,
    /// appointment or start is missing.
    static std::optional<Json> buildArguments(const Json &payload, qint64 mainWindowId, bool isDarkMode);

    /// Drops a payload without company, appointment or start, and any when the main window cannot
    /// be named; never fails.
    QCoro::Task<> maybeShowForAppointmentReminder(Json payload);
    QCoro::Task<> showOrCreate(QString argumentText);

    PopupWindowCore &core() { return *_core; }

private:
    EngineContext &_context;
    PopupWindowCore *_core;
};

} // namespace palvero
