// The dashboard's value helpers, reply readers and item preferences.
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "utils/windows_shared_preferences_store.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_data.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_prefs.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_values.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <limits>

using namespace palvero;
using namespace palvero::test;
using Group = AccountingDashboardWidgetGroup;

// Test tables hold their cells by meta type, so the enum is declared as one here, before a column
// or a QFETCH uses it.
Q_DECLARE_METATYPE(DashboardRangePreset)

namespace {

// Taken from the code under test, so the rows built on it follow a change of the defaults;
// applyOrderKeepsTheStoredOrder spells the ids out instead.
QStringList smallDefaults()
{
    return accountingDashboardDefaults(Group::small);
}

// Drops both order and repeats: a list of four ids with one of them twice gives a set of three.
QSet<QString> setOf(const QStringList &ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

} // namespace

// The pure helpers are checked with fixed inputs, several of them through QTest's pairs of a slot
// and its "_data" slot, which runs the check once per row. The last test alone builds an
// InvoiceFixture, because preferences need an engine context and a store.
class TestAccountingDashboardValues final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void moneyIsExactWithTheSignBeforeTheEuro_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << -1234.5 << QStringLiteral("-€1234.50");
        // Negative zero is not below zero and must come out without a sign, whereas -0.004 in the
        // next row is below zero and keeps the sign although its digits round to 0.00.
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("€0.00");
        QTest::newRow("tiny negative keeps its sign") << -0.004 << QStringLiteral("-€0.00");
        QTest::newRow("rounds up to a whole") << 99.999 << QStringLiteral("€100.00");
        // The double nearest to 2.675 lies slightly below it, at about 2.67499999999999982.
        // Rounding that binary value to two places would give 2.67, so the helper has to round
        // half up on the decimal reading.
        QTest::newRow("half away from zero") << 2.675 << QStringLiteral("€2.68");
        QTest::newRow("no grouping") << 1234567.89 << QStringLiteral("€1234567.89");
    }
    void moneyIsExactWithTheSignBeforeTheEuro()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(accountingMoney(amount), text);
    }

    void asDoubleReadsNumbersAndTexts_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("value");
        QTest::newRow("negative") << "-1234.5" << true << -1234.5;
        // The comparison takes 0.0 and -0.0 as equal, so this row pins the number and leaves the
        // sign of the zero open.
        QTest::newRow("negative zero") << "-0" << true << 0.0;
        QTest::newRow("tiny") << "-0.004" << true << -0.004;
        QTest::newRow("integer") << "12" << true << 12.0;
        // This is a JSON string, not a number: digits in a text count, and blanks around them do
        // no harm. The three rows after it must give no value at all, which callers can tell apart
        // from a real zero.
        QTest::newRow("text with blanks") << "\" 12.5 \"" << true << 12.5;
        QTest::newRow("text") << "\"x\"" << false << 0.0;
        QTest::newRow("null") << "null" << false << 0.0;
        QTest::newRow("bool") << "true" << false << 0.0;
    }
    void asDoubleReadsNumbersAndTexts()
    {
        QFETCH(QString, json);
        QFETCH(bool, present);
        QFETCH(double, value);
        const std::optional<double> read = accountingAsDouble(Json::parse(json.toStdString()));
        QCOMPARE(read.has_value(), present);
        // In rows without a number the value column is only a filler; reading an empty optional
        // here would be undefined.
        if (present)
            QCOMPARE(*read, value);
        // A default-built Json is null, so this is the "null" row again, reached without the
        // parser.
        QVERIFY(!accountingAsDouble(Json()).has_value());
    }

    void rangeSubtractsExactSeconds_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<DashboardRangePreset>("preset");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        // Thirty days of 24 hours before midnight of 10 April reach 23:00 on 10 March.
        QTest::newRow("30 days across the March change")
            << QDateTime(QDate(2026, 4, 10), QTime(15, 0)) << DashboardRangePreset::last30Days << QDate(2026, 3, 10)
            << QDate(2026, 4, 10);
        // The times are local. Here no clock change lies between the dates, so thirty days are
        // thirty calendar days. The row before needs a zone that puts its clocks forward between
        // 11 March and 10 April, or the start would be 11 March.
        QTest::newRow("30 days without a change")
            << QDateTime(QDate(2026, 3, 20), QTime(8, 0)) << DashboardRangePreset::last30Days << QDate(2026, 2, 18)
            << QDate(2026, 3, 20);
        // The autumn change adds an hour, so 90 days of 24 hours before midnight of 15 November
        // reach 01:00 on 17 August. The date is the same as by calendar days; only a lost hour
        // tips it to the day before.
        QTest::newRow("90 days across the October change")
            << QDateTime(QDate(2026, 11, 15), QTime(9, 0)) << DashboardRangePreset::last90Days << QDate(2026, 8, 17)
            << QDate(2026, 11, 15);
        // The range may be a single day: on 1 January start and end coincide.
        QTest::newRow("ytd on 1 January")
            << QDateTime(QDate(2027, 1, 1), QTime(0, 30)) << DashboardRangePreset::ytd << QDate(2027, 1, 1)
            << QDate(2027, 1, 1);
    }
    void rangeSubtractsExactSeconds()
    {
        QFETCH(QDateTime, now);
        QFETCH(DashboardRangePreset, preset);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        FixedClock clock(now);
        const auto [from, to] = dashboardRange(preset, clock.now());
        QCOMPARE(from, start);
        QCOMPARE(to, end);
        QCOMPARE(dashboardDateText(from), from.toString(QStringLiteral("yyyy-MM-dd")));
    }

    void repliesReadLeniently()
    {
        const QString name = QStringLiteral("cash-flow");
        // Of the five rows two become points. The row without a date, the one with an empty date
        // and the bare 7 are skipped, while the unreadable net "x" keeps its row and counts as 0.
        const Json flow = {{"cash_flow",
                            {{"totals", {{"inflow", "100.5"}, {"outflow", 40}}},
                             {"rows", {{{"date", "2026-03-01"}, {"net", 10}},
                                       {{"net", 99}},
                                       {{"date", ""}, {"net", 5}},
                                       {{"date", "2026-03-02"}, {"net", "x"}},
                                       7}}}}};
        const DashboardCashFlow read = readCashFlow(flow, name);
        QCOMPARE(read.inflow, 100.5);
        QCOMPARE(read.outflow, 40.0);
        // The totals carry no net, and none is worked out from the others: 100.5 and 40 do not
        // become 60.5.
        QCOMPARE(read.net, 0.0);
        QCOMPARE(read.points, (QList<DashboardCashFlowPoint>{{10}, {0}}));

        // A null list counts as empty, but a text in its place is an error, so a malformed reply
        // cannot pass for a report without rows.
        QVERIFY(readProfitLoss({{"profit_loss", {{"rows", nullptr}}}}, name).rows.isEmpty());
        QVERIFY_THROWS_EXCEPTION(DashboardFetchError, readProfitLoss({{"profit_loss", {{"rows", "x"}}}}, name));
        QVERIFY_THROWS_EXCEPTION(DashboardFetchError, dashboardBody(QStringLiteral("{oops"), name));
        // Valid JSON is not enough: the body has to be an object, and an array at the top fails
        // just like broken text.
        QVERIFY_THROWS_EXCEPTION(DashboardFetchError, dashboardBody(QStringLiteral("[1]"), name));
        QVERIFY_THROWS_EXCEPTION(DashboardFetchError, readProfitLoss({{"profit_loss", "x"}}, name));
        // A report that is missing altogether reads as zeros, in contrast to the line above, where
        // it is there but of the wrong kind.
        QCOMPARE(readProfitLoss(Json::object(), name).revenue, 0.0);

        const DashboardAging aging = readAging({{"aged_receivables", {{"totals", {{"current", 80}}}}}},
                                               DashboardAgingKind::receivables, name);
        QCOMPARE(aging.totals.value("current"), 80.0);
        // A bucket that was not sent reads as 0; the total is not filled in from the 80 in
        // "current".
        QCOMPARE(aging.totals.value("total"), 0.0);
        QCOMPARE(aging.totals.overdueSum(), 0.0);
        DashboardAgingTotals cents;
        // In doubles 0.1 + 0.2 is 0.30000000000000004, which QCOMPARE accepts as 0.3 because it
        // compares doubles with a relative tolerance. Adding up all six values would give 0.6, so
        // the overdue sum must not take in every one.
        cents.values = {0, 0.1, 0.2, 0, 0, 0.3};
        QCOMPARE(cents.overdueSum(), 0.3);
    }

    void topOverdueTellsIntegersFromDecimals()
    {
        // The order is days overdue first, then open amount, both descending. "old" leads with 45
        // days, "large" beats "small" at 12 days with 50 against 10, and the rest count as 0 days
        // and follow by amount: 2000, 900, 800. Only five rows are kept, so "text" with 800 falls
        // out.
        const QList<Json> rows = {
            {{"id", "decimal"}, {"days_overdue", 12.0}, {"open_amount", 900}},
            {{"id", "text"}, {"days_overdue", "12.5"}, {"open_amount", 800}},
            {{"id", "small"}, {"days_overdue", 12}, {"open_amount", "10"}},
            {{"id", "large"}, {"days_overdue", 12}, {"open_amount", 50}},
            {{"id", "old"}, {"days_overdue", "45"}, {"open_amount", 1}},
            {{"id", "none"}, {"open_amount", 2000}},
        };
        // JSON tells the float 12.0 from the integer 12, and only whole numbers count as days. A
        // text is accepted if it holds an integer, so "45" is 45 days while "12.5" is 0.
        QCOMPARE(dashboardDaysOverdue(rows[0]), 0);
        QCOMPARE(dashboardDaysOverdue(rows[1]), 0);
        QCOMPARE(dashboardDaysOverdue(rows[2]), 12);
        QStringList order;
        for (const Json &row : dashboardTopOverdue(rows))
            order << QString::fromStdString(row["id"].get<std::string>());
        QCOMPARE(order, (QStringList{"old", "large", "small", "none", "decimal"}));
    }

    void cashAccountsPutTheDefaultFirstThenNames()
    {
        const auto account = [](const char *name, bool isDefault) {
            DashboardCashAccount snapshot;
            snapshot.account.id = QString::fromLatin1(name);
            snapshot.account.name = QString::fromLatin1(name);
            snapshot.account.isDefault = isDefault;
            return snapshot;
        };
        // Names compare without regard to case: by character code "Zeta" would come before
        // "alpha". The default flag outranks the name and puts "Alpha" ahead of its lower-case
        // twin.
        QList<DashboardCashAccount> accounts{account("beta", false), account("alpha", false), account("Alpha", true),
                                             account("Zeta", false)};
        sortDashboardCashAccounts(accounts);
        QStringList names;
        for (const DashboardCashAccount &snapshot : accounts)
            names << snapshot.account.displayName();
        QCOMPARE(names, (QStringList{"Alpha", "alpha", "beta", "Zeta"}));
    }

    void enabledIdsAreNormalised_data()
    {
        // The optional tells a key that was never stored from a stored empty list; both end at the
        // defaults.
        QTest::addColumn<std::optional<QStringList>>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("nothing stored") << std::optional<QStringList>() << smallDefaults();
        // The first "kpi_vat_period" stays and its repeat goes, "panel_cash_trend" is not in the
        // small group, and "nope" is unknown. What remains keeps the stored order.
        QTest::newRow("repeats, other group and unknown ids dropped")
            << std::optional(QStringList{"kpi_vat_period", "kpi_revenue", "kpi_vat_period", "panel_cash_trend", "nope"})
            << QStringList{"kpi_vat_period", "kpi_revenue"};
        QTest::newRow("nothing usable") << std::optional(QStringList{"nope"}) << smallDefaults();
        QTest::newRow("empty") << std::optional(QStringList{}) << smallDefaults();
    }
    void enabledIdsAreNormalised()
    {
        QFETCH(std::optional<QStringList>, stored);
        QFETCH(QStringList, shown);
        QCOMPARE(accountingDashboardEnabledIds(stored, Group::small), shown);
    }

    // Saving is more careful than reading: an unknown id that is still selected survives here,
    // although accountingDashboardEnabledIds would drop it, so a save does not lose it from the
    // store.
    void applyOrderKeepsTheStoredOrder()
    {
        const QStringList stored{"kpi_vat_period", "kpi_revenue", "kpi_vat_period", "unknown"};
        // A new tick goes behind everything stored; the unknown id stays, the repeat goes.
        QCOMPARE(accountingDashboardApplyOrder(setOf(stored) + QSet<QString>{"kpi_expense"}, stored, Group::small),
                 (QStringList{"kpi_vat_period", "kpi_revenue", "unknown", "kpi_expense"}));
        // "Standard" then "Speichern": everything selected, the stored order first.
        QCOMPARE(accountingDashboardApplyOrder(setOf(smallDefaults()), QStringList{"kpi_vat_period", "kpi_revenue"},
                                               Group::small),
                 (QStringList{"kpi_vat_period", "kpi_revenue", "kpi_expense", "kpi_net_profit", "kpi_cash_net",
                              "kpi_aged_receivables", "kpi_aged_payables", "kpi_open_reconciliations"}));
        // Nothing selected gives an empty list, not the defaults; falling back to those is the job
        // of the reading side.
        QCOMPARE(accountingDashboardApplyOrder({}, stored, Group::small), QStringList());
    }

    // The target is the index in the finished list, after the item has been taken out. Moving "b"
    // from 1 to 2 therefore swaps it with "c"; read as a gap in the old list, the same 2 would
    // change nothing.
    void movedTakesOldAndNewPosition_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("result");
        QTest::newRow("first to last") << 0 << 3 << QStringList{"b", "c", "d", "a"};
        QTest::newRow("last to first") << 3 << 0 << QStringList{"d", "a", "b", "c"};
        QTest::newRow("forward one") << 1 << 2 << QStringList{"a", "c", "b", "d"};
        // A target past the end is cut to the last place, so 9 acts like 3 in a list of four.
        QTest::newRow("beyond the end") << 0 << 9 << QStringList{"b", "c", "d", "a"};
        QTest::newRow("same place") << 2 << 2 << QStringList{"a", "b", "c", "d"};
    }
    void movedTakesOldAndNewPosition()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, result);
        QCOMPARE(accountingDashboardMoved({"a", "b", "c", "d"}, from, to), result);
    }

    void columnRule_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("panel");
        // Gaps of 12 lie between the panels: 3 * 360 + 2 * 12 = 1104, the narrowest width with
        // three columns. One less leaves two columns of (1103 - 12) / 2 = 545.5.
        QTest::newRow("1104") << 1104.0 << 3 << 360.0;
        QTest::newRow("1103") << 1103.0 << 2 << 545.5;
        QTest::newRow("300") << 300.0 << 1 << 300.0;
        QTest::newRow("2000") << 2000.0 << 3 << (2000.0 - 24) / 3;
        QTest::newRow("0") << 0.0 << 0 << 0.0;
        // Ordered comparisons with NaN are false and arithmetic on it stays NaN, yet the rule has
        // to answer with plain zeros, as it does for a width of 0.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0 << 0.0;
    }
    void columnRule()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, panel);
        QCOMPARE(accountingDashboardPanelColumns(width), columns);
        QCOMPARE(accountingDashboardPanelWidth(width), panel);
    }

    void savesCompareBeforeWritingAndOnlyLoudOnesRaiseTheRevision()
    {
        InvoiceFixture fixture;
        AccountingDashboardPrefs prefs = AccountingDashboardPrefs::of(*fixture.engine.context);
        // The preferences object is handed out anew, but the counter behind it is shared per
        // context, so a save through one object is seen by whoever watches the revision through
        // another.
        QCOMPARE(&prefs.revision(), &AccountingDashboardPrefs::of(*fixture.engine.context).revision());
        QCOMPARE(prefs.revision().value(), 0);
        QVERIFY(!QCoro::waitFor(prefs.loadSmallEnabledWidgetIds()));

        QVERIFY(QCoro::waitFor(finished(prefs.saveSmallEnabledWidgetIds({"kpi_revenue"}))));
        QCOMPARE(prefs.revision().value(), 1);
        QCOMPARE(QCoro::waitFor(prefs.loadSmallEnabledWidgetIds()), std::optional(QStringList{"kpi_revenue"}));
        // The same list again is no change: the save succeeds, but the revision stays at 1 and
        // watchers are not woken.
        QVERIFY(QCoro::waitFor(finished(prefs.saveSmallEnabledWidgetIds({"kpi_revenue"}))));
        QCOMPARE(prefs.revision().value(), 1);
        // The silent save does write, as the load below shows, and merely leaves the revision
        // alone.
        QVERIFY(QCoro::waitFor(finished(prefs.saveSmallEnabledWidgetIdsSilent({"kpi_expense", "kpi_revenue"}))));
        QCOMPARE(prefs.revision().value(), 1);
        QCOMPARE(QCoro::waitFor(prefs.loadSmallEnabledWidgetIds()),
                 std::optional(QStringList{"kpi_expense", "kpi_revenue"}));

        // Unticking everything stores an empty list, which reads as none.
        QVERIFY(QCoro::waitFor(finished(prefs.saveLargeEnabledWidgetIds({}))));
        // Going from no entry to an empty list counts as a change, though both load as none. Small
        // and large lists raise the same counter.
        QCOMPARE(prefs.revision().value(), 2);
        QVERIFY(!QCoro::waitFor(prefs.loadLargeEnabledWidgetIds()));
        // Read past the prefs class, the store shows that the empty list is really there and that
        // only the loader turns it into none.
        QCOMPARE(QCoro::waitFor(fixture.engine.context->preferences().getStringList(
                     QString::fromLatin1(AccountingDashboardPrefs::kLargeKey))),
                 std::optional(QStringList{}));
    }
};

QTEST_GUILESS_MAIN(TestAccountingDashboardValues)
#include "tst_accounting_dashboard_values.moc"
