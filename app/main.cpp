// The application's entry: one engine start, reached through the exported C function below.

#include "engine/app_entry.h"
#include "global/engine_context.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace palvero {

QWidget *main(const engine::EngineLaunch &launch)
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("engineRoot"));
    // The context lives as long as the engine's root view.
    new EngineContext(launch.registrar, root);

    auto *layout = new QVBoxLayout(root);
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
