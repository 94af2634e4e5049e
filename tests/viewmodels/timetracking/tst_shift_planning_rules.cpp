/*
 * Checks the rules behind shift planning on fixed input, without a backend: how shifts are laid
 * out in weeks, how people, departments and filters become text, and which form states may be
 * saved and how. The helpers at the top build appointments, users, departments and a form, so a
 * test spells out just the values it turns on. The tests pass these to the functions of
 * shift_planning or to ShiftForm and compare the returned values and texts. They share no state,
 * so their order does not matter. Days and hours are local time, and the expected UTC values hold
 * in a zone one hour ahead of UTC in winter.
 */
#include "viewmodels/timetracking/shift_form_model.h"
#include "viewmodels/timetracking/shift_planning_rules.h"

#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::shift_planning;
using mervane_shared::TimetrackingDepartment;
using mervane_shared::Timestamp;
using mervane_shared::User;

namespace {

// Takes local times and stores them as UTC, so the layout under test has to convert back to local
// days. Title and notes are the same for all shifts; two shifts without a group id therefore
// differ just by time, user and id.
Appointment shiftAt(const QString &id, const QString &user, const QDateTime &start, const QDateTime &end,
                    std::optional<QString> group = std::nullopt, std::optional<QString> series = std::nullopt)
{
    Appointment a;
    a.id = id;
    a.userId = user;
    a.start = Timestamp(start.toUTC());
    a.end = Timestamp(end.toUTC());
    a.groupId = std::move(group);
    a.seriesId = std::move(series);
    a.title = QStringLiteral("Früh");
    a.notes = QStringLiteral("__vrk_shift__\nTor");
    return a;
}

QDateTime local(int month, int day, int hour)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, 0));
}

// A missing name (nullopt) and an empty one (QString()) are different inputs, and the name tests
// use both. Without an email argument the field keeps its default.
User person(const char *id, std::optional<QString> first, std::optional<QString> last, const char *email = nullptr)
{
    User u;
    u.id = QString::fromUtf8(id);
    u.firstname = std::move(first);
    u.lastname = std::move(last);
    if (email)
        u.email = QString::fromUtf8(email);
    return u;
}

TimetrackingDepartment department(const char *id, const char *name, const char *location = nullptr)
{
    TimetrackingDepartment d;
    d.id = QString::fromUtf8(id);
    d.name = QString::fromUtf8(name);
    if (location)
        d.locationName = QString::fromUtf8(location);
    return d;
}

// Sets a day and one user and leaves the rest at the defaults of ShiftForm. The tests rely on
// those defaults being savable: a form that gets a single fault must report that fault and no
// other.
ShiftForm formOn(const QDate &day)
{
    ShiftForm form;
    form.day = day;
    form.selected = {QStringLiteral("u1")};
    return form;
}

} // namespace

class TestShiftPlanningRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void weekOfADayAndItsNeighbours()
    {
        // 4 March 2026 is a Wednesday, so its week starts on Monday, 2 March.
        const QDate monday = mondayOf(QDate(2026, 3, 4));
        QCOMPARE(weekRangeLabel(monday), QStringLiteral("02.03.2026 – 08.03.2026"));
        // Local midnight of 2 March is 23:00 UTC on 1 March at an offset of one hour, so this line
        // fails in any other zone.
        QCOMPARE(monday.startOfDay().toUTC(), QDateTime(QDate(2026, 3, 1), QTime(23, 0), Qt::UTC));
        QCOMPARE(monday.addDays(7).startOfDay().toUTC(), QDateTime(QDate(2026, 3, 8), QTime(23, 0), Qt::UTC));
        // Across the summer-time changes the week still moves by whole calendar days.
        QCOMPARE(mondayOf(QDate(2026, 10, 19).addDays(7)), QDate(2026, 10, 26));
        // The clocks go forward on 29 March 2026, between these two Mondays. A step of seven times
        // 24 hours would miss local midnight by an hour; a step in calendar days does not.
        QCOMPARE(mondayOf(QDate(2026, 3, 30).addDays(-7)), QDate(2026, 3, 23));
        QCOMPARE(QDate(2026, 10, 26).startOfDay().toUTC(), QDateTime(QDate(2026, 10, 25), QTime(23, 0), Qt::UTC));
    }

    // Shifts a and b share group "g" once the spaces are trimmed. The blank group id of d counts
    // as none, so d joins c by equal times and title, while e starts an hour earlier and stands
    // alone. The last shift begins at 00:00 on Monday, 9 March, and is left out because the end of
    // the week is exclusive.
    void groupsByGroupIdElseByKey()
    {
        const QList<Appointment> shifts{
            shiftAt("a", "u1", local(3, 3, 8), local(3, 3, 16), QStringLiteral("g")),
            shiftAt("b", "u2", local(3, 3, 9), local(3, 3, 17), QStringLiteral(" g ")),
            shiftAt("c", "u1", local(3, 4, 6), local(3, 4, 14)),
            shiftAt("d", "u2", local(3, 4, 6), local(3, 4, 14), QStringLiteral(" ")),
            shiftAt("e", "u3", local(3, 4, 5), local(3, 4, 14)),
            shiftAt("outside", "u1", local(3, 9, 0), local(3, 9, 8)),
        };
        const WeekLayout week = layoutWeek(shifts, QDate(2026, 3, 2));
        QVERIFY(week.series.isEmpty());
        QCOMPARE(week.dates.size(), 2);
        QCOMPARE(week.dates[0].date, QDate(2026, 3, 3));
        QCOMPARE(week.dates[0].groups.size(), 1);
        QCOMPARE(week.dates[0].groups[0].appointments.size(), 2);
        // The two shifts of the group run 08:00–16:00 and 09:00–17:00. The headline shows the
        // times of the first one, not the span from 08:00 to 17:00.
        QCOMPARE(groupHeadline(week.dates[0].groups[0]), QStringLiteral("08:00–16:00  •  Früh"));
        QCOMPARE(week.dates[1].groups.size(), 2);
        // Groups of a day are ordered by start: e at 05:00 comes before the pair at 06:00,
        // although it is last in the input.
        QCOMPARE(week.dates[1].groups[0].appointments.first().id, QStringLiteral("e"));
        QCOMPARE(week.dates[1].groups[1].appointments.size(), 2);
    }

    // The shift runs from Sunday, 8 March, 22:00 to Monday, 9 March, 06:00 and so touches two
    // weeks. Both file it under its start day, which means the second week carries a date before
    // its own Monday.
    void overnightShiftShowsInBothWeeks()
    {
        const QList<Appointment> shifts{shiftAt("n", "u1", local(3, 8, 22), local(3, 9, 6))};
        QCOMPARE(layoutWeek(shifts, QDate(2026, 3, 2)).dates.first().date, QDate(2026, 3, 8));
        QCOMPARE(layoutWeek(shifts, QDate(2026, 3, 9)).dates.first().date, QDate(2026, 3, 8));
    }

    // One shift gives a single date and the singular "Schicht"; two give a date range, the plural
    // and the distance. From 23 to 26 March are three days, hence "alle 3 Tage". The names are
    // sorted, so Anna Berger precedes Jonas Keller although his shift comes first.
    void seriesRowTexts()
    {
        const QHash<QString, QString> names{{"u1", "Jonas Keller"}, {"u2", "Anna Berger"}};
        const QList<Appointment> one{shiftAt("a", "u1", local(3, 2, 7), local(3, 2, 15), std::nullopt, QStringLiteral("s"))};
        const WeekLayout single = layoutWeek(one, QDate(2026, 3, 2));
        QCOMPARE(single.series.size(), 1);
        QCOMPARE(seriesSubtitle(single.series[0], names),
                 QStringLiteral("02.03.2026  •  1 Schicht (diese Woche)  •  Jonas Keller"));
        const QList<Appointment> two{
            shiftAt("a", "u1", local(3, 23, 7), local(3, 23, 15), std::nullopt, QStringLiteral("s")),
            shiftAt("b", "u2", local(3, 26, 7), local(3, 26, 15), std::nullopt, QStringLiteral("s")),
        };
        const WeekLayout pair = layoutWeek(two, QDate(2026, 3, 23));
        QCOMPARE(seriesSubtitle(pair.series[0], names),
                 QStringLiteral("23.03.2026 – 26.03.2026  •  2 Schichten (diese Woche)  •  alle 3 Tage  •  "
                                "Anna Berger, Jonas Keller"));
        // Shifts with a series id appear in the series rows and not a second time under their
        // dates.
        QVERIFY(pair.dates.isEmpty());
    }

    void namesAndSummaries()
    {
        // A last name without a first name is not used: with no email either, the id is the name
        // shown.
        QCOMPARE(displayName(person("u1", std::nullopt, QStringLiteral("Keller"))), QStringLiteral("u1"));
        // Empty and blank names count as missing, so the trimmed email takes their place.
        QCOMPARE(displayName(person("u2", QString(), QStringLiteral(" "), " a@b.de ")), QStringLiteral("a@b.de"));
        QCOMPARE(displayName(person("u3", QStringLiteral(" Jonas "), QStringLiteral("Keller"))), QStringLiteral("Jonas Keller"));
        const QHash<QString, QString> names{{"u1", "Zoe"}, {"u2", "Anna"}, {"u3", "Bert"}};
        QCOMPARE(userSummary(QSet<QString>{}, names), QStringLiteral("Alle"));
        QCOMPARE(userSummary(QStringList{"u1", "u2"}, names), QStringLiteral("Anna, Zoe"));
        // Names are sorted before the list is cut to two, so Zoe is the one hidden behind "+1",
        // although u1 was given first.
        QCOMPARE(userSummary(QStringList{"u1", "u2", "u3"}, names), QStringLiteral("Anna, Bert +1"));
        // An id without a known name is shown as it is, so a user who is no longer in the list
        // still appears.
        QCOMPARE(userSummary(QStringList{"gone"}, names), QStringLiteral("gone"));

        const QList<User> members{person("z", QStringLiteral("Zoe"), QString()), person("a", QStringLiteral("anna"), QString(), "x@y.de"),
                                  person("b", QStringLiteral("Bert"), QString())};
        QStringList order;
        for (const User &u : pickerUsers(members, {"z", "a", "b"}))
            order << *u.id;
        // The order is by character code, where capitals come before small letters: Bert, Zoe,
        // anna.
        QCOMPARE(order, (QStringList{"b", "z", "a"}));
        QCOMPARE(filterUsers(members, QStringLiteral(" X@Y ")).size(), 1);
    }

    // The member list holds an id with spaces and an empty one. Ids are trimmed before they are
    // compared or returned, and the empty id is dropped.
    void usersOfTheTab()
    {
        const QList<User> members{person(" u2 ", QString(), QString()), person("u1", QString(), QString()),
                                  person("", QString(), QString())};
        // With false as the first argument the chosen user u1 is ignored and just the user's own
        // id comes back.
        QCOMPARE(effectiveSelectedUserIds(false, "me", members, {"u1"}), QStringList{"me"});
        // An empty selection means all members, in the order of the list; a given selection comes
        // back sorted.
        QCOMPARE(effectiveSelectedUserIds(true, "me", members, {}), (QStringList{"u2", "u1"}));
        QCOMPARE(effectiveSelectedUserIds(true, "me", members, {"u2", "u1"}), (QStringList{"u1", "u2"}));
        TimetrackingDepartment d = department("d1", "Werkstatt");
        d.userIds = {" u2", "stranger"};
        // The result is the overlap of department and members: "stranger" belongs to the
        // department but is no member, so u2 alone remains.
        QCOMPARE(allowedUserIdsForDepartment(members, {d}, QStringLiteral(" d1")), QSet<QString>{"u2"});
        // An unknown department does not narrow anything: all members with an id stay allowed.
        QCOMPARE(allowedUserIdsForDepartment(members, {d}, QStringLiteral("d9")), (QSet<QString>{"u1", "u2"}));
        QCOMPARE(defaultUserIdsForDepartment(true, "me", members, {d}, QStringLiteral("d1")), QStringList{"u2"});
    }

    void departmentFilterSummary_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("summary");
        QTest::newRow("all") << "__all__" << QStringList{} << "Alle";
        QTest::newRow("none") << "__none__" << QStringList{} << "Ohne Abteilung";
        QTest::newRow("one") << "__selected__" << QStringList{"d2"} << "Montage";
        QTest::newRow("two sorted") << "__selected__" << QStringList{"d3", "d2"} << "Büro, Montage";
        QTest::newRow("three") << "__selected__" << QStringList{"d1", "d2", "d3"} << "3 ausgewählt";
        // Ids that match no department have no name to show, so the text falls back to the number
        // of selected ids, here two.
        QTest::newRow("unknown") << "__selected__" << QStringList{"x", "y"} << "2 ausgewählt";
    }
    void departmentFilterSummary()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, selected);
        QFETCH(QString, summary);
        // The third id carries spaces while the rows select "d3", so the match needs trimmed ids.
        // Montage stands before Büro here, yet the expected text has Büro first.
        const QList<TimetrackingDepartment> departments{department("d1", "Werkstatt"), department("d2", "Montage"),
                                                        department(" d3 ", "Büro")};
        // The qualifier is needed: inside the class the plain name finds the test slot of the same
        // name, which hides the function.
        QCOMPARE(shift_planning::departmentFilterSummary(mode, selected, departments), summary);
    }

    // "Berlin" and " Berlin " fall into one group after trimming, and a department without a
    // location goes to "Ohne Standort". Both the groups and the departments within them are
    // sorted, so Montage comes ahead of werkstatt.
    void locationGroupsIgnoreCase()
    {
        const QList<LocationGroup> groups = locationGroups(
            {department("1", "werkstatt", "Berlin"), department("2", "Büro"), department("3", "Montage", " Berlin "),
             department("4", "Lager", "potsdam")});
        QStringList keys;
        for (const LocationGroup &g : groups)
            keys << g.key;
        QCOMPARE(keys, (QStringList{"Berlin", "Ohne Standort", "potsdam"}));
        QCOMPARE(groups[0].departments[0].name, QStringLiteral("Montage"));
    }

    // The count is the number of whole intervals between start and end, plus one for the first
    // day. Six days at an interval of one give 7; three days at an interval of 14 give 0 + 1 = 1.
    // An end before the start still gives 1, and an interval of 0 is treated as 1.
    void computeRepeatCount_data()
    {
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("count");
        const QDate start(2026, 3, 2);
        QTest::newRow("same day") << start << 7 << 1;
        QTest::newRow("end before") << start.addDays(-1) << 1 << 1;
        QTest::newRow("daily week") << start.addDays(6) << 1 << 7;
        QTest::newRow("zero counts as daily") << start.addDays(6) << 0 << 7;
        QTest::newRow("14 days within three") << start.addDays(3) << 14 << 1;
        // From 2 March to 6 April are 35 calendar days: 35 / 7 + 1 = 6. Counted in elapsed hours,
        // the lost hour of 29 March would leave just under 35 days and give 5.
        QTest::newRow("weekly across summer time") << QDate(2026, 4, 6) << 7 << 6;
        // Without the cap this would be 20001.
        QTest::newRow("capped") << start.addDays(20000) << 1 << 5001;
    }
    void computeRepeatCount()
    {
        QFETCH(QDate, end);
        QFETCH(int, every);
        QFETCH(int, count);
        QCOMPARE(shift_planning::computeRepeatCount(QDate(2026, 3, 2), end, every), count);
    }

    void formDerivesEndAndRepetition()
    {
        ShiftForm form = formOn(QDate(2026, 3, 2));
        form.startTime = QTime(22, 0);
        form.endTime = QTime(6, 0);
        // An end time earlier than the start time belongs to the next day, so 22:00 to 06:00 ends
        // on 3 March.
        QCOMPARE(form.end(), QDateTime(QDate(2026, 3, 3), QTime(6, 0)));
        QVERIFY(!checkEdit(form, {}));

        // An end day equal to the start day is no range and does not switch repetition on.
        form.chooseEndDay(QDate(2026, 3, 2));
        QVERIFY(!form.hasRange() && !form.repetitionOn());
        form.chooseEndDay(QDate(2026, 3, 8));
        QVERIFY(form.repeat);
        QCOMPARE(form.interval, 1);
        // Both ends count: 2 to 8 March is seven days, one for the shift itself and six additional
        // ones.
        QCOMPARE(form.count(), 7);
        QCOMPARE(form.additional(), 6);
        // An interval that is already set survives a new end day. Three days at an interval of 14
        // leave no additional shift, so the save path changes the one shift in place although
        // repeat is on.
        form.interval = 14;
        form.chooseEndDay(QDate(2026, 3, 5));
        QCOMPARE(form.interval, 14);
        QCOMPARE(form.additional(), 0);
        QCOMPARE(editSavePath(form, {}), EditSavePath::inPlace);
    }

    // Rows combine several faults to fix which message wins. An edit checks users, department,
    // times, end day and then the count; a create checks end day, times, users and then the
    // department.
    void checkOrders_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        // Faults: 1 no user, 2 user outside the department, 4 equal times, 8 end day before the day, 16 count 2001.
        QTest::newRow("edit: users first") << true << (1 | 4 | 8) << "Bitte mindestens einen Benutzer auswählen";
        QTest::newRow("edit: department before times") << true << (2 | 4) << "Es dürfen nur Benutzer aus der ausgewählten Abteilung geplant werden";
        QTest::newRow("edit: times before end day") << true << (4 | 8) << "Ende muss nach Start sein";
        QTest::newRow("edit: too many") << true << 16 << "Zu viele Wiederholungen (2001). Bitte Enddatum/Anzahl reduzieren.";
        QTest::newRow("create: end day first") << false << (1 | 4 | 8) << "Enddatum muss nach dem Startdatum liegen";
        QTest::newRow("create: times before users") << false << (1 | 4) << "Ende muss nach Start sein";
        QTest::newRow("create: users") << false << 1 << "Bitte mindestens einen Benutzer auswählen";
        QTest::newRow("create: department") << false << 2 << "Es dürfen nur Benutzer aus der ausgewählten Abteilung geplant werden";
        // The empty message stands for no problem: a count of 2001 stops an edit but not a create.
        QTest::newRow("create: any count") << false << 16 << "";
    }
    void checkOrders()
    {
        QFETCH(bool, edit);
        QFETCH(int, fault);
        QFETCH(QString, message);
        ShiftForm form = formOn(QDate(2026, 3, 2));
        QSet<QString> allowed{"u1", "u2"};
        if (fault & 1)
            form.selected.clear();
        if (fault & 2)
            form.selected.insert(QStringLiteral("stranger"));
        // Just equal times are a fault, since an earlier end time means the next day.
        if (fault & 4)
            form.endTime = form.startTime;
        if (fault & 8)
            form.endDay = form.day.addDays(-1);
        if (fault & 16) {
            form.repeat = true;
            form.repeatCount = 2001;
        }
        QStringList users(form.selected.cbegin(), form.selected.cend());
        const std::optional<QString> problem = edit ? checkEdit(form, allowed) : checkCreate(form, users, allowed);
        QCOMPARE(problem.value_or(QString()), message);
    }

    // A series id decides first, even with repeat off. Without one, a new repetition needs both
    // repeat on and a count above one; a count of 1 or -2 or a switched-off repeat saves in place.
    void savePathFollowsSeriesAndCount_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("path");
        QTest::newRow("series wins") << "s1" << false << 1 << int(EditSavePath::series);
        QTest::newRow("repetition") << "" << true << 3 << int(EditSavePath::newRepetition);
        QTest::newRow("count of one") << "" << true << 1 << int(EditSavePath::inPlace);
        QTest::newRow("count below one") << "" << true << -2 << int(EditSavePath::inPlace);
        QTest::newRow("not repeating") << "" << false << 5 << int(EditSavePath::inPlace);
    }
    void savePathFollowsSeriesAndCount()
    {
        QFETCH(QString, series);
        QFETCH(bool, repeat);
        QFETCH(int, count);
        QFETCH(int, path);
        ShiftForm form = formOn(QDate(2026, 3, 2));
        form.repeat = repeat;
        form.repeatCount = count;
        QCOMPARE(int(editSavePath(form, series)), path);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestShiftPlanningRules)
#include "tst_shift_planning_rules.moc"
