/*
 * Holds the profile's texts as a compile-time table of key and UTF-16 text, and hands it out
 * through profileTexts(). The %1 and %2 in profile.company are QString::arg() places, so that row
 * has to be filled in before it is shown. Some wordings stand under two keys, such as "Abmelden"
 * for both profile.logout.title and profile.logout.confirm, or "Konto" for the navigation entry
 * and the section title; changing one row leaves its twin as it was.
 */
#include "global/module_registry.h"

namespace palvero {

namespace {

// The profile shows one language whatever the setting.
constexpr l10n::TextRow kProfile[] = {
    {u"profile.title", u"Profile"},
    {u"profile.close", u"Schließen"},
    {u"profile.noUser", u"Kein User angemeldet."},
    {u"profile.nav.account", u"Konto"},
    {u"profile.nav.notifications", u"Benachr."},
    {u"profile.nav.security", u"Sicherheit"},
    {u"profile.nav.privacy", u"Datenschutz"},
    {u"profile.nav.about", u"Info"},
    {u"profile.retry", u"Retry"},
    {u"profile.logout", u"Logout"},
    {u"profile.company", u"Firma: %1 • Rolle: %2"},
    {u"profile.save", u"Speichern"},
    {u"profile.placeholder", u"Platzhalter (API folgt)."},
    {u"profile.account.title", u"Konto"},
    {u"profile.account.displayName", u"Anzeigename (optional)"},
    {u"profile.account.displayNameHint", u"Wird nur als UI-Anzeige gespeichert (User Preferences)."},
    {u"profile.account.showEmail", u"E-Mail im Profil-Header anzeigen"},
    {u"profile.account.compact", u"Kompakter Header"},
    {u"profile.account.compactHint", u"Reduzierte Infozeile im AppShell-Header (nur UI)."},
    {u"profile.account.note",
     u"Hinweis: Profil-Stammdaten (Vor-/Nachname) ändern wir später über einen eigenen API-Endpoint."},
    {u"profile.notifications.title", u"Benachrichtigungen"},
    {u"profile.notifications.enabled", u"Benachrichtigungen aktivieren"},
    {u"profile.notifications.sound", u"Sound"},
    {u"profile.notifications.email", u"E-Mail-Benachrichtigungen"},
    {u"profile.security.title", u"Sicherheit & Anmeldung"},
    {u"profile.security.saveCredentials", u"Credentials speichern"},
    {u"profile.security.saveCredentialsHint", u"Speichert E-Mail + Passwort lokal."},
    {u"profile.security.autoLoginHint", u"Login beim Start (wenn Credentials gespeichert)."},
    {u"profile.security.clear", u"Gespeicherte Zugangsdaten löschen"},
    {u"profile.security.clearHint", u"Entfernt gespeicherte E-Mail/Passwort aus dem lokalen Storage."},
    {u"profile.security.clearButton", u"Löschen"},
    {u"profile.security.cleared", u"Gespeicherte Zugangsdaten gelöscht."},
    {u"profile.security.logoutHint", u"Beendet die Session und bringt dich zurück zum Login."},
    {u"profile.security.password", u"Passwort ändern"},
    {u"profile.security.passwordButton", u"Ändern"},
    {u"profile.privacy.title", u"Datenschutz"},
    {u"profile.privacy.onlineStatus", u"Online-Status"},
    {u"profile.privacy.visibility", u"Sichtbarkeit"},
    {u"profile.privacy.global", u"Global (Mitglieder all meiner Firmen)"},
    {u"profile.privacy.selected", u"Nur ausgewählte Firma (Selected Company)"},
    {u"profile.privacy.telemetry", u"Telemetrie (anonym) erlauben"},
    {u"profile.privacy.crashReports", u"Crash-Reports senden"},
    {u"profile.logout.title", u"Abmelden"},
    {u"profile.logout.question", u"Möchtest du dich wirklich abmelden?"},
    {u"profile.logout.clear", u"Gespeicherte Zugangsdaten löschen"},
    {u"profile.logout.cancel", u"Abbrechen"},
    {u"profile.logout.confirm", u"Abmelden"},
};

} // namespace

ModuleTexts profileTexts()
{
    // Both slots refer to the same table, so an edit to a row shows up in both at once. A second
    // language would need its own table with the same keys in one of the slots. The table has
    // static storage, so it stays valid after this function returns even if the result holds no
    // more than a view of it.
    return {kProfile, kProfile};
}

} // namespace palvero
