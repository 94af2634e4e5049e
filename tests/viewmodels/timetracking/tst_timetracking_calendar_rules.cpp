/*
 * Checks the pure calendar rules behind a month view: the grid layout, per-day work totals,
 * absence markers and closed months. Inputs are built in memory and the current time is passed in,
 * so results do not depend on when the tests run. The table-driven tests take their rows from the
 * slot of the same name ending in _data, and QtTest runs the test once per row. Marker results are
 * flattened to text by a helper, so one list comparison covers both the days and their labels.
 */
#include "services/timetracking/timetracking_closing_service.h"
#include "viewmodels/timetracking/timetracking_calendar_rules.h"

#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::timetracking;
using mervane_shared::VacationRequest;
using mervane_shared::VacationRequestStatus;
using mervane_shared::VacationRequestType;

// Lets lists of requests travel through QVariant as test data columns. The macro has to stand at
// global scope, ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(mervane_shared::VacationRequest)

namespace {

// Defaults to approved vacation, so a row names type or status only where it matters. Both dates
// belong to the absence: the same start and end means one day.
VacationRequest request(const QString &user, QDate start, QDate end, VacationRequestType type = VacationRequestType::vacation,
                        VacationRequestStatus status = VacationRequestStatus::approved)
{
    VacationRequest r;
    r.id = user + start.toString(Qt::ISODate);
    r.userId = user;
    r.startDate = start;
    r.endDate = end;
    r.type = type;
    r.status = status;
    return r;
}

// startOfDay gives the first valid moment of the local day, which is later than 00:00 where a
// clock change skips midnight.
QDateTime midnight(int y, int m, int d)
{
    return QDate(y, m, d).startOfDay();
}

// Turns each marker into text such as "05.03.=Urlaub". The expected lists are written in date
// order, so the comparison relies on the markers iterating by ascending date.
QStringList marked(const AbsenceMarkers &markers)
{
    QStringList days;
    for (auto it = markers.cbegin(); it != markers.cend(); ++it)
        days << it.key().toString(QStringLiteral("dd.MM.")) + u'=' + it.value().label();
    return days;
}

} // namespace

class TestTimetrackingCalendarRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void monthGridStartsOnMonday_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("lead");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("rows");
        // Rows are lead plus days, divided by 7 and rounded up: 0 + 28 fills exactly 4 weeks,
        // while 6 + 31 = 37 cells in March 2026 need 6.
        QTest::newRow("February 2027 begins on a Monday") << QDate(2027, 2, 1) << 0 << 28 << 4;
        QTest::newRow("February 2026 begins on a Sunday") << QDate(2026, 2, 1) << 6 << 28 << 5;
        QTest::newRow("March 2026 across the clock change") << QDate(2026, 3, 1) << 6 << 31 << 6;
        QTest::newRow("May 2026 begins on a Friday") << QDate(2026, 5, 1) << 4 << 31 << 5;
        QTest::newRow("August 2026 begins on a Saturday") << QDate(2026, 8, 1) << 5 << 31 << 6;
        QTest::newRow("February 2028 has 29 days") << QDate(2028, 2, 1) << 1 << 29 << 5;
    }
    void monthGridStartsOnMonday()
    {
        QFETCH(QDate, month);
        QFETCH(int, lead);
        QFETCH(int, days);
        QFETCH(int, rows);
        // The end is the first day of the next month and is exclusive.
        const MonthGrid grid = monthGrid(month, month.addMonths(1));
        QCOMPARE(grid.lead, lead);
        QCOMPARE(grid.days, days);
        QCOMPARE(grid.rows, rows);
        // The cells on either side of the month must yield invalid dates. With a lead of 0 this
        // asks for index -1, so negative indexes have to be handled as well.
        QVERIFY(!grid.dayAt(lead - 1).isValid());
        QCOMPARE(grid.dayAt(lead), month);
        QCOMPARE(grid.dayAt(lead + days - 1), month.addMonths(1).addDays(-1));
        QVERIFY(!grid.dayAt(lead + days).isValid());
    }

    void daySummariesCountByStartDay()
    {
        const auto row = [](QDateTime start, QDateTime end, bool running = false) {
            auto entry = std::make_shared<TimeEntry>();
            entry->start = start;
            entry->end = end;
            entry->running = running;
            return entry;
        };
        const QDateTime now(QDate(2026, 3, 4), QTime(12, 0));
        const TimeEntries entries{
            row(QDateTime(QDate(2026, 3, 3), QTime(8, 0)), QDateTime(QDate(2026, 3, 3), QTime(12, 5))),
            // Across midnight: it counts on the day it starts.
            row(QDateTime(QDate(2026, 3, 3), QTime(22, 0)), QDateTime(QDate(2026, 3, 4), QTime(2, 0))),
            // Running: up to now, not to its last tick.
            row(QDateTime(QDate(2026, 3, 4), QTime(10, 0)), QDateTime(QDate(2026, 3, 4), QTime(10, 30)), true),
        };
        const auto summaries = monthDaySummaries(entries, now);
        QCOMPARE(summaries.value(QDate(2026, 3, 3)).count, 2);
        // 4 h 5 min from the morning plus the full 4 h of the 22:00 to 02:00 entry; nothing of the
        // latter reaches 4 March.
        QCOMPARE(summaries.value(QDate(2026, 3, 3)).total, std::chrono::minutes(8 * 60 + 5));
        QCOMPARE(summaries.value(QDate(2026, 3, 4)).count, 1);
        // The running entry counts from 10:00 to now at 12:00, so its stored end of 10:30 is
        // ignored.
        QCOMPARE(summaries.value(QDate(2026, 3, 4)).total, std::chrono::hours(2));
    }

    void absenceMarkers_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::addColumn<QString>("viewed");
        QTest::addColumn<QList<VacationRequest>>("own");
        QTest::addColumn<QList<VacationRequest>>("approved");
        QTest::addColumn<QStringList>("expected");
        const QList<VacationRequest> none;
        QTest::newRow("clipped to the month")
            << false << "u1" << QList{request("u1", QDate(2026, 2, 28), QDate(2026, 3, 3))} << none
            << QStringList{"01.03.=Urlaub", "02.03.=Urlaub", "03.03.=Urlaub"};
        // Where clocks go forward on 29 March that day has only 23 hours, so stepping by fixed
        // 24-hour spans could miss or shift a day.
        QTest::newRow("every day across the clock change")
            << false << "u1" << QList{request("u1", QDate(2026, 3, 28), QDate(2026, 3, 31))} << none
            << QStringList{"28.03.=Urlaub", "29.03.=Urlaub", "30.03.=Urlaub", "31.03.=Urlaub"};
        // Both lists hold a request for u2 on different days, so the resulting day reveals which
        // list was read.
        QTest::newRow("manager viewing another member reads the company list")
            << true << "u2" << QList{request("u2", QDate(2026, 3, 5), QDate(2026, 3, 5))}
            << QList{request("u2", QDate(2026, 3, 9), QDate(2026, 3, 9), VacationRequestType::sick)}
            << QStringList{"09.03.=Krank"};
        QTest::newRow("manager viewing himself reads his own list")
            << true << "u1" << QList{request("u1", QDate(2026, 3, 5), QDate(2026, 3, 5))}
            << QList{request("u1", QDate(2026, 3, 9), QDate(2026, 3, 9))} << QStringList{"05.03.=Urlaub"};
        QTest::newRow("a member always reads his own list")
            << false << "u2" << QList{request("u2", QDate(2026, 3, 5), QDate(2026, 3, 5))}
            << QList{request("u2", QDate(2026, 3, 9), QDate(2026, 3, 9))} << QStringList{"05.03.=Urlaub"};
        // The first two requests fail on status alone; the last two are approved and fail on type
        // alone.
        QTest::newRow("pending, rejected, special and unpaid leave give none")
            << false << "u1"
            << QList{request("u1", QDate(2026, 3, 2), QDate(2026, 3, 2), VacationRequestType::vacation,
                             VacationRequestStatus::pending),
                     request("u1", QDate(2026, 3, 3), QDate(2026, 3, 3), VacationRequestType::vacation,
                             VacationRequestStatus::rejected),
                     request("u1", QDate(2026, 3, 4), QDate(2026, 3, 4), VacationRequestType::specialLeave),
                     request("u1", QDate(2026, 3, 5), QDate(2026, 3, 5), VacationRequestType::unpaid)}
            << none << QStringList{};
        // Surrounding spaces in the viewed id and in a request's user id do not prevent a match.
        // On the shared day Krank comes first, although the vacation is first in the list.
        QTest::newRow("vacation and sick on one day merge")
            << false << " u1 "
            << QList{request("u1", QDate(2026, 3, 9), QDate(2026, 3, 10)),
                     request("u1 ", QDate(2026, 3, 10), QDate(2026, 3, 11), VacationRequestType::sick)}
            << none << QStringList{"09.03.=Urlaub", "10.03.=Krank, Urlaub", "11.03.=Krank"};
        // A blank viewed id does not fall back to the signed-in u1, whose request would otherwise
        // show.
        QTest::newRow("other users and a blank viewed user give none")
            << false << "  " << QList{request("u1", QDate(2026, 3, 9), QDate(2026, 3, 10))} << none << QStringList{};
    }
    void absenceMarkers()
    {
        QFETCH(bool, manager);
        QFETCH(QString, viewed);
        QFETCH(QList<VacationRequest>, own);
        QFETCH(QList<VacationRequest>, approved);
        QFETCH(QStringList, expected);
        // The month is half-open, from 1 March up to but excluding 1 April, and the manager flag
        // sits between the two bounds.
        const AbsenceMarkers markers = absenceMarkersForCalendar(QStringLiteral("u1"), midnight(2026, 3, 1), manager,
                                                                 midnight(2026, 4, 1), viewed, own, approved);
        QCOMPARE(marked(markers), expected);
    }

    // Without an own id, even a manager viewing u2 gets the own list. The approved list is empty
    // here, so the marker can only come from there.
    void managerWithoutOwnIdReadsHisOwnList()
    {
        const AbsenceMarkers markers =
            absenceMarkersForCalendar(std::nullopt, midnight(2026, 3, 1), true, midnight(2026, 4, 1), QStringLiteral("u2"),
                                      {request("u2", QDate(2026, 3, 5), QDate(2026, 3, 5))}, {});
        QCOMPARE(marked(markers), QStringList{"05.03.=Urlaub"});
    }

    void closedMonthsNeedAYearAndMonth()
    {
        QList<TimetrackingClosedMonthDto> months(3);
        months[0].year = 2026;
        months[0].month = 2;
        months[1].year = 0;
        months[1].month = 3;
        months[2].year = 2026;
        months[2].month = 0;
        // Only February 2026 has both parts set; a zero year or month drops the entry. The days
        // checked lie on both sides of that month's edges.
        const ClosedDayTest closed = closedMonthDayTest(closedMonthKeys(months));
        QVERIFY(closed(QDate(2026, 2, 1)));
        QVERIFY(closed(QDate(2026, 2, 28)));
        QVERIFY(!closed(QDate(2026, 3, 1)));
        QVERIFY(!closed(QDate(2026, 1, 31)));
        // Counting the keys also catches an incomplete entry that was kept but matches none of the
        // days above.
        QCOMPARE(closedMonthKeys(months).size(), 1);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below it supplies the
// meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTimetrackingCalendarRules)
#include "tst_timetracking_calendar_rules.moc"
