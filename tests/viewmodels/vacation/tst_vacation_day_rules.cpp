/*
 * Tests the date arithmetic and yearly figures behind vacation requests: counting days, adding up
 * a year against its allowance, finding overlaps and formatting form values. Where a rule has many
 * variants, a `_data` slot fills a table and Qt Test calls the slot of the same name once per row,
 * which reads the columns back with QFETCH under the same names and types. Dates are fixed,
 * "today" included, so results don't depend on the day the tests run.
 */
#include "viewmodels/vacation/vacation_day_rules.h"

#include <QtTest/QtTest>

namespace tst_vacation_day_rules {

using namespace palvero::vacation_days;
using mervane_shared::VacationAllowance;
using mervane_shared::VacationRequest;
using mervane_shared::VacationRequestStatus;
using mervane_shared::VacationRequestType;

namespace {

VacationRequest request(const QString &id, QDate start, QDate end, VacationRequestStatus status,
                        VacationRequestType type = VacationRequestType::vacation)
{
    VacationRequest r;
    r.id = id;
    r.startDate = start;
    r.endDate = end;
    r.status = status;
    r.type = type;
    return r;
}

// Empty `days` gives a present allowance without a figure. That is a different input from
// std::nullopt in place of the allowance, and the tests use both.
std::optional<VacationAllowance> allowance(std::optional<double> days)
{
    VacationAllowance a;
    a.year = 2026;
    a.allowanceDays = days;
    return a;
}

// The last Sunday of a month.
QDate lastSunday(int year, int month)
{
    // Steps back at most six days from the end of the month; QDate numbers Sunday as 7. For
    // October 2026 that is from Saturday the 31st to the 25th.
    QDate day(year, month, QDate(year, month, 1).daysInMonth());
    while (day.dayOfWeek() != 7)
        day = day.addDays(-1);
    return day;
}

} // namespace

class TestVacationDayRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workdays_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("perWeek");
        QTest::addColumn<int>("days");
        const QDate friday(2026, 3, 6);
        const QDate saturday(2026, 3, 7);
        // Friday 6 to Monday 9 March: a five-day week counts Friday and Monday, six days add the
        // Saturday, seven the Sunday too.
        QTest::newRow("fri-mon 5") << friday << friday.addDays(3) << 5 << 2;
        QTest::newRow("fri-mon 6") << friday << friday.addDays(3) << 6 << 3;
        QTest::newRow("fri-mon 7") << friday << friday.addDays(3) << 7 << 4;
        QTest::newRow("sat-sun 5") << saturday << saturday.addDays(1) << 5 << 0;
        QTest::newRow("sat-sun 6") << saturday << saturday.addDays(1) << 6 << 1;
        QTest::newRow("sat-sun 7") << saturday << saturday.addDays(1) << 7 << 2;
        QTest::newRow("one workday") << friday << friday << 5 << 1;
        QTest::newRow("one weekend day") << saturday << saturday << 5 << 0;
        QTest::newRow("end before start") << friday << friday.addDays(-1) << 7 << 0;
        // Values just outside 5 to 7 take the nearest limit, so 4 gives the 2 days of a five-day
        // week.
        QTest::newRow("4 counts as 5") << friday << friday.addDays(3) << 4 << 2;
        QTest::newRow("8 counts as 7") << friday << friday.addDays(3) << 8 << 4;
        // Daylight-saving changes inside the range: every date once, the end date included.
        const QDate october = lastSunday(2026, 10);
        // Monday 19 to Friday 30 October is two full working weeks. Sunday the 25th has 25 hours
        // where EU summer time applies, so stepping by 24 hours could meet one date twice.
        QTest::newRow("october change") << october.addDays(-6) << october.addDays(5) << 5 << 10;
        const QDate march = lastSunday(2026, 3);
        QTest::newRow("march change") << march.addDays(-2) << march.addDays(2) << 5 << 3;
        QTest::newRow("march change, 7 a week") << march.addDays(-2) << march.addDays(2) << 7 << 5;
    }
    void workdays()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(int, perWeek);
        QFETCH(int, days);
        QCOMPARE(workdaysInclusive(start, end, perWeek), days);
    }

    void calendarDays()
    {
        QCOMPARE(daysInclusive(QDate(2026, 3, 5), QDate(2026, 3, 5)), 1);
        // Spans Sunday 29 March, which has 23 hours under EU summer time: 47 elapsed hours divided
        // by 24 would come out a day short.
        QCOMPARE(daysInclusive(QDate(2026, 3, 28), QDate(2026, 3, 30)), 3);
        QCOMPARE(daysInclusive(QDate(2026, 3, 5), QDate(2026, 3, 4)), 0);
    }

    // Of the seven requests just a1 and p1 count for 2026: x1 and x2 fail on status, s1 and k1 on
    // type, and o1 starts in 2025.
    void yearStatisticsAndOverbooking()
    {
        // 20 approved and 8 pending workdays of 30: 2 remain.
        const QList<VacationRequest> mine{
            request("a1", QDate(2026, 7, 6), QDate(2026, 7, 31), VacationRequestStatus::approved),  // 20
            request("p1", QDate(2026, 9, 7), QDate(2026, 9, 16), VacationRequestStatus::pending),   // 8
            request("x1", QDate(2026, 2, 2), QDate(2026, 2, 6), VacationRequestStatus::rejected),
            request("x2", QDate(2026, 2, 9), QDate(2026, 2, 13), VacationRequestStatus::cancelled),
            request("s1", QDate(2026, 3, 2), QDate(2026, 3, 6), VacationRequestStatus::approved,
                    VacationRequestType::specialLeave),
            request("k1", QDate(2026, 4, 6), QDate(2026, 4, 10), VacationRequestStatus::approved,
                    VacationRequestType::sick),
            request("o1", QDate(2025, 12, 29), QDate(2026, 1, 2), VacationRequestStatus::approved),
        };
        const VacationStats stats = statsForYear(2026, mine, allowance(30), 5);
        QCOMPARE(stats.total, 30.0);
        QCOMPARE(stats.approvedCount, 1);
        QCOMPARE(stats.approvedDays, 20.0);
        QCOMPARE(stats.pendingCount, 1);
        QCOMPARE(stats.pendingDays, 8.0);
        QCOMPARE(stats.remaining, 2.0);
        // Using up the remainder exactly is allowed. Pending days are already taken off it: 30 -
        // 20 - 8 = 2, so 2 more fit and 3 don't.
        QVERIFY(!isOverbooking(2, allowance(30), stats));
        QVERIFY(isOverbooking(3, allowance(30), stats));

        // The request over the turn of the year counts whole in the year it starts.
        const VacationStats old = statsForYear(2025, mine, allowance(30), 5);
        QCOMPARE(old.approvedDays, 5.0);
        QCOMPARE(old.approvedCount, 1);

        // An allowance without days is no allowance: nothing to overbook.
        const VacationStats unset = statsForYear(2026, mine, allowance(std::nullopt), 5);
        QCOMPARE(unset.total, 0.0);
        QVERIFY(!allowanceIsSet(allowance(std::nullopt)));
        QVERIFY(!allowanceIsSet(std::nullopt));
        // Against a total of 0 a plain comparison would call 50 days too many, which is why the
        // allowance is passed along with the statistics.
        QVERIFY(!isOverbooking(50, allowance(std::nullopt), unset));
        QVERIFY(!isOverbooking(50, std::nullopt, unset));
    }

    void overlapWithOwnRequests_data()
    {
        QTest::addColumn<VacationRequestStatus>("status");
        QTest::addColumn<VacationRequestType>("type");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("overlaps");
        const auto pending = VacationRequestStatus::pending;
        const auto vacation = VacationRequestType::vacation;
        // Each row is checked against one existing request of 3 to 7 May. Both ends are inclusive:
        // sharing only the 7th or the 3rd is an overlap, starting on the 8th is not.
        QTest::newRow("touching end") << pending << vacation << QDate(2026, 5, 7) << QDate(2026, 5, 10) << true;
        QTest::newRow("next day") << pending << vacation << QDate(2026, 5, 8) << QDate(2026, 5, 10) << false;
        QTest::newRow("touching start") << pending << vacation << QDate(2026, 5, 1) << QDate(2026, 5, 3) << true;
        QTest::newRow("inside") << pending << vacation << QDate(2026, 5, 4) << QDate(2026, 5, 4) << true;
        QTest::newRow("around") << pending << vacation << QDate(2026, 4, 1) << QDate(2026, 6, 1) << true;
        QTest::newRow("rejected") << VacationRequestStatus::rejected << vacation << QDate(2026, 5, 3) << QDate(2026, 5, 7) << false;
        QTest::newRow("cancelled") << VacationRequestStatus::cancelled << vacation << QDate(2026, 5, 3) << QDate(2026, 5, 7) << false;
        // Type plays no part here: a sick note blocks its dates just as vacation does.
        QTest::newRow("approved sick note") << VacationRequestStatus::approved << VacationRequestType::sick
                                            << QDate(2026, 5, 5) << QDate(2026, 5, 6) << true;
        QTest::newRow("pending sick note") << pending << VacationRequestType::sick << QDate(2026, 5, 5) << QDate(2026, 5, 6) << true;
        // Both dates touch the existing request, yet a reversed range covers no day and so
        // overlaps nothing.
        QTest::newRow("end before start") << pending << vacation << QDate(2026, 5, 7) << QDate(2026, 5, 3) << false;
    }
    void overlapWithOwnRequests()
    {
        QFETCH(VacationRequestStatus, status);
        QFETCH(VacationRequestType, type);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(bool, overlaps);
        const QList<VacationRequest> mine{request("r1", QDate(2026, 5, 3), QDate(2026, 5, 7), status, type)};
        QCOMPARE(overlapsExistingPendingOrApproved(mine, start, end), overlaps);
        // Passing the request's own id leaves it out, so a request being edited doesn't collide
        // with itself.
        QVERIFY(!overlapsExistingPendingOrApproved(mine, start, end, QStringLiteral("r1")));
    }

    void formHelpers()
    {
        QCOMPARE(fmtDate(QDate(2026, 3, 5)), QStringLiteral("05.03.2026"));
        QCOMPARE(fmtDate(std::nullopt), QStringLiteral("\u2014"));
        QVERIFY(isAcrossYears(QDate(2026, 12, 28), QDate(2027, 1, 3)));
        QVERIFY(!isAcrossYears(QDate(2026, 12, 28), std::nullopt));
        QVERIFY(endBeforeStart(QDate(2026, 3, 5), QDate(2026, 3, 4)));
        QVERIFY(!endBeforeStart(QDate(2026, 3, 5), QDate(2026, 3, 5)));
        const QDate today(2026, 3, 5);
        // One known date before `today` is enough and the missing one is ignored; `today` itself
        // is not past.
        QVERIFY(liesInPast(std::nullopt, QDate(2026, 3, 4), today));
        QVERIFY(!liesInPast(today, std::nullopt, today));
        // Halves round away from zero, so -2.5 becomes -3 and not -2.
        QCOMPARE(roundedFigure(2.5), 3);
        QCOMPARE(roundedFigure(-2.5), -3);
        QCOMPARE(roundedFigure(27.4), 27);
    }
};

} // namespace tst_vacation_day_rules

// Runs without a GUI application, so tests here can't create widgets. Q_OBJECT in a .cpp file
// needs the .moc include that follows.
QTEST_GUILESS_MAIN(tst_vacation_day_rules::TestVacationDayRules)
#include "tst_vacation_day_rules.moc"
