/*
 * Reads the dashboard's replies into plain figures and derives the sums, orderings, labels and VAT
 * snapshot shown from them. A reply passes dashboardBody first, then a reader picks its report
 * object, totals and rows; a body, report or list of the wrong kind throws DashboardFetchError,
 * while absent ones count as empty. For VAT, pickDashboardTaxPeriod chooses the period,
 * dashboardVatFallback builds a snapshot from the returns, and applyVatSnapshotReply lays the
 * backend's figures over it. No state is kept between calls.
 */
#include "viewmodels/accounting/dashboard/accounting_dashboard_data.h"

#include "mervane_shared/json_text.h"
#include "mervane_shared/models/decimal.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_values.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

#include <algorithm>
#include <cstring>

namespace palvero {

namespace {

using mervane_shared::AccountingTaxPeriod;
using mervane_shared::AccountingVatReturn;
using mervane_shared::Decimal;

// Sums and differences of reported amounts in exact decimals; back to double only for display.
double exactDouble(const Decimal &value)
{
    // Going through text with ten decimals drops binary noise: 0.1 + 0.2 comes out as 0.3, not
    // 0.30000000000000004.
    return value.toFixed(10).toDouble();
}

double exactDifference(double a, double b)
{
    try {
        return exactDouble(Decimal::fromDouble(a) - Decimal::fromDouble(b));
    } catch (const mervane_shared::DecimalError &) { // NaN or infinity from the backend
        // Plain subtraction lets NaN or infinity carry through to the result instead of failing
        // the whole snapshot.
        return a - b;
    }
}

QString pick(bool german, const char *de, const char *en)
{
    return QString::fromUtf8(german ? de : en);
}

} // namespace

double DashboardAgingTotals::value(const char *key) const
{
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (std::strcmp(kKeys[i], key) == 0)
            return values[i];
    return 0;
}

double DashboardAgingTotals::overdueSum() const
{
    try {
        Decimal sum;
        // The "current" and "total" buckets stay out. Overdue buckets of 100, 50, 0 and 25 give
        // 175.
        for (const char *key : {"1_30", "31_60", "61_90", "90_plus"})
            sum += Decimal::fromDouble(value(key));
        return exactDouble(sum);
    } catch (const mervane_shared::DecimalError &) { // NaN or infinity from the backend
        return value("1_30") + value("31_60") + value("61_90") + value("90_plus");
    }
}

std::optional<double> DashboardCashAccount::runningBalance() const
{
    if (!lastTransaction || !lastTransaction->runningBalance)
        return std::nullopt;
    return accountingAsDouble(*lastTransaction->runningBalance);
}

QString DashboardVatSnapshot::periodLabel(bool german) const
{
    if (!period)
        return pick(german, "Keine Periode", "No period");
    // A blank type shows as a question mark, so the label keeps its shape, as in "? 2026/3"
    // followed by the dates.
    const QString type = period->periodType.trimmed().isEmpty() ? QStringLiteral("?") : period->periodType;
    return QStringLiteral("%1 %2/%3 (%4–%5)")
        .arg(type)
        .arg(period->periodYear)
        .arg(period->periodNo)
        .arg(dashboardDateText(period->dateFrom), dashboardDateText(period->dateTo));
}

QString DashboardVatSnapshot::kpiSubtitle(bool german) const
{
    const QString status = vatReturn ? vatReturn->status.trimmed() : QString();
    const QString statusText = status.isEmpty() ? pick(german, "kein Entwurf", "no draft") : status;
    const QString pending = pendingCount < 1
                                ? pick(german, "keine offen", "none pending")
                                : QString::number(pendingCount) + pick(german, " offen", " pending");
    // Direction and status describe one period, so without a period only the pending count is
    // shown, for example "2 pending".
    if (!period)
        return pending;
    // Any direction other than exactly "receivable" reads as payable, including an unfamiliar word
    // sent by the backend.
    const QString directionText = direction == u"receivable" ? pick(german, "Erstattung", "Receivable")
                                                             : pick(german, "Zahllast", "Payable");
    return QStringList{periodLabel(german), directionText, statusText, pending}.join(QStringLiteral(" · "));
}

Json dashboardBody(const QString &body, const QString &name)
{
    return dashboardBody(mervane_shared::parseJson(body), name);
}

Json dashboardBody(const Json &decoded, const QString &name)
{
    if (decoded.is_discarded())
        throw DashboardFetchError(QStringLiteral("The reply is not valid JSON (%1)").arg(name));
    // Read as empty, another kind would show as zero figures that were never reported.
    if (!decoded.is_object())
        throw DashboardFetchError(QStringLiteral("The reply is not a JSON object (%1)").arg(name));
    return decoded;
}

namespace {

// The report object under `key`: absent (or null) counts as empty, another kind fails like a
// reply of the wrong kind.
Json dashboardReportOf(const Json &body, const char *key, const QString &name)
{
    const auto it = body.is_object() ? body.find(key) : body.end();
    // Must come before dashboardObjectOf, which would quietly turn a list or number under this key
    // into {} and so into zero figures.
    if (body.is_object() && it != body.end() && !it->is_null() && !it->is_object())
        throw DashboardFetchError(QStringLiteral("\"%1\" is not an object (%2)").arg(QLatin1String(key), name));
    return dashboardObjectOf(body, key);
}

} // namespace

Json dashboardObjectOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return Json::object();
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : Json::object();
}

QList<Json> dashboardListOf(const Json &object, const char *key, const QString &name)
{
    QList<Json> entries;
    // A value that is no object is treated as lacking the key and gives no entries.
    const auto it = object.is_object() ? object.find(key) : object.end();
    if (it == object.end() || it->is_null())
        return entries;
    if (!it->is_array())
        throw DashboardFetchError(QStringLiteral("\"%1\" is not a list (%2)").arg(QLatin1String(key), name));
    for (const Json &entry : *it)
        if (entry.is_object())
            entries.append(entry);
    return entries;
}

DashboardProfitLoss readProfitLoss(const Json &body, const QString &name)
{
    const Json report = dashboardReportOf(body, "profit_loss", name);
    // Totals are read leniently: a missing or misshapen object counts as {}. Rows of the wrong
    // kind, by contrast, throw in dashboardListOf.
    const Json totals = dashboardObjectOf(report, "totals");
    return {accountingAmountOf(totals, "revenue"), accountingAmountOf(totals, "expense"),
            accountingAmountOf(totals, "net_profit"), dashboardListOf(report, "rows", name)};
}

DashboardCashFlow readCashFlow(const Json &body, const QString &name)
{
    const Json report = dashboardReportOf(body, "cash_flow", name);
    const Json totals = dashboardObjectOf(report, "totals");
    DashboardCashFlow flow{accountingAmountOf(totals, "inflow"), accountingAmountOf(totals, "outflow"),
                           accountingAmountOf(totals, "net"), {}};
    for (const Json &row : dashboardListOf(report, "rows", name))
        if (row.contains("date") && !dashboardTextOf(row, "date").isEmpty())
            flow.points.append(DashboardCashFlowPoint{accountingAmountOf(row, "net")});
    return flow;
}

DashboardAging readAging(const Json &body, DashboardAgingKind kind, const QString &name)
{
    const Json report =
        dashboardReportOf(body, kind == DashboardAgingKind::receivables ? "aged_receivables" : "aged_payables", name);
    const Json totals = dashboardObjectOf(report, "totals");
    DashboardAging aging;
    // The bucket names double as the reply's keys, and values[i] belongs to kKeys[i]; reordering
    // the array moves both together.
    for (std::size_t i = 0; i < DashboardAgingTotals::kKeys.size(); ++i)
        aging.totals.values[i] = accountingAmountOf(totals, DashboardAgingTotals::kKeys[i]);
    aging.rows = dashboardListOf(report, "rows", name);
    return aging;
}

qint64 dashboardDaysOverdue(const Json &row)
{
    if (!row.is_object() || !row.contains("days_overdue"))
        return 0;
    // The value's text form: a decimal number such as 12.0 is no integer.
    return integerOf(dashboardTextOf(row, "days_overdue")).value_or(0);
}

QList<Json> dashboardTopOverdue(const QList<Json> &rows)
{
    QList<Json> sorted = rows;
    // Days decide first, the open amount only between equal days. Rows of 30 days with 50, 10 days
    // with 900 and 30 days with 200 come out as 200, 50, 900. Full ties keep the order reported.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Json &a, const Json &b) {
        const qint64 daysA = dashboardDaysOverdue(a), daysB = dashboardDaysOverdue(b);
        if (daysA != daysB)
            return daysA > daysB;
        return accountingAmountOf(a, "open_amount") > accountingAmountOf(b, "open_amount");
    });
    // Fewer than five rows are returned as they are.
    return sorted.mid(0, 5);
}

void sortDashboardCashAccounts(QList<DashboardCashAccount> &accounts)
{
    std::stable_sort(accounts.begin(), accounts.end(), [](const DashboardCashAccount &a, const DashboardCashAccount &b) {
        // An account with no default flag counts as not default. Equal names keep their previous
        // order, as the sort is stable.
        const bool defaultA = a.account.isDefault.value_or(false), defaultB = b.account.isDefault.value_or(false);
        if (defaultA != defaultB)
            return defaultA;
        return a.account.displayName().toLower() < b.account.displayName().toLower();
    });
}

std::optional<AccountingTaxPeriod> pickDashboardTaxPeriod(const QList<AccountingTaxPeriod> &periods)
{
    // max_element on an empty list returns the end iterator, which latest would dereference.
    if (periods.isEmpty())
        return std::nullopt;
    const auto latest = [](const QList<AccountingTaxPeriod> &list) {
        // Among periods with the same end, the first in the list is taken.
        return *std::max_element(list.cbegin(), list.cend(), [](const auto &a, const auto &b) {
            return a.dateTo < b.dateTo;
        });
    };
    QList<AccountingTaxPeriod> open;
    for (const AccountingTaxPeriod &period : periods)
        if (period.status == u"open")
            open.append(period);
    // An open period wins even over a later closed one: with an open period ending in March and a
    // submitted one ending in June, March is shown. Either list passed on here has at least one
    // entry.
    return latest(open.isEmpty() ? periods : open);
}

DashboardVatSnapshot dashboardVatFallback(std::optional<AccountingTaxPeriod> period,
                                          const QList<AccountingVatReturn> &returns)
{
    DashboardVatSnapshot snapshot;
    const QString periodId = period ? period->id.value_or(QString()).trimmed() : QString();
    // Without a usable id no return is matched, and the tax below stays 0.
    if (!periodId.isEmpty()) {
        for (const AccountingVatReturn &vatReturn : returns) {
            if (vatReturn.taxPeriodId == periodId) {
                snapshot.vatReturn = vatReturn;
                break;
            }
        }
    }
    // Counts over all returns, not just those of the picked period. Statuses draft, submitted and
    // final give 1.
    for (const AccountingVatReturn &vatReturn : returns)
        if (vatReturn.status != u"submitted" && vatReturn.status != u"final")
            ++snapshot.pendingCount;
    const double tax = snapshot.vatReturn ? snapshot.vatReturn->totalTax() : 0;
    snapshot.period = std::move(period);
    snapshot.outputTax = tax;
    snapshot.inputTax = 0;
    snapshot.netTax = tax;
    // A tax of exactly 0 counts as payable, here and in applyVatSnapshotReply.
    snapshot.direction = tax >= 0 ? QStringLiteral("payable") : QStringLiteral("receivable");
    return snapshot;
}

DashboardVatSnapshot applyVatSnapshotReply(DashboardVatSnapshot snapshot, const Json &reply)
{
    // None for a missing key, a value that is no number to accountingAsDouble, or a reply that is
    // no object; each caller then picks its own substitute.
    const auto amount = [&reply](const char *key) -> std::optional<double> {
        const auto it = reply.is_object() ? reply.find(key) : reply.end();
        return it == reply.end() ? std::nullopt : accountingAsDouble(*it);
    };
    snapshot.outputTax = amount("output_tax").value_or(snapshot.outputTax);
    snapshot.inputTax = amount("input_tax").value_or(0);
    // Needs the two amounts set just above. An output of 40 and an input of 190 without "net_tax"
    // give -150, which the step below calls receivable. A net amount in the reply is taken as sent
    // and not recomputed.
    snapshot.netTax = amount("net_tax").value_or(exactDifference(snapshot.outputTax, snapshot.inputTax));
    const QString direction = dashboardTextOf(reply, "direction").trimmed();
    // A direction named by the backend wins over the sign of the net tax.
    snapshot.direction = !direction.isEmpty() ? direction
                         : snapshot.netTax >= 0 ? QStringLiteral("payable")
                                                : QStringLiteral("receivable");
    return snapshot;
}

} // namespace palvero
