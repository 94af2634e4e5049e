// The host program: opens the main window and embeds the root view of the application library.

#include "engine/app_entry.h"

#include <QtCore/QLibrary>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Palvero Hub"));

    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    const auto project = palvero::engine::EngineProject::besideExecutable(
        QCoreApplication::applicationDirPath(), arguments);

    QLibrary library(project.appLibraryPath());
    auto entry = reinterpret_cast<PalveroEngineEntry>(library.resolve(PALVERO_ENGINE_ENTRY_SYMBOL));
    if (!entry) {
        std::fprintf(stderr, "Failed to load %s: %s\n", qPrintable(project.appLibraryPath()),
                     qPrintable(library.errorString()));
        return 1;
    }

    palvero::engine::PluginRegistrar registrar;
    const palvero::engine::EngineLaunch launch{&project, &registrar};
    QWidget *root = entry(&launch);
    if (!root)
        return 1;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Palvero Hub"));
    window.setCentralWidget(root);
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    const int code = application.exec();
    // The root view's code lives in the library; destroy it before the library can unload.
    delete window.takeCentralWidget();
    return code;
}
