#include "l10n/app_localizations_de.h"

#include "l10n/login_localizations.h"
#include "l10n/text_table.h"

namespace palvero {

namespace {
namespace de_rows {

using l10n::TextRow;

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

constexpr TextRow kDocumentEditorTitles[] = {
    {u"offer", u"Angebot bearbeiten"},
    {u"estimate", u"Kostenvoranschlag bearbeiten"},
    {u"sales_order", u"Auftrag bearbeiten"},
    {u"delivery_note", u"Lieferschein bearbeiten"},
    {u"credit_note", u"Gutschrift bearbeiten"},
    {u"proforma_invoice", u"Proforma-Rechnung bearbeiten"},
};

constexpr TextRow kNewDocumentLabels[] = {
    {u"offer", u"Neues Angebot"},
    {u"estimate", u"Neuer Kostenvoranschlag"},
    {u"sales_order", u"Neuer Auftrag"},
    {u"delivery_note", u"Neuer Lieferschein"},
    {u"credit_note", u"Neue Gutschrift"},
    {u"proforma_invoice", u"Neue Proforma-Rechnung"},
};

constexpr TextRow kSectionTitles[] = {
    {u"sales", u"Verkauf"},
    {u"purchases", u"Einkauf"},
    {u"bankingCash", u"Bank & Kasse"},
    {u"vatTaxes", u"USt / Steuern"},
    {u"reporting", u"Berichte"},
    {u"ledgerJournal", u"Hauptbuch & Journal"},
    {u"settings", u"Einstellungen"},
};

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

} // namespace de_rows
} // namespace

QString AppLocalizationsDe::localeName() const
{
    return QStringLiteral("de");
}

QString AppLocalizationsDe::statusValue(const QString &status) const
{
    return l10n::lookupText(de_rows::kStatusValues, status, status);
}

QString AppLocalizationsDe::accountingDocumentEditorTitle(const QString &type) const
{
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

QString AppLocalizationsDe::shellShare() const
{
    return QStringLiteral("Teilen");
}

QString AppLocalizationsDe::shellCopyUrl() const
{
    return QStringLiteral("URL kopieren");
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
    return loginLocalizationsDe();
}

} // namespace palvero
