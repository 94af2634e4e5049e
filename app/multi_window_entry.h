#pragma once

#include "engine/multi_window.h"
#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace palvero {

class EngineContext;

/// The secondary windows that an engine can run instead of the main application.
enum class SecondaryWindowKind { QuickPunch, MessengerMessagePopup, TimetrackingAppointmentReminderPopup };

/// The "kind" text of the window arguments; none for any other text.
std::optional<SecondaryWindowKind> secondaryWindowKindFromText(const QString &kind);
QString secondaryWindowKindText(SecondaryWindowKind kind);
/// "QuickPunchWindowApp" and the like.
QString secondaryWindowRootName(SecondaryWindowKind kind);

/// The role the dispatch gave an engine.
struct SecondaryWindowDecision {
    /// False: the engine is the main application and goes on with its start-up.
    bool isSecondaryWindow = false;
    /// The root to start; none when a secondary engine starts nothing.
    std::optional<SecondaryWindowKind> kind;
    /// The window's argument text, handed to the root unchanged.
    QString argumentText;
};

/// The argument text of the current engine's window, trimmed; none when it is empty or the
/// window facility cannot be reached.
std::optional<QString> tryGetCurrentEngineArguments(EngineContext &context);

/// Decides from the entry-point arguments (and else the window's own arguments) which root the
/// engine runs, writing the dispatch's log lines.
SecondaryWindowDecision decideSecondaryWindow(const QStringList &arguments, EngineContext &context);

/// Prepares and starts the root the modules registered for the decided kind (a small
/// placeholder root for a kind no module registers) inside `ActivityScope`, placed into `host`.
QCoro::Task<> runSecondaryWindow(EngineContext &context, SecondaryWindowDecision decision, QWidget *host,
                                 quint16 singleInstancePort);

/// Makes `handler` answer every window-method call addressed to the current engine's window.
/// Throws std::runtime_error when the window facility cannot be reached.
void installMainWindowMethodHandler(EngineContext &context, engine::MultiWindow::MethodHandler handler);

/// Method arguments as a JSON object: a map is copied; a text is decoded and taken when it
/// gives an object; anything else gives an empty object.
Json windowMethodArgumentsToObject(const QVariant &arguments);

/// The main window's answer to calls of the secondary windows: turns "messenger.openChat" and
/// "timetracking.openAppointmentsDay" into bus events after the focus pulse. Always answers none.
QVariant handleMainWindowMethod(EngineContext &context, const std::function<void()> &focusPulse,
                                const QString &method, const QVariant &arguments);

inline constexpr std::chrono::milliseconds kFocusPulseOnTop{120};

/// The focus pulse on the main window: restore when minimised, show, focus, and always on top
/// for a moment. Any failure ends it silently.
QCoro::Task<> focusMainWindow(EngineContext &context, std::chrono::milliseconds onTop = kFocusPulseOnTop);

} // namespace palvero
