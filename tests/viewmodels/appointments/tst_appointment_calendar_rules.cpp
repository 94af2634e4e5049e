/*
 * Checks the rules that turn appointment records into calendar items and decide what a viewer may
 * do with them: opening, button states, the refusals for deleting, editing and booking, and the
 * day an open request points to. The table rows carry a JSON patch, which record() lays over one
 * baseline appointment and read() parses before the rule under test runs. The opening and button
 * tests look the source appointment up again through the item's appointmentId, because those rules
 * take both. Expected local times rest on a Europe/Berlin zone, one hour ahead of UTC in early
 * March.
 */
#include "viewmodels/appointments/appointment_calendar_rules.h"

#include <QtTest/QtTest>

using namespace palvero::appointments;
using mervane_shared::TimeTrackingAppointment;
using palvero::TimeEntries;
using palvero::TimeEntry;

namespace {

// The signed-in user. It equals user_id and created_by in record(), so an empty patch means an
// appointment the user both created and was given.
const QString kMe = QStringLiteral("me");

/// A planned appointment of the viewed user `me`, created by `me`, on 2026-03-05 09:00 UTC.
Json record(const char *id, Json extra = Json::object())
{
    Json a{{"id", id},         {"company_id", "c1"},     {"user_id", "me"}, {"created_by", "me"},
           {"start", "2026-03-05T09:00:00Z"}, {"end", "2026-03-05T10:00:00Z"}, {"status", "planned"}};
    // Keys in extra replace baseline keys or are added beside them: {"status":"booked"} overwrites
    // "planned", while {"title":"P"} adds a field the baseline lacks. A patch cannot remove a key.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        a[it.key()] = it.value();
    return a;
}

// Dereferences the parse result directly, so the JSON must be a record that fromJson accepts.
TimeTrackingAppointment read(const Json &json)
{
    return *TimeTrackingAppointment::fromJson(json);
}

} // namespace

// QtTest runs each slot that has a matching _data slot once per row of that table; the slot
// without one runs once.
class TestAppointmentCalendarRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemsMapTitlesNotesAndStatus_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("shift");
        QTest::newRow("title trimmed") << QByteArray(R"({"title":"  Kunde  ","project_name":"P"})") << "Kunde" << ""
                                       << false;
        // A title of blanks counts as missing, and the project name that replaces it is trimmed as
        // well.
        QTest::newRow("blank title: project") << QByteArray(R"({"title":"   ","project_name":" Küche "})") << "Küche"
                                              << "" << false;
        // With neither title nor project name the fixed word is used. The notes never serve as a
        // title; they go, trimmed, to the description.
        QTest::newRow("neither: Termin") << QByteArray(R"({"notes":"  bitte klingeln "})") << "Termin"
                                         << "bitte klingeln" << false;
        // The raw string leaves \r\n as JSON escapes, so the parsed notes hold a real CR LF after
        // the marker. Marker, line break and outer blanks must all be gone from the description,
        // and the marker sets isShift.
        QTest::newRow("shift without marker")
            << QByteArray(R"({"notes":"  __vrk_shift__\r\nFrühschicht  "})") << "Termin" << "Frühschicht" << true;
    }
    void itemsMapTitlesNotesAndStatus()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(bool, shift);
        // The record says company c1 but c9 is passed, which proves that the item takes its
        // company from the argument.
        const TimeEntries items =
            calendarItems({read(record("a1", Json::parse(extra.toStdString())))}, QStringLiteral("c9"), false);
        // Must hold before first() is called below, as that needs a non-empty list.
        QCOMPARE(items.size(), 1);
        const TimeEntry &item = *items.first();
        QCOMPARE(item.key, QStringLiteral("appt:a1"));
        QCOMPARE(item.appointmentId, std::optional<QString>(QStringLiteral("a1")));
        QCOMPARE(item.companyId, QStringLiteral("c9"));
        QCOMPARE(item.projectName, title);
        QCOMPARE(item.description, description);
        QCOMPARE(item.isShift, shift);
        QVERIFY(item.isAppointment);
        QCOMPARE(item.status, QStringLiteral("appointment"));
        QCOMPARE(item.appointmentStatus, std::optional<QString>(QStringLiteral("planned")));
        QCOMPARE(item.start, QDateTime(QDate(2026, 3, 5), QTime(10, 0))); // Europe/Berlin
        // QDateTime equality compares instants, so a value still in UTC would also pass the check
        // above. This one pins the conversion to local time.
        QCOMPARE(item.start.timeSpec(), Qt::LocalTime);
    }

    // Duplicates are dropped before cancelled appointments are filtered out. The first "a" is
    // cancelled, so hiding it must not let the later, planned "a" take its place.
    void theFirstOfAnIdWinsAlsoWhenItIsHidden()
    {
        const QList<TimeTrackingAppointment> list{
            read(record("b", {{"start", "2026-03-06T09:00:00Z"}, {"end", "2026-03-06T10:00:00Z"}, {"title", "zuerst"}})),
            read(record("a", {{"status", "cancelled"}})),
            read(record("b", {{"title", "zweites"}})),
            read(record("a", {{"title", "nicht abgesagt"}})),
            read(record("c", {{"start", "2026-03-04T09:00:00Z"}, {"end", "2026-03-04T10:00:00Z"}})),
        };
        TimeEntries hidden = calendarItems(list, QStringLiteral("c1"), false);
        // Five records hold three ids; with "a" hidden, "c" and "b" remain.
        QCOMPARE(hidden.size(), 2);
        QCOMPARE(hidden[0]->key, QStringLiteral("appt:c")); // sorted by start
        QCOMPARE(hidden[1]->projectName, QStringLiteral("zuerst"));
        // With cancelled ones included the order by start is c on 4 March, a on 5 March and b on 6
        // March, so index 1 is the cancelled one.
        TimeEntries shown = calendarItems(list, QStringLiteral("c1"), true);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[1]->appointmentStatus, std::optional<QString>(QStringLiteral("cancelled")));
    }

    void openingDependsOnCreatorStatusLocationAndViewer_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("viewed");
        QTest::addColumn<int>("action");
        // The enum values go through the table as int, which QtTest can store and print without a
        // metatype registered for OpenAction.
        const int nothing = int(OpenAction::nothing), refused = int(OpenAction::shiftRefused),
                  edit = int(OpenAction::edit), book = int(OpenAction::book);
        QTest::newRow("own creation, planned") << QByteArray("{}") << "me" << edit;
        // Having created the appointment is enough to edit it, whichever calendar is being viewed.
        QTest::newRow("own creation in another calendar") << QByteArray("{}") << "other" << edit;
        // An invited user who is not the creator gets booking instead of editing, but only in
        // their own calendar, as the next row shows.
        QTest::newRow("created by another") << QByteArray(R"({"created_by":"other"})") << "me" << book;
        QTest::newRow("another's in another calendar") << QByteArray(R"({"created_by":"other"})") << "other"
                                                       << nothing;
        // Differs from the "created by another" row only in location_required, which turns book
        // into nothing.
        QTest::newRow("location bound") << QByteArray(R"({"created_by":"other","location_required":true})") << "me"
                                        << nothing;
        QTest::newRow("booked") << QByteArray(R"({"status":"booked"})") << "me" << nothing;
        // Uses the spelling with one l, while other rows use "cancelled"; both must be understood.
        QTest::newRow("cancelled") << QByteArray(R"({"status":"canceled"})") << "me" << nothing;
        // This one is planned and created by the viewer, so without the marker it would open for
        // editing. The shift check therefore has to come first.
        QTest::newRow("shift") << QByteArray(R"({"notes":" __vrk_shift__"})") << "me" << refused;
    }
    void openingDependsOnCreatorStatusLocationAndViewer()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, viewed);
        QFETCH(int, action);
        const QList<TimeTrackingAppointment> list{read(record("a1", Json::parse(extra.toStdString())))};
        // Cancelled items are included so that the cancelled row still yields an item for first().
        // The entry is copied because the returned list is a temporary that ends with this
        // statement.
        const TimeEntry item = *calendarItems(list, QStringLiteral("c1"), true).first();
        QCOMPARE(int(openAction(item, findAppointmentById(list, item.appointmentId), {kMe, viewed, false})), action);
        // Without the source appointment nothing opens, and this holds for every row, the shift
        // and the viewer's own included.
        QCOMPARE(int(openAction(item, nullptr, {kMe, viewed, false})), int(OpenAction::nothing));
    }

    void actionButtons_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("viewed");
        QTest::addColumn<bool>("manager");
        QTest::addColumn<bool>("busy");
        // book shown/enabled/tooltip, delete shown/enabled, cancel shown/enabled; "-" for no buttons.
        QTest::addColumn<QString>("expected");
        // Reads as: book shown and enabled with the tooltip "Einbuchen", delete shown and enabled,
        // cancel hidden because the viewer is no manager.
        QTest::newRow("own planned") << QByteArray("{}") << "me" << false << false << "1 1 Einbuchen|1 1|0 -";
        QTest::newRow("busy: delete disabled, cancel stays")
            << QByteArray("{}") << "me" << true << true << "1 1 Einbuchen|1 0|1 1";
        // A booked appointment keeps its book button, disabled and with the reason as tooltip.
        // Delete disappears, while a manager still sees cancel, but disabled.
        QTest::newRow("booked") << QByteArray(R"({"status":"booked","booked_time_entry_id":"e1"})") << "me" << true
                                << false << "1 0 Bereits gebucht|0 -|1 0";
        // The location rule only blocks booking; the creator can still delete.
        QTest::newRow("location bound")
            << QByteArray(R"({"location_required":true})") << "me" << false << false
            << "1 0 Standortpflicht: Einbuchen nur mobil (später)|1 1|0 -";
        // The manager flag brings an enabled cancel button even in someone else's calendar, but
        // gives no right to book or delete there.
        QTest::newRow("manager in another calendar")
            << QByteArray(R"({"created_by":"other"})") << "other" << true << false << "1 0 Einbuchen|0 -|1 1";
        // Opening a shift is refused, yet booking it through the button is allowed.
        QTest::newRow("shift: book yes, cancel off, no delete")
            << QByteArray(R"({"notes":"__vrk_shift__"})") << "me" << true << false << "1 1 Einbuchen|0 -|1 0";
        // A booking id hides delete although the status is still planned, and it leaves the book
        // button enabled. Booking goes by the status, deletion by both.
        QTest::newRow("booking id on a planned one")
            << QByteArray(R"({"booked_time_entry_id":"e1"})") << "me" << false << false << "1 1 Einbuchen|0 -|0 -";
        QTest::newRow("cancelled") << QByteArray(R"({"status":"cancelled"})") << "me" << true << false << "-";
    }
    void actionButtons()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, viewed);
        QFETCH(bool, manager);
        QFETCH(bool, busy);
        QFETCH(QString, expected);
        const QList<TimeTrackingAppointment> list{read(record("a1", Json::parse(extra.toStdString())))};
        const TimeEntry item = *calendarItems(list, QStringLiteral("c1"), true).first();
        const ItemActions a = itemActions(item, findAppointmentById(list, item.appointmentId), {kMe, viewed, manager}, busy);
        // A hidden button is written as "0 -" whatever its enabled flag says, so rows need not
        // state a value for it.
        const auto button = [](const ItemButton &b, bool withTip) {
            if (!b.shown)
                return QStringLiteral("0 -");
            return QStringLiteral("1 %1").arg(b.enabled ? 1 : 0) + (withTip ? QStringLiteral(" ") + b.tooltip : QString());
        };
        // A hidden book button collapses the whole text to a single dash, which is what the
        // cancelled row expects.
        const QString got = a.book.shown ? button(a.book, true) + u'|' + button(a.remove, false) + u'|' + button(a.cancel, false)
                                         : QStringLiteral("-");
        QCOMPARE(got, expected);
    }

    // The first three rows break several rules at once, so the message shows which check runs
    // first: shift, creator, status, then booking. A missing appointment is reported before any of
    // them.
    void deleteChecksRunInOrder_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("message");
        QTest::newRow("shift before creator")
            << QByteArray(R"({"notes":"__vrk_shift__","created_by":"other","status":"booked"})")
            << "Schichten können nur in der Schichtplanung bearbeitet werden";
        QTest::newRow("creator before status") << QByteArray(R"({"created_by":"other","status":"booked"})")
                                               << "Nur der Ersteller kann den Termin löschen";
        QTest::newRow("status before booking") << QByteArray(R"({"status":"booked","booked_time_entry_id":"e"})")
                                               << "Nur geplante Termine können gelöscht werden";
        QTest::newRow("booking") << QByteArray(R"({"booked_time_entry_id":" e1 "})")
                                 << "Der Termin kann nicht gelöscht werden (es wurde bereits darauf gebucht)";
        // The booking id is trimmed before it is tested, so blanks alone count as no booking.
        QTest::newRow("blank booking id passes") << QByteArray(R"({"booked_time_entry_id":"  "})") << "";
    }
    void deleteChecksRunInOrder()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, message);
        const TimeTrackingAppointment a = read(record("a1", Json::parse(extra.toStdString())));
        // No refusal becomes a null QString, which compares equal to the empty message of the
        // passing row.
        QCOMPARE(deleteRefusal(&a, kMe).value_or(QString()), message);
        QCOMPARE(deleteRefusal(nullptr, kMe).value_or(QString()), QStringLiteral("Termin nicht gefunden"));
    }

    // Editing depends on created_by and booking on user_id, so the second and third rows each fail
    // exactly one of the two checks.
    void editAndBookChecks_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("book");
        QTest::newRow("own planned") << QByteArray("{}") << "" << "";
        QTest::newRow("created by another, own invitation")
            << QByteArray(R"({"created_by":"other"})") << "Nur der Ersteller kann den Termin bearbeiten" << "";
        QTest::newRow("another's invitation, own creation")
            << QByteArray(R"({"user_id":"other"})") << "" << "Einbuchen ist nur für eigene Termine möglich";
        QTest::newRow("cancelled") << QByteArray(R"({"status":"cancelled"})")
                                   << "Nur geplante Termine können bearbeitet werden" << "Termin ist abgesagt";
        QTest::newRow("booked") << QByteArray(R"({"status":"booked"})")
                                << "Nur geplante Termine können bearbeitet werden" << "Termin wurde bereits gebucht";
        // The shift marker blocks editing but not booking, in line with the enabled book button of
        // a shift above.
        QTest::newRow("shift") << QByteArray(R"({"notes":"__vrk_shift__"})")
                               << "Schichten können nur in der Schichtplanung bearbeitet werden" << "";
    }
    void editAndBookChecks()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, edit);
        QFETCH(QString, book);
        const TimeTrackingAppointment a = read(record("a1", Json::parse(extra.toStdString())));
        QCOMPARE(editRefusal(&a, kMe).value_or(QString()), edit);
        QCOMPARE(bookRefusal(&a, kMe).value_or(QString()), book);
    }

    void theDayOfAnOpenRequest_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QDate>("day");
        // Outer blanks and one-digit months and days are accepted.
        QTest::newRow("day") << QByteArray(R"({"day":" 2026-3-5 "})") << QDate(2026, 3, 5);
        // February 2026 has 28 days, so day 30 lies two days past its end and becomes 2 March
        // instead of being rejected.
        QTest::newRow("rolled over") << QByteArray(R"({"day":"2026-2-30"})") << QDate(2026, 3, 2);
        QTest::newRow("month rolled over") << QByteArray(R"({"day":"2026-13-1"})") << QDate(2027, 1, 1);
        // A day with only two parts is not usable, so starts_at decides. 23:30 UTC is 00:30 the
        // next morning in Berlin, and the local date, 6 March, counts.
        QTest::newRow("two parts: starts_at, east of UTC")
            << QByteArray(R"({"day":"2026-03","starts_at":"2026-03-05T23:30:00Z"})") << QDate(2026, 3, 6);
        QTest::newRow("neither") << QByteArray(R"({"company_id":"c1"})") << QDate();
        QTest::newRow("unreadable start") << QByteArray(R"({"starts_at":"morgen"})") << QDate();
    }
    void theDayOfAnOpenRequest()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QDate, day);
        // An invalid QDate stands for "no day" in the table, matching an empty result.
        QCOMPARE(dayOfOpenPayload(Json::parse(payload.toStdString())).value_or(QDate()), day);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAppointmentCalendarRules)
#include "tst_appointment_calendar_rules.moc"
