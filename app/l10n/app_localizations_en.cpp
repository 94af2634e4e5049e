/*
 * Supplies the English side of the application texts, built like the German one: keyed getters
 * search a constant table and give a fallback when no row matches, the others return a literal or
 * join a label with the caller's value. The language of a text does not always follow the class,
 * since much of the shell and the dashboard's customise dialog are German here as well. Those
 * strings are separate copies of the ones in the German file, so a change of wording has to be
 * made in both. No getter depends on an earlier call.
 */
#include "l10n/app_localizations_en.h"

#include "l10n/login_localizations.h"
#include "l10n/text_table.h"

namespace palvero {

namespace {
namespace en_rows {

using l10n::TextRow;

// The keys are the same nine as in the German table, and their spelling counts: "canceled" has a
// row, while "cancelled" would be shown as it stands. The labels here differ from the keys only by
// the capital letter, so a missing row is easy to overlook in English: the text merely turns lower
// case.
constexpr TextRow kStatusValues[] = {
    {u"open", u"Open"},
    {u"closed", u"Closed"},
    {u"submitted", u"Submitted"},
    {u"draft", u"Draft"},
    {u"final", u"Final"},
    {u"sent", u"Sent"},
    {u"paid", u"Paid"},
    {u"overdue", u"Overdue"},
    {u"canceled", u"Canceled"},
};

// These titles name the editor ("Offer editor") where the German ones name the action ("Angebot
// bearbeiten"), so the two tables match by key and not word for word. The generic title in
// accountingDocumentEditorTitle() follows the same pattern.
constexpr TextRow kDocumentEditorTitles[] = {
    {u"offer", u"Offer editor"},
    {u"estimate", u"Estimate editor"},
    {u"sales_order", u"Sales order editor"},
    {u"delivery_note", u"Delivery note editor"},
    {u"credit_note", u"Credit note editor"},
    {u"proforma_invoice", u"Proforma invoice editor"},
};

// Uses the keys of kDocumentEditorTitles. Only the first word has a capital, unlike the sidebar
// titles in kItemTitles, so "New credit note" stands beside the item "Credit Notes".
constexpr TextRow kNewDocumentLabels[] = {
    {u"offer", u"New offer"},
    {u"estimate", u"New estimate"},
    {u"sales_order", u"New sales order"},
    {u"delivery_note", u"New delivery note"},
    {u"credit_note", u"New credit note"},
    {u"proforma_invoice", u"New proforma invoice"},
};

// The keys name sections, not the items inside them. A section and an item may sound alike, as
// "purchases" and "purchaseOrders" do, but each getter searches just its own table, so an item key
// passed to accountingSectionTitle() comes back raw.
constexpr TextRow kSectionTitles[] = {
    {u"sales", u"Sales"},
    {u"purchases", u"Purchases"},
    {u"bankingCash", u"Banking & Cash"},
    {u"vatTaxes", u"VAT / Taxes"},
    {u"reporting", u"Reporting"},
    {u"ledgerJournal", u"Ledger & Journal"},
    {u"settings", u"Settings"},
};

// Each title serves both as the sidebar label and as the heading of the page, so a new wording
// changes both at once. The keys are the same as in the German table; one added here alone would
// show its camelCase form, such as "taxPeriods", in the German sidebar. Labels cannot be derived
// from the keys: "quotationsOffers" reads "Quotations / Offers" and "sepaPaymentsBatches" reads
// "SEPA / Payment Batches".
constexpr TextRow kItemTitles[] = {
    {u"dashboard", u"Dashboard"},
    {u"quotationsOffers", u"Quotations / Offers"},
    {u"estimates", u"Estimates"},
    {u"orders", u"Orders"},
    {u"deliveryNotes", u"Delivery Notes"},
    {u"invoices", u"Invoices"},
    {u"creditNotes", u"Credit Notes"},
    {u"stornos", u"Stornos"},
    {u"recurringInvoices", u"Recurring Invoices"},
    {u"proformaInvoices", u"Proforma Invoices"},
    {u"customers", u"Customers"},
    {u"priceLists", u"Price Lists"},
    {u"productsServices", u"Products / Services"},
    {u"purchaseRequests", u"Purchase Requests"},
    {u"supplierQuotes", u"Supplier Quotes"},
    {u"purchaseOrders", u"Purchase Orders"},
    {u"goodsReceipts", u"Goods Receipts"},
    {u"supplierInvoices", u"Supplier Invoices"},
    {u"supplierCreditNotes", u"Supplier Credit Notes"},
    {u"suppliers", u"Suppliers"},
    {u"expenses", u"Expenses"},
    {u"bankAccounts", u"Bank Accounts"},
    {u"cashAccounts", u"Cash Accounts"},
    {u"paymentsIn", u"Payments In"},
    {u"paymentsOut", u"Payments Out"},
    {u"transfers", u"Transfers"},
    {u"bankTransactions", u"Bank Transactions"},
    {u"bankReconciliation", u"Bank Reconciliation"},
    {u"sepaPaymentsBatches", u"SEPA / Payment Batches"},
    {u"taxRates", u"Tax Rates"},
    {u"taxCodes", u"Tax Codes"},
    {u"taxPeriods", u"Tax Periods"},
    {u"vatReturns", u"VAT Returns"},
    {u"mossOss", u"MOSS / OSS"},
    {u"profitLoss", u"Profit & Loss"},
    {u"balanceSheet", u"Balance Sheet"},
    {u"trialBalance", u"Trial Balance"},
    {u"generalLedger", u"General Ledger"},
    {u"agedReceivables", u"Aged Receivables"},
    {u"agedPayables", u"Aged Payables"},
    {u"salesByProduct", u"Sales by Product"},
    {u"purchasesBySupplier", u"Purchases by Supplier"},
    {u"cashFlow", u"Cash Flow"},
    {u"ecSalesList", u"EC Sales List"},
    {u"intrastat", u"Intrastat"},
    {u"chartOfAccounts", u"Chart of Accounts"},
    {u"journals", u"Journals"},
    {u"journalEntries", u"Journal Entries"},
    {u"journalLines", u"Journal Lines"},
    {u"openingBalances", u"Opening Balances"},
    {u"fixedAssets", u"Fixed Assets"},
    {u"depreciationSchedules", u"Depreciation Schedules"},
    {u"documentTemplates", u"Document Templates"},
    {u"numberRanges", u"Number Ranges"},
    {u"paymentTerms", u"Payment Terms"},
    {u"paymentMethods", u"Payment Methods"},
    {u"currencies", u"Currencies"},
    {u"units", u"Units"},
    {u"warehouseStock", u"Warehouse / Stock"},
    {u"costCenters", u"Cost Centers"},
    {u"permissions", u"Permissions"},
};

// Tile ids are written in snake_case, and the title can differ from the id: "company_info" is
// titled "Company". An id without a row would appear as the title itself, underscore included.
constexpr TextRow kTileTitles[] = {
    {u"members", u"Members"},
    {u"company_info", u"Company"},
    {u"my_profile", u"My profile"},
    {u"clock", u"Clock"},
    {u"welcome", u"Welcome"},
};

// The abbreviated key "dnd" is spelt out only here, so without its row a section would be headed
// "dnd (2)" instead of "Do not disturb (2)".
constexpr TextRow kPresenceGroups[] = {
    {u"online", u"Online"},
    {u"away", u"Away"},
    {u"dnd", u"Do not disturb"},
    {u"offline", u"Offline"},
    {u"unknown", u"Unknown"},
};

// Several labels say something else than their key: "appointments" reads "Calendar",
// "vacation-planning" reads "Absence" and "sick" reads "Sick leave". Renaming a label is therefore
// harmless to the lookup, while renaming a key breaks the match and shows the key in the link.
constexpr TextRow kLinkPlaces[] = {
    {u"activity", u"Activity"},
    {u"bookings", u"Bookings"},
    {u"appointments", u"Calendar"},
    {u"locations", u"Locations"},
    {u"shift-planning", u"Shift planning"},
    {u"vacation-planning", u"Absence"},
    {u"requests", u"Requests"},
    {u"sick", u"Sick leave"},
    {u"manage", u"Manage"},
    {u"administration", u"Administration"},
    {u"members", u"Members"},
    {u"departments", u"Departments"},
    {u"settings", u"Settings"},
    {u"profile", u"Profile"},
};

} // namespace en_rows
} // namespace

QString AppLocalizationsEn::localeName() const
{
    // Equals the code that lookupAppLocalizations() compares to choose this class, so the name can
    // be turned back into the same texts.
    return QStringLiteral("en");
}

QString AppLocalizationsEn::statusValue(const QString &status) const
{
    // An unknown status is passed through unchanged, letter case included.
    return l10n::lookupText(en_rows::kStatusValues, status, status);
}

QString AppLocalizationsEn::accountingDocumentEditorTitle(const QString &type) const
{
    return l10n::lookupText(en_rows::kDocumentEditorTitles, type, QStringLiteral("Document editor"));
}

QString AppLocalizationsEn::accountingNewDocument(const QString &type) const
{
    // The generic label replaces an unknown type, so a type without a row gives "New document" and
    // not its key.
    return l10n::lookupText(en_rows::kNewDocumentLabels, type, QStringLiteral("New document"));
}

QString AppLocalizationsEn::accountingSectionTitle(const QString &section) const
{
    return l10n::lookupText(en_rows::kSectionTitles, section, section);
}

QString AppLocalizationsEn::accountingItemTitle(const QString &item) const
{
    return l10n::lookupText(en_rows::kItemTitles, item, item);
}

QString AppLocalizationsEn::shellBack() const
{
    // German on purpose in the English class, as the base class states for the shell; translating
    // it here would make the shell differ between the languages.
    return QStringLiteral("Zurück");
}

QString AppLocalizationsEn::shellSetDefaultCompany() const
{
    return QStringLiteral("Als Standard-Firma setzen");
}

QString AppLocalizationsEn::shellProfile() const
{
    return QStringLiteral("Profile");
}

QString AppLocalizationsEn::shellCompanySettings() const
{
    return QStringLiteral("Company settings");
}

QString AppLocalizationsEn::shellSettings() const
{
    return QStringLiteral("Settings");
}

QString AppLocalizationsEn::shellAreaNotAvailable() const
{
    // English, unlike the shell texts around it: this notice and shellRememberMeFailed() are the
    // two shell texts that follow the chosen language.
    return QStringLiteral("This area is not available yet.");
}

QString AppLocalizationsEn::shellShare() const
{
    return QStringLiteral("Teilen");
}

QString AppLocalizationsEn::shellCopyUrl() const
{
    return QStringLiteral("URL kopieren");
}

QString AppLocalizationsEn::shellRememberMeFailed() const
{
    return QStringLiteral("Sign-in could not be remembered: the next start asks for the password again.");
}

QString AppLocalizationsEn::shellUrlCopied() const
{
    return QStringLiteral("URL kopiert.");
}

QString AppLocalizationsEn::shellChooseCompany() const
{
    return QStringLiteral("Firma auswählen");
}

QString AppLocalizationsEn::shellSearchCompany() const
{
    return QStringLiteral("Firma suchen…");
}

QString AppLocalizationsEn::shellNoCompanyFound() const
{
    return QStringLiteral("Keine Firma gefunden.");
}

QString AppLocalizationsEn::shellDefaultCompanySet() const
{
    return QStringLiteral("Standard-Firma aktualisiert.");
}

QString AppLocalizationsEn::shellDefaultCompanyFailed() const
{
    return QStringLiteral("Konnte Standard-Firma nicht setzen.");
}

const LoginLocalizations &AppLocalizationsEn::login() const
{
    // Must name the English object: the return type is the same for both languages, so the
    // compiler would not notice the German one here.
    return loginLocalizationsEn();
}

QString AppLocalizationsEn::dashboardTitle() const
{
    return QStringLiteral("Dashboard");
}

QString AppLocalizationsEn::dashboardCustomize() const
{
    return QStringLiteral("Dashboard anpassen");
}

QString AppLocalizationsEn::dashboardCustomizeHint() const
{
    // The customise dialog reads German throughout, from its title to its buttons, so a single
    // translated string would leave it mixed.
    return QStringLiteral("Wähle aus, welche Widgets im Dashboard angezeigt werden sollen.");
}

QString AppLocalizationsEn::dashboardCustomizeDefaults() const
{
    return QStringLiteral("Standard");
}

QString AppLocalizationsEn::dashboardCustomizeCancel() const
{
    return QStringLiteral("Abbrechen");
}

QString AppLocalizationsEn::dashboardCustomizeSave() const
{
    return QStringLiteral("Speichern");
}

QString AppLocalizationsEn::dashboardTileDragHint() const
{
    return QStringLiteral("Drag to reorder");
}

QString AppLocalizationsEn::dashboardTileTitle(const QString &id) const
{
    return l10n::lookupText(en_rows::kTileTitles, id, id);
}

QString AppLocalizationsEn::dashboardMissingValue() const
{
    // A visible dash, so that a tile's label is not followed by an empty space that looks like a
    // loading error.
    return QStringLiteral("—");
}

QString AppLocalizationsEn::dashboardWelcomeBack() const
{
    return QStringLiteral("Welcome back");
}

QString AppLocalizationsEn::dashboardWelcomeText(const QString &workspace) const
{
    // The full stop belongs to the second literal, so the workspace must come without one: "your
    // workspace" gives "You are working in your workspace." followed by the hint on the next line.
    return QStringLiteral("You are working in ") + workspace
           + QStringLiteral(".\nUse the \"+\" button to add or remove dashboard widgets.");
}

QString AppLocalizationsEn::dashboardYourWorkspace() const
{
    return QStringLiteral("your workspace");
}

QString AppLocalizationsEn::dashboardTips() const
{
    return QStringLiteral("Tips");
}

QString AppLocalizationsEn::dashboardTipsMessage() const
{
    // Names the position of the button, and the welcome text names its "+" sign; both need a new
    // wording when that control moves or changes.
    return QStringLiteral("Tip: Add widgets from the bottom-right button.");
}

QString AppLocalizationsEn::dashboardLocalTime() const
{
    return QStringLiteral("Local time");
}

QString AppLocalizationsEn::dashboardProfileRole(const QString &role) const
{
    return QStringLiteral("Role: ") + role;
}

QString AppLocalizationsEn::dashboardProfileCompany(const QString &company) const
{
    return QStringLiteral("Company: ") + company;
}

QString AppLocalizationsEn::dashboardProfileManage() const
{
    return QStringLiteral("Manage");
}

QString AppLocalizationsEn::dashboardProfileManageMessage() const
{
    return QStringLiteral("Profile details coming soon.");
}

QString AppLocalizationsEn::dashboardCompanyAddress() const
{
    return QStringLiteral("Address");
}

QString AppLocalizationsEn::dashboardCompanyEmail() const
{
    return QStringLiteral("Email");
}

QString AppLocalizationsEn::dashboardCompanyPhone() const
{
    return QStringLiteral("Phone");
}

QString AppLocalizationsEn::dashboardCompanyVat() const
{
    return QStringLiteral("VAT");
}

QString AppLocalizationsEn::dashboardCompanyTaxId() const
{
    return QStringLiteral("Tax ID");
}

QString AppLocalizationsEn::dashboardCompanyId(const QString &id) const
{
    // The id is shown as passed; an empty one leaves the label with nothing after it.
    return QStringLiteral("Company id: ") + id;
}

QString AppLocalizationsEn::dashboardMemberRoleCounts(qsizetype owners, qsizetype admins, qsizetype users) const
{
    // The arguments are three counts of the same type, so swapped values compile without a
    // warning; the order is owners, admins, users, as in the text.
    return QStringLiteral("Owners: %1 · Admins: %2 · Users: %3").arg(owners).arg(admins).arg(users);
}

QString AppLocalizationsEn::dashboardPresenceLoading() const
{
    return QStringLiteral("Loading online status…");
}

QString AppLocalizationsEn::dashboardNoOtherMembers() const
{
    return QStringLiteral("No other members");
}

QString AppLocalizationsEn::dashboardMembersUnavailable() const
{
    return QStringLiteral("Members could not be loaded");
}

QString AppLocalizationsEn::dashboardPresenceSection(const QString &group, qsizetype count) const
{
    // Only the label comes from the table; the count is appended as plain digits: "away" with 12
    // gives "Away (12)", without a thousands separator for larger numbers.
    return l10n::lookupText(en_rows::kPresenceGroups, group, group) + QStringLiteral(" (")
           + QString::number(count) + QLatin1Char(')');
}

QString AppLocalizationsEn::dashboardUnknownMember() const
{
    // Independent of the "Unknown" row in kPresenceGroups: this one stands for a person's name,
    // that one for a presence state.
    return QStringLiteral("Unknown");
}

QString AppLocalizationsEn::dashboardRoleOwner() const
{
    return QStringLiteral("Owner");
}

QString AppLocalizationsEn::dashboardRoleAdmin() const
{
    return QStringLiteral("Admin");
}

QString AppLocalizationsEn::palveroLinkPlace(const QString &place) const
{
    // The lookup takes a bare place key; a whole path such as "/profile" has no row and would be
    // returned with its slash.
    return l10n::lookupText(en_rows::kLinkPlaces, place, place);
}

} // namespace palvero
