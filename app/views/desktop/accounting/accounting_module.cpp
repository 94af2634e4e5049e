/*
 * Hooks the accounting module into the application: registerAccountingModule() gives the registry
 * the German and English texts and a shell entry that carries openAccounting() as its page
 * factory. Running that factory builds the screen together with an exit controller and returns the
 * screen with a function that answers whether the page may be left. The controller belongs to the
 * screen, so both end together, and the function copes with being called after that.
 */
#include "views/desktop/accounting/accounting_module.h"

#include "global/module_registry.h"
#include "viewmodels/accounting/accounting_exit_controller.h"
#include "views/desktop/accounting/desktop_accounting_screen.h"

#include <QtCore/QPointer>

namespace palvero {

namespace {

// Each row pairs a text key with its German wording. The English table has the same keys in the
// same order, so a key added here needs a row there too. A `%1` marks where a value is filled in
// and has to stay in each translation.
constexpr l10n::TextRow kAccountingGerman[] = {
    {u"accounting.moduleLabel", u"Accounting"},
    {u"accounting.sidebar.customize", u"Sidebar anpassen"},
    {u"accounting.sidebar.save", u"Sidebar speichern"},
    {u"accounting.sidebar.customizeHint", u"Sichtbarkeit pro Kategorie umschalten"},
    {u"accounting.sidebar.permissions", u"Berechtigungen"},
    {u"accounting.sidebar.permissionsHint", u"Rechte pro Benutzer verwalten"},
    {u"accounting.sidebar.showItem", u"Kategorie anzeigen"},
    {u"accounting.sidebar.hideItem", u"Kategorie ausblenden"},
    {u"accounting.sidebar.saved", u"Gespeichert"},
    {u"accounting.placeholderPage", u"\"%1\" öffnen (Platzhalter)"},
    {u"accounting.preparing", u"Wir bereiten das Plugin für Sie vor…"},
    {u"accounting.setup.title", u"Accounting einrichten"},
    {u"accounting.setup.subtitle", u"Wähle ein Preset und welche Kategorien im Menü sichtbar sind."},
    {u"accounting.setup.close", u"Schließen"},
    {u"accounting.setup.advanced", u"Erweiterte Ansicht"},
    {u"accounting.setup.advancedHint", u"Speichert eine Preference (UI kann später mehr Details zeigen)."},
    {u"accounting.setup.showAll", u"Alle anzeigen"},
    {u"accounting.setup.cancel", u"Abbrechen"},
    {u"accounting.setup.continue", u"Weiter"},
    {u"accounting.permissions.title", u"Berechtigungen"},
    {u"accounting.permissions.refresh", u"Aktualisieren"},
    {u"accounting.permissions.close", u"Schließen"},
    {u"accounting.permissions.noMembers", u"Diese Firma hat keine Mitglieder, deren Rechte sich zeigen lassen."},
    {u"accounting.ui.ok", u"OK"},
    {u"accounting.ui.cancel", u"Abbrechen"},
};
constexpr l10n::TextRow kAccountingEnglish[] = {
    {u"accounting.moduleLabel", u"Accounting"},
    {u"accounting.sidebar.customize", u"Customize sidebar"},
    {u"accounting.sidebar.save", u"Save sidebar"},
    {u"accounting.sidebar.customizeHint", u"Toggle category visibility"},
    {u"accounting.sidebar.permissions", u"Berechtigungen"},
    {u"accounting.sidebar.permissionsHint", u"Manage user permissions"},
    {u"accounting.sidebar.showItem", u"Show category"},
    {u"accounting.sidebar.hideItem", u"Hide category"},
    {u"accounting.sidebar.saved", u"Saved"},
    {u"accounting.placeholderPage", u"Open \"%1\" (placeholder)"},
    {u"accounting.preparing", u"Wir bereiten das Plugin für Sie vor…"},
    {u"accounting.setup.title", u"Set up Accounting"},
    {u"accounting.setup.subtitle", u"Choose a preset and which categories are visible in the menu."},
    {u"accounting.setup.close", u"Close"},
    {u"accounting.setup.advanced", u"Advanced view"},
    {u"accounting.setup.advancedHint", u"Saved as a preference (UI can show more details later)."},
    {u"accounting.setup.showAll", u"Show all"},
    {u"accounting.setup.cancel", u"Cancel"},
    {u"accounting.setup.continue", u"Continue"},
    {u"accounting.permissions.title", u"Permissions"},
    {u"accounting.permissions.refresh", u"Refresh"},
    {u"accounting.permissions.close", u"Close"},
    {u"accounting.permissions.noMembers", u"This company has no members whose permissions could be shown."},
    {u"accounting.ui.ok", u"OK"},
    {u"accounting.ui.cancel", u"Cancel"},
};

// The answer for a page whose controller is already gone: nothing is left to ask, so leaving is
// allowed. It is a coroutine so that both branches in openAccounting() yield a task.
QCoro::Task<bool> mayLeave()
{
    co_return true;
}

/// Each page gets its own exit controller; the back request asks it whether the page may go.
ModulePage openAccounting(EngineContext &context)
{
    // Created without a parent because the screen takes the controller in its constructor, before
    // there is a screen that could own it. The setParent() call below then ties its lifetime to
    // the screen.
    auto *controller = new AccountingExitController;
    auto *body = new DesktopAccountingScreen(context, true, controller);
    controller->setParent(body);
    // The function can outlive the page. Deleting the screen deletes the controller and clears the
    // QPointer, so a late call takes the mayLeave() branch instead of reaching a dead object.
    return {body, [guard = QPointer<AccountingExitController>(controller)] {
                return guard ? guard->confirmExitIfDirty() : mayLeave();
            }};
}

} // namespace

void registerAccountingModule(ModuleRegistry &registry)
{
    registry.addTexts({kAccountingGerman, kAccountingEnglish});
    // The label is passed as a text key, not as finished wording, and must match a row in both
    // tables above.
    registry.addShellEntry({
        QString::fromLatin1(kAccountingModuleId),
        LineIcon::documentScanner,
        QStringLiteral("accounting.moduleLabel"),
        30,
        &openAccounting,
        ShellEntry::WhenShown::FreshPage,
    });
}

} // namespace palvero
