/*
 * Holds the fixed texts of the settings screen, the hotkey recorder and the tray hint as one
 * constant table of key and text, and hands that table over for registration with the module.
 */
#include "views/desktop/settings/settings_texts.h"

namespace palvero {

namespace {

// Each row pairs a lookup key with the text shown. Keys are plain strings, so a renamed key must
// be changed wherever it is looked up too; the compiler won't notice a mismatch. Long texts are
// split into adjacent literals that the compiler joins without a separator, which is why the
// pieces end in a space. The %1 in the recorder hint is a placeholder for the default combination
// and has to survive any rewording.
constexpr l10n::TextRow kTexts[] = {
    {u"settings.title", u"Settings"},
    {u"settings.close", u"Schließen"},
    {u"settings.menu", u"Menü"},
    {u"settings.section.appearance", u"Darstellung"},
    {u"settings.section.language", u"Sprache & Verhalten"},
    {u"settings.section.controls", u"Controls"},
    {u"settings.darkMode", u"Dark Mode aktivieren"},
    {u"settings.language", u"Sprache"},
    {u"settings.region", u"Region / Format"},
    {u"settings.dateFormat", u"Datumsformat"},
    {u"settings.startView", u"Startansicht"},
    {u"settings.rememberMe", u"Remember me"},
    {u"settings.rememberMe.subtitle", u"Wenn deaktiviert, wirst du nach einem Neustart nicht automatisch angemeldet."},
    {u"settings.closeToTray", u"Beim Schließen im Tray weiterlaufen"},
    {u"settings.closeToTray.subtitle", u"Wenn deaktiviert, wird die App beim Schließen beendet."},
    {u"settings.autoStart", u"Mit dem System starten"},
    {u"settings.autoStart.subtitle", u"Startet Palvero Hub automatisch nach der Anmeldung."},
    {u"settings.autoStart.note", u"Hinweis: Wenn Logindaten gespeichert sind wird Palvero Hub minimiert im Systray "
                                 u"gestartet, wenn nicht wird die App normal gestartet."},
    {u"settings.autoStart.dialogTitle", u"Autostart"},
    {u"settings.ok", u"OK"},
    {u"settings.controls.general", u"General"},
    {u"settings.controls.generalEmpty", u"Noch keine General-Keybindings vorhanden."},
    {u"settings.controls.plugins", u"Plugins"},
    {u"settings.controls.activity", u"Activity"},
    {u"settings.controls.pluginsEmpty", u"Noch keine Plugin-Keybindings vorhanden."},
    {u"settings.controls.set", u"Set"},
    {u"settings.controls.reset", u"Reset"},
    {u"settings.recorder.title", u"Hotkey setzen"},
    {u"settings.recorder.hint", u"Drücke die gewünschte Tastenkombination.\nTipp: %1 ist der Default."},
    {u"settings.recorder.cancel", u"Abbrechen"},
    {u"tray.hint.title", u"Palvero Hub läuft im Tray weiter"},
    {u"tray.hint.text", u"Die App wird beim Schließen nicht beendet, sondern im Infobereich (Systray) weiter "
                        u"ausgeführt.\n\nDu kannst sie über das Tray-Icon wieder öffnen oder per Rechtsklick → "
                        u"„Beenden“ komplett schließen."},
    {u"tray.hint.ok", u"OK"},
    {u"tray.hint.quit", u"Beenden"},
};

} // namespace

// Passes the same table for both members of the result, so a text added or changed above applies
// to both at once and the two cannot drift apart. The table has static storage and outlives every
// caller.
ModuleTexts settingsTexts()
{
    return {kTexts, kTexts};
}

} // namespace palvero
