/*
 * Checks the rules behind an administration screen and the arithmetic of its map view by calling
 * plain functions and value types with fixed input. The tests share no state, so their order does
 * not matter. A slot whose name ends in _data fills a table, and QtTest then runs the slot of the
 * same name once per row. Small builders make the members and locations, so a test names just what
 * it cares about. The map tests turn ground points into pixels and back, and allow small
 * tolerances where floating point rounds.
 */
#include "viewmodels/timetracking_admin/administration_rules.h"
#include "viewmodels/timetracking_admin/web_mercator.h"

#include <QtTest/QtTest>

#include <cmath>

namespace tst_administration_rules {

using namespace palvero;
using namespace palvero::admin_rules;
using mervane_shared::CompanyRole;

namespace {

// The role defaults to plain user, so a test that searches by role has to pass one; allowance,
// hours and workdays stay unset until a test fills them.
VacationMember member(const char *id, const char *first, const char *last, const char *email,
                      CompanyRole role = CompanyRole::user)
{
    VacationMember m;
    m.userId = QString::fromUtf8(id);
    m.firstname = QString::fromUtf8(first);
    m.lastname = QString::fromUtf8(last);
    m.email = QString::fromUtf8(email);
    m.companyRole = role;
    return m;
}

// The radius is fixed at 100 m, which is where the "100 m" in the expected location subtitle comes
// from.
TimeTrackingGpsLocation place(const char *name, double latitude, double longitude)
{
    TimeTrackingGpsLocation location;
    location.name = QString::fromUtf8(name);
    location.latitude = latitude;
    location.longitude = longitude;
    location.radiusM = 100;
    return location;
}

} // namespace

class TestAdministrationRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routeNamesSelectSubTabs_data()
    {
        // QtTest stores a string literal streamed into a row as a QString, so text columns are
        // declared with that type, and QFETCH must ask for the same one.
        QTest::addColumn<QString>("sub");
        QTest::addColumn<int>("index");
        QTest::newRow("Standort") << "Standort" << 2;
        QTest::newRow("verwaltung") << "verwaltung" << 0;
        QTest::newRow("empty") << "" << 0;
        // Surrounding blanks and capitals do not matter, and several words may lead to one index:
        // both "close" and "MONATSABSCHLUSS" give 3. An empty text falls back to index 0.
        QTest::newRow(" Abteilungen ") << " Abteilungen " << 1;
        QTest::newRow("MONATSABSCHLUSS") << "MONATSABSCHLUSS" << 3;
        QTest::newRow("close") << "close" << 3;
        QTest::newRow("member") << "member" << 0;
    }
    void routeNamesSelectSubTabs()
    {
        QFETCH(QString, sub);
        QFETCH(int, index);
        QCOMPARE(innerIndexFromSub(sub), index);
        // The name given out for an index must read back as that index, otherwise a route built
        // from the open tab would lead to another one.
        QCOMPARE(innerIndexFromSub(subForInnerIndex(index)), index);
    }

    // Each hit matches through a different field: member 2 by role, 3 by first name and 4 by mail
    // address. The owner stays out, and the hits keep the order of the input.
    void memberSearchCoversNameMailAndRole()
    {
        const QList<VacationMember> members{
            member("1", "Miriam", "Hoffmann", "miriam@example.org", CompanyRole::owner),
            member("2", "Jonas", "Keller", "jonas@example.org", CompanyRole::admin),
            member("3", "Admina", "Roth", "a.roth@example.org"),
            member("4", "Lea", "Berg", "admin@example.org"),
            member("5", "Tom", "Wolf", "tom@example.org"),
        };
        QStringList found;
        for (const VacationMember &m : filterMembers(members, QStringLiteral("  ADMIN ")))
            found << m.userId;
        QCOMPARE(found, (QStringList{"2", "3", "4"}));
        // A filter of blanks is trimmed to nothing and lets all five members through.
        QCOMPARE(filterMembers(members, QStringLiteral("  ")).size(), 5);
    }

    // The tiles cover the view at the nearest whole zoom; columns wrap round the world.
    void visibleTilesCoverTheView()
    {
        // At zoom 1 the world is 512 pixels wide, and the centre (256, 256) sits at screen (250,
        // 250). The view spans world pixels 6 to 506, so it needs two columns and two rows; the
        // last tile starts at world pixel 256, which is screen pixel 250.
        WebMercatorView view{{0, 0}, 1, QSizeF(500, 500)};
        QList<TileSpot> tiles = view.visibleTiles(19);
        QCOMPARE(tiles.size(), 4);
        QCOMPARE(tiles.last().z, 1);
        QCOMPARE(tiles.last().x, 1);
        QCOMPARE(tiles.last().y, 1);
        QCOMPARE(tiles.last().screen, QRectF(250, 250, 256, 256));
        // The centre is now at world pixel 512 and the view spans 262 to 762 across. That takes
        // columns 1 and 2, and column 2 wraps to 0. The list runs along a row first, so the first
        // two entries are neighbours.
        view.center.longitude = 180;
        tiles = view.visibleTiles(19);
        QCOMPARE(tiles.size(), 4);
        QCOMPARE(tiles[0].x, 1);
        QCOMPARE(tiles[1].x, 0); // past the date line, the world's first column again
        // Zoom 1.6 takes its tiles from whole zoom 2 and draws them smaller: 256 * 2^(1.6 - 2) is
        // about 194 pixels.
        view.zoom = 1.6;
        tiles = view.visibleTiles(19);
        QCOMPARE(tiles.first().z, 2);
        QVERIFY(std::abs(tiles.first().screen.width() - 256 * std::exp2(-0.4)) < 1e-9);
        // The argument caps the tile zoom, so a view at 21 still asks for tiles of zoom 19.
        view.zoom = 21;
        QCOMPARE(view.visibleTiles(19).first().z, 19);
    }

    // A member without an allowance shows a dash rather than 0. Halves go up to the next whole
    // number here: 27.5 reads 28 and 159.5 reads 160.
    void chipsRoundHalvesAwayFromZero()
    {
        VacationMember m = member("1", "A", "B", "a@b");
        QCOMPARE(allowanceChip(m), QStringLiteral("Urlaub: —"));
        m.allowanceDays = 27.5;
        m.monthlyWorkHours = 159.5;
        m.workdaysPerWeek = 6;
        QCOMPARE(allowanceChip(m), QStringLiteral("Urlaub: 28"));
        QCOMPARE(hoursChip(m), QStringLiteral("Std/Monat: 160"));
        QCOMPARE(workdaysChip(m), QStringLiteral("Tage/Woche: 6"));
    }

    // An overlong radius is refused instead of wrapping to a small one (2^32 + 100 is not 100 m).
    void radiusReadsOnlyWhatFits_data()
    {
        // Blanks around the digits are dropped. 2147483647 is the largest 32-bit int, so one more
        // has to give no value, just as an empty text does.
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("radius");
        QTest::newRow("typed") << " 250 " << std::optional(250);
        QTest::newRow("largest") << "2147483647" << std::optional(2147483647);
        QTest::newRow("one beyond") << "2147483648" << std::optional<int>();
        QTest::newRow("wraps to 100 as 32 bits") << "4294967396" << std::optional<int>();
        QTest::newRow("empty") << "" << std::optional<int>();
    }
    void radiusReadsOnlyWhatFits()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, radius);
        QCOMPARE(parseRadius(text), radius);
    }

    // An empty field is sent only if there were hours before, because then it means that they were
    // cleared. With no earlier hours, an empty or blank field is no change.
    void hoursAreSentWhenTypedOrCleared_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hadHours");
        QTest::addColumn<bool>("sent");
        QTest::newRow("no hours, empty field") << "" << false << false;
        QTest::newRow("no hours, blanks") << "  " << false << false;
        QTest::newRow("160 cleared") << "" << true << true;
        QTest::newRow("typed") << "120" << false << true;
    }
    void hoursAreSentWhenTypedOrCleared()
    {
        QFETCH(QString, text);
        QFETCH(bool, hadHours);
        QFETCH(bool, sent);
        // The flag stands for earlier hours of 160; without it the second argument is empty, which
        // is not the same as 0 hours.
        QCOMPARE(hoursSent(text, hadHours ? std::optional(160.0) : std::nullopt), sent);
    }

    // The number counts every id of the department, known or not, while the names come from the
    // known members only. The first row therefore says 4 but lists three names.
    void departmentSummary_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("subtitle");
        // Sorting ignores case: by character code "anna" would come after "Carla". No "+1" follows
        // for the unknown id, so the rest behind the names counts known members only.
        QTest::newRow("three known, one unknown") << QStringList{"3", "x", "1", "2"}
                                                  << "Mitglieder: 4 • anna Berg, Bernd Kurz, Carla Lang";
        QTest::newRow("none") << QStringList{} << "Mitglieder: 0 • —";
        QTest::newRow("only unknown") << QStringList{"x", "y"} << "Mitglieder: 2 • —";
        // Three names are written out, and 6 - 3 leaves "+3".
        QTest::newRow("six") << QStringList{"1", "2", "3", "4", "5", "6"}
                             << "Mitglieder: 6 • anna Berg, Bernd Kurz, Carla Lang +3";
    }
    void departmentSummary()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, subtitle);
        const QList<VacationMember> members{member("1", "Carla", "Lang", "c@x"), member("2", "anna", "Berg", "a@x"),
                                            member("3", "Bernd", "Kurz", "b@x"),  member("4", "Dora", "Maus", "d@x"),
                                            member("5", "Emil", "Nord", "e@x"),   member("6", "Frida", "Ost", "f@x")};
        TimetrackingDepartment department;
        department.userIds = ids;
        QCOMPARE(departmentSubtitle(department, members), subtitle);
    }

    // Stored settings may be out of range or incomplete, and the editors still get usable values:
    // day 0 is raised to 1, minute 75 is lowered to 59, and the hour, which is not set here, comes
    // out as 15.
    void closingEditorsFillFromSettings()
    {
        TimetrackingClosingSettingsDto settings;
        settings.mode = QStringLiteral(" AUTO ");
        settings.autoDay = 0;
        settings.autoMinute = 75;
        const ClosingEditors editors = closingEditorsFrom(settings);
        QCOMPARE(editors.mode, QStringLiteral("auto"));
        QCOMPARE(editors.day, 1);
        QCOMPARE(editors.hour, 15);
        QCOMPARE(editors.minute, 59);
        // Without a stored mode the editors show "manual", so automatic closing is not
        // preselected.
        settings.mode = QString();
        QCOMPARE(closingEditorsFrom(settings).mode, QStringLiteral("manual"));
    }

    // Each failing "auto" row has a single bad field, so its message tells which check refused it.
    // The "edges" row holds the highest values that still pass.
    void closingChecks_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QString>("error");
        QTest::newRow("auto, empty day") << "auto" << "" << "3" << "0" << "Auto: Tag muss 1-31 sein";
        QTest::newRow("auto, day 32") << "auto" << "32" << "3" << "0" << "Auto: Tag muss 1-31 sein";
        QTest::newRow("auto, hour 24") << "auto" << "1" << "24" << "0" << "Auto: Stunde muss 0-23 sein";
        QTest::newRow("auto, minute 60") << "auto" << "1" << "0" << "60" << "Auto: Minute muss 0-59 sein";
        QTest::newRow("auto, edges") << "auto" << "31" << "23" << "59" << "";
        // In manual mode the three fields are not checked, not even for being numbers.
        QTest::newRow("manual, unchecked") << "manual" << "99" << "" << "x" << "";
        QTest::newRow("other mode") << "weekly" << "1" << "1" << "1" << "Ungültiger Modus";
    }
    void closingChecks()
    {
        QFETCH(QString, mode);
        QFETCH(QString, day);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, error);
        const ClosingCheck check = checkClosingSave(mode, day, hour, minute);
        QCOMPARE(check.error, error);
        // Error and save exclude each other: a save exists exactly when the error text is empty.
        QCOMPARE(check.save.has_value(), error.isEmpty());
    }

    // Empty fields become missing values, not zeros. A typed 40 goes through as day 40, although
    // the same day would be refused in "auto" mode.
    void manualModeSendsTheNumbersAsTheyRead()
    {
        const ClosingCheck emptied = checkClosingSave(QStringLiteral("manual"), {}, {}, {});
        QVERIFY(emptied.save);
        QVERIFY(!emptied.save->day && !emptied.save->hour && !emptied.save->minute);
        const ClosingCheck typed = checkClosingSave(QStringLiteral("manual"), QStringLiteral("40"), {}, QStringLiteral("7"));
        QCOMPARE(typed.save->day, std::optional<qint64>(40));
        QCOMPARE(typed.save->minute, std::optional<qint64>(7));
    }

    // The result is always the first of the month. January steps back into December of the year
    // before, and 31 March gives 1 February without running into the missing 31 February.
    void closeMonthDefaultsAndYears()
    {
        QCOMPARE(previousMonth(QDate(2026, 1, 15)), QDate(2025, 12, 1));
        QCOMPARE(previousMonth(QDate(2026, 3, 31)), QDate(2026, 2, 1));
        // The accepted years run from 2000 to 2100, both included; blanks are trimmed, and an
        // empty text gives no year.
        QCOMPARE(parseCloseYear(QStringLiteral("1999")), std::nullopt);
        QCOMPARE(parseCloseYear(QStringLiteral("2000")), std::optional(2000));
        QCOMPARE(parseCloseYear(QStringLiteral(" 2100 ")), std::optional(2100));
        QCOMPARE(parseCloseYear(QStringLiteral("2101")), std::nullopt);
        QCOMPARE(parseCloseYear(QString()), std::nullopt);
    }

    // The title pads the year to four digits and the month to two, so 999 and 12 read "0999-12".
    void closedMonthRows()
    {
        QCOMPARE(closedMonthTitle(2025, 3), QStringLiteral("2025-03"));
        QCOMPARE(closedMonthTitle(999, 12), QStringLiteral("0999-12"));
        TimetrackingClosedMonthDto month;
        QCOMPARE(closedMonthSubtitle(month), QString());
        // A note of blanks counts as no note, so the subtitle stays empty instead of showing a
        // lone separator.
        month.note = QStringLiteral("  ");
        QCOMPARE(closedMonthSubtitle(month), QString());
        month.closedAt = mervane_shared::Timestamp::fromLocal(QDate(2025, 4, 1), QTime(3, 0));
        month.note = QStringLiteral(" Lohn ");
        QCOMPARE(closedMonthSubtitle(month), QStringLiteral("2025-04-01 03:00:00.000 · Lohn"));
        // Microseconds survive from the record to the row.
        month.closedAt = mervane_shared::Timestamp::fromLocal(QDate(2025, 4, 1), QTime(3, 0, 0, 123), 456);
        QCOMPARE(closingTimeText(*month.closedAt), QStringLiteral("2025-04-01 03:00:00.123456"));
    }

    // The search also looks at the coordinates as text: "52.52" finds the place at 52.520008 and
    // leaves out the one at 48.1.
    void locationSearchFindsDigitsAndIgnoresCase()
    {
        const QList<TimeTrackingGpsLocation> list{place("baustelle mitte", 52.520008, 13.404954),
                                                  place("Lager", 48.1, 11.5)};
        QCOMPARE(filterLocations(list, QStringLiteral("52.52")).size(), 1);
        QCOMPARE(filterLocations(list, QStringLiteral("BAUSTELLE")).size(), 1);
        QCOMPARE(filterLocations(list, QStringLiteral("13.404954")).size(), 1);
        QCOMPARE(filterLocations(list, QStringLiteral("xyz")).size(), 0);
        // Coordinates are written with six decimals, followed by the radius from the builder.
        QCOMPARE(locationSubtitle(list.first()), QStringLiteral("52.520008, 13.404954 · 100 m"));
    }

    void mercatorPixelsRoundTrip_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::newRow("13") << 13.0;
        QTest::newRow("15") << 15.0;
        QTest::newRow("16") << 16.0;
    }
    void mercatorPixelsRoundTrip()
    {
        QFETCH(double, zoom);
        // The size is not square, so width and height mixed up in the projection would show.
        WebMercatorView view{{52.52, 13.405}, zoom, QSizeF(588, 560)};
        for (const GeoPoint point : {GeoPoint{52.52, 13.405}, GeoPoint{52.5231, 13.4001}, GeoPoint{52.51, 13.42}}) {
            const GeoPoint back = view.fromScreen(view.toScreen(point));
            // A millionth of a degree of latitude is about 11 cm on the ground, well below one
            // pixel at these zooms.
            QVERIFY(std::abs(back.latitude - point.latitude) < 1e-6);
            QVERIFY(std::abs(back.longitude - point.longitude) < 1e-6);
        }
        QCOMPARE(view.toScreen(view.center), QPointF(294, 280));
        // A drag moves the ground under the pointer with it.
        const GeoPoint grabbed = view.fromScreen(QPointF(100, 100));
        // The ground first seen at (100, 100) has to lie under (130, 80) after a drag by (30,
        // -20). A drag with the wrong sign would move it the other way.
        const GeoPoint after = view.dragged(QPointF(30, -20)).fromScreen(QPointF(130, 80));
        QVERIFY(std::abs(after.latitude - grabbed.latitude) < 1e-6);
        QVERIFY(std::abs(after.longitude - grabbed.longitude) < 1e-6);
    }

    // A turned view maps pixels both ways, drags along its turned axes and fetches tiles out to its turned corners.
    void mercatorTurnedView_data()
    {
        QTest::addColumn<double>("bearing");
        QTest::newRow("north up") << 0.0;
        QTest::newRow("30") << 30.0;
        QTest::newRow("90") << 90.0;
        QTest::newRow("215") << 215.0;
    }
    void mercatorTurnedView()
    {
        QFETCH(double, bearing);
        WebMercatorView view{{52.52, 13.405}, 15, QSizeF(588, 560)};
        view = view.rotated(bearing);
        QCOMPARE(view.bearing, bearing);
        // Three of the pixels are corners, which swing out furthest when the view turns; the
        // fourth lies inside.
        for (const QPointF pixel : {QPointF(0, 0), QPointF(588, 0), QPointF(100, 470), QPointF(588, 560)}) {
            const QPointF back = view.toScreen(view.fromScreen(pixel));
            QVERIFY(QLineF(back, pixel).length() < 1e-6);
            // Tile rectangles are given in the frame before turning, so the point is brought into
            // that frame too. Comparing the turned pixel with them would test the wrong place.
            const QPointF unturned = view.toUnturned(view.fromScreen(pixel));
            bool covered = false;
            for (const TileSpot &spot : view.visibleTiles(19))
                covered = covered || spot.screen.contains(unturned);
            QVERIFY(covered);
        }
        const GeoPoint grabbed = view.fromScreen(QPointF(100, 100));
        const GeoPoint after = view.dragged(QPointF(30, -20)).fromScreen(QPointF(130, 80));
        QVERIFY(std::abs(after.latitude - grabbed.latitude) < 1e-6);
        QVERIFY(std::abs(after.longitude - grabbed.longitude) < 1e-6);
        // Zooming about a pixel must leave the ground under that pixel where it was, on a turned
        // view as well.
        const GeoPoint kept = view.fromScreen(QPointF(150, 400));
        const GeoPoint zoomed = view.zoomedAbout(QPointF(150, 400), 16.5).fromScreen(QPointF(150, 400));
        QVERIFY(std::abs(zoomed.latitude - kept.latitude) < 1e-6);
        QVERIFY(std::abs(zoomed.longitude - kept.longitude) < 1e-6);
        QCOMPARE(view.rotated(-bearing).bearing, 0.0);
        // Turning adds to the present bearing and wraps at 360: from 30, a turn by 375 makes 405,
        // which reads as 45.
        QCOMPARE(view.rotated(360 - bearing + 45).bearing, 45.0);
    }

    void hundredMetresAtTheMercatorScale()
    {
        const WebMercatorView view{{52.52, 13.405}, 16, QSizeF(500, 500)};
        // 156543.03 m per pixel at the equator at zoom 0, by the cosine of the latitude.
        const double expected = 100 / (156543.03392804097 * std::cos(52.52 * M_PI / 180) / std::exp2(16));
        QVERIFY(std::abs(100 / view.metresPerPixel(52.52) - expected) < 1e-6);
        QVERIFY(std::abs(expected - 68.805) < 0.01);
        // The same ground distance measured along the meridian on screen agrees within a pixel.
        const QPointF centre = view.toScreen({52.52, 13.405});
        // One degree of latitude is taken as 111132 m. The sphere of the projection has slightly
        // longer degrees, so the distance comes out near 68.9 pixels, which is why a whole pixel
        // of tolerance is allowed.
        const QPointF north = view.toScreen({52.52 + 100 / 111132.0, 13.405});
        QVERIFY(std::abs(QLineF(centre, north).length() - expected) < 1.0);
    }
};

} // namespace tst_administration_rules

// Runs the class under a QCoreApplication, without a display. The .moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_administration_rules::TestAdministrationRules)
#include "tst_administration_rules.moc"
