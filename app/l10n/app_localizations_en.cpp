#include "l10n/app_localizations_en.h"

#include "l10n/login_localizations.h"
#include "l10n/text_table.h"

namespace palvero {

namespace {
namespace en_rows {

using l10n::TextRow;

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

constexpr TextRow kDocumentEditorTitles[] = {
    {u"offer", u"Offer editor"},
    {u"estimate", u"Estimate editor"},
    {u"sales_order", u"Sales order editor"},
    {u"delivery_note", u"Delivery note editor"},
    {u"credit_note", u"Credit note editor"},
    {u"proforma_invoice", u"Proforma invoice editor"},
};

constexpr TextRow kNewDocumentLabels[] = {
    {u"offer", u"New offer"},
    {u"estimate", u"New estimate"},
    {u"sales_order", u"New sales order"},
    {u"delivery_note", u"New delivery note"},
    {u"credit_note", u"New credit note"},
    {u"proforma_invoice", u"New proforma invoice"},
};

constexpr TextRow kSectionTitles[] = {
    {u"sales", u"Sales"},
    {u"purchases", u"Purchases"},
    {u"bankingCash", u"Banking & Cash"},
    {u"vatTaxes", u"VAT / Taxes"},
    {u"reporting", u"Reporting"},
    {u"ledgerJournal", u"Ledger & Journal"},
    {u"settings", u"Settings"},
};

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

} // namespace en_rows
} // namespace

QString AppLocalizationsEn::localeName() const
{
    return QStringLiteral("en");
}

QString AppLocalizationsEn::statusValue(const QString &status) const
{
    return l10n::lookupText(en_rows::kStatusValues, status, status);
}

QString AppLocalizationsEn::accountingDocumentEditorTitle(const QString &type) const
{
    return l10n::lookupText(en_rows::kDocumentEditorTitles, type, QStringLiteral("Document editor"));
}

QString AppLocalizationsEn::accountingNewDocument(const QString &type) const
{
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

QString AppLocalizationsEn::shellShare() const
{
    return QStringLiteral("Teilen");
}

QString AppLocalizationsEn::shellCopyUrl() const
{
    return QStringLiteral("URL kopieren");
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
    return loginLocalizationsEn();
}

} // namespace palvero
