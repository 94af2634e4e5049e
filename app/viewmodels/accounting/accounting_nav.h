#pragma once

#include "mervane_shared/json.h"
#include "utils/permissions/accounting_permissions.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace mervane_shared {
struct UserPreferences;
}

namespace palvero {

class SessionState;

/// The accounting pages in sidebar order. Their names are stored on the server as the keys of
/// hidden items, so `accountingNavKey` spells them exactly.
enum class AccountingNavItem {
    dashboard, quotationsOffers, estimates, orders, deliveryNotes, invoices, creditNotes, stornos,
    recurringInvoices, proformaInvoices, customers, priceLists, productsServices, purchaseRequests,
    supplierQuotes, purchaseOrders, goodsReceipts, supplierInvoices, supplierCreditNotes, suppliers,
    expenses, bankAccounts, cashAccounts, paymentsIn, paymentsOut, transfers, bankTransactions,
    bankReconciliation, sepaPaymentsBatches, taxRates, taxCodes, taxPeriods, vatReturns, mossOss,
    profitLoss, balanceSheet, trialBalance, generalLedger, agedReceivables, agedPayables, salesByProduct,
    purchasesBySupplier, cashFlow, ecSalesList, intrastat, chartOfAccounts, journals, journalEntries,
    journalLines, openingBalances, fixedAssets, depreciationSchedules, documentTemplates, numberRanges,
    paymentTerms, paymentMethods, currencies, units, warehouseStock, costCenters, permissions,
};

inline constexpr int kAccountingNavItemCount = int(AccountingNavItem::permissions) + 1;

using AccountingNavSet = QSet<AccountingNavItem>;

inline size_t qHash(AccountingNavItem item, size_t seed = 0) noexcept
{
    return ::qHash(int(item), seed);
}

/// Every item in sidebar order.
QList<AccountingNavItem> allAccountingNavItems();
QString accountingNavKey(AccountingNavItem item);
std::optional<AccountingNavItem> accountingNavItemFromKey(const QString &key);
/// `agedPayables`, `salesByProduct`, `purchasesBySupplier`: never listed in the sidebar.
bool isAccountingNavPlaceholder(AccountingNavItem item);

enum class AccountingSectionId { sales, purchases, bankingCash, vatTaxes, reporting, ledgerJournal, settings };

struct AccountingSection {
    AccountingSectionId id;
    QList<AccountingNavItem> items;
};

QString accountingSectionKey(AccountingSectionId id);
/// The seven sections in order; together they hold every item but `permissions`.
QList<AccountingSection> allAccountingSections();

/// Offers and invoices need their read key; every other item is allowed.
bool isAccountingNavItemAllowed(AccountingNavItem item, const SessionState &session, const PermissionMap &perms);

/// The hidden items stored under prefs → accounting → sidebar_hidden_items: a list of keys, or
/// a map whose true entries are hidden. Unknown keys and other shapes are ignored.
AccountingNavSet hiddenItemsFromPreferences(const std::optional<mervane_shared::UserPreferences> &preferences);
/// The keys of `items`, ascending by code point.
QStringList sortedAccountingNavKeys(const AccountingNavSet &items);
/// The user's "accounting" map of the preferences (an empty object when there is none or it is
/// no object), to be changed and sent whole.
Json accountingPreferencesMap(const std::optional<mervane_shared::UserPreferences> &preferences);

enum class AccountingOnboardingMode { simple, expert };
QString accountingOnboardingModeName(AccountingOnboardingMode mode);
/// Expert hides nothing; simple hides all but ten everyday items (and the placeholders, which
/// the sidebar hides anyway).
AccountingNavSet hiddenPresetForMode(AccountingOnboardingMode mode);

} // namespace palvero
