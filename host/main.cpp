// The host program: prepares the process, opens the main window with the application's engine
// and runs the event loop until that window is closed.

#include "engine/app_entry.h"
#include "host/font_configuration_warmup.h"
#include "host/main_window.h"
#include "host/platform/console.h"
#include "host/platform/entry_arguments.h"
#include "host/platform/qt_window_platform.h"
#include "host/plugins/multi_window_hub.h"

#include <QtCore/QLibrary>
#include <QtWidgets/QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    using namespace palvero;

    host::LinuxConsolePlatform console;
    host::prepareProcessConsole(console);

    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Palvero Hub"));
    // After the toolkit has taken its own options out of the vector.
    const auto project = engine::EngineProject::besideExecutable(
        QCoreApplication::applicationDirPath(), host::CollectEntryArguments(argc, argv));

    // Stays loaded until the process ends: every engine's code lives in it.
    QLibrary library(project.appLibraryPath());
    auto entry = reinterpret_cast<PalveroEngineEntry>(library.resolve(PALVERO_ENGINE_ENTRY_SYMBOL));
    if (!entry)
        std::fprintf(stderr, "Failed to load %s: %s\n", qPrintable(project.appLibraryPath()),
                     qPrintable(library.errorString()));

    const host::FontConfigurationWarmup fonts;
    host::QtWindowPlatform platform;
    host::MultiWindowHub windows(entry, project, platform);
    host::MainWindow window(project, entry, platform, windows);
    if (!window.Open(QStringLiteral("Palvero Hub"), QPoint(10, 10), QSize(1280, 720))) {
        window.Close();
        return 1;
    }
    window.SetQuitWhenClosed(true);
    application.exec();
    window.Close();
    windows.closeAll();
    return 0;
}
