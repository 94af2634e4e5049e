#pragma once

// The figures of the accounting dashboard as the backend reports them, and the few things the
// client derives from them (bucket sums, the top rows, the tax period shown).

#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_bank_transaction.h"
#include "mervane_shared/models/accounting_tax_period.h"
#include "mervane_shared/models/accounting_vat_return.h"
#include "mervane_shared/models/payment_account.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <array>
#include <optional>
#include <stdexcept>

namespace palvero {

/// A dashboard request that failed: "No response (<name>)", "HTTP <status> (<name>): <body>",
/// a body that is no JSON, or a list of the wrong kind.
class DashboardFetchError final : public std::runtime_error {
public:
    explicit DashboardFetchError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct DashboardProfitLoss {
    double revenue = 0;
    double expense = 0;
    double netProfit = 0;
    QList<Json> rows;
};

struct DashboardCashFlowPoint {
    double net = 0;
    bool operator==(const DashboardCashFlowPoint &) const = default;
};

struct DashboardCashFlow {
    double inflow = 0;
    double outflow = 0;
    double net = 0;
    QList<DashboardCashFlowPoint> points;
};

enum class DashboardAgingKind { receivables, payables };

/// The six buckets of an aging report, always all of them.
struct DashboardAgingTotals {
    static constexpr std::array<const char *, 6> kKeys{"current", "1_30", "31_60", "61_90", "90_plus", "total"};
    std::array<double, 6> values{};

    /// 0 for a key that is none of the six.
    double value(const char *key) const;
    /// "1_30" + "31_60" + "61_90" + "90_plus".
    double overdueSum() const;
};

struct DashboardAging {
    DashboardAgingTotals totals;
    QList<Json> rows;
};

struct DashboardCashAccount {
    mervane_shared::PaymentAccount account;
    std::optional<mervane_shared::AccountingBankTransaction> lastTransaction;

    /// None without a transaction or without its balance.
    std::optional<double> runningBalance() const;
};

struct DashboardVatSnapshot {
    std::optional<mervane_shared::AccountingTaxPeriod> period;
    std::optional<mervane_shared::AccountingVatReturn> vatReturn;
    int pendingCount = 0;
    double outputTax = 0;
    double inputTax = 0;
    double netTax = 0;
    /// "payable", "receivable" or what the backend sent.
    QString direction = QStringLiteral("payable");

    QString periodLabel(bool german) const;
    QString kpiSubtitle(bool german) const;
};

// Reading replies. Each throws `DashboardFetchError` naming `name`.

/// The body as a JSON object; text that is no JSON and any other JSON value fail.
Json dashboardBody(const QString &body, const QString &name);
/// The same for a body already decoded (a discarded value is text that is no JSON).
Json dashboardBody(const Json &decoded, const QString &name);
/// The object under `key`; absent or of another kind gives {}.
Json dashboardObjectOf(const Json &object, const char *key);
/// The objects of the list under `key` (other entries skipped); absent or null gives none, any
/// other kind fails.
QList<Json> dashboardListOf(const Json &object, const char *key, const QString &name);

DashboardProfitLoss readProfitLoss(const Json &body, const QString &name);
DashboardCashFlow readCashFlow(const Json &body, const QString &name);
DashboardAging readAging(const Json &body, DashboardAgingKind kind, const QString &name);

/// The row's "days_overdue" as an integer: a JSON integer or an integer text; 12.0 and "12.5"
/// count as 0, as does anything else.
qint64 dashboardDaysOverdue(const Json &row);
/// The five rows most overdue, then with the largest open amount.
QList<Json> dashboardTopOverdue(const QList<Json> &rows);

/// Default accounts first, then by lower-cased display name, by code point.
void sortDashboardCashAccounts(QList<DashboardCashAccount> &accounts);

/// The open period with the latest end, else the latest of all; none for no periods.
std::optional<mervane_shared::AccountingTaxPeriod>
pickDashboardTaxPeriod(const QList<mervane_shared::AccountingTaxPeriod> &periods);
/// The snapshot of a picked period (or none) before its POST: the return's total tax as the
/// output and net tax.
DashboardVatSnapshot dashboardVatFallback(std::optional<mervane_shared::AccountingTaxPeriod> period,
                                          const QList<mervane_shared::AccountingVatReturn> &returns);
/// The snapshot POST's reply applied over the fall-back.
DashboardVatSnapshot applyVatSnapshotReply(DashboardVatSnapshot fallback, const Json &reply);

} // namespace palvero
