/*
 * Builds the native plug-ins for one engine and enters them in its registrar under the names their
 * interfaces define. Each is handed the controller, as its parent or as the object it works on;
 * the multi-window plug-in also gets the hub passed in by the caller. Construction is kept light
 * where it can be: the hotkey plug-in, for one, opens its X connection only when first used.
 */
#include "host/plugins/register_plugins_on_engine.h"

#include "host/engine_view_controller.h"
#include "host/plugins/desktop_push_core.h"
#include "host/plugins/linux_local_auth.h"
#include "host/plugins/qt_audio_player.h"
#include "host/plugins/qt_clipboard.h"
#include "host/plugins/qt_file_dialogs.h"
#include "host/plugins/qt_file_drop.h"
#include "host/plugins/x11_global_hotkeys.h"
#include "host/plugins/qt_multi_window.h"
#include "host/plugins/qt_pdf_printer.h"
#include "host/plugins/qt_screen_info.h"
#include "host/plugins/qt_tray.h"
#include "host/plugins/qt_window_manager.h"
#include "host/plugins/secret_service_credential_store.h"
#include "host/plugins/sqlite_library_info.h"
#include "host/plugins/x11_window_attention.h"

namespace palvero::host {

void RegisterPlugInsOnEngine(EngineViewController &controller, MultiWindowHub &windows)
{
    engine::PluginRegistrar &registrar = controller.registrar();
    // Takes a plain QObject because the plug-ins share no other base; each engine interface is a
    // second base class beside it.
    auto add = [&registrar](const QString &name, QObject *plugin) { registrar.registerPlugin(name, plugin); };

    add(engine::AudioPlayer::pluginName(), new QtAudioPlayer(controller));
    add(engine::FileDrop::pluginName(), new QtFileDrop(controller));
    add(engine::MultiWindow::pluginName(), new QtMultiWindow(controller, windows));
    add(engine::FileDialogs::pluginName(), new QtFileDialogs(controller));
    // The push core has an entry function of its own, which receives the registrar directly
    // instead of going through `add`.
    palvero_push_core_register(&registrar, &controller);
    add(engine::CredentialStore::pluginName(), new SecretServiceCredentialStore(&controller));
    // The display is chosen here, once per engine. Off the xcb platform it is empty, and the
    // plug-in is still registered but refuses hotkeys with a reason.
    add(engine::GlobalHotkeys::pluginName(), new X11GlobalHotkeys(X11GlobalHotkeys::sessionDisplay(), &controller));
    add(engine::LocalAuth::pluginName(), new LinuxLocalAuth(&controller));
    add(engine::Clipboard::pluginName(), new QtClipboard(&controller));
    add(engine::PdfPrinter::pluginName(), new QtPdfPrinter(controller));
    add(engine::ScreenInfo::pluginName(), new QtScreenInfo(&controller));
    add(engine::SqliteLibrary::pluginName(), new SqliteLibraryInfo(&controller));
    add(engine::Tray::pluginName(), new QtTray(&controller));
    add(engine::WindowManager::pluginName(), new QtWindowManager(controller));
    add(engine::WindowAttention::pluginName(), new X11WindowAttention(&controller));
}

} // namespace palvero::host
