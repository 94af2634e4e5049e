/*
 * Turns a reminder payload into the text arguments of the pop-up window and passes them to a
 * `PopupWindowCore`, which creates, reuses and shows the window. `maybeShowForAppointmentReminder`
 * is the path for reminders: it finds the main window's id, builds the arguments and drops the
 * reminder when either step gives nothing. The argument keys and value kinds have to match what
 * `TimetrackingAppointmentReminderPopupArgs::fromJson` reads, so the two must change together.
 */
#include "services/appointments/timetracking_appointment_reminder_popup_window_manager_io.h"

#include "engine/multi_window.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "global/windows_changed_listeners.h"
#include "services/appointments/popup_window_core.h"

#include <QtCore/QPointer>

namespace palvero {

namespace reminder_popup_manager_detail {

// More lenient than the reader on the window's side: a value that is not text is written out as
// JSON, so a company id of 42 becomes "42". Absent, null and blank values all come back empty,
// which lets the caller use one test for missing.
QString trimmedText(const Json &payload, const char *key)
{
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null())
        return {};
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>()).trimmed();
    return QString::fromStdString(found->dump()).trimmed();
}

} // namespace reminder_popup_manager_detail

namespace rpm = reminder_popup_manager_detail;

TimetrackingAppointmentReminderPopupWindowManager::TimetrackingAppointmentReminderPopupWindowManager(
    EngineContext &context, std::chrono::milliseconds showDelay, QObject *parent)
    : QObject(parent),
      _context(context),
      _core(new PopupWindowCore(context, QStringLiteral("Timetracking reminder popup showOrCreate failed: "),
                                showDelay, this))
{
    // Without the facility at this point there is no subscription; the core still checks the
    // listing itself before each use of the window.
    if (auto *windows = enginePlugin<engine::MultiWindow>(context)) {
        // The callback holds a guarded pointer, so a notification that comes after the core is
        // gone does nothing.
        QPointer<PopupWindowCore> core(_core);
        windows_changed::subscribe(*windows, this, [core] {
            if (core)
                core->syncWindowExistence();
        });
    }
}

TimetrackingAppointmentReminderPopupWindowManager::~TimetrackingAppointmentReminderPopupWindowManager() = default;

TimetrackingAppointmentReminderPopupWindowManager &
TimetrackingAppointmentReminderPopupWindowManager::instance(EngineContext &context)
{
    // Made with the default show delay of 30 ms and no QObject parent.
    return context.engineObject<TimetrackingAppointmentReminderPopupWindowManager>(
        [&context] { return new TimetrackingAppointmentReminderPopupWindowManager(context); });
}

std::optional<Json> TimetrackingAppointmentReminderPopupWindowManager::buildArguments(const Json &payload,
                                                                                     qint64 mainWindowId,
                                                                                     bool isDarkMode)
{
    if (!payload.is_object())
        return std::nullopt;
    const QString companyId = rpm::trimmedText(payload, "company_id");
    const QString appointmentId = rpm::trimmedText(payload, "appointment_id");
    const auto startsAt = payload.find("starts_at");
    // "start" is consulted only when "starts_at" is absent or null. A "starts_at" that is present
    // but blank does not fall back, and the payload is refused below.
    const QString start = rpm::trimmedText(payload, startsAt == payload.end() || startsAt->is_null() ? "start" : "starts_at");
    if (companyId.isEmpty() || appointmentId.isEmpty() || start.isEmpty())
        return std::nullopt;
    const QString title = rpm::trimmedText(payload, "title");

    Json arguments = Json::object();
    arguments["kind"] = kKind;
    // Written as text because the window's reader rejects a number here: id 1 travels as "1".
    arguments["mainWindowId"] = QString::number(mainWindowId).toStdString();
    arguments["companyId"] = companyId.toStdString();
    arguments["appointmentId"] = appointmentId.toStdString();
    arguments["startsAt"] = start.toStdString();
    // Copied as it is, whatever its kind; the reader accepts an end that is not text.
    if (const auto endsAt = payload.find("ends_at"); endsAt != payload.end() && !endsAt->is_null())
        arguments["endsAt"] = *endsAt;
    // A blank title is left out, and the reader then gives an empty one, so the pop-up line shows
    // just the time.
    if (!title.isEmpty())
        arguments["title"] = title.toStdString();
    arguments["isDarkMode"] = isDarkMode;
    return arguments;
}

QCoro::Task<> TimetrackingAppointmentReminderPopupWindowManager::maybeShowForAppointmentReminder(Json payload)
{
    qint64 mainWindowId = 0;
    try {
        auto *windows = enginePlugin<engine::MultiWindow>(_context);
        if (!windows)
            co_return;
        mainWindowId = windows->currentWindowId();
    } catch (...) { // no main window to name: the reminder is dropped
        co_return;
    }
    const std::optional<Json> arguments = buildArguments(payload, mainWindowId, _context.settings().isDarkMode());
    if (!arguments)
        co_return;
    auto showing = showOrCreate(QString::fromStdString(arguments->dump()));
    co_await showing;
}

QCoro::Task<> TimetrackingAppointmentReminderPopupWindowManager::showOrCreate(QString argumentText)
{
    // Not a coroutine itself: it hands back the core's task, and the core does the waiting and
    // error handling.
    return _core->showOrCreate(std::move(argumentText));
}

} // namespace palvero
