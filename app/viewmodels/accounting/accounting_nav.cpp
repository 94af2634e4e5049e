/*
 * Maps the accounting pages to their stored keys, groups them into sidebar sections, and works out
 * which of them are hidden or allowed. The enum order carries the design: the key table is indexed
 * by it and the sections are ranges of it, so the enum, the table and the ranges must change
 * together. Stored preferences go from JSON through the key lookup into a set of items, and
 * sortedAccountingNavKeys turns such a set back into text keys. The functions keep no state
 * between calls.
 */
#include "viewmodels/accounting/accounting_nav.h"

#include "mervane_shared/models/user_preferences.h"

#include <algorithm>
#include <array>

namespace palvero {

namespace {

using Item = AccountingNavItem;

// The position is the enum value, so both lists must run in the same order: invoices is value 5
// and finds its key at index 5. An entry too many does not compile, but a missing or swapped one
// does, and would then pair items with wrong keys.
constexpr std::array<QLatin1String, kAccountingNavItemCount> kItemKeys = {
    QLatin1String("dashboard"),         QLatin1String("quotationsOffers"),   QLatin1String("estimates"),
    QLatin1String("orders"),            QLatin1String("deliveryNotes"),      QLatin1String("invoices"),
    QLatin1String("creditNotes"),       QLatin1String("stornos"),            QLatin1String("recurringInvoices"),
    QLatin1String("proformaInvoices"),  QLatin1String("customers"),          QLatin1String("priceLists"),
    QLatin1String("productsServices"),  QLatin1String("purchaseRequests"),   QLatin1String("supplierQuotes"),
    QLatin1String("purchaseOrders"),    QLatin1String("goodsReceipts"),      QLatin1String("supplierInvoices"),
    QLatin1String("supplierCreditNotes"), QLatin1String("suppliers"),        QLatin1String("expenses"),
    QLatin1String("bankAccounts"),      QLatin1String("cashAccounts"),       QLatin1String("paymentsIn"),
    QLatin1String("paymentsOut"),       QLatin1String("transfers"),          QLatin1String("bankTransactions"),
    QLatin1String("bankReconciliation"), QLatin1String("sepaPaymentsBatches"), QLatin1String("taxRates"),
    QLatin1String("taxCodes"),          QLatin1String("taxPeriods"),         QLatin1String("vatReturns"),
    QLatin1String("mossOss"),           QLatin1String("profitLoss"),         QLatin1String("balanceSheet"),
    QLatin1String("trialBalance"),      QLatin1String("generalLedger"),      QLatin1String("agedReceivables"),
    QLatin1String("agedPayables"),      QLatin1String("salesByProduct"),     QLatin1String("purchasesBySupplier"),
    QLatin1String("cashFlow"),          QLatin1String("ecSalesList"),        QLatin1String("intrastat"),
    QLatin1String("chartOfAccounts"),   QLatin1String("journals"),           QLatin1String("journalEntries"),
    QLatin1String("journalLines"),      QLatin1String("openingBalances"),    QLatin1String("fixedAssets"),
    QLatin1String("depreciationSchedules"), QLatin1String("documentTemplates"), QLatin1String("numberRanges"),
    QLatin1String("paymentTerms"),      QLatin1String("paymentMethods"),     QLatin1String("currencies"),
    QLatin1String("units"),             QLatin1String("warehouseStock"),     QLatin1String("costCenters"),
    QLatin1String("permissions"),
};

// Both ends are included: profitLoss (34) to intrastat (44) gives 11 items. A first that lies
// after last gives an empty list.
QList<Item> itemRange(Item first, Item last)
{
    QList<Item> items;
    for (int i = int(first); i <= int(last); ++i)
        items.append(Item(i));
    return items;
}

} // namespace

QList<AccountingNavItem> allAccountingNavItems()
{
    return itemRange(Item::dashboard, Item::permissions);
}

QString accountingNavKey(AccountingNavItem item)
{
    // at() throws std::out_of_range for a value cast from outside the enum instead of reading past
    // the table.
    return kItemKeys.at(std::size_t(item));
}

// The match is exact and case-sensitive; the index found is the enum value, the reverse of
// accountingNavKey.
std::optional<AccountingNavItem> accountingNavItemFromKey(const QString &key)
{
    for (std::size_t i = 0; i < kItemKeys.size(); ++i) {
        if (key == kItemKeys[i])
            return Item(int(i));
    }
    return std::nullopt;
}

bool isAccountingNavPlaceholder(AccountingNavItem item)
{
    return item == Item::agedPayables || item == Item::salesByProduct || item == Item::purchasesBySupplier;
}

QString accountingSectionKey(AccountingSectionId id)
{
    switch (id) {
    case AccountingSectionId::sales:
        return QStringLiteral("sales");
    case AccountingSectionId::purchases:
        return QStringLiteral("purchases");
    case AccountingSectionId::bankingCash:
        return QStringLiteral("bankingCash");
    case AccountingSectionId::vatTaxes:
        return QStringLiteral("vatTaxes");
    case AccountingSectionId::reporting:
        return QStringLiteral("reporting");
    case AccountingSectionId::ledgerJournal:
        return QStringLiteral("ledgerJournal");
    case AccountingSectionId::settings:
        return QStringLiteral("settings");
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return {};
}

// The ranges hold 13, 8, 8, 5, 11, 7 and 8 items, 60 of the 61. A page added inside a range joins
// that section by itself; one added between costCenters and permissions belongs to none until a
// range end is moved.
QList<AccountingSection> allAccountingSections()
{
    // The items run in enum order, so each section is a contiguous range of it.
    return {
        {AccountingSectionId::sales, itemRange(Item::dashboard, Item::productsServices)},
        {AccountingSectionId::purchases, itemRange(Item::purchaseRequests, Item::expenses)},
        {AccountingSectionId::bankingCash, itemRange(Item::bankAccounts, Item::sepaPaymentsBatches)},
        {AccountingSectionId::vatTaxes, itemRange(Item::taxRates, Item::mossOss)},
        {AccountingSectionId::reporting, itemRange(Item::profitLoss, Item::intrastat)},
        {AccountingSectionId::ledgerJournal, itemRange(Item::chartOfAccounts, Item::depreciationSchedules)},
        {AccountingSectionId::settings, itemRange(Item::documentTemplates, Item::costCenters)},
    };
}

bool isAccountingNavItemAllowed(AccountingNavItem item, const SessionState &session, const PermissionMap &perms)
{
    if (item == Item::quotationsOffers)
        return hasAccountingPermissionFromPerms(session, perms, QStringLiteral("accounting.offers.read"));
    if (item == Item::invoices)
        return hasAccountingPermissionFromPerms(session, perms, QStringLiteral("accounting.invoices.read"));
    return true;
}

Json accountingPreferencesMap(const std::optional<mervane_shared::UserPreferences> &preferences)
{
    if (!preferences || !preferences->prefs.is_object())
        return Json::object();
    const auto accounting = preferences->prefs.find("accounting");
    if (accounting == preferences->prefs.end() || !accounting->is_object())
        return Json::object();
    // Returns a copy, so the caller can change it without touching the preferences it came from.
    return *accounting;
}

AccountingNavSet hiddenItemsFromPreferences(const std::optional<mervane_shared::UserPreferences> &preferences)
{
    AccountingNavSet hidden;
    // Kept in a local because stored points into it; an iterator into the returned temporary would
    // dangle.
    const Json accounting = accountingPreferencesMap(preferences);
    const auto stored = accounting.find("sidebar_hidden_items");
    if (stored == accounting.end())
        return hidden;
    const auto add = [&hidden](const QString &key) {
        if (const std::optional<Item> item = accountingNavItemFromKey(key))
            hidden.insert(*item);
    };
    if (stored->is_array()) {
        // Elements that are no text are turned into text as well, so 5 becomes "5", which names no
        // page and is dropped by add.
        for (const Json &element : *stored)
            add(element.is_string() ? QString::fromStdString(element.get<std::string>())
                                    : element.is_null() ? QString() : QString::fromStdString(element.dump()));
    } else if (stored->is_object()) {
        for (auto it = stored->begin(); it != stored->end(); ++it) {
            // Only a real true hides: {"invoices": true, "orders": false, "journals": 1} hides
            // invoices alone.
            if (it.value().is_boolean() && it.value().get<bool>())
                add(QString::fromStdString(it.key()));
        }
    }
    return hidden;
}

QStringList sortedAccountingNavKeys(const AccountingNavSet &items)
{
    QStringList keys;
    keys.reserve(items.size());
    for (Item item : items)
        keys.append(accountingNavKey(item));
    // A QSet is walked in no fixed order, so sorting makes equal sets give equal lists.
    std::sort(keys.begin(), keys.end());
    return keys;
}

QString accountingOnboardingModeName(AccountingOnboardingMode mode)
{
    return mode == AccountingOnboardingMode::expert ? QStringLiteral("expert") : QStringLiteral("simple");
}

AccountingNavSet hiddenPresetForMode(AccountingOnboardingMode mode)
{
    AccountingNavSet hidden;
    if (mode == AccountingOnboardingMode::expert)
        return hidden;
    constexpr Item kVisible[] = {Item::dashboard,        Item::invoices,  Item::stornos,  Item::customers,
                                 Item::supplierInvoices, Item::suppliers, Item::expenses, Item::bankTransactions,
                                 Item::vatReturns,       Item::profitLoss};
    // Simple ends with 48 hidden items: 61 less the 3 placeholders and the 10 visible ones.
    // permissions is among the 48, though no section lists it. AccountingOnboardingChoice compares
    // whole sets, so a changed kVisible also changes what matchesSimplePreset accepts.
    for (Item item : allAccountingNavItems()) {
        if (!isAccountingNavPlaceholder(item) && std::find(std::begin(kVisible), std::end(kVisible), item) == std::end(kVisible))
            hidden.insert(item);
    }
    return hidden;
}

} // namespace palvero
