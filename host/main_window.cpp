#include "host/main_window.h"

#include "engine/multi_window.h"
#include "host/engine_view_controller.h"
#include "host/platform/process_memory.h"
#include "host/plugins/multi_window_hub.h"
#include "host/plugins/register_plugins_on_engine.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace palvero::host {

MainWindow::MainWindow(engine::EngineProject project, PalveroEngineEntry entry, WindowPlatform &platform,
                       MultiWindowHub &windows, QObject *parent)
    : Win32Window(platform, parent), _project(std::move(project)), _entry(entry), _windows(windows)
{
}

MainWindow::~MainWindow()
{
    // Runs here, while the members the content uses still exist.
    Close();
}

bool MainWindow::CreateContent()
{
    if (!Win32Window::CreateContent())
        return false;

    _viewController = std::make_unique<EngineViewController>(_entry, _project, ClientArea().size(),
                                                             engine::MultiWindow::kMainWindowId);
    _viewController->setHostWindow(window(), [this] { HandleDestroyed(); });
    // The engine runs the application's main inside `start`; its plug-ins must be there first.
    RegisterPlugInsOnEngine(*_viewController, _windows);
    _windows.setMainEngine(_viewController.get());
    _windows.setWindowCreatedCallback(
        [this](EngineViewController &controller) { RegisterPlugInsOnEngine(controller, _windows); });
    if (!_viewController->start())
        return false;

    SetChildWindow(_viewController->view());
    _viewController->setNextFrameCallback([this] {
        Show();
        // The start is over once the first frame is on its way: what it freed goes back, and
        // so do the relocation tables the loader has finished with.
        QTimer::singleShot(0, this, [this] {
            ReturnFreedHeapToSystem();
            ReleaseRelocationTables();
            new FreedHeapWatch(this);
        });
    });
    _viewController->forceRedraw();
    return true;
}

bool MainWindow::DispatchWindowMessage(QEvent *event)
{
    if (_viewController && _viewController->handleTopLevelEvent(event))
        return true;
    if (event->type() == QEvent::ApplicationFontChange && _viewController)
        _viewController->reloadSystemFonts();
    return Win32Window::DispatchWindowMessage(event);
}

void MainWindow::ReleaseContent()
{
    if (!_viewController)
        return;
    _windows.setMainEngine(nullptr);
    _windows.closeAll();
    _viewController.reset();
}

} // namespace palvero::host
