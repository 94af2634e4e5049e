/*
 * Registers the quick-punch window with the module registry: its texts, a coroutine that prepares
 * the window's engine, and a factory that creates the widget. The registry receives the two
 * functions as callbacks, so nothing is prepared or built at registration.
 */
#include "views/desktop/quick_punch/quick_punch_module.h"

#include "global/module_registry.h"
#include "multi_window_entry.h"
#include "services/desktop/tray_subwindow_service.h"
#include "views/desktop/quick_punch/quick_punch_window_app.h"

namespace palvero {

namespace {

// The window speaks German whatever the language setting (a secondary engine never reads it),
// so both tables hold the same texts.
constexpr l10n::TextRow kQuickPunchTexts[] = {
    {u"quickPunch.title", u"Schnell-Stempeln"},
    {u"quickPunch.notReady", u"Nicht bereit: Bitte im Hauptfenster einloggen und eine Firma auswählen."},
    {u"quickPunch.running", u"Du bist aktuell eingestempelt."},
    {u"quickPunch.project", u"Projekt"},
    {u"quickPunch.noProject", u"— Kein Projekt —"},
    {u"quickPunch.task", u"Task"},
    {u"quickPunch.noTask", u"— Kein Task —"},
    {u"quickPunch.description", u"Beschreibung / Notizen"},
    {u"quickPunch.billable", u"Abrechenbar"},
    {u"quickPunch.loadingProjects", u"Lade Projekte..."},
    {u"quickPunch.close", u"Schließen"},
    {u"quickPunch.clockOut", u"Ausstempeln"},
    {u"quickPunch.clockIn", u"Einstempeln"},
    {u"quickPunch.invalidContext", u"Ungültiger Kontext (token/user/company fehlt)."},
    {u"quickPunch.initFailed", u"Fenster-Initialisierung fehlgeschlagen (siehe Log)."},
};

// The window's engine sets up its tray menu before the window runs.
QCoro::Task<> prepareQuickPunchWindow(const SecondaryWindowLaunch &launch)
{
    // The task sits in a named local, so it lives in this coroutine's frame until the wait is
    // over.
    auto initializing = TraySubwindowService::ensureInitialized(launch.context, launch.singleInstancePort);
    co_await initializing;
}

} // namespace

void registerQuickPunchModule(ModuleRegistry &registry)
{
    // The same table goes in twice, once for each language slot.
    registry.addTexts({kQuickPunchTexts, kQuickPunchTexts});
    registry.addSecondaryWindow({secondaryWindowKindText(SecondaryWindowKind::QuickPunch), &prepareQuickPunchWindow,
                                 [](const SecondaryWindowLaunch &launch) -> QWidget * {
                                     // No parent is passed, so whoever calls the factory receives
                                     // the window and has to see to its lifetime. The context is
                                     // passed on from the launch data and must outlive the window,
                                     // which refers to it.
                                     return new QuickPunchWindowApp(launch.context, launch.arguments);
                                 }});
}

} // namespace palvero
