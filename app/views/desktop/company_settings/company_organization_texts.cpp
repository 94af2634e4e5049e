/*
 * Holds the texts of the organisation card and the users section as constexpr rows of key and
 * text, and hands them out in pairs, the German table first and the English one second. Rows that
 * differ by language sit in kUsersGerman and kUsersEnglish. Rows that read the same under both
 * settings sit once in kOrganization, which then fills both places of its pair. That table also
 * carries some companySettings.users keys, so the users section has its full set of texts only
 * when the tables of both functions are in use.
 */
#include "views/desktop/company_settings/company_settings_texts.h"

namespace palvero {

namespace {

// The organisation card and its dialogs show one language whatever the setting.
constexpr l10n::TextRow kOrganization[] = {
    {u"companySettings.org.title", u"Organisation"},
    {u"companySettings.org.tip.reload", u"Reload"},
    {u"companySettings.org.tip.edit", u"Edit"},
    {u"companySettings.org.tip.delete", u"Delete"},
    {u"companySettings.org.addLocation", u"Standort"},
    {u"companySettings.org.addDepartment", u"Abteilung"},
    {u"companySettings.org.errorPrefix", u"Fehler: "},
    {u"companySettings.org.locationsCount", u"Standorte (%1)"},
    {u"companySettings.org.departmentsCount", u"Abteilungen (%1)"},
    {u"companySettings.org.noLocations", u"Noch keine Standorte angelegt."},
    {u"companySettings.org.noDepartments", u"Noch keine Abteilungen angelegt."},
    {u"companySettings.org.noLocation", u"Keine Niederlassung"},
    {u"companySettings.org.location.create", u"Standort anlegen"},
    {u"companySettings.org.location.edit", u"Standort bearbeiten"},
    {u"companySettings.org.department.create", u"Abteilung anlegen"},
    {u"companySettings.org.department.edit", u"Abteilung bearbeiten"},
    {u"companySettings.org.field.name", u"Name"},
    {u"companySettings.org.field.address", u"Adresse (optional)"},
    {u"companySettings.org.field.postalCode", u"PLZ (optional)"},
    {u"companySettings.org.field.city", u"Stadt (optional)"},
    {u"companySettings.org.field.phone", u"Telefon (optional)"},
    {u"companySettings.org.field.email", u"E-Mail (optional)"},
    {u"companySettings.org.field.note", u"Notiz (optional)"},
    {u"companySettings.org.field.location", u"Niederlassung (optional)"},
    {u"companySettings.org.nameRequired", u"Name ist erforderlich."},
    {u"companySettings.org.saveFailed", u"Speichern fehlgeschlagen."},
    {u"companySettings.org.deleteFailed", u"Löschen fehlgeschlagen."},
    {u"companySettings.org.noMembers", u"Keine Mitglieder in der Firma."},
    {u"companySettings.org.members", u"Mitglieder"},
    {u"companySettings.org.memberSearch", u"Suchen (E-Mail / Name)"},
    {u"companySettings.org.user", u"Benutzer"},
    {u"companySettings.org.noDepartmentsAtAll", u"Keine Abteilungen vorhanden."},
    {u"companySettings.org.departmentSearch", u"Abteilungen suchen"},
    {u"companySettings.org.location.deleteTitle", u"Standort löschen?"},
    {u"companySettings.org.department.deleteTitle", u"Abteilung löschen?"},
    {u"companySettings.org.willBeDeleted", u" wird gelöscht."},
    {u"companySettings.org.location.deleteNote",
     u"Abteilungen, die dem Standort zugeordnet sind, werden automatisch entkoppelt."},
    {u"companySettings.org.department.deleteNote",
     u"In Terminen bleibt die Abteilung ggf. leer (ON DELETE SET NULL)."},
    {u"companySettings.org.delete", u"Löschen"},
    // Users section: the texts that stay German in both languages.
    {u"companySettings.users.role", u"Rang"},
    {u"companySettings.users.roleInfo",
     u"Owner: darf alles\n"
     u"Admin: verwaltet Benutzer, Rollen und den E-Mail-Versand; nicht den Owner und nicht die Firmendaten\n"
     u"User: arbeitet mit den freigegebenen Plugins"},
    {u"companySettings.users.note", u"Notiz"},
    {u"companySettings.users.noteHint", u"Notiz für diesen Benutzer"},
    {u"companySettings.users.noteSave", u"Speichern"},
    {u"companySettings.users.departments", u"Abteilungen"},
    {u"companySettings.users.departmentsEdit", u"Bearbeiten"},
    {u"companySettings.users.inNoDepartment", u"Dieser Nutzer ist in keiner Abteilung."},
    {u"companySettings.users.permissions", u"Berechtigungen"},
    {u"companySettings.users.noPermissionsDialog", u"Für dieses Plugin gibt es noch keinen Berechtigungs-Dialog."},
    {u"companySettings.users.removed", u"Benutzer entfernt"},
};

// Pairs row by row with kUsersEnglish: the same thirteen keys in the same order. A key added to
// one table needs its partner in the other, or a lookup in the second language finds no row for it
// here. A text that is to read the same in both languages goes into kOrganization instead, as
// companySettings.users.removed does, and no key stands in both places.
constexpr l10n::TextRow kUsersGerman[] = {
    {u"companySettings.users.inviteHeading", u"Benutzer einladen"},
    {u"companySettings.users.inviteLabel", u"Neuen Benutzer per E-Mail einladen"},
    {u"companySettings.users.inviteButton", u"Einladung senden"},
    {u"companySettings.users.invited", u"Einladung gesendet"},
    {u"companySettings.users.editHeading", u"Benutzer bearbeiten"},
    {u"companySettings.users.selectUser", u"Benutzer auswählen"},
    {u"companySettings.users.noUsers", u"Keine Benutzer"},
    {u"companySettings.users.search", u"Suchen"},
    {u"companySettings.users.plugins", u"Plugins & Rechte"},
    {u"companySettings.users.remove", u"Benutzer aus Firma entfernen"},
    {u"companySettings.users.removeTitle", u"Benutzer entfernen"},
    {u"companySettings.users.removeQuestion", u"Benutzer %1 wirklich entfernen?"},
    {u"companySettings.users.removeConfirm", u"Entfernen"},
};

// The %1 in removeQuestion has to stay in both languages, because it marks where the user is
// filled in: with "Kim" the rows become "Benutzer Kim wirklich entfernen?" and "Really remove user
// Kim?". Its position may differ between languages, its number may not.
constexpr l10n::TextRow kUsersEnglish[] = {
    {u"companySettings.users.inviteHeading", u"Invite user"},
    {u"companySettings.users.inviteLabel", u"Invite a new user via email"},
    {u"companySettings.users.inviteButton", u"Send Invitation"},
    {u"companySettings.users.invited", u"Invitation sent"},
    {u"companySettings.users.editHeading", u"Edit user"},
    {u"companySettings.users.selectUser", u"Select user"},
    {u"companySettings.users.noUsers", u"No users"},
    {u"companySettings.users.search", u"Search"},
    {u"companySettings.users.plugins", u"Plugins & Rights"},
    {u"companySettings.users.remove", u"Remove user from company"},
    {u"companySettings.users.removeTitle", u"Remove user"},
    {u"companySettings.users.removeQuestion", u"Really remove user %1?"},
    {u"companySettings.users.removeConfirm", u"Remove"},
};

} // namespace

// Gives the same table for German and English, so a language switch leaves these texts as they
// are. To translate a single row, move it out of kOrganization into a pair of tables; a changed
// text in kOrganization shows up under both settings.
ModuleTexts companyOrganizationTexts()
{
    return {kOrganization, kOrganization};
}

// Order matters: German first, English second, and swapping them would show each language under
// the other's setting. The role, note, department and permission rows of the users section are not
// in this pair; they come with companyOrganizationTexts().
ModuleTexts companyUsersTexts()
{
    return {kUsersGerman, kUsersEnglish};
}

} // namespace palvero
