/*
 * Checks the plain rules behind the time-tracking screen: which tab and sub-page a text leads to,
 * who counts as a manager, how member rows are filtered and sorted, which dates a view covers and
 * which share link a state gives. The rules take values and return values, so no backend, session
 * or event loop takes part. Table-driven checks come in pairs: the _data slot fills the rows, and
 * the slot of the same name runs once per row. Dates are built in the system's time zone, and the
 * summer-time cases expect the clock change of Berlin.
 */
#include "viewmodels/timetracking/timetracking_screen_rules.h"
#include "viewmodels/timetracking/timetracking_share_link.h"
#include "viewmodels/timetracking/timetracking_visible_range.h"

#include <QtTest/QtTest>

namespace tst_timetracking_screen_rules {

using namespace palvero;
using namespace palvero::timetracking;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;


namespace {

// Passing {} for the e-mail gives an empty string, and {} for the role gives no role at all, which
// is not the same as CompanyRole::user.
User member(const QString &id, const QString &first, const QString &last, const QString &email,
            std::optional<CompanyRole> role)
{
    User user;
    user.id = id;
    user.firstname = first;
    user.lastname = last;
    user.email = email;
    user.companyRole = role;
    return user;
}

// The result is in the system's local time, so a day can have 23 or 25 hours here. With h and min
// left out it is midnight, the form in which range starts and ends are expected.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace

class TestTimetrackingScreenRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void categoryAliasesNameTheTab_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("tab");
        // The blanks and the capital check that the text is trimmed and compared without regard to
        // case.
        QTest::newRow("Buchung") << " Buchung " << 0;
        QTest::newRow("termin") << "TERMIN" << 1;
        QTest::newRow("schichten") << "schichten" << 2;
        QTest::newRow("abwesenheit") << "Abwesenheit" << 3;
        QTest::newRow("absence") << "absence" << 3;
        QTest::newRow("verwaltung") << "verwaltung" << 4;
        QTest::newRow("Standort") << "Standort" << 4;
        QTest::newRow("locations") << "locations" << 4;
        // Unknown and empty texts fall back to the first tab instead of failing, since the
        // category can be any text from a location.
        QTest::newRow("unknown") << "xyz" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void categoryAliasesNameTheTab()
    {
        QFETCH(QString, category);
        QFETCH(int, tab);
        QCOMPARE(tabIndexFromCategory(category), tab);
    }

    void canonicalCategoriesAreClamped()
    {
        // The index is clamped to 0..4 before the lookup: -3 gives the name of tab 0, and 9 gives
        // that of tab 4.
        QCOMPARE(categoryForTabIndex(-3), QStringLiteral("bookings"));
        QCOMPARE(categoryForTabIndex(2), QStringLiteral("shift-planning"));
        QCOMPARE(categoryForTabIndex(3), QStringLiteral("vacation-planning"));
        QCOMPARE(categoryForTabIndex(9), QStringLiteral("administration"));
        QVERIFY(isLocationsCategory(QStringLiteral(" Standort ")));
        // Both texts lead to tab 4, but just the location aliases say that its locations page is
        // meant. Treating "verwaltung" as one would open the wrong sub-page.
        QVERIFY(!isLocationsCategory(QStringLiteral("verwaltung")));
    }

    void subPageAliases_data()
    {
        QTest::addColumn<bool>("vacation");
        // The column is optional so that a missing sub-page and an unknown text are separate rows.
        // Both must end on the default: "requests" for vacation, "members" for administration.
        QTest::addColumn<std::optional<QString>>("sub");
        QTest::addColumn<QString>("result");
        QTest::newRow("krankmeldung") << true << std::optional<QString>("Krankmeldung") << "sick";
        QTest::newRow("manage") << true << std::optional<QString>(" manage ") << "manage";
        QTest::newRow("vacation unknown") << true << std::optional<QString>("xyz") << "requests";
        QTest::newRow("vacation none") << true << std::optional<QString>() << "requests";
        QTest::newRow("monatsabschluss") << false << std::optional<QString>("Monatsabschluss") << "closing";
        QTest::newRow("standort") << false << std::optional<QString>("standort") << "locations";
        QTest::newRow("abteilungen") << false << std::optional<QString>("abteilungen") << "departments";
        QTest::newRow("admin unknown") << false << std::optional<QString>("xyz") << "members";
        QTest::newRow("admin none") << false << std::optional<QString>() << "members";
    }
    void subPageAliases()
    {
        QFETCH(bool, vacation);
        QFETCH(std::optional<QString>, sub);
        QFETCH(QString, result);
        // The flag picks the normalizer, because each tab has its own aliases and its own default.
        QCOMPARE(vacation ? normalizeVacationSub(sub) : normalizeAdministrationSub(sub), result);
    }

    void displayNames()
    {
        QCOMPARE(displayUserName(std::nullopt), QString());
        // Each part is trimmed before the two are joined, so " Max " and " Muster " leave a single
        // space between them.
        QCOMPARE(displayUserName(member("u1", " Max ", " Muster ", {}, {})), QStringLiteral("Max Muster"));
        QCOMPARE(displayUserName(member("u1", "", "Muster", {}, {})), QStringLiteral("Muster"));
        // With both names blank after trimming, the id is shown, so a row is not left without a
        // name.
        QCOMPARE(displayUserName(member("u1", " ", "", {}, {})), QStringLiteral("u1"));
    }

    void managerIsOwnerOrAdminInTheMemberList()
    {
        Company company;
        company.companyId = QStringLiteral("c1");
        // The role on this user stays "user" throughout. The result changes with the member list
        // alone, which shows that the list decides and not the user's own field.
        const User me = member("u1", "A", "B", "a@b", CompanyRole::user);
        QVERIFY(!isCompanyManager(company, me)); // no member list
        company.member = QList<User>{member("u1", "A", "B", "a@b", CompanyRole::admin)};
        QVERIFY(isCompanyManager(company, me));
        company.member = QList<User>{member("u1", "A", "B", "a@b", CompanyRole::user)};
        QVERIFY(!isCompanyManager(company, me));
        // An owner with another id does not help: the entry has to match the id of the user asked
        // about.
        company.member = QList<User>{member("u2", "A", "B", "a@b", CompanyRole::owner)};
        QVERIFY(!isCompanyManager(company, me));
        QVERIFY(!isCompanyManager(std::nullopt, me));
    }

    void memberRowsAreSortedAndSearched_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        // The viewer u1 is left out, and the rest sort by name: Anton, Berta, lina.
        QTest::newRow("no search") << "" << QStringList{"u3", "u2", "u4"};
        QTest::newRow("owner") << " OWNER " << QStringList{"u3"};
        QTest::newRow("part of an e-mail") << "lina@bau" << QStringList{"u4"};
        // The role is searched as text including its type prefix. The query is in small letters,
        // so case is ignored here as it is for " OWNER ".
        QTest::newRow("role prefix") << "companyrole.user" << QStringList{"u4"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void memberRowsAreSortedAndSearched()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        Company company;
        // The e-mail of u4 has blanks around it and its first name starts with a small letter, for
        // the search and the sort order respectively.
        company.member = QList<User>{
            member("u1", "Ich", "Selbst", "ich@bau.example", CompanyRole::admin),
            member("u2", "Berta", "Admin", "berta@bau.example", CompanyRole::admin),
            member("u3", "Anton", "Chef", "anton@bau.example", CompanyRole::owner),
            member("u4", "lina", "Klein", " lina@bau.example ", CompanyRole::user),
        };
        const MemberRows rows = memberRows(company, QStringLiteral("u1"), search);
        // This holds for the row that finds nothing too: the flag is about the company, not about
        // the search result, so "no match" and "nobody else here" can be told apart.
        QVERIFY(rows.hasOtherMembers);
        QStringList shown;
        for (const User &user : rows.rows)
            shown << *user.id;
        QCOMPARE(shown, ids); // capitals sort before small letters
    }

    void aloneInTheCompanyHasNoOtherMembers()
    {
        Company company;
        company.member = QList<User>{member("u1", "Ich", "Selbst", "", CompanyRole::owner)};
        const MemberRows rows = memberRows(company, QStringLiteral("u1"), QString());
        QVERIFY(!rows.hasOtherMembers);
        QVERIFY(rows.rows.isEmpty());
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // The 59 seconds are cut off, not rounded up: 25559 s is 7 h 5 min 59 s and shows as
        // 07:05.
        QTest::newRow("7:05:59") << qint64(7 * 3600 + 5 * 60 + 59) << "07:05";
        // Hours run on past 24, and past two digits, instead of turning into days.
        QTest::newRow("125:05") << qint64(125 * 3600 + 5 * 60) << "125:05";
        QTest::newRow("zero") << qint64(0) << "00:00";
    }
    void durations()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatDuration(std::chrono::seconds(seconds)), text);
    }

    void visibleRanges_data()
    {
        // The mode is stored as a number and cast back to TimeViewMode below: 0 is day, 1 is week,
        // 2 is month.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QDateTime>("focused");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        // The end is exclusive: a week from Monday 2 March ends at midnight on Monday 9 March.
        QTest::newRow("week of Wednesday 4 March")
            << 1 << local(2026, 3, 4, 13, 30) << local(2026, 3, 2) << local(2026, 3, 9);
        // Weeks start on Monday, so Sunday 8 March still gives 2 to 9 March.
        QTest::newRow("Sunday belongs to the week before")
            << 1 << local(2026, 3, 8, 10) << local(2026, 3, 2) << local(2026, 3, 9);
        QTest::newRow("week of the summer-time change")
            << 1 << local(2026, 3, 29, 12) << local(2026, 3, 23) << local(2026, 3, 30);
        QTest::newRow("day of the change")
            << 0 << local(2026, 3, 29, 12) << local(2026, 3, 29) << local(2026, 3, 30);
        QTest::newRow("month") << 2 << local(2026, 2, 17, 9) << local(2026, 2, 1) << local(2026, 3, 1);
        // The month after December is January of the next year, so the end has to carry into 2026.
        QTest::newRow("December") << 2 << local(2025, 12, 31, 23) << local(2025, 12, 1) << local(2026, 1, 1);
    }
    void visibleRanges()
    {
        QFETCH(int, mode);
        QFETCH(QDateTime, focused);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        VisibleRange range;
        range.viewMode = static_cast<TimeViewMode>(mode);
        range.focusedDate = focused;
        QCOMPARE(range.visibleRangeStart(), start);
        QCOMPARE(range.visibleRangeEnd(), end);
    }

    void summerTimeWeekIsSevenCalendarDays()
    {
        VisibleRange range;
        range.focusedDate = local(2026, 3, 29, 12);
        // 23 March to 30 March spans 167 hours in Berlin, yet ends on Monday midnight.
        QCOMPARE(range.weekStart().secsTo(range.weekEnd()), qint64(167 * 3600));
        // The day list holds local midnights. Stepping by 24 hours would drift by one hour after
        // the change.
        const QList<QDateTime> days = range.weekDays();
        QCOMPARE(days.size(), 7);
        QCOMPARE(days.last(), local(2026, 3, 29));
        // Hiding the weekend shortens the day list to Monday to Friday, 23 to 27 March, and leaves
        // the loaded range as it was.
        range.showWeekend = false;
        QCOMPARE(range.weekDays().size(), 5);
        QCOMPARE(range.weekDays().last(), local(2026, 3, 27));
        QCOMPARE(range.visibleRangeEnd(), local(2026, 3, 30)); // the whole week still loads
    }

    void stepsCountCalendarDays()
    {
        VisibleRange range;
        range.viewMode = TimeViewMode::day;
        // 29 March has 23 hours. Adding 24 hours to its midnight would give 01:00 on 30 March,
        // whereas a calendar step gives 00:00.
        range.focusedDate = local(2026, 3, 29);
        range.navigatePrev();
        QCOMPARE(range.focusedDate, local(2026, 3, 28));
        range.navigateNext();
        range.navigateNext();
        QCOMPARE(range.focusedDate, local(2026, 3, 30));
        range.viewMode = TimeViewMode::week;
        // One week on is seven calendar days: 25 March 14:15 becomes 1 April 14:15. Adding 168
        // hours would show 15:15.
        range.focusedDate = local(2026, 3, 25, 14, 15);
        range.navigateNext();
        QCOMPARE(range.focusedDate, local(2026, 4, 1, 14, 15)); // same local time across the change
    }

    void monthStepsClampTheDay()
    {
        VisibleRange range;
        range.viewMode = TimeViewMode::month;
        // February has no 31st, so the day is clamped to 28, and a month step also drops the time
        // of day (15:00 becomes 00:00).
        range.focusedDate = local(2026, 1, 31, 15);
        range.navigateNext();
        QCOMPARE(range.focusedDate, local(2026, 2, 28));
        // The clamped day is the new starting point: the next step gives 28 March, as the 31st is
        // not remembered.
        range.navigateNext();
        QCOMPARE(range.focusedDate, local(2026, 3, 28));
        range.focusedDate = local(2026, 1, 15, 8);
        range.navigatePrev();
        QCOMPARE(range.focusedDate, local(2025, 12, 15));
    }

    void todayKeepsTheTimeOfDay()
    {
        VisibleRange range;
        range.viewMode = TimeViewMode::day;
        range.today(local(2026, 3, 5, 16, 42));
        QCOMPARE(range.focusedDate, local(2026, 3, 5, 16, 42));
        QCOMPARE(range.visibleRangeStart(), local(2026, 3, 5));
    }

    void labelParts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("label");
        QTest::newRow("de month") << "de_DE" << 2 << "März 2026";
        // The label ends on the last day shown, 8 March, not on the exclusive range end of 9
        // March.
        QTest::newRow("de week") << "de_DE" << 1 << "2. März 2026 – 8. März 2026";
        QTest::newRow("de day") << "de_DE" << 0 << "Mittwoch, 4. März 2026";
        QTest::newRow("en month") << "en_US" << 2 << "March 2026";
        QTest::newRow("en week") << "en_US" << 1 << "March 2, 2026 – March 8, 2026";
    }
    void labelParts()
    {
        QFETCH(QString, locale);
        QFETCH(int, mode);
        QFETCH(QString, label);
        VisibleRange range;
        range.viewMode = static_cast<TimeViewMode>(mode);
        range.focusedDate = local(2026, 3, 4, 11);
        QCOMPARE(range.label(QLocale(locale)), label);
    }

    void shareLinks_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("uri");
        // All rows share the inputs set below, so each one also shows which of them its tab leaves
        // out of the link.
        QTest::newRow("appointments month") << 1 << "/activity/appointments?user=u1&view=month&date=2026-03-05";
        // The ids " b ", "a", "" and "b" become a,b, with the comma encoded as %2C. The date is
        // the shift plan's own day, 7 March, not the focused 5 March. No dept_ids appears, because
        // no department is listed.
        QTest::newRow("shift planning") << 2 << "/activity/shift-planning?users=a%2Cb&dept=sel&date=2026-03-07";
        // The stored manage search stays out, because the sub-page here is the default "requests".
        QTest::newRow("vacation requests") << 3 << "/activity/vacation-planning/requests";
        // The search text is trimmed, then encoded for a query: the inner blank becomes + and ü
        // becomes %C3%BC.
        QTest::newRow("administration members") << 4 << "/activity/administration/members?mem_q=Max+M%C3%BCller";
    }
    void shareLinks()
    {
        QFETCH(int, tab);
        QFETCH(QString, uri);
        ShareLinkInputs inputs;
        inputs.tabIndex = tab;
        inputs.viewedUserId = QStringLiteral(" u1 ");
        inputs.viewMode = TimeViewMode::month;
        inputs.focusedDate = local(2026, 3, 5, 17);
        inputs.shiftUserIds = {QStringLiteral(" b "), QStringLiteral("a"), QStringLiteral(""), QStringLiteral("b")};
        inputs.shiftDepartmentFilter = QStringLiteral("__selected__");
        inputs.shiftFocusedDay = local(2026, 3, 7);
        inputs.vacationManageSearch = QStringLiteral("gespeichert");
        inputs.membersSearch = QStringLiteral(" Max Müller ");
        QCOMPARE(buildTimetrackingShareUri(inputs), uri);
    }

    void shiftFilterWritesItsKeysOnlyWhenNeeded()
    {
        ShareLinkInputs inputs;
        inputs.tabIndex = 2;
        inputs.shiftFocusedDay = local(2026, 3, 7);
        QCOMPARE(buildTimetrackingShareUri(inputs), QStringLiteral("/activity/shift-planning?date=2026-03-07"));
        // With "__none__" the listed id d1 is ignored; it is written once the filter is
        // "__selected__".
        inputs.shiftDepartmentFilter = QStringLiteral("__none__");
        inputs.shiftDepartmentIds = {QStringLiteral("d1")};
        QCOMPARE(buildTimetrackingShareUri(inputs), QStringLiteral("/activity/shift-planning?dept=none&date=2026-03-07"));
        inputs.shiftDepartmentFilter = QStringLiteral("__selected__");
        QCOMPARE(buildTimetrackingShareUri(inputs),
                 QStringLiteral("/activity/shift-planning?dept=sel&dept_ids=d1&date=2026-03-07"));
    }

    void csvIdsAndUrlDates()
    {
        // Trimming comes before removing duplicates, and case counts: " B " and "b" stay two ids,
        // while the blank one is dropped. Capitals sort first, hence B,a,b.
        QCOMPARE(formatCsvIds({QStringLiteral("b"), QStringLiteral(" B "), QStringLiteral("a"), QStringLiteral(" ")}),
                 QStringLiteral("B,a,b"));
        QCOMPARE(fmtUrlDate(local(2026, 3, 5, 23, 59)), QStringLiteral("2026-03-05"));
        // Month and day get two digits, but the year is written without padding, so 987 stays
        // three digits long.
        QCOMPARE(fmtUrlDate(local(987, 11, 30)), QStringLiteral("987-11-30"));
    }
};

} // namespace tst_timetracking_screen_rules

// Runs on a core application without a GUI. The .moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_timetracking_screen_rules::TestTimetrackingScreenRules)
#include "tst_timetracking_screen_rules.moc"
