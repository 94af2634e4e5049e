// The application's entry: one engine start, reached through the exported C function below.

#include "engine/app_entry.h"
#include "routes/app_router.h"
#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "app_startup.h"
#include "toolkit/wheel_guard.h"
#include "views/my_app.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <stdexcept>

namespace palvero {

namespace {

/// Tests of the whole program move the single-instance port off the well-known one.
quint16 singleInstancePort()
{
    bool ok = false;
    const uint port = qEnvironmentVariableIntValue("PALVERO_SINGLE_INSTANCE_PORT", &ok);
    return ok && port > 0 && port <= 65535 ? static_cast<quint16>(port) : SingleInstance::kPort;
}

MainAppRoot createMyApp(EngineContext &context, MainAppProviders &providers, QWidget *host)
{
    auto *app = new MyApp(context, providers.startupFlags(), host);
    QPointer<MyApp> guard(app);
    return {app, [guard](const QString &location) {
                if (!guard)
                    throw std::runtime_error("the application's router is gone");
                guard->getOrCreateRouter().go(location);
            }};
}

} // namespace

QWidget *main(const engine::EngineLaunch &launch)
{
    // One rule for every window of the process; each engine starts here, the first installs it.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        WheelGuard::install(*app);
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("engineRoot"));
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    // The context lives as long as the engine's root view.
    auto *context = new EngineContext(launch.registrar, root);

    EngineMainOptions options;
    options.singleInstancePort = singleInstancePort();
    options.createRoot = &createMyApp;
    if (launch.project)
        options.trayIconPath = QDir(launch.project->assetsPath()).filePath(QStringLiteral("tray_icon.svg"));
    const QStringList arguments = launch.project ? launch.project->entrypointArguments : QStringList();
    // Runs on after this returns; the host shows the window at the application's first frame.
    runEngineMain(*context, arguments, root, std::move(options));
    return root;
}

} // namespace palvero

extern "C" Q_DECL_EXPORT QWidget *palvero_engine_run(const palvero::engine::EngineLaunch *launch)
{
    if (!launch)
        return nullptr;
    return palvero::main(*launch);
}
