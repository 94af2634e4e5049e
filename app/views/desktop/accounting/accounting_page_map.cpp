/*
 * Builds the page widget for an accounting navigation item. A constant table holds one factory per
 * item and is indexed by the item's enum value, so createAccountingPage() and
 * accountingPageTakesTitle() need no search; two static_asserts stop the build when table and enum
 * drift apart. Most entries share small helper factories that pass on the page context, the title
 * or a document type. The two functions for pages with a search text go past the table, since a
 * factory has no parameter for it, and purchaseDocTypeOf() supplies the document type for both
 * routes.
 */
#include "views/desktop/accounting/accounting_page_map.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "views/desktop/accounting/accounting_placeholder_page.h"
#include "views/desktop/accounting/masterdata/master_data_pages.h"
#include "views/desktop/accounting/pages/customers_pages.h"
#include "views/desktop/accounting/pages/ledger_pages.h"
#include "views/desktop/accounting/pages/purchasing_pages.h"
#include "views/desktop/accounting/pages/sales_pages.h"
#include "views/desktop/accounting/pages/templates_page.h"
#include "views/desktop/accounting/pages/vat_reports_pages.h"

#include <array>

namespace palvero {

using mervane_shared::AccountingPaymentDirection;
using mervane_shared::PaymentMethodType;
using Item = AccountingNavItem;

namespace {

using Factory = QWidget *(*)(const AccountingPageContext &, Item);

// The factory is a plain function pointer, which keeps the table constexpr; lambdas fit as long as
// they capture nothing.
struct PageEntry {
    Item item;
    Factory make;
    // True for the pages whose factory passes titleOf(). They receive finished text in the
    // language of that moment, and this flag lets a caller tell them from the others.
    bool takesTitle = false;
};

QString titleOf(const AccountingPageContext &pages, Item item)
{
    return accountingPageTitle(pages.context, item);
}

// Serves pages that need nothing but the context. The item is ignored, yet stays in the signature
// so that each instantiation matches Factory.
template <typename Page>
QWidget *plain(const AccountingPageContext &pages, Item)
{
    return new Page(pages.context, true);
}

// The third parameter keeps this from being a Factory itself, so the table wraps it in lambdas
// that name the document type.
QWidget *documents(const AccountingPageContext &pages, Item item, const char *docType)
{
    return new DesktopDocumentsContent(pages.context, true, titleOf(pages, item), QString::fromLatin1(docType));
}

// Fits Factory directly because the document type is derived from the item; all seven purchase
// entries can share it.
QWidget *purchaseDocuments(const AccountingPageContext &pages, Item item)
{
    return new DesktopPurchaseDocumentsContent(pages.context, true, titleOf(pages, item), purchaseDocTypeOf(item));
}

// The five tax entries open the same page class and differ only in the view number, 0 to 4.
QWidget *vatTaxes(const AccountingPageContext &pages, int view)
{
    return new DesktopVatTaxesContent(pages.context, true, view);
}

// Stands in the table like any other factory, so an item without its own page still opens
// something and the table has no null entries.
QWidget *placeholder(const AccountingPageContext &pages, Item item)
{
    return new AccountingPlaceholderPage(pages.context, item);
}

// One entry per item, in item order: a later page replaces its entry's factory.
constexpr PageEntry kPageMap[] = {
    {Item::dashboard,
     [](const AccountingPageContext &pages, Item) -> QWidget * {
         // The explicit `QWidget *` return type is needed: a lambda would otherwise return the
         // page's own pointer type and not convert to Factory.
         return new DesktopAccountingDashboardContent(pages.context, pages.links);
     }},
    {Item::quotationsOffers, [](const AccountingPageContext &p, Item i) { return documents(p, i, "offer"); }, true},
    {Item::estimates, [](const AccountingPageContext &p, Item i) { return documents(p, i, "estimate"); }, true},
    {Item::orders, [](const AccountingPageContext &p, Item i) { return documents(p, i, "sales_order"); }, true},
    {Item::deliveryNotes, [](const AccountingPageContext &p, Item i) { return documents(p, i, "delivery_note"); }, true},
    {Item::invoices,
     [](const AccountingPageContext &p, Item) -> QWidget * { return new DesktopInvoicesContent(p.context, true); }},
    {Item::creditNotes, [](const AccountingPageContext &p, Item i) { return documents(p, i, "credit_note"); }, true},
    {Item::stornos, [](const AccountingPageContext &p, Item i) { return documents(p, i, "storno"); }, true},
    {Item::recurringInvoices, plain<DesktopRecurringInvoicesContent>},
    {Item::proformaInvoices, [](const AccountingPageContext &p, Item i) { return documents(p, i, "proforma_invoice"); },
     true},
    {Item::customers, plain<DesktopCustomersContent>},
    {Item::priceLists, plain<DesktopPriceListsContent>},
    {Item::productsServices, plain<DesktopWarehouseStockContent>},
    {Item::purchaseRequests, purchaseDocuments, true},
    {Item::supplierQuotes, purchaseDocuments, true},
    {Item::purchaseOrders, purchaseDocuments, true},
    {Item::goodsReceipts, purchaseDocuments, true},
    {Item::supplierInvoices, purchaseDocuments, true},
    {Item::supplierCreditNotes, purchaseDocuments, true},
    {Item::suppliers, plain<DesktopSuppliersContent>},
    {Item::expenses, purchaseDocuments, true},
    {Item::bankAccounts,
     [](const AccountingPageContext &p, Item i) -> QWidget * {
         // Bank accounts, cash accounts and payment methods share this class. The first two pass a
         // list of method types, two for bank and one for cash, while payment methods passes
         // std::nullopt in its place.
         return new DesktopPaymentAccountsContent(p.context, true, titleOf(p, i),
                                                  QList{PaymentMethodType::bankTransfer, PaymentMethodType::sepaDd}, false);
     },
     true},
    {Item::cashAccounts,
     [](const AccountingPageContext &p, Item i) -> QWidget * {
         return new DesktopPaymentAccountsContent(p.context, true, titleOf(p, i), QList{PaymentMethodType::cash}, false);
     },
     true},
    {Item::paymentsIn,
     [](const AccountingPageContext &p, Item i) -> QWidget * {
         // Incoming and outgoing payments are one page class; only the title and the direction
         // differ.
         return new DesktopPaymentsContent(p.context, true, titleOf(p, i), AccountingPaymentDirection::inFlow);
     },
     true},
    {Item::paymentsOut,
     [](const AccountingPageContext &p, Item i) -> QWidget * {
         return new DesktopPaymentsContent(p.context, true, titleOf(p, i), AccountingPaymentDirection::outFlow);
     },
     true},
    {Item::transfers, plain<DesktopTransfersContent>},
    {Item::bankTransactions, plain<DesktopBankTransactionsContent>},
    {Item::bankReconciliation, plain<DesktopBankReconciliationContent>},
    {Item::sepaPaymentsBatches, plain<DesktopSepaBatchesContent>},
    {Item::taxRates, [](const AccountingPageContext &p, Item) { return vatTaxes(p, 0); }},
    {Item::taxCodes, [](const AccountingPageContext &p, Item) { return vatTaxes(p, 1); }},
    {Item::taxPeriods, [](const AccountingPageContext &p, Item) { return vatTaxes(p, 2); }},
    {Item::vatReturns, [](const AccountingPageContext &p, Item) { return vatTaxes(p, 3); }},
    {Item::mossOss, [](const AccountingPageContext &p, Item) { return vatTaxes(p, 4); }},
    {Item::profitLoss, plain<DesktopProfitLossContent>},
    {Item::balanceSheet, plain<DesktopBalanceSheetContent>},
    {Item::trialBalance, plain<DesktopTrialBalanceContent>},
    {Item::generalLedger, plain<DesktopGeneralLedgerContent>},
    {Item::agedReceivables, plain<DesktopAgedReceivablesContent>},
    {Item::agedPayables, placeholder},
    {Item::salesByProduct, placeholder},
    {Item::purchasesBySupplier, placeholder},
    {Item::cashFlow, plain<DesktopCashFlowContent>},
    {Item::ecSalesList, plain<DesktopEcSalesListContent>},
    {Item::intrastat, plain<DesktopIntrastatContent>},
    {Item::chartOfAccounts, plain<DesktopLedgerAccountsContent>},
    {Item::journals, plain<DesktopJournalsContent>},
    {Item::journalEntries, plain<DesktopJournalEntriesContent>},
    {Item::journalLines, plain<DesktopJournalLinesContent>},
    {Item::openingBalances, plain<DesktopOpeningBalancesContent>},
    {Item::fixedAssets, plain<DesktopFixedAssetsContent>},
    {Item::depreciationSchedules, plain<DesktopDepreciationSchedulesContent>},
    {Item::documentTemplates,
     [](const AccountingPageContext &p, Item) -> QWidget * {
         return new DesktopDocumentTemplatesContent(p.context, true, p.templates);
     }},
    {Item::numberRanges, plain<DesktopNumberRangesContent>},
    {Item::paymentTerms, plain<DesktopPaymentTermsContent>},
    {Item::paymentMethods,
     [](const AccountingPageContext &p, Item) -> QWidget * {
         // The same title in both languages.
         return new DesktopPaymentAccountsContent(p.context, true, QStringLiteral("Payment Methods"), std::nullopt, true);
     }},
    {Item::currencies, plain<DesktopCurrenciesContent>},
    {Item::units, plain<DesktopUnitsContent>},
    {Item::warehouseStock, plain<DesktopWarehouseStockContent>},
    {Item::costCenters, plain<DesktopCostCentersContent>},
    {Item::permissions, placeholder},
};

// Catches an item added to the enum without a page here, which would otherwise make the lookups
// read past the end of the table.
static_assert(std::size(kPageMap) == std::size_t(kAccountingNavItemCount), "one page per item");

constexpr bool inItemOrder()
{
    for (std::size_t i = 0; i < std::size(kPageMap); ++i) {
        // Entry i must hold the item with value i. Swapping estimates and orders, for example,
        // would put value 3 at index 2 and make this return false.
        if (int(kPageMap[i].item) != int(i))
            return false;
    }
    return true;
}
// Together with the size check this proves that indexing by item finds that item's own entry.
static_assert(inItemOrder(), "the page map runs in item order");

} // namespace

// The title is in the language current at the time of the call; whoever keeps the string has to
// ask again after a change of language.
QString accountingPageTitle(EngineContext &context, AccountingNavItem item)
{
    return context.localizations().accountingItemTitle(accountingNavKey(item));
}

QWidget *createAccountingPage(const AccountingPageContext &pages, AccountingNavItem item)
{
    // The index is not checked at run time, so `item` must be a real enumerator and not a number
    // cast from elsewhere.
    const PageEntry &entry = kPageMap[std::size_t(item)];
    // The factories give the new widget no parent, so the caller has to place it in a parent or
    // delete it.
    return entry.make(pages, item);
}

bool accountingPageTakesTitle(AccountingNavItem item)
{
    return kPageMap[std::size_t(item)].takesTitle;
}

// Opens the same page class as the table's invoices entry, with the search text added.
QWidget *createInvoicesWithSearch(const AccountingPageContext &pages, const QString &search)
{
    return new DesktopInvoicesContent(pages.context, true, search);
}

AccountingNavItem purchaseItemForDocType(const QString &docType)
{
    // Outer spaces are dropped, but the comparison is case-sensitive: " expense " gives expenses,
    // "Expense" falls through to supplier invoices, as do an empty string and "purchase_order". So
    // this reverses purchaseDocTypeOf() for just three items.
    const QString type = docType.trimmed();
    if (type == QLatin1String("supplier_credit_note"))
        return Item::supplierCreditNotes;
    if (type == QLatin1String("expense"))
        return Item::expenses;
    return Item::supplierInvoices;
}

QString purchaseDocTypeOf(AccountingNavItem item)
{
    switch (item) {
    case Item::purchaseRequests:
        return QStringLiteral("purchase_request");
    case Item::supplierQuotes:
        return QStringLiteral("supplier_quote");
    case Item::purchaseOrders:
        return QStringLiteral("purchase_order");
    case Item::goodsReceipts:
        return QStringLiteral("goods_receipt");
    case Item::supplierCreditNotes:
        return QStringLiteral("supplier_credit_note");
    case Item::expenses:
        return QStringLiteral("expense");
    // Covers supplierInvoices and also every item that is not a purchase item. The compiler will
    // not warn about a missing case because of it, so a new purchase document item needs its own
    // case above.
    default:
        return QStringLiteral("supplier_invoice");
    }
}

QWidget *createPurchaseDocsWithSearch(const AccountingPageContext &pages, AccountingNavItem item, const QString &search)
{
    // Title and document type both come from `item`, as in the table's purchase entries;
    // Item::expenses, for instance, yields the expenses title with type "expense".
    return new DesktopPurchaseDocumentsContent(pages.context, true, accountingPageTitle(pages.context, item),
                                               purchaseDocTypeOf(item), search);
}

} // namespace palvero
