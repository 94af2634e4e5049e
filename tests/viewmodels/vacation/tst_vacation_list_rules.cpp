/*
 * Tests the rules that turn plain lists of vacation requests into what the list pages and the team
 * calendar show: collisions with colleagues, the sections of the management page, search, year
 * choices, status labels, own actions, sick note groups, month grids and day maps. Nothing here
 * needs a server or a department model, because who shares a department is a predicate passed into
 * the rules, and departments() supplies a small fixed one. Requests come from make(), and results
 * are mostly compared as lists of ids, so the order of the output is checked along with its
 * content.
 */
#include "viewmodels/vacation/team_calendar_rules.h"
#include "viewmodels/vacation/vacation_list_rules.h"

#include <QtTest/QtTest>

#include <ctime>

namespace tst_vacation_list_rules {

using namespace palvero;
using mervane_shared::VacationCancellationRequest;
using mervane_shared::VacationRequest;
using mervane_shared::VacationRequestStatus;
using mervane_shared::VacationRequestType;
namespace lists = vacation_lists;
namespace cal = team_calendar;

namespace {

// The user id doubles as first name, so tests that look at names or titles overwrite
// `userFirstname` afterwards.
VacationRequest make(const QString &id, const QString &user, QDate start, QDate end,
                     VacationRequestStatus status = VacationRequestStatus::pending,
                     VacationRequestType type = VacationRequestType::vacation)
{
    VacationRequest request;
    request.id = id;
    request.userId = user;
    request.userFirstname = user;
    request.startDate = start;
    request.endDate = end;
    request.status = status;
    request.type = type;
    return request;
}

QDate d(int month, int day, int year = 2026)
{
    return QDate(year, month, day);
}

// u1 and u2 share "d1"; u3 is in "d2" alone; u4 in none.
lists::ShareTest departments(bool any)
{
    // `any` tells whether departments exist at all. Without them everybody with a non-blank id
    // shares with everybody else.
    return [any](const QString &a, const QString &b) {
        if (a.trimmed().isEmpty() || b.trimmed().isEmpty())
            return false;
        // A user always shares with themselves, so this predicate never filters out a person's own
        // requests; the rules under test have to do that.
        if (a == b || !any)
            return true;
        const QSet<QString> d1{QStringLiteral("u1"), QStringLiteral("u2")};
        return d1.contains(a) && d1.contains(b);
    };
}

// Keeps the order and any duplicates, so comparing the result also catches wrong sorting and
// doubled entries.
QStringList ids(const QList<VacationRequest> &requests)
{
    QStringList out;
    for (const VacationRequest &request : requests)
        out << request.id;
    return out;
}

} // namespace

class TestVacationListRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void collisions_data()
    {
        QTest::addColumn<bool>("withDepartments");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("colliding");
        QTest::addColumn<int>("count");
        // Candidates: c1 u2 5–9 Mar, c2 u2 12–13 Mar (second of the same colleague), c3 u3 5–9 Mar,
        // c4 u4 9 Mar, the asking request r (u1, 9–12 Mar) itself among them.
        QTest::newRow("no departments: every colleague") << false << "u1" << d(3, 9) << d(3, 12)
                                                         << QStringList{"c1", "c3", "c2", "c4"} << 3;
        // The last column counts colleagues, not requests: c1 and c2 both belong to u2, so two
        // collisions make 1.
        QTest::newRow("shared department, one colleague twice") << true << "u1" << d(3, 9) << d(3, 12)
                                                                << QStringList{"c1", "c2"} << 1;
        QTest::newRow("touching on the last day") << true << "u1" << d(3, 1) << d(3, 5) << QStringList{"c1"} << 1;
        QTest::newRow("touching on the first day") << true << "u1" << d(3, 13) << d(3, 20) << QStringList{"c2"} << 1;
        // Covers the whole month and so meets every candidate's dates; the empty result comes from
        // the departments alone.
        QTest::newRow("user in no department") << true << "u4" << d(3, 1) << d(3, 31) << QStringList{} << 0;
        QTest::newRow("colleague in no department") << true << "u3" << d(3, 1) << d(3, 31) << QStringList{} << 0;
        // A blank user collides with nobody, even without departments, where everybody else would
        // match.
        QTest::newRow("blank user") << false << " " << d(3, 1) << d(3, 31) << QStringList{} << 0;
    }
    void collisions()
    {
        QFETCH(bool, withDepartments);
        QFETCH(QString, user);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, colliding);
        QFETCH(int, count);
        const VacationRequest r = make("r", user, start, end);
        // The month-long requests are decoys that overlap every asked range in March: "own" must
        // drop out because it belongs to the asking user, the other three because of their type.
        const QList<VacationRequest> pending{r, make("c1", "u2", d(3, 5), d(3, 9)), make("c3", "u3", d(3, 5), d(3, 9)),
                                             make("own", user, d(3, 1), d(3, 31)),
                                             make("sick", "u2", d(3, 1), d(3, 31), VacationRequestStatus::pending,
                                                  VacationRequestType::sick),
                                             make("special", "u2", d(3, 1), d(3, 31), VacationRequestStatus::pending,
                                                  VacationRequestType::specialLeave),
                                             make("unpaid", "u2", d(3, 1), d(3, 31), VacationRequestStatus::pending,
                                                  VacationRequestType::unpaid)};
        // "rejected" sits in the approved list on purpose: status is checked per request and not
        // assumed from the list it arrived in.
        const QList<VacationRequest> approved{make("c2", "u2", d(3, 12), d(3, 13), VacationRequestStatus::approved),
                                              make("c4", "u4", d(3, 9), d(3, 9), VacationRequestStatus::approved),
                                              make("rejected", "u2", d(3, 1), d(3, 31), VacationRequestStatus::rejected)};
        const QList<VacationRequest> candidates = lists::collisionCandidates(pending, approved);
        QCOMPARE(ids(lists::collisionsFor(r, candidates, departments(withDepartments))), colliding);
        // The index built once over the candidates must give the same number as the direct count,
        // so both are held to one expected value.
        QCOMPARE(lists::collisionCount(r, candidates, departments(withDepartments)), count);
        QCOMPARE(lists::CollisionIndex(candidates).count(r, departments(withDepartments)), count);
    }

    void manageSectionsHintOnlyOpenAndCancellationRows()
    {
        const VacationRequest open = make("o", "u1", d(3, 9), d(3, 12));
        // An approved request whose cancellation is still undecided. It is passed below both as an
        // approved request and inside the cancellation, and must appear in both sections.
        VacationRequest held = make("a", "u2", d(3, 10), d(3, 11), VacationRequestStatus::approved);
        held.cancellationPending = true;
        const VacationRequest sick = make("s", "u2", d(3, 9), d(3, 9), VacationRequestStatus::pending, VacationRequestType::sick);
        const VacationRequest special = make("sp", "u2", d(3, 9), d(3, 9), VacationRequestStatus::pending,
                                             VacationRequestType::specialLeave);
        VacationCancellationRequest cancellation;
        cancellation.id = QStringLiteral("k");
        cancellation.request = held;
        // The arguments are pending, approved, cancellations, search text and the department test.
        // The empty text filters nothing.
        const lists::ManageSections sections =
            lists::manageSections({open, sick, special}, {held}, {cancellation}, QString(), departments(true));
        // The vacation and the special leave stay here; the pending sick note moves to its own
        // section.
        QCOMPARE(sections.open.size(), 2);
        // u1's 9 to 12 March meets u2's approved 10 to 11 March.
        QCOMPARE(sections.open[0].collisions, 1);
        // -1 means that no hint is shown, which differs from 0, a hint that found nobody.
        QCOMPARE(sections.open[1].collisions, -1); // special leave shows no line
        QCOMPARE(sections.cancellations.size(), 1);
        // Seen from the other side: u2's held request meets u1's pending one, so collisions are
        // worked out against pending requests too.
        QCOMPARE(sections.cancellations[0].collisions, 1);
        QCOMPARE(sections.approved.size(), 1);
        // The same request that shows 1 among the cancellations shows no hint here, since an
        // approved row leaves nothing to decide.
        QCOMPARE(sections.approved[0].collisions, -1);
        QCOMPARE(sections.sick.size(), 1);
        QCOMPARE(lists::statusLabel(held), QStringLiteral("Storno beantragt"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("blanks filter nothing") << "   " << QStringList{"a", "b"};
        // Dates are matched in their displayed form, day.month.year with leading zeros, and both
        // the start and the end date are searched.
        QTest::newRow("a start date") << "09.03.2026" << QStringList{"a"};
        QTest::newRow("an end date") << "20.04.2026" << QStringList{"b"};
        // The surrounding blanks are cut off and case is ignored; "Anna" is stored without either.
        QTest::newRow("name, any case") << " ANNA " << QStringList{"a"};
        // With the "@" the text can't match the first name "Jonas", so a hit proves that the
        // address is searched.
        QTest::newRow("e-mail") << "jonas@" << QStringList{"b"};
        QTest::newRow("reason") << "ostsee" << QStringList{"b"};
        // Matches the label shown for the type, as no field of the request holds this word.
        QTest::newRow("type label") << "sonderurlaub" << QStringList{"b"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        VacationRequest a = make("a", "u1", d(3, 9), d(3, 12));
        a.userFirstname = QStringLiteral("Anna");
        VacationRequest b = make("b", "u2", d(4, 14), d(4, 20), VacationRequestStatus::pending,
                                 VacationRequestType::specialLeave);
        b.userFirstname = QStringLiteral("Jonas");
        b.userEmail = QStringLiteral("jonas@example.test");
        b.reason = QStringLiteral("Ostsee");
        const lists::ManageSections sections = lists::manageSections({a, b}, {}, {}, query, departments(false));
        QStringList shown;
        for (const lists::ManageRow &row : sections.open)
            shown << row.request.id;
        QCOMPARE(shown, found);
    }

    void ownListYearsAndEmptyTexts()
    {
        const QList<VacationRequest> kept{make("x", "u1", d(5, 4, 2031), d(5, 6, 2031)),
                                          make("y", "u1", d(2, 2, 2026), d(2, 3, 2026))};
        // The choices are the current year with its two neighbours, the years of the requests and
        // the selected year, sorted and without doubles: 2026 is current, selected and used by
        // "y", yet appears once.
        QCOMPARE(lists::yearChoices(kept, 2026, 2026), (QList<int>{2025, 2026, 2027, 2031}));
        // With no requests left, the selected 2019 still has to be offered, or the selection would
        // point at a missing entry.
        QCOMPARE(lists::yearChoices({}, 2026, 2019), (QList<int>{2019, 2025, 2026, 2027}));
        // The year is added only when requests exist in other years. With none at all, the plain
        // text in the next check is the truer one.
        QCOMPARE(lists::ownEmptyText(QStringLiteral("Keine Urlaubsanträge"), kept, 2027),
                 QStringLiteral("Keine Urlaubsanträge für 2027"));
        QCOMPARE(lists::ownEmptyText(QStringLiteral("Keine Urlaubsanträge"), {}, 2027), QStringLiteral("Keine Urlaubsanträge"));
        QCOMPARE(ids(lists::inYear(kept, 2031)), QStringList{"x"});
    }

    void statusesAndOwnActions_data()
    {
        // The enums travel as int and are cast back in the test slot, so a failure prints a
        // number.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cancellationPending");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("actions"); // c = request cancellation, e = edit, d = delete
        using S = VacationRequestStatus;
        using T = VacationRequestType;
        using Tone = lists::StatusTone;
        QTest::newRow("pending") << int(S::pending) << false << int(T::vacation) << "Offen" << int(Tone::secondary) << "ed";
        // An approved request can no longer be edited or deleted, only its cancellation asked for;
        // this holds for unpaid leave as well.
        QTest::newRow("approved") << int(S::approved) << false << int(T::unpaid) << "Genehmigt" << int(Tone::green) << "c";
        // The status is still approved; the flag alone changes label and tone and takes away the
        // last action, so a cancellation can't be asked for twice.
        QTest::newRow("cancellation asked") << int(S::approved) << true << int(T::vacation) << "Storno beantragt"
                                            << int(Tone::amber) << "";
        QTest::newRow("rejected") << int(S::rejected) << false << int(T::vacation) << "Abgelehnt" << int(Tone::error) << "";
        QTest::newRow("cancelled") << int(S::cancelled) << false << int(T::vacation) << "Storniert" << int(Tone::outline) << "";
        // Label and tone match the pending vacation above, but a sick note offers its owner no
        // action.
        QTest::newRow("pending sick note") << int(S::pending) << false << int(T::sick) << "Offen" << int(Tone::secondary) << "";
    }
    void statusesAndOwnActions()
    {
        QFETCH(int, status);
        QFETCH(bool, cancellationPending);
        QFETCH(int, type);
        QFETCH(QString, label);
        QFETCH(int, tone);
        QFETCH(QString, actions);
        VacationRequest request = make("r", "u1", d(3, 9), d(3, 9), VacationRequestStatus(status), VacationRequestType(type));
        request.cancellationPending = cancellationPending;
        QCOMPARE(lists::statusLabel(request), label);
        QCOMPARE(int(lists::statusTone(request)), tone);
        const lists::OwnActions shown = lists::ownActions(request);
        // Letters are added in the fixed order c, e, d, so expected values must be written in that
        // order: "ed", not "de".
        QString got;
        if (shown.requestCancellation)
            got += u'c';
        if (shown.edit)
            got += u'e';
        if (shown.remove)
            got += u'd';
        QCOMPARE(got, actions);
    }

    void sickGroupsByFirstNameNewestNoteTitles()
    {
        VacationRequest z1 = make("z1", "uz", d(1, 5), d(1, 5), VacationRequestStatus::pending, VacationRequestType::sick);
        z1.userFirstname = QStringLiteral("zora");
        VacationRequest b1 = make("b1", "ub", d(2, 2), d(2, 2), VacationRequestStatus::approved, VacationRequestType::sick);
        b1.userFirstname = QStringLiteral("Bert");
        // The copy keeps the user id "uz", so z1 and z2 form one group although their first names
        // differ.
        VacationRequest z2 = z1;
        z2.id = QStringLiteral("z2");
        z2.startDate = z2.endDate = d(3, 3);
        z2.userFirstname = QStringLiteral("Zora Neu");
        const QList<lists::SickGroup> groups = lists::sickGroups({z1, b1, z2});
        QCOMPARE(groups.size(), 2);
        // Bert comes before Zora although the first note passed in is Zora's: groups are ordered
        // by name, not by arrival.
        QCOMPARE(groups[0].userId, QStringLiteral("ub"));
        // The name comes from the newest note, 3 March, and not from the older "zora"; the number
        // counts the notes in the group.
        QCOMPARE(groups[1].title, QStringLiteral("Zora Neu (2)"));
        QCOMPARE(ids(groups[1].notes), (QStringList{"z2", "z1"}));
    }

    // ---- the team calendar ----

    void monthGrids_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("blanks");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QString>("label");
        // 28 days starting on a Monday fill exactly four weeks, so there is neither a leading
        // blank nor an extra row.
        QTest::newRow("February 2027 starts on a Monday") << 2027 << 2 << 0 << 28 << "Februar 2027";
        // Weeks start on Monday, so a Sunday start leaves 6 blanks. 6 + 31 = 37 cells are filled
        // up to whole weeks: 42.
        QTest::newRow("March 2026 starts on a Sunday") << 2026 << 3 << 6 << 42 << "März 2026";
    }
    void monthGrids()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, blanks);
        QFETCH(int, cells);
        QFETCH(QString, label);
        const cal::MonthGrid grid = cal::monthGrid(year, month);
        QCOMPARE(grid.leadingBlanks, blanks);
        QCOMPARE(grid.cellCount, cells);
        // For February 2027 this asks for cell -1, so an index before the grid must give an
        // invalid date just as a blank cell does.
        QVERIFY(!grid.dayOfCell(blanks - 1).isValid());
        QCOMPARE(grid.dayOfCell(blanks), QDate(year, month, 1));
        QCOMPARE(cal::monthLabel(grid.monthStart), label);
    }

    void dayMapsCoverEachDayOnceInEveryZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        // Berlin changes its clocks on 25 October and 29 March 2026, inside these ranges; the UTC
        // rows are the same dates without a change.
        QTest::newRow("autumn change, Berlin") << QByteArray("Europe/Berlin") << d(10, 19) << d(10, 30);
        QTest::newRow("autumn change, UTC") << QByteArray("UTC") << d(10, 19) << d(10, 30);
        QTest::newRow("spring change, Berlin") << QByteArray("Europe/Berlin") << d(3, 27) << d(3, 31);
        QTest::newRow("spring change, UTC") << QByteArray("UTC") << d(3, 27) << d(3, 31);
    }
    void dayMapsCoverEachDayOnceInEveryZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        const QByteArray before = qgetenv("TZ");
        // The C library keeps the zone it has read, so tzset() must follow each change of TZ. The
        // setting applies to the whole process.
        qputenv("TZ", zone);
        tzset();
        const cal::MonthGrid grid = cal::monthGrid(start.year(), start.month());
        const cal::DayMaps maps =
            cal::dayMaps({make("a", "u2", start, end, VacationRequestStatus::approved)}, grid.monthStart, grid.monthEnd);
        // Put back before the first comparison, because a failing QCOMPARE returns at once and
        // would leave the changed zone to the tests that follow.
        qputenv("TZ", before);
        tzset();
        // The map has one key per date: 19 to 30 October gives 11 + 1 = 12. A lost date would
        // lower the size, and a last day entered twice would fail the next check.
        QCOMPARE(maps.approved.size(), start.daysTo(end) + 1);
        QCOMPARE(maps.approved.value(end).size(), 1);
        QVERIFY(maps.open.isEmpty());
    }

    void calendarKeepsColleaguesVacationAcrossMonthBorders()
    {
        const VacationRequest examined = make("e", "u1", d(1, 30, 2027), d(2, 2, 2027));
        // One candidate per rule: "examined" and "own" belong to the asking user, "far" doesn't
        // overlap, "stranger" is in another department, and the last two fail on type and status.
        const QList<VacationRequest> candidates{
            examined,
            make("own", "u1", d(1, 30, 2027), d(1, 31, 2027)),
            make("open", "u2", d(1, 31, 2027), d(2, 1, 2027)),
            make("ok", "u2", d(2, 1, 2027), d(2, 1, 2027), VacationRequestStatus::approved),
            make("far", "u2", d(6, 1, 2027), d(6, 2, 2027), VacationRequestStatus::approved),
            make("stranger", "u3", d(2, 1, 2027), d(2, 1, 2027)),
            make("sick", "u2", d(2, 1, 2027), d(2, 1, 2027), VacationRequestStatus::approved, VacationRequestType::sick),
            make("rejected", "u2", d(2, 1, 2027), d(2, 1, 2027), VacationRequestStatus::rejected)};
        const QList<VacationRequest> shown = cal::calendarRequests(examined, candidates, departments(true));
        // "far" stays although it lies months away: unlike the collision rules, the calendar
        // doesn't limit requests to the examined dates.
        QCOMPARE(ids(shown), (QStringList{"open", "ok", "far"}));
        // Three requests, but all from u2, so one person.
        QCOMPARE(cal::otherPeopleCount(shown), 1);
        QCOMPARE(ids(cal::calendarRequests(examined, candidates, departments(false))),
                 (QStringList{"open", "ok", "far", "stranger"}));

        const cal::MonthGrid february = cal::monthGrid(2027, 2);
        const cal::DayMaps maps = cal::dayMaps(shown, february.monthStart, february.monthEnd);
        QCOMPARE(ids(maps.approved.value(d(2, 1, 2027))), QStringList{"ok"});
        QCOMPARE(ids(maps.open.value(d(2, 1, 2027))), QStringList{"open"});
        // "open" runs from 31 January to 1 February and is cut to the month asked for; the January
        // map below holds its other day.
        QVERIFY(!maps.open.contains(d(1, 31, 2027)));
        const cal::MonthGrid january = cal::monthGrid(2027, 1);
        QCOMPARE(ids(cal::dayMaps(shown, january.monthStart, january.monthEnd).open.value(d(1, 31, 2027))),
                 QStringList{"open"});
    }
};

} // namespace tst_vacation_list_rules

QTEST_GUILESS_MAIN(tst_vacation_list_rules::TestVacationListRules)
#include "tst_vacation_list_rules.moc"
