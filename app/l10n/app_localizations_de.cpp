/*
 * Supplies the German side of the application texts. Getters with a key search one of the constant
 * tables through l10n::lookupText() and pass along the text to use when no row matches; fixed
 * texts come straight from literals, and a few getters join a label with the caller's value.
 * Nothing is stored or changed, so calls may come in any order. Some shell texts and the dashboard
 * tiles are English here too. A key added to a table needs its row in the English file as well, or
 * that language shows the fallback.
 */
#include "l10n/app_localizations_de.h"

#include "l10n/login_localizations.h"
#include "l10n/text_table.h"

namespace palvero {

namespace {
namespace de_rows {

using l10n::TextRow;

// Status keys are matched exactly: "paid" gives "Bezahlt", while "Paid" finds no row and comes
// back as it is. The tables carry the same names as the English ones; the inner namespace de_rows
// keeps them apart even when both sources are compiled as one unit. Umlauts stand directly in the
// literals, so the file must stay in the encoding the compiler reads it with.
constexpr TextRow kStatusValues[] = {
    {u"open", u"Offen"},
    {u"closed", u"Geschlossen"},
    {u"submitted", u"Eingereicht"},
    {u"draft", u"Entwurf"},
    {u"final", u"Final"},
    {u"sent", u"Gesendet"},
    {u"paid", u"Bezahlt"},
    {u"overdue", u"Überfällig"},
    {u"canceled", u"Storniert"},
};

// The keys are the same six as in kNewDocumentLabels, singular and in snake_case. A type added to
// only one of the two tables would get its own wording in one place and the generic one in the
// other.
constexpr TextRow kDocumentEditorTitles[] = {
    {u"offer", u"Angebot bearbeiten"},
    {u"estimate", u"Kostenvoranschlag bearbeiten"},
    {u"sales_order", u"Auftrag bearbeiten"},
    {u"delivery_note", u"Lieferschein bearbeiten"},
    {u"credit_note", u"Gutschrift bearbeiten"},
    {u"proforma_invoice", u"Proforma-Rechnung bearbeiten"},
};

// Each label is written out whole because the German adjective follows the gender of the noun:
// "Neues Angebot", "Neuer Auftrag", "Neue Gutschrift". Joining one fixed prefix to a noun would
// give wrong forms.
constexpr TextRow kNewDocumentLabels[] = {
    {u"offer", u"Neues Angebot"},
    {u"estimate", u"Neuer Kostenvoranschlag"},
    {u"sales_order", u"Neuer Auftrag"},
    {u"delivery_note", u"Neuer Lieferschein"},
    {u"credit_note", u"Neue Gutschrift"},
    {u"proforma_invoice", u"Neue Proforma-Rechnung"},
};

// Section keys are camelCase, so "bankingCash" matches while "banking_cash" would be shown raw.
// The key "settings" also occurs in kLinkPlaces; the tables are independent, so a new wording has
// to be entered in both.
constexpr TextRow kSectionTitles[] = {
    {u"sales", u"Verkauf"},
    {u"purchases", u"Einkauf"},
    {u"bankingCash", u"Bank & Kasse"},
    {u"vatTaxes", u"USt / Steuern"},
    {u"reporting", u"Berichte"},
    {u"ledgerJournal", u"Hauptbuch & Journal"},
    {u"settings", u"Einstellungen"},
};

// Item keys are a different set from the document types above: "creditNotes" gives "Gutschriften",
// whereas the type "credit_note" finds nothing here. No key occurs twice, so the order of the rows
// does not affect the result. Take care with near pairs: "orders" is "Aufträge", the orders
// received, and "purchaseOrders" is "Bestellungen", the orders placed.
constexpr TextRow kItemTitles[] = {
    {u"dashboard", u"Dashboard"},
    {u"quotationsOffers", u"Angebote"},
    {u"estimates", u"Kostenvoranschläge"},
    {u"orders", u"Aufträge"},
    {u"deliveryNotes", u"Lieferscheine"},
    {u"invoices", u"Rechnungen"},
    {u"creditNotes", u"Gutschriften"},
    {u"stornos", u"Stornos"},
    {u"recurringInvoices", u"Wiederkehrende Rechnungen"},
    {u"proformaInvoices", u"Proforma-Rechnungen"},
    {u"customers", u"Kunden"},
    {u"priceLists", u"Preislisten"},
    {u"productsServices", u"Produkte / Dienstleistungen"},
    {u"purchaseRequests", u"Bestellanfragen"},
    {u"supplierQuotes", u"Lieferantenangebote"},
    {u"purchaseOrders", u"Bestellungen"},
    {u"goodsReceipts", u"Wareneingänge"},
    {u"supplierInvoices", u"Lieferantenrechnungen"},
    {u"supplierCreditNotes", u"Lieferantengutschriften"},
    {u"suppliers", u"Lieferanten"},
    {u"expenses", u"Ausgaben"},
    {u"bankAccounts", u"Bankkonten"},
    {u"cashAccounts", u"Kassen"},
    {u"paymentsIn", u"Zahlungseingänge"},
    {u"paymentsOut", u"Zahlungsausgänge"},
    {u"transfers", u"Umbuchungen"},
    {u"bankTransactions", u"Banktransaktionen"},
    {u"bankReconciliation", u"Bankabgleich"},
    {u"sepaPaymentsBatches", u"SEPA / Zahlungsbatches"},
    {u"taxRates", u"Steuersätze"},
    {u"taxCodes", u"Steuercodes"},
    {u"taxPeriods", u"Steuerperioden"},
    {u"vatReturns", u"USt-Voranmeldungen"},
    {u"mossOss", u"MOSS / OSS"},
    {u"profitLoss", u"GuV"},
    {u"balanceSheet", u"Bilanz"},
    {u"trialBalance", u"Summen- und Saldenliste"},
    {u"generalLedger", u"Hauptbuch"},
    {u"agedReceivables", u"Offene Posten (Debitoren)"},
    {u"agedPayables", u"Offene Posten (Kreditoren)"},
    {u"salesByProduct", u"Umsatz nach Produkt"},
    {u"purchasesBySupplier", u"Einkäufe nach Lieferant"},
    {u"cashFlow", u"Cashflow"},
    {u"ecSalesList", u"Zusammenfassende Meldung"},
    {u"intrastat", u"Intrastat"},
    {u"chartOfAccounts", u"Kontenplan"},
    {u"journals", u"Journale"},
    {u"journalEntries", u"Buchungen"},
    {u"journalLines", u"Buchungszeilen"},
    {u"openingBalances", u"Eröffnungsbestände"},
    {u"fixedAssets", u"Anlagevermögen"},
    {u"depreciationSchedules", u"Abschreibungspläne"},
    {u"documentTemplates", u"Dokumentvorlagen"},
    {u"numberRanges", u"Nummernkreise"},
    {u"paymentTerms", u"Zahlungsbedingungen"},
    {u"paymentMethods", u"Zahlungsarten"},
    {u"currencies", u"Währungen"},
    {u"units", u"Einheiten"},
    {u"warehouseStock", u"Lager / Bestand"},
    {u"costCenters", u"Kostenstellen"},
    {u"permissions", u"Berechtigungen"},
};

// The rows equal those of the English file, so a new wording belongs in both. The same key can
// read differently elsewhere: "members" gives "Members" as a tile and "Mitglieder" in kLinkPlaces.
constexpr TextRow kTileTitles[] = {
    {u"members", u"Members"},
    {u"company_info", u"Company"},
    {u"my_profile", u"My profile"},
    {u"clock", u"Clock"},
    {u"welcome", u"Welcome"},
};

// Holds the labels without the count, which dashboardPresenceSection() adds. The row "unknown" is
// an ordinary group, not the fallback: an unlisted group such as "busy" shows its own key.
constexpr TextRow kPresenceGroups[] = {
    {u"online", u"Online"},
    {u"away", u"Away"},
    {u"dnd", u"Do not disturb"},
    {u"offline", u"Offline"},
    {u"unknown", u"Unknown"},
};

// The time-tracking categories named in route_rules.h all have a row under the same hyphenated
// spelling, so a canonical category can serve as the key unchanged. "manage" ("Verwalten") and
// "administration" ("Verwaltung") are separate places despite their similar labels.
constexpr TextRow kLinkPlaces[] = {
    {u"activity", u"Aktivität"},
    {u"bookings", u"Buchungen"},
    {u"appointments", u"Kalender"},
    {u"locations", u"Standorte"},
    {u"shift-planning", u"Schichtplanung"},
    {u"vacation-planning", u"Abwesenheit"},
    {u"requests", u"Urlaubsanträge"},
    {u"sick", u"Krankmeldung"},
    {u"manage", u"Verwalten"},
    {u"administration", u"Verwaltung"},
    {u"members", u"Mitglieder"},
    {u"departments", u"Abteilungen"},
    {u"settings", u"Einstellungen"},
    {u"profile", u"Profil"},
};

} // namespace de_rows
} // namespace

QString AppLocalizationsDe::localeName() const
{
    return QStringLiteral("de");
}

QString AppLocalizationsDe::statusValue(const QString &status) const
{
    // The status is key and fallback at once, so a value without a row still shows up instead of
    // leaving an empty label.
    return l10n::lookupText(de_rows::kStatusValues, status, status);
}

QString AppLocalizationsDe::accountingDocumentEditorTitle(const QString &type) const
{
    // An unknown type is not echoed like an unknown status: the generic title keeps a raw
    // snake_case key out of the heading.
    return l10n::lookupText(de_rows::kDocumentEditorTitles, type, QStringLiteral("Dokument bearbeiten"));
}

QString AppLocalizationsDe::accountingNewDocument(const QString &type) const
{
    return l10n::lookupText(de_rows::kNewDocumentLabels, type, QStringLiteral("Neues Dokument"));
}

QString AppLocalizationsDe::accountingSectionTitle(const QString &section) const
{
    return l10n::lookupText(de_rows::kSectionTitles, section, section);
}

QString AppLocalizationsDe::accountingItemTitle(const QString &item) const
{
    return l10n::lookupText(de_rows::kItemTitles, item, item);
}

QString AppLocalizationsDe::shellBack() const
{
    return QStringLiteral("Zurück");
}

QString AppLocalizationsDe::shellSetDefaultCompany() const
{
    return QStringLiteral("Als Standard-Firma setzen");
}

QString AppLocalizationsDe::shellProfile() const
{
    // English in the German texts too, as are the next two getters; the English class returns the
    // same strings.
    return QStringLiteral("Profile");
}

QString AppLocalizationsDe::shellCompanySettings() const
{
    return QStringLiteral("Company settings");
}

QString AppLocalizationsDe::shellSettings() const
{
    return QStringLiteral("Settings");
}

QString AppLocalizationsDe::shellAreaNotAvailable() const
{
    return QStringLiteral("Dieser Bereich ist noch nicht verfügbar.");
}

QString AppLocalizationsDe::shellShare() const
{
    return QStringLiteral("Teilen");
}

QString AppLocalizationsDe::shellCopyUrl() const
{
    return QStringLiteral("URL kopieren");
}

QString AppLocalizationsDe::shellRememberMeFailed() const
{
    // This text and shellAreaNotAvailable() are the two shell texts that differ between the
    // languages, so each is maintained separately in both files.
    return QStringLiteral("Anmeldung konnte nicht gespeichert werden: Beim nächsten Start wird das Passwort erneut abgefragt.");
}

QString AppLocalizationsDe::shellUrlCopied() const
{
    return QStringLiteral("URL kopiert.");
}

QString AppLocalizationsDe::shellChooseCompany() const
{
    return QStringLiteral("Firma auswählen");
}

QString AppLocalizationsDe::shellSearchCompany() const
{
    return QStringLiteral("Firma suchen…");
}

QString AppLocalizationsDe::shellNoCompanyFound() const
{
    return QStringLiteral("Keine Firma gefunden.");
}

QString AppLocalizationsDe::shellDefaultCompanySet() const
{
    return QStringLiteral("Standard-Firma aktualisiert.");
}

QString AppLocalizationsDe::shellDefaultCompanyFailed() const
{
    return QStringLiteral("Konnte Standard-Firma nicht setzen.");
}

const LoginLocalizations &AppLocalizationsDe::login() const
{
    // The login texts live in their own object, chosen here by language, so a page that holds
    // these texts gets matching login texts without checking the locale again.
    return loginLocalizationsDe();
}

QString AppLocalizationsDe::dashboardTitle() const
{
    return QStringLiteral("Dashboard");
}

QString AppLocalizationsDe::dashboardCustomize() const
{
    return QStringLiteral("Dashboard anpassen");
}

QString AppLocalizationsDe::dashboardCustomizeHint() const
{
    return QStringLiteral("Wähle aus, welche Widgets im Dashboard angezeigt werden sollen.");
}

QString AppLocalizationsDe::dashboardCustomizeDefaults() const
{
    return QStringLiteral("Standard");
}

QString AppLocalizationsDe::dashboardCustomizeCancel() const
{
    return QStringLiteral("Abbrechen");
}

QString AppLocalizationsDe::dashboardCustomizeSave() const
{
    return QStringLiteral("Speichern");
}

QString AppLocalizationsDe::dashboardTileDragHint() const
{
    return QStringLiteral("Drag to reorder");
}

QString AppLocalizationsDe::dashboardTileTitle(const QString &id) const
{
    return l10n::lookupText(de_rows::kTileTitles, id, id);
}

QString AppLocalizationsDe::dashboardMissingValue() const
{
    return QStringLiteral("—");
}

QString AppLocalizationsDe::dashboardWelcomeBack() const
{
    return QStringLiteral("Welcome back");
}

QString AppLocalizationsDe::dashboardWelcomeText(const QString &workspace) const
{
    // The name is joined on rather than filled in with arg(), so a workspace containing "%1" is
    // shown literally. The line break puts the hint about the button on a line of its own.
    return QStringLiteral("You are working in ") + workspace
           + QStringLiteral(".\nUse the \"+\" button to add or remove dashboard widgets.");
}

QString AppLocalizationsDe::dashboardYourWorkspace() const
{
    // Lower case because it is meant for the middle of the welcome sentence: "You are working in
    // your workspace."
    return QStringLiteral("your workspace");
}

QString AppLocalizationsDe::dashboardTips() const
{
    return QStringLiteral("Tips");
}

QString AppLocalizationsDe::dashboardTipsMessage() const
{
    return QStringLiteral("Tip: Add widgets from the bottom-right button.");
}

QString AppLocalizationsDe::dashboardLocalTime() const
{
    return QStringLiteral("Local time");
}

QString AppLocalizationsDe::dashboardProfileRole(const QString &role) const
{
    // The role is appended as passed, without a lookup; an empty one leaves just the label.
    return QStringLiteral("Role: ") + role;
}

QString AppLocalizationsDe::dashboardProfileCompany(const QString &company) const
{
    return QStringLiteral("Company: ") + company;
}

QString AppLocalizationsDe::dashboardProfileManage() const
{
    return QStringLiteral("Manage");
}

QString AppLocalizationsDe::dashboardProfileManageMessage() const
{
    return QStringLiteral("Profile details coming soon.");
}

QString AppLocalizationsDe::dashboardCompanyAddress() const
{
    return QStringLiteral("Address");
}

QString AppLocalizationsDe::dashboardCompanyEmail() const
{
    return QStringLiteral("Email");
}

QString AppLocalizationsDe::dashboardCompanyPhone() const
{
    return QStringLiteral("Phone");
}

QString AppLocalizationsDe::dashboardCompanyVat() const
{
    return QStringLiteral("VAT");
}

QString AppLocalizationsDe::dashboardCompanyTaxId() const
{
    return QStringLiteral("Tax ID");
}

QString AppLocalizationsDe::dashboardCompanyId(const QString &id) const
{
    return QStringLiteral("Company id: ") + id;
}

QString AppLocalizationsDe::dashboardMemberRoleCounts(qsizetype owners, qsizetype admins, qsizetype users) const
{
    // Each arg() fills the lowest numbered marker left, so the order of the calls must follow the
    // markers: 1, 2 and 5 give "Owners: 1 · Admins: 2 · Users: 5". Chaining is sound because a
    // formatted number cannot bring in a new marker.
    return QStringLiteral("Owners: %1 · Admins: %2 · Users: %3").arg(owners).arg(admins).arg(users);
}

QString AppLocalizationsDe::dashboardPresenceLoading() const
{
    return QStringLiteral("Loading online status…");
}

QString AppLocalizationsDe::dashboardNoOtherMembers() const
{
    return QStringLiteral("No other members");
}

QString AppLocalizationsDe::dashboardMembersUnavailable() const
{
    // Kept apart from "No other members" so that a failed load is not presented as an empty
    // company.
    return QStringLiteral("Members could not be loaded");
}

QString AppLocalizationsDe::dashboardPresenceSection(const QString &group, qsizetype count) const
{
    // The count is added also to a fallback label and also when it is zero: "dnd" with 3 gives "Do
    // not disturb (3)", "busy" with 0 gives "busy (0)".
    return l10n::lookupText(de_rows::kPresenceGroups, group, group) + QStringLiteral(" (")
           + QString::number(count) + QLatin1Char(')');
}

QString AppLocalizationsDe::dashboardUnknownMember() const
{
    return QStringLiteral("Unknown");
}

QString AppLocalizationsDe::dashboardRoleOwner() const
{
    return QStringLiteral("Owner");
}

QString AppLocalizationsDe::dashboardRoleAdmin() const
{
    return QStringLiteral("Admin");
}

QString AppLocalizationsDe::palveroLinkPlace(const QString &place) const
{
    // An unlisted place is returned as its key, so a link to it still has a readable label.
    return l10n::lookupText(de_rows::kLinkPlaces, place, place);
}

} // namespace palvero
