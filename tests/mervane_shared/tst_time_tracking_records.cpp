/*
 * Checks how appointments, appointment series, departments, GPS locations and subtasks are read
 * from JSON and written back. Most tests are tables that pair an input with the exact bytes
 * readWrite should return, or with FAIL where the record must be refused. The remaining tests look
 * at fields that the output would hide, at copyWith, and at values of the wrong kind. Because
 * whole texts are compared, key order, left-out keys, number kinds and the decimals of a time all
 * count, and inputs set fixed times wherever a reader would otherwise fill in the current one.
 */
#include "mervane_shared/models/plantrail_task_subtask.h"
#include "mervane_shared/models/time_tracking_appointment.h"
#include "mervane_shared/models/time_tracking_appointment_series.h"
#include "mervane_shared/models/time_tracking_gps_location.h"
#include "mervane_shared/models/timetracking_department.h"

#include "record_test_support.h"

#include <QtTest/QtTest>

namespace tst_time_tracking_records {

using namespace mervane_shared;
using palvero::test::readWrite;
using palvero::test::sweepWrongKinds;

namespace {

// Shared by the tables whose tests fetch "input" and "expected"; the names must match those QFETCH
// lines. The columns are QByteArray, so rows have to wrap their literals: a bare literal would be
// stored as a QString and not fit the column.
void addReadWriteColumns()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
}

// The fields every appointment needs, plus fixed times so that no "now" shows up in the output.
Json appointmentWith(const char *extra)
{
    Json json = Json::parse(R"({"start":"2024-03-01T08:00:00Z","end":"2024-03-01T09:00:00Z","created_at":"2024-02-01T00:00:00Z","updated_at":"2024-02-01T00:00:00Z"})");
    // Keys in extra replace those of the base, so {"created_at":"x"} spoils just that one time
    // while the rest stays readable. The extra text must be a JSON object, or update throws.
    json.update(Json::parse(extra));
    return json;
}

} // namespace

class TestTimeTrackingRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void appointmentStatus_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: none
        // The one-l spelling is accepted on reading, while the enumerator and its text form use
        // two.
        QTest::newRow("American spelling") << QStringLiteral("Canceled") << int(TimeTrackingAppointmentStatus::cancelled);
        QTest::newRow("type prefix") << QStringLiteral("TimeTrackingAppointmentStatus.booked") << int(TimeTrackingAppointmentStatus::booked);
        QTest::newRow("blanks and capitals") << QStringLiteral(" PLANNED ") << int(TimeTrackingAppointmentStatus::planned);
        // The bare status reader reports unknown text as none. The appointment reader replaces
        // that none with planned, as the minimal record in appointment_data shows.
        QTest::newRow("unknown") << QStringLiteral("done") << -1;
    }
    void appointmentStatus()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto status = timeTrackingAppointmentStatusFromString(text);
        QCOMPARE(status ? int(*status) : -1, expected);
        // A missing value is none as well; this check does not depend on the row.
        QVERIFY(!timeTrackingAppointmentStatusFromString(std::nullopt));
        QCOMPARE(textForm(TimeTrackingAppointmentStatus::cancelled),
                 QStringLiteral("TimeTrackingAppointmentStatus.cancelled"));
    }

    void appointment_data()
    {
        addReadWriteColumns();
        // 12:00 at +02:00 is written as 10:00Z, while booked_at, which has no offset, keeps its
        // clock time and gets no Z. Times have three decimals, or six when there are microseconds
        // to keep, as in cancelled_at.
        QTest::newRow("full record; offsets become UTC, local stays local")
            << QByteArray(R"({"id":"a1","group_id":"g","series_id":"s","department_id":"d","company_id":"c","user_id":"u","created_by":"m","start":"2024-03-01T08:00:00Z","end":"2024-03-01T12:00:00+02:00","project_id":"p","task_id":"t","project_name":"P","task_name":"T","title":"Ti","notes":"No","gps_location_id":"gl","gps_location_name":"GL","location_required":true,"status":"booked","booked_time_entry_id":"e","booked_at":"2024-03-01T10:00:00","cancelled_at":"2024-03-02T10:00:00.123456Z","created_at":"2024-02-01T00:00:00Z","updated_at":"2024-02-02T00:00:00Z"})")
            << QByteArray(R"({"id":"a1","group_id":"g","series_id":"s","department_id":"d","company_id":"c","user_id":"u","created_by":"m","start":"2024-03-01T08:00:00.000Z","end":"2024-03-01T10:00:00.000Z","project_id":"p","task_id":"t","project_name":"P","task_name":"T","title":"Ti","notes":"No","gps_location_id":"gl","gps_location_name":"GL","location_required":true,"status":"booked","booked_time_entry_id":"e","booked_at":"2024-03-01T10:00:00.000","cancelled_at":"2024-03-02T10:00:00.123456Z","created_at":"2024-02-01T00:00:00.000Z","updated_at":"2024-02-02T00:00:00.000Z"})");
        // Absent optional fields are left out, but id, company_id, user_id and created_by are
        // written as empty texts. A null cancelled_at counts as absent and does not fail the read.
        QTest::newRow("minimal record, status planned, false flag left out")
            << QByteArray(R"({"start":"2024-03-01T08:00:00Z","end":"2024-03-01T09:00:00Z","location_required":false,"status":"done","created_at":"2024-02-01T00:00:00Z","updated_at":"2024-02-01T00:00:00Z","cancelled_at":null})")
            << QByteArray(R"({"id":"","company_id":"","user_id":"","created_by":"","start":"2024-03-01T08:00:00.000Z","end":"2024-03-01T09:00:00.000Z","status":"planned","created_at":"2024-02-01T00:00:00.000Z","updated_at":"2024-02-01T00:00:00.000Z"})");
        // Start and end have no default: without either, or with one that cannot be read as a
        // time, there is no appointment.
        QTest::newRow("missing start fails") << QByteArray(R"({"end":"2024-03-01T09:00:00Z"})") << QByteArray("FAIL");
        // A number is not taken as a time, neither here nor in the cancelled_at and updated_at
        // rows below.
        QTest::newRow("numeric end fails") << QByteArray(R"({"start":"2024-03-01T08:00:00Z","end":1709283600})") << QByteArray("FAIL");
        QTest::newRow("unparsable start fails") << QByteArray(R"({"start":"01.03.2024 08:00","end":"2024-03-01T09:00:00Z"})") << QByteArray("FAIL");
        // booked_at may be missing, but once present it must be readable. Dropping the bad value
        // silently would make a damaged record look like one that was never booked.
        QTest::newRow("bad booked_at fails") << QByteArray::fromStdString(appointmentWith(R"({"booked_at":"soon"})").dump()) << QByteArray("FAIL");
        QTest::newRow("numeric cancelled_at fails") << QByteArray::fromStdString(appointmentWith(R"({"cancelled_at":5})").dump()) << QByteArray("FAIL");
        // A missing created_at gets the current time, but an unreadable one is refused and not
        // replaced.
        QTest::newRow("bad created_at fails") << QByteArray::fromStdString(appointmentWith(R"({"created_at":"x"})").dump()) << QByteArray("FAIL");
        QTest::newRow("numeric updated_at fails") << QByteArray::fromStdString(appointmentWith(R"({"updated_at":1})").dump()) << QByteArray("FAIL");
    }
    void appointment()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<TimeTrackingAppointment>(input), expected);
    }

    void appointmentFields_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("locationRequired");
        QTest::addColumn<int>("status");
        // The flag is true for the whole number 1 and the text "1". The rows below show that the
        // text "true" and the decimal 1.0 give false.
        QTest::newRow("number one") << QByteArray(R"({"location_required":1})") << true << int(TimeTrackingAppointmentStatus::planned);
        QTest::newRow("text one") << QByteArray(R"({"location_required":"1"})") << true << int(TimeTrackingAppointmentStatus::planned);
        QTest::newRow("text true") << QByteArray(R"({"location_required":"true"})") << false << int(TimeTrackingAppointmentStatus::planned);
        QTest::newRow("decimal one") << QByteArray(R"({"location_required":1.0})") << false << int(TimeTrackingAppointmentStatus::planned);
        QTest::newRow("canceled") << QByteArray(R"({"status":"Canceled"})") << false << int(TimeTrackingAppointmentStatus::cancelled);
        // The prefix need not be the type's name: the part after the point decides, whatever its
        // capitals.
        QTest::newRow("prefixed booked") << QByteArray(R"({"status":"Status.BOOKED"})") << false << int(TimeTrackingAppointmentStatus::booked);
        // A status of the wrong kind falls back to planned and does not refuse the record, unlike
        // a time of the wrong kind.
        QTest::newRow("numeric status") << QByteArray(R"({"status":3})") << false << int(TimeTrackingAppointmentStatus::planned);
    }
    void appointmentFields()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, locationRequired);
        QFETCH(int, status);
        // Reads the record without writing it, because toJson leaves out a false location_required
        // and the output could not tell false from absent.
        const auto a = TimeTrackingAppointment::fromJson(appointmentWith(extra.constData()));
        QVERIFY(a);
        QCOMPARE(a->locationRequired, locationRequired);
        QCOMPARE(int(a->status), status);
    }

    void appointmentWithoutCreationTimeGetsUtcNow()
    {
        // Lower bound for the defaulted creation time; the upper bound is taken after the read, so
        // the test does not depend on its speed.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // The helper is not used here, since it would supply the very creation and update times
        // whose absence is tested.
        const auto a = TimeTrackingAppointment::fromJson(
            Json::parse(R"({"start":"2024-03-01T08:00:00","end":"2024-03-01T09:00:00"})"));
        QVERIFY(a);
        QVERIFY(a->createdAt.isUtc());
        QVERIFY(a->updatedAt.isUtc());
        QVERIFY(a->createdAt.dateTime().toMSecsSinceEpoch() >= before);
        QVERIFY(a->createdAt.dateTime().toMSecsSinceEpoch() <= QDateTime::currentMSecsSinceEpoch());
        const Json out = a->toJson();
        QVERIFY(QString::fromStdString(out["created_at"].get<std::string>()).endsWith('Z'));
        // Only the defaulted times are UTC. A start given without an offset is still written
        // without a Z.
        QCOMPARE(out["start"], Json("2024-03-01T08:00:00.000"));
    }

    void appointmentCopyWithMovesOnlyTheTimes()
    {
        const auto a = TimeTrackingAppointment::fromJson(appointmentWith(R"({"id":"a1","group_id":"g","title":"T","status":"booked","location_required":true})"));
        QVERIFY(a);
        const Timestamp start = Timestamp::fromUtc(QDate(2024, 4, 1), QTime(7, 0));
        const Timestamp end = Timestamp::fromUtc(QDate(2024, 4, 1), QTime(8, 0));
        const Timestamp updated = Timestamp::fromUtc(QDate(2024, 3, 30), QTime(12, 0));
        const TimeTrackingAppointment moved = a->copyWith(start, end, updated);
        // Starting from the original's own JSON means that every field except the three set below
        // must come through the copy unchanged. Assigning to existing keys keeps their places, so
        // the dumped texts can be compared directly.
        Json expected = a->toJson();
        expected["start"] = "2024-04-01T07:00:00.000Z";
        expected["end"] = "2024-04-01T08:00:00.000Z";
        expected["updated_at"] = "2024-03-30T12:00:00.000Z";
        QCOMPARE(moved.toJson().dump(), expected.dump());
    }

    void series_data()
    {
        addReadWriteColumns();
        // The start date loses its time of day, and the texts "1" and "7" become true and the
        // number 7.
        QTest::newRow("full record")
            << QByteArray(R"({"id":"s","company_id":"c","created_by":"m","department_id":"d","title":"T","notes":"N","project_id":"p","task_id":"t","gps_location_id":"g","location_required":"1","start_date":"2024-03-01T22:00:00","start_time":"08:30","duration_minutes":45,"repeat_every_days":"7","repeat_until":"2024-06-30","created_at":"2024-02-01T00:00:00Z","updated_at":"2024-02-01T00:00:00Z"})")
            << QByteArray(R"({"id":"s","company_id":"c","created_by":"m","department_id":"d","title":"T","notes":"N","project_id":"p","task_id":"t","gps_location_id":"g","location_required":true,"start_date":"2024-03-01","start_time":"08:30","duration_minutes":45,"repeat_every_days":7,"repeat_until":"2024-06-30","created_at":"2024-02-01T00:00:00.000Z","updated_at":"2024-02-01T00:00:00.000Z"})");
        // 01:00 at +02:00 on 1 March is 23:00 UTC the day before, and 2024 is a leap year, hence
        // 2024-02-29. The decimal 45.0 is not accepted as a whole number and becomes 0, the same
        // value a missing repeat_every_days gets.
        QTest::newRow("decimal duration is no whole number, offset date cut in UTC")
            << QByteArray(R"({"start_date":"2024-03-01T01:00:00+02:00","duration_minutes":45.0,"repeat_until":null,"created_at":"2024-02-01T00:00:00Z","updated_at":"2024-02-01T00:00:00Z"})")
            << QByteArray(R"({"id":"","company_id":"","created_by":"","start_date":"2024-02-29","start_time":"","duration_minutes":0,"repeat_every_days":0,"created_at":"2024-02-01T00:00:00.000Z","updated_at":"2024-02-01T00:00:00.000Z"})");
        // A series cannot exist without a readable start date, whereas the other fields missing
        // from this row have defaults or are optional.
        QTest::newRow("missing start date fails") << QByteArray(R"({"id":"s"})") << QByteArray("FAIL");
        QTest::newRow("unparsable start date fails") << QByteArray(R"({"start_date":"tomorrow"})") << QByteArray("FAIL");
        // A null repeat_until is simply left out, as in the row with the decimal duration, but
        // unreadable text refuses the series. Ignoring it would turn a limited series into one
        // without an end date.
        QTest::newRow("unparsable repeat_until fails") << QByteArray(R"({"start_date":"2024-03-01","repeat_until":"never"})") << QByteArray("FAIL");
        QTest::newRow("bad created_at fails") << QByteArray(R"({"start_date":"2024-03-01","created_at":"x"})") << QByteArray("FAIL");
    }
    void series()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<TimeTrackingAppointmentSeries>(input), expected);
    }

    void seriesDurationFromText()
    {
        const auto s = TimeTrackingAppointmentSeries::fromJson(
            Json::parse(R"({"start_date":"2024-03-01","duration_minutes":"45"})"));
        QVERIFY(s);
        // Whole-number text is converted, although the decimal number 45.0 in series_data gives 0.
        QCOMPARE(s->durationMinutes, 45);
        QVERIFY(!s->repeatUntil);
    }

    void department_data()
    {
        addReadWriteColumns();
        // A location_id of blanks becomes null, yet the blanks around " West " stay. Null is
        // written out here, unlike the left-out keys of appointments. Numeric user ids become
        // texts, and a null version becomes 1.
        QTest::newRow("blank location is none, untrimmed name kept, numeric ids")
            << QByteArray(R"({"id":"d","company_id":"c","location_id":"  ","location_name":" West ","name":"N","user_ids":[1,2],"version":null})")
            << QByteArray(R"({"id":"d","company_id":"c","location_id":null,"location_name":" West ","name":"N","user_ids":["1","2"],"version":1})");
        // No department field is required: an empty object gives a complete record of defaults.
        QTest::newRow("empty object")
            << QByteArray("{}")
            << QByteArray(R"({"id":"","company_id":"","location_id":null,"location_name":null,"name":"","user_ids":[],"version":1})");
    }
    void department()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<TimetrackingDepartment>(input), expected);
    }

    void gpsLocation_data()
    {
        addReadWriteColumns();
        // The radius is cut and not rounded, so 150.7 becomes 150 and not 151. The latitude 52 is
        // held as a floating-point value and therefore dumps as 52.0.
        QTest::newRow("full record; radius cut, integer latitude becomes decimal")
            << QByteArray(R"({"id":"g","company_id":"c","name":"Site","latitude":52,"longitude":13.4,"radius_m":150.7,"active":false,"created_at":"2024-03-01T08:00:00Z","updated_at":"2024-03-02T08:00:00"})")
            << QByteArray(R"({"id":"g","company_id":"c","name":"Site","latitude":52.0,"longitude":13.4,"radius_m":150,"active":false,"created_at":"2024-03-01T08:00:00.000Z","updated_at":"2024-03-02T08:00:00.000"})");
        // A null active means true. Missing times stay missing, whereas an appointment gets the
        // current time for them.
        QTest::newRow("defaults for name and active")
            << QByteArray(R"({"id":"g","company_id":"c","latitude":1.5,"longitude":2.5,"radius_m":100,"active":null})")
            << QByteArray(R"({"id":"g","company_id":"c","name":"","latitude":1.5,"longitude":2.5,"radius_m":100,"active":true})");
        // Coordinates must be JSON numbers; text is not converted, even when it looks like a
        // number.
        QTest::newRow("latitude as text fails") << QByteArray(R"({"id":"g","company_id":"c","latitude":"52.1","longitude":2.5,"radius_m":100})") << QByteArray("FAIL");
        QTest::newRow("missing radius fails") << QByteArray(R"({"id":"g","company_id":"c","latitude":1,"longitude":2})") << QByteArray("FAIL");
        // Ids are not converted from numbers here, in contrast to the user ids of a department.
        QTest::newRow("numeric id fails") << QByteArray(R"({"id":5,"company_id":"c","latitude":1,"longitude":2,"radius_m":3})") << QByteArray("FAIL");
        QTest::newRow("missing company fails") << QByteArray(R"({"id":"g","latitude":1,"longitude":2,"radius_m":3})") << QByteArray("FAIL");
        // The name may be missing, which gives an empty text, but a value of the wrong kind
        // refuses the record. The same holds for active in the next row.
        QTest::newRow("numeric name fails") << QByteArray(R"({"id":"g","company_id":"c","name":1,"latitude":1,"longitude":2,"radius_m":3})") << QByteArray("FAIL");
        QTest::newRow("text active fails") << QByteArray(R"({"id":"g","company_id":"c","latitude":1,"longitude":2,"radius_m":3,"active":"true"})") << QByteArray("FAIL");
        QTest::newRow("bad timestamp fails") << QByteArray(R"({"id":"g","company_id":"c","latitude":1,"longitude":2,"radius_m":3,"updated_at":"x"})") << QByteArray("FAIL");
    }
    void gpsLocation()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<TimeTrackingGpsLocation>(input), expected);
    }

    void gpsCopyWithKeepsIdentityAndTimes()
    {
        const auto g = TimeTrackingGpsLocation::fromJson(Json::parse(R"({"id":"g","company_id":"c","name":"Old","latitude":1.5,"longitude":2.5,"radius_m":100,"created_at":"2024-03-01T08:00:00Z"})"));
        QVERIFY(g);
        // The arguments are name, latitude, longitude, radius and active. The id, company and
        // creation time come from the original, and the update time it lacks stays absent from the
        // copy.
        const TimeTrackingGpsLocation edited = g->copyWith(QStringLiteral("New"), 52.5, 13.25, 250, false);
        QCOMPARE(QByteArray::fromStdString(edited.toJson().dump()),
                 QByteArray(R"({"id":"g","company_id":"c","name":"New","latitude":52.5,"longitude":13.25,"radius_m":250,"active":false,"created_at":"2024-03-01T08:00:00.000Z"})"));
    }

    void subtask_data()
    {
        addReadWriteColumns();
        // Ids and times are trimmed but the name keeps its blanks. The done flag is read from text
        // whatever its capitals, the position 2.0 is no whole number and becomes 0, and an empty
        // completedAt is left out.
        QTest::newRow("camelCase twins read, snake_case written")
            << QByteArray(R"({"id":" s1 ","taskId":" t1 ","name":" N ","isDone":"TRUE","position":2.0,"createdAt":" 2024-03-01T08:00:00Z ","updatedAt":"2024-03-01T09:00:00","completedAt":"","version":"3"})")
            << QByteArray(R"({"id":"s1","task_id":"t1","name":" N ","is_done":true,"position":0,"created_at":"2024-03-01T08:00:00.000Z","updated_at":"2024-03-01T09:00:00.000","version":3})");
        // The snake_case key decides even when its value is unusable: created_at "bad" gives no
        // creation time, although createdAt holds a good one. The version 3.0 is dropped, while
        // the position "4" becomes 4.
        QTest::newRow("snake_case wins over its twin")
            << QByteArray(R"({"task_id":"a","taskId":"b","is_done":false,"isDone":true,"position":"4","created_at":"bad","createdAt":"2024-03-01T08:00:00Z","version":3.0})")
            << QByteArray(R"({"id":"","task_id":"a","name":"","is_done":false,"position":4})");
        // Null counts as absent, so only here does the camelCase twin get its turn although the
        // snake_case key is there.
        QTest::newRow("null snake_case falls back")
            << QByteArray(R"({"is_done":null,"isDone":true})")
            << QByteArray(R"({"id":"","task_id":"","name":"","is_done":true,"position":0})");
        // Unlike location_required of an appointment, this flag does not accept the number 1.
        QTest::newRow("numeric done flag is false")
            << QByteArray(R"({"is_done":1})")
            << QByteArray(R"({"id":"","task_id":"","name":"","is_done":false,"position":0})");
    }
    void subtask()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<PlantrailTaskSubtask>(input), expected);
    }

    void wrongKindsNeverThrow()
    {
        // These objects set the optional fields too, so the sweep has real values to spoil. A
        // field added to one of these records should be added to its object here as well, or its
        // reader goes untested for wrong kinds.
        const Json appointment = appointmentWith(R"({"id":"a","group_id":"g","series_id":"s","department_id":"d","company_id":"c","user_id":"u","created_by":"m","project_id":"p","task_id":"t","project_name":"P","task_name":"T","title":"T","notes":"N","gps_location_id":"g","gps_location_name":"G","location_required":true,"status":"booked","booked_time_entry_id":"e","booked_at":"2024-03-01T10:00:00Z","cancelled_at":"2024-03-01T10:00:00Z"})");
        const Json series = Json::parse(R"({"id":"s","company_id":"c","created_by":"m","department_id":"d","title":"T","notes":"N","project_id":"p","task_id":"t","gps_location_id":"g","location_required":true,"start_date":"2024-03-01","start_time":"08:30","duration_minutes":45,"repeat_every_days":7,"repeat_until":"2024-06-30","created_at":"2024-02-01T00:00:00Z","updated_at":"2024-02-01T00:00:00Z"})");
        const Json department = Json::parse(R"({"id":"d","company_id":"c","location_id":"l","location_name":"L","name":"N","user_ids":["a"],"version":2})");
        const Json gps = Json::parse(R"({"id":"g","company_id":"c","name":"S","latitude":1.5,"longitude":2.5,"radius_m":100,"active":true,"created_at":"2024-03-01T08:00:00Z","updated_at":"2024-03-01T08:00:00Z"})");
        // Both spellings are present, because the snake_case key wins and the twin would otherwise
        // not be covered.
        const Json subtask = Json::parse(R"({"id":"s","task_id":"t","taskId":"t","name":"n","is_done":true,"isDone":true,"position":1,"created_at":"2024-03-01","createdAt":"2024-03-01","updated_at":"2024-03-01","updatedAt":"2024-03-01","completed_at":"2024-03-01","completedAt":"2024-03-01","version":1})");
        // An empty text is the passing result. Otherwise QCOMPARE prints what the sweep returned.
        QCOMPARE(sweepWrongKinds<TimeTrackingAppointment>(appointment), QString());
        QCOMPARE(sweepWrongKinds<TimeTrackingAppointmentSeries>(series), QString());
        QCOMPARE(sweepWrongKinds<TimetrackingDepartment>(department), QString());
        QCOMPARE(sweepWrongKinds<TimeTrackingGpsLocation>(gps), QString());
        QCOMPARE(sweepWrongKinds<PlantrailTaskSubtask>(subtask), QString());
    }
};

} // namespace tst_time_tracking_records

// Stands outside the namespace because the macro defines main, which must be global; hence the
// qualified class name. The moc output is included after the class, since its code needs the
// complete declaration.
QTEST_MAIN(tst_time_tracking_records::TestTimeTrackingRecords)
#include "tst_time_tracking_records.moc"
