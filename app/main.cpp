// The application's entry: one engine start, reached through the exported C function below.

#include "engine/app_entry.h"
#include "global/engine_context.h"
#include "utils/app_data_dirs.h"
#include "utils/multi_window_entry.h"
#include "utils/session_log.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace palvero {

namespace {

QCoro::Task<> runGuarded(EngineContext &context, SecondaryWindowDecision decision, QWidget *root)
{
    try {
        auto running = runSecondaryWindow(context, std::move(decision), root, SecondaryWindowRoots::placeholders());
        co_await running;
    } catch (const std::exception &error) {
        context.log().error(QStringLiteral("Uncaught zone error: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

QWidget *main(const engine::EngineLaunch &launch)
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("engineRoot"));
    // The context lives as long as the engine's root view.
    auto *context = new EngineContext(launch.registrar, root);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);

    context->log().start(context->dataDirs().logsDir().absolutePath());

    const QStringList arguments = launch.project ? launch.project->entrypointArguments : QStringList();
    SecondaryWindowDecision decision = decideSecondaryWindow(arguments, *context);
    if (decision.isSecondaryWindow) {
        // A secondary engine ends its start-up here, with its root or without any.
        runGuarded(*context, std::move(decision), root);
        return root;
    }

    try {
        installMainWindowMethodHandler(*context, [context](const QString &method, const QVariant &arguments) {
            return handleMainWindowMethod(
                *context, [context] { focusMainWindow(*context); }, method, arguments);
        });
    } catch (const std::exception &error) {
        context->log().warn(QStringLiteral("Main window method handler setup failed: ") + QString::fromUtf8(error.what()));
    }

    auto *title = new QLabel(QStringLiteral("Palvero Hub"), root);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    return root;
}

} // namespace palvero

extern "C" Q_DECL_EXPORT QWidget *palvero_engine_run(const palvero::engine::EngineLaunch *launch)
{
    if (!launch)
        return nullptr;
    return palvero::main(*launch);
}
