#pragma once

#include "global/startup_flags.h"
#include "multi_window_entry.h"
#include "utils/single_instance.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QWidget;

namespace palvero {

class EngineContext;
class MainAppProviders;
class QuickPunchWindowManager;

/// True when an argument, trimmed and lower-cased, is "--autostart".
bool hasAutostartArgument(const QStringList &arguments);

/// "Entrypoint args: " and the arguments as a JSON list, with the "token" of every argument that
/// is a JSON object replaced by "***".
QString entrypointArgumentsLine(const QStringList &arguments);

/// What the start-up flags are decided from.
struct StartupFlagInputs {
    bool autostart = false;
    bool saveCredentials = false;
    QString storedToken;
    bool autoLoginPref = false;
    bool autoStart = false;
    bool closeToTray = false;
};

StartupFlags decideStartupFlags(const StartupFlagInputs &inputs);
/// The INFO line of the decision.
QString startupFlagsLine(const StartupFlags &flags, const StartupFlagInputs &inputs);
/// Loads the inputs from the settings (remember-me, token, auto-login in that order), decides and
/// logs; all false, with a WARN, when that fails.
QCoro::Task<StartupFlags> decideStartupFlags(EngineContext &context, bool autostart);

/// The two hotkey callbacks of the main application.
QCoro::Task<> onFocusMainHotkey(EngineContext &context);
QCoro::Task<> onQuickPunchHotkey(EngineContext &context, QuickPunchWindowManager &quickPunch);

/// The running root of the main application.
struct MainAppRoot {
    QWidget *widget = nullptr;
    /// Navigates the root's router; may throw.
    std::function<void(const QString &location)> go;
};

struct EngineMainOptions {
    quint16 singleInstancePort = SingleInstance::kPort;
    QString trayIconPath;
    /// Makes the main application's root once the engine-wide services exist, as a child of
    /// `host` from the start: a tree moved under its styled parent afterwards is polished again.
    std::function<MainAppRoot(EngineContext &context, MainAppProviders &providers, QWidget *host)> createRoot;
};

/// The engine's start-up, for the main window and for every secondary window: the session log,
/// the dispatch by window kind, and for the main application the single-instance guard, the
/// settings, the engine-wide services and the root placed into `host`. `host` carries the
/// frame-pending mark until a root runs in it.
///
/// An error that escapes is logged ("Uncaught zone error: "). When it leaves the main
/// application without a root after the guard was claimed, the guard is released and the
/// process ends with exit code 1, so that later starts are not handed to a windowless process.
QCoro::Task<> runEngineMain(EngineContext &context, QStringList arguments, QWidget *host,
                            EngineMainOptions options);

} // namespace palvero
