// Which accounting permission keys each accounting path needs, read and write apart. Checked
// before the handler runs, so a member without the key is refused before anything is read or
// written. Owners and admins hold every key; a path missing from the table is theirs alone.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"

#include <QtCore/QStringList>

#include <cstring>
#include <string>
#include <vector>

namespace devserver::accounting_rights {

namespace {

using Keys = std::vector<const char *>;

/// Any of the keys lets the caller in; an empty list asks for membership only.
struct Area {
    // Ends in a slash, so that "accounting/vat/" does not also take in "accounting/vat-returns/".
    const char *prefix;
    Keys read;
    Keys write;
};

/// One path whose need differs from its area's (a write by POST that only reads, a finer action).
struct Exception {
    // Method and path are compared whole, unlike the prefix of an area, so a path below the one
    // named here is not covered by the entry.
    const char *method;
    const char *path;
    Keys keys;
};

// The lists named Read hold the write key as well, so a member with just the write key can still
// open what he edits. Holding one key of a list is enough; they are never needed together.
const Keys kInvoiceRead = {"accounting.invoices.read", "accounting.invoices.write"};
const Keys kInvoiceWrite = {"accounting.invoices.write"};
// Invoice keys let a member read customers and price lists too, but kCustomerWrite does not take
// them.
const Keys kCustomerRead = {"accounting.customers.read", "accounting.customers.write", "accounting.invoices.read",
                            "accounting.invoices.write"};
const Keys kCustomerWrite = {"accounting.customers.write"};
const Keys kPurchaseRead = {"accounting.purchases.read", "accounting.purchases.write"};
const Keys kPurchaseWrite = {"accounting.purchases.write"};
const Keys kLedgerRead = {"accounting.ledger.read", "accounting.ledger.write"};
const Keys kLedgerWrite = {"accounting.ledger.write"};
const Keys kBankingRead = {"accounting.banking.read", "accounting.banking.write"};
const Keys kBankingWrite = {"accounting.banking.write"};
const Keys kTaxRead = {"accounting.taxes.read", "accounting.taxes.write"};
const Keys kTaxWrite = {"accounting.taxes.write"};
const Keys kAssetRead = {"accounting.fixed_assets.read", "accounting.fixed_assets.write"};
const Keys kAssetWrite = {"accounting.fixed_assets.write"};
const Keys kSettingsWrite = {"accounting.settings.write"};
// Also the write list of "accounting/vat/" and "accounting/reporting/", so a POST under those
// prefixes passes with the read key.
const Keys kReports = {"accounting.reports.read"};
// Empty on purpose: requireAnyAccountingKey then stops after the membership check. This differs
// from the null pointer of keysFor, which leads to owners and admins.
const Keys kMembers = {};

// The key lists per path prefix. Read and write may come from different domains: supplier payment
// allocations are read with a purchases key but written with the banking one. A new route under a
// listed prefix is covered without a change here; a new prefix stays closed to plain members until
// it gets a row.
const std::vector<Area> &areas()
{
    static const std::vector<Area> table = {
        {"accounting/invoices/", kInvoiceRead, kInvoiceWrite},
        {"accounting/recurring-invoices/", kInvoiceRead, kInvoiceWrite},
        {"accounting/document-templates/", kInvoiceRead, kInvoiceWrite},
        {"accounting/customers/", kCustomerRead, kCustomerWrite},
        {"accounting/price-lists/", kCustomerRead, kCustomerWrite},
        {"accounting/suppliers/", kPurchaseRead, kPurchaseWrite},
        {"accounting/purchase-documents/", kPurchaseRead, kPurchaseWrite},
        {"accounting/supplier-payment-allocations/", kPurchaseRead, kBankingWrite},
        {"accounting/ledger-accounts/", kLedgerRead, kLedgerWrite},
        {"accounting/journals/", kLedgerRead, kLedgerWrite},
        {"accounting/journal-entries/", kLedgerRead, kLedgerWrite},
        {"accounting/journal-lines/", kLedgerRead, kLedgerWrite},
        {"accounting/opening-balances/", kLedgerRead, kLedgerWrite},
        {"accounting/payment-accounts/", kBankingRead, kBankingWrite},
        {"accounting/payments/", kBankingRead, kBankingWrite},
        {"accounting/transfers/", kBankingRead, kBankingWrite},
        {"accounting/bank-transactions/", kReports, kBankingWrite},
        {"accounting/bank-reconciliations/", kBankingRead, kBankingWrite},
        {"accounting/sepa-batches/", kBankingRead, kBankingWrite},
        {"accounting/tax-rates/", kMembers, kTaxWrite},
        {"accounting/tax-codes/", kTaxRead, kTaxWrite},
        {"accounting/tax-periods/", kReports, kTaxWrite},
        {"accounting/vat-returns/", kReports, kTaxWrite},
        {"accounting/oss/", kTaxRead, kTaxWrite},
        {"accounting/vat/", kReports, kReports},
        {"accounting/reporting/", kReports, kReports},
        {"accounting/fixed-assets/", kAssetRead, kAssetWrite},
        {"accounting/depreciation-schedules/", kAssetRead, kAssetWrite},
        {"accounting/payment-terms/", kMembers, kSettingsWrite},
        {"accounting/units/", kMembers, kSettingsWrite},
        {"accounting/currencies/", kMembers, kSettingsWrite},
        {"accounting/number-ranges/", kMembers, kSettingsWrite},
        {"accounting/cost-centers/", kMembers, kSettingsWrite},
        {"accounting/cost-units/", kMembers, kSettingsWrite},
        {"accounting/products/", kCustomerRead, kSettingsWrite},
    };
    // keysFor returns pointers into this table, so it must live as long as the program and stay
    // unchanged after it is built.
    return table;
}

// An entry replaces the lists of its area and adds nothing to them: POST
// "accounting/invoices/send-email" asks for "accounting.invoices.send", and
// "accounting.invoices.write" alone does not pass.
const std::vector<Exception> &exceptions()
{
    static const std::vector<Exception> table = {
        {"POST", "accounting/invoices/send-email", {"accounting.invoices.send"}},
        {"GET", "accounting/customers/list",
         {"accounting.invoices.read", "accounting.invoices.write", "accounting.customers.read"}},
        {"GET", "accounting/customers/get",
         {"accounting.invoices.read", "accounting.invoices.write", "accounting.customers.read"}},
        // The invoice editor chooses the account the customer pays to; the dashboard lists the balances.
        {"GET", "accounting/payment-accounts/list",
         {"accounting.banking.read", "accounting.banking.write", "accounting.invoices.write", "accounting.reports.read"}},
        {"GET", "accounting/bank-reconciliations/list", kReports},
        {"GET", "accounting/bank-reconciliations/matches/list", kBankingRead},
        {"POST", "accounting/oss/report", kReports},
    };
    return table;
}

/// Checked by their handlers, per document type.
bool checkedByHandler(const char *path)
{
    return std::strncmp(path, "accounting/documents/", std::strlen("accounting/documents/")) == 0;
}

// Finds the keys in two steps, first an exact exception, then the longest matching prefix. A null
// result means that the table has no row, an empty list that membership is enough; callers must
// keep the two apart.
const Keys *keysFor(const DevRoute &route)
{
    for (const Exception &entry : exceptions()) {
        if (std::strcmp(entry.method, route.method) == 0 && std::strcmp(entry.path, route.path) == 0)
            return &entry.keys;
    }
    // The longest match wins, so the order of the rows does not matter and a narrower prefix can
    // be added beside a wider one. POST "accounting/price-lists/customer/assign" matches
    // "accounting/price-lists/" and so needs "accounting.customers.write".
    const Area *best = nullptr;
    for (const Area &area : areas()) {
        const size_t length = std::strlen(area.prefix);
        if (std::strncmp(route.path, area.prefix, length) == 0 && (!best || length > std::strlen(best->prefix)))
            best = &area;
    }
    if (!best)
        return nullptr;
    // Every method but GET counts as a write. A POST that just computes something needs an
    // exception to pass with a read key, as "accounting/oss/report" has.
    return std::strcmp(route.method, "GET") == 0 ? &best->read : &best->write;
}

// Returns quietly when the caller may go on and throws otherwise.
void check(const ApiCall &call, const DevRoute &route, const QString &companyId)
{
    const Keys *keys = keysFor(route);
    if (!keys) {
        // No row in the table: the need falls back to the strictest one, so a forgotten path is
        // closed to plain members and not open to them.
        requireManager(call.store, call.callerId, companyId);
        return;
    }
    accounting::requireAnyAccountingKey(call.store, call.callerId, companyId, *keys);
}

// Runs for a route before its handler. Returning lets the request go on, a throw from check ends
// it.
void guard(const ApiCall &call, const DevRoute &route)
{
    // Paths outside "accounting/", such as "plugin/details", are left to their handlers.
    if (std::strncmp(route.path, "accounting/", std::strlen("accounting/")) != 0 || checkedByHandler(route.path))
        return;
    // A company named in the body and another in the query must both pass.
    QStringList companies;
    // The type tests come before the conversion, because get would throw on a number or a list. A
    // company_id that is no text adds no company here.
    if (const auto it = call.body.find("company_id"); call.body.is_object() && it != call.body.end() && it->is_string())
        companies << QString::fromStdString(it->get<std::string>());
    companies << call.query("company_id");
    // An empty QString equals a null one in Qt, so this drops both an absent and an empty
    // company_id.
    companies.removeAll(QString());
    // Spares the second lookup when body and query name the same company.
    companies.removeDuplicates();
    // Without a company the handler answers 400 before it touches anything.
    for (const QString &companyId : companies)
        check(call, route, companyId);
}

// Initialising this constant registers the guard. It stands after the key lists, which are
// therefore built before the guard can be called.
const bool registered = registerDevGuard(&guard);

} // namespace

} // namespace devserver::accounting_rights
