#pragma once

#include "engine/app_entry.h"
#include "engine/engine_project.h"
#include "host/win32_window.h"

#include <memory>

namespace palvero::host {

class EngineViewController;
class MultiWindowHub;

/// The program's one main window: runs the application's engine in it, registers the native
/// plug-ins on that engine and on every secondary engine, and shows itself only once the
/// application has drawn its first frame.
class MainWindow final : public Win32Window {
    Q_OBJECT
public:
    MainWindow(engine::EngineProject project, PalveroEngineEntry entry, WindowPlatform &platform,
               MultiWindowHub &windows, QObject *parent = nullptr);
    ~MainWindow() override;

    EngineViewController *viewController() const { return _viewController.get(); }

    bool DispatchWindowMessage(QEvent *event) override;

protected:
    bool CreateContent() override;
    void ReleaseContent() override;

private:
    engine::EngineProject _project;
    PalveroEngineEntry _entry;
    MultiWindowHub &_windows;
    std::unique_ptr<EngineViewController> _viewController;
};

} // namespace palvero::host
