/*
 * Checks how vacation records are read from JSON, what they fall back to, and how they are written
 * back. Slots whose names end in _data fill a table, and Qt Test runs the slot of the same base
 * name once for each row. Whole records go through readWrite, which takes JSON text and gives
 * either the written text or FAIL. Enum words, single fields and display names are checked on the
 * parsed values instead, mostly because a default such as the current time or year has no fixed
 * text. A final sweep feeds complete records to sweepWrongKinds. The slots share only the
 * constants and helpers at the top, so they can run in any order.
 */
#include "mervane_shared/models/vacation_allowance.h"
#include "mervane_shared/models/vacation_cancellation_request.h"
#include "mervane_shared/models/vacation_member.h"
#include "mervane_shared/models/vacation_request.h"

#include "record_test_support.h"

#include <QtTest/QtTest>

namespace tst_vacation_records {

using namespace mervane_shared;
using palvero::test::readWrite;
using palvero::test::sweepWrongKinds;

namespace {

// Must run before the first newRow of a table. The names are those that the test slots pass to
// QFETCH, and each row streams its input first and its expected text second.
void addReadWriteColumns()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
}

// Fixed times keep "now" out of the written JSON.
const char *const kFixedTimes = R"("created_at":"2024-05-01T08:00:00Z","updated_at":"2024-05-01T08:00:00Z")";

// Takes the members of an object without their braces and puts the two times in front. The comma
// is added only for a body that is not empty: an end_date member follows the times after a comma,
// while "" gives an object of just the two times, which is still valid JSON.
QByteArray withFixedTimes(const char *body)
{
    return QByteArray("{") + kFixedTimes + (body[0] ? "," : "") + body + "}";
}

// The input differs from the written form on purpose: a start date with a time, a German type
// name, blanks around decision_by, a created_at without a zone, and a word in place of the pending
// flag.
const char *const kFullRequest =
    R"({"id":"r1","company_id":"c","user_id":"u","created_by":"m","start_date":"2024-07-01T00:00:00Z","end_date":"2024-07-05","type":"Sonderurlaub","reason":"trip","status":"approved","decision_by":" boss ","decision_at":"2024-06-01T10:00:00Z","decision_note":"ok","created_at":"2024-05-01T08:00:00","updated_at":"2024-05-02T08:00:00Z","cancellation_pending":"yes","user_email":"e@x","user_firstname":"A","user_lastname":"B"})";
// What kFullRequest must become. The start date loses its time, Sonderurlaub turns into
// specialLeave, decision_by is trimmed and "yes" becomes true. Times gain milliseconds, but the Z
// stays only where the input had one, so created_at ends in 08:00:00.000 without it. The
// comparison is on text, so the order of the keys counts as well.
const char *const kFullRequestWritten =
    R"({"id":"r1","company_id":"c","user_id":"u","created_by":"m","start_date":"2024-07-01","end_date":"2024-07-05","type":"specialLeave","reason":"trip","status":"approved","decision_by":"boss","decision_at":"2024-06-01T10:00:00.000Z","decision_note":"ok","created_at":"2024-05-01T08:00:00.000","updated_at":"2024-05-02T08:00:00.000Z","cancellation_pending":true,"user_email":"e@x","user_firstname":"A","user_lastname":"B"})";

} // namespace

// Holds no members, so no row can influence a later one.
class TestVacationRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestType_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("German special leave") << QStringLiteral("Sonderurlaub") << int(VacationRequestType::specialLeave);
        QTest::newRow("snake special leave") << QStringLiteral("special_leave") << int(VacationRequestType::specialLeave);
        // This is the form textForm gives, checked in enumTextForms, so a value stored in that
        // form can be read again.
        QTest::newRow("written name reads back") << QStringLiteral("VacationRequestType.specialLeave") << int(VacationRequestType::specialLeave);
        // Blanks at the ends and upper case must not matter.
        QTest::newRow("German vacation") << QStringLiteral(" URLAUB ") << int(VacationRequestType::vacation);
        QTest::newRow("unpaid leave") << QStringLiteral("unpaid_leave") << int(VacationRequestType::unpaid);
        QTest::newRow("sick note") << QStringLiteral("Krankmeldung") << int(VacationRequestType::sick);
        QTest::newRow("illness") << QStringLiteral("illness") << int(VacationRequestType::sick);
        // The parser itself reports no match here. The fallback to vacation belongs to reading a
        // whole record, as the row with alternate keys in request_data shows for the same word.
        QTest::newRow("unknown word") << QStringLiteral("holiday") << -1;
    }
    void requestType()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto type = vacationRequestTypeFromString(text);
        // An empty optional is mapped to -1 so that both outcomes fit in one int column. This
        // holds as long as no enumerator has the value -1.
        QCOMPARE(type ? int(*type) : -1, expected);
    }

    void requestStatus_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("denied") << QStringLiteral("denied") << int(VacationRequestStatus::rejected);
        QTest::newRow("American spelling") << QStringLiteral("Canceled") << int(VacationRequestStatus::cancelled);
        QTest::newRow("type prefix") << QStringLiteral("VacationRequestStatus.cancelled") << int(VacationRequestStatus::cancelled);
        // Request states are also searched for inside longer text, which the cancellation states
        // below do not allow.
        QTest::newRow("whole word in a sentence") << QStringLiteral("request approved by HR") << int(VacationRequestStatus::approved);
        // The letters of "approved" are all there, but not as a word of their own. A plain
        // substring search would wrongly report an approval.
        QTest::newRow("word inside another word") << QStringLiteral("unapproved") << -1;
        // Both words are valid states, so the position in the text has to decide, not the order in
        // which the parser tries them.
        QTest::newRow("leftmost word wins") << QStringLiteral("approved, pending") << int(VacationRequestStatus::approved);
        // The dot must not be taken for a type prefix that leaves only a bare name behind it.
        // "request denied" is not a state name, yet the word "denied" in it has to be found.
        QTest::newRow("sentence after a dot searched in full") << QStringLiteral("v2.request denied") << int(VacationRequestStatus::rejected);
        QTest::newRow("unknown after dot") << QStringLiteral("status.unknown") << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void requestStatus()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto status = vacationRequestStatusFromString(text);
        QCOMPARE(status ? int(*status) : -1, expected);
    }

    // The cancellation parser is stricter than the one for requests: it takes the state name, in
    // any case and with its type prefix, but not a sentence around it.
    void cancellationStatus_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("denied") << QStringLiteral("Denied") << int(VacationCancellationStatus::rejected);
        QTest::newRow("prefixed") << QStringLiteral("VacationCancellationStatus.approved") << int(VacationCancellationStatus::approved);
        // Valid for a request but not for a cancellation. A whole cancellation record with this
        // word falls back to pending, see cancellationRequest_data.
        QTest::newRow("cancelled is no cancellation status") << QStringLiteral("cancelled") << -1;
        QTest::newRow("no pattern search") << QStringLiteral("request approved") << -1;
    }
    void cancellationStatus()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto status = vacationCancellationStatusFromString(text);
        QCOMPARE(status ? int(*status) : -1, expected);
    }

    // The text form carries the type name in front, whereas the JSON holds the bare name, such as
    // "specialLeave" in kFullRequestWritten. The two must not be swapped.
    void enumTextForms()
    {
        QCOMPARE(textForm(VacationRequestType::specialLeave), QStringLiteral("VacationRequestType.specialLeave"));
        QCOMPARE(textForm(VacationRequestStatus::cancelled), QStringLiteral("VacationRequestStatus.cancelled"));
        QCOMPARE(textForm(VacationCancellationStatus::rejected), QStringLiteral("VacationCancellationStatus.rejected"));
    }

    void request_data()
    {
        addReadWriteColumns();
        QTest::newRow("full record") << QByteArray(kFullRequest) << QByteArray(kFullRequestWritten);
        // Goes through the fallbacks in one record. id_companies and id_users fill the company and
        // user, blank dates become 1970-01-01, the unknown type becomes vacation, "unapproved"
        // becomes pending, and a blank decision_by becomes null. An unset reason or decision is
        // written as null, but the unset user_email and user names are left out altogether.
        QTest::newRow("alternate keys, blank dates, defaults written as null")
            << withFixedTimes(R"("id_companies":"c2","id_users":"u2","start_date":"  ","type":"holiday","status":"unapproved","decision_by":"  ","cancellation_pending":"no")")
            << QByteArray(R"({"id":"","company_id":"c2","user_id":"u2","created_by":"","start_date":"1970-01-01","end_date":"1970-01-01","type":"vacation","reason":null,"status":"pending","decision_by":null,"decision_at":null,"decision_note":null,"created_at":"2024-05-01T08:00:00.000Z","updated_at":"2024-05-01T08:00:00.000Z","cancellation_pending":false})");
        // A blank date gets the default, but text that is present and cannot be read as a date
        // fails the whole record, so a wrong date is not silently replaced by 1970.
        QTest::newRow("unparsable start date fails") << withFixedTimes(R"("start_date":"01.07.2024")") << QByteArray("FAIL");
        QTest::newRow("unparsable end date fails") << withFixedTimes(R"("end_date":"x")") << QByteArray("FAIL");
        // Optional text is not converted from other kinds: the number 5 does not become "5". The
        // rows after this one hold the same rule for a list, a flag and an object.
        QTest::newRow("numeric reason fails") << withFixedTimes(R"("reason":5)") << QByteArray("FAIL");
        QTest::newRow("list decision note fails") << withFixedTimes(R"("decision_note":[])") << QByteArray("FAIL");
        QTest::newRow("numeric e-mail fails") << withFixedTimes(R"("user_email":1)") << QByteArray("FAIL");
        QTest::newRow("flag first name fails") << withFixedTimes(R"("user_firstname":true)") << QByteArray("FAIL");
        QTest::newRow("object last name fails") << withFixedTimes(R"("user_lastname":{})") << QByteArray("FAIL");
    }
    void request()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<VacationRequest>(input), expected);
    }

    void cancellationPending_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("pending");
        // The value column holds JSON source, so a text value needs its own quotes inside the raw
        // string, while numbers, flags and null stand bare.
        QTest::newRow("yes") << QByteArray(R"("yes")") << true;
        QTest::newRow("Y with blanks") << QByteArray(R"(" Y ")") << true;
        QTest::newRow("one") << QByteArray("1") << true;
        // Guards against cutting the number to an integer before the test: 0.5 would become 0 and
        // read as false.
        QTest::newRow("decimal") << QByteArray("0.5") << true;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("no") << QByteArray(R"("no")") << false;
        QTest::newRow("zero") << QByteArray("0") << false;
        QTest::newRow("null") << QByteArray("null") << false;
    }
    void cancellationPending()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, pending);
        Json json = Json::object();
        // Parsing the fragment gives the field its real JSON kind. The record has no other key, so
        // everything else takes its default and only the flag is compared.
        json["cancellation_pending"] = Json::parse(value.toStdString());
        QCOMPARE(VacationRequest::fromJson(json)->cancellationPending, pending);
    }

    // The rows follow the order of preference: the trimmed names joined by one blank, then the
    // trimmed e-mail, then the user id.
    void userDisplayName_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first name only") << QByteArray(R"({"user_id":"u","user_firstname":" Ann "})") << QStringLiteral("Ann");
        QTest::newRow("both names") << QByteArray(R"({"user_id":"u","user_firstname":"Ann","user_lastname":" Lee "})") << QStringLiteral("Ann Lee");
        // A blank part must be dropped together with its separator, otherwise the result would be
        // " Lee".
        QTest::newRow("blank first name skipped") << QByteArray(R"({"user_id":"u","user_firstname":"  ","user_lastname":"Lee"})") << QStringLiteral("Lee");
        QTest::newRow("blank names, e-mail") << QByteArray(R"({"user_id":"u","user_firstname":" ","user_email":" a@b.de "})") << QStringLiteral("a@b.de");
        QTest::newRow("blank names and e-mail") << QByteArray(R"({"user_id":"u7","user_lastname":"","user_email":"  "})") << QStringLiteral("u7");
    }
    void userDisplayName()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QCOMPARE(VacationRequest::fromJson(Json::parse(input.toStdString()))->userDisplayName(), expected);
    }

    void cancellationRequest_data()
    {
        addReadWriteColumns();
        // The nested request reuses the texts of the request test, so it has to be read and
        // written exactly as it is on its own. The outer text stops after the request key, and the
        // final brace is appended behind the nested object.
        QTest::newRow("full record with nested request")
            << QByteArray(R"({"id":"x","company_id":"c","request_id":"r1","requested_by":"u","requested_at":"2024-06-01T10:00:00Z","status":"denied","decided_by":" b ","decided_at":"2024-06-02T10:00:00","decision_note":"no","request":)") + kFullRequest + "}"
            << QByteArray(R"({"id":"x","company_id":"c","request_id":"r1","requested_by":"u","requested_at":"2024-06-01T10:00:00.000Z","status":"rejected","decided_by":"b","decided_at":"2024-06-02T10:00:00.000","decision_note":"no","request":)") + kFullRequestWritten + "}";
        // The nested request needs fixed times too, since its created_at and updated_at would
        // otherwise default to the current time and end up in the written text.
        QTest::newRow("cancelled reads as pending, nones as null")
            << QByteArray(R"({"requested_at":"2024-06-01T10:00:00Z","status":"cancelled","request":)") + withFixedTimes("") + "}"
            << QByteArray(R"({"id":"","company_id":"","request_id":"","requested_by":"","requested_at":"2024-06-01T10:00:00.000Z","status":"pending","decided_by":null,"decided_at":null,"decision_note":null,"request":{"id":"","company_id":"","user_id":"","created_by":"","start_date":"1970-01-01","end_date":"1970-01-01","type":"vacation","reason":null,"status":"pending","decision_by":null,"decision_at":null,"decision_note":null,"created_at":"2024-05-01T08:00:00.000Z","updated_at":"2024-05-01T08:00:00.000Z","cancellation_pending":false}})");
        // Text that happens to contain JSON is not parsed a second time; the field has to be an
        // object.
        QTest::newRow("request as text fails") << QByteArray(R"({"request":"{}"})") << QByteArray("FAIL");
        QTest::newRow("request as list fails") << QByteArray(R"({"request":[]})") << QByteArray("FAIL");
        // A failure inside the nested request is passed outwards and fails the cancellation. It is
        // not replaced by an empty request, as a null would be.
        QTest::newRow("failing nested request fails") << QByteArray(R"({"request":{"start_date":"bad"}})") << QByteArray("FAIL");
        QTest::newRow("numeric decision note fails") << QByteArray(R"({"decision_note":5})") << QByteArray("FAIL");
    }
    void cancellationRequest()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<VacationCancellationRequest>(input), expected);
    }

    // The defaults for the times are the moment of reading, so this case cannot be a row with
    // fixed output and looks at the fields directly.
    void cancellationWithoutRequestHoldsAnEmptyOne()
    {
        // Taken before the record is read, so both default times must be equal to it or later.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const auto c = VacationCancellationRequest::fromJson(Json::parse(R"({"id":"x","request":null})"));
        QVERIFY(c);
        QCOMPARE(c->request.id, QString());
        QCOMPARE(c->request.startDate, QDate(1970, 1, 1));
        QCOMPARE(c->request.endDate, QDate(1970, 1, 1));
        QCOMPARE(c->request.type, VacationRequestType::vacation);
        QCOMPARE(c->request.status, VacationRequestStatus::pending);
        QVERIFY(c->request.createdAt.dateTime().toMSecsSinceEpoch() >= before);
        QVERIFY(c->requestedAt.dateTime().toMSecsSinceEpoch() >= before);
    }

    void allowance_data()
    {
        addReadWriteColumns();
        // A blank id counts as none and is written as null, the year may come as text, and a
        // decimal comma is accepted: "12,5" gives 12.5.
        QTest::newRow("decimal comma, blank id, year as text")
            << QByteArray(R"({"id":"  ","company_id":"c","user_id":"u","year":"2025","allowance_days":"12,5"})")
            << QByteArray(R"({"id":null,"company_id":"c","user_id":"u","year":2025,"allowance_days":12.5})");
        // With both separators present the text is not guessed at, neither as 1234.5 nor as 1.234.
        // The days become null and the record still reads.
        QTest::newRow("thousands separator gives none")
            << QByteArray(R"({"id":"a","year":2025,"allowance_days":"1.234,5"})")
            << QByteArray(R"({"id":"a","company_id":"","user_id":"","year":2025,"allowance_days":null})");
        // Days are kept as a decimal number, so 30 is written as 30.0. The times and user fields
        // appear here because they are set; the rows above show that they are left out when
        // missing, unlike id and allowance_days, which are written as null.
        QTest::newRow("integer days written as decimal, alternates read, all set")
            << QByteArray(R"({"id":"a","id_companies":"c","id_users":"u","year":2024,"allowance_days":30,"created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-02T00:00:00","user_email":"e","user_firstname":"A","user_lastname":"B"})")
            << QByteArray(R"({"id":"a","company_id":"c","user_id":"u","year":2024,"allowance_days":30.0,"created_at":"2024-01-01T00:00:00.000Z","updated_at":"2024-01-02T00:00:00.000","user_email":"e","user_firstname":"A","user_lastname":"B"})");
        // Blank text means no allowance is known. It must become neither 0 days nor a failure.
        QTest::newRow("blank days and unreadable days give none")
            << QByteArray(R"({"year":2024,"allowance_days":"  "})")
            << QByteArray(R"({"id":null,"company_id":"","user_id":"","year":2024,"allowance_days":null})");
        QTest::newRow("numeric e-mail fails") << QByteArray(R"({"user_email":5})") << QByteArray("FAIL");
        QTest::newRow("list last name fails") << QByteArray(R"({"user_lastname":[]})") << QByteArray("FAIL");
    }
    void allowance()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<VacationAllowance>(input), expected);
    }

    void allowanceYearFallsBackToThisYear_data()
    {
        QTest::addColumn<QByteArray>("year");
        // Even a whole number in decimal form is not taken as a year here, although the text
        // "2025" is. VacationMember differs on both points: it truncates 2024.9 to 2024 and fails
        // on text.
        QTest::newRow("decimal") << QByteArray("2025.0");
        QTest::newRow("missing") << QByteArray("null");
        QTest::newRow("no number") << QByteArray(R"("next")");
    }
    void allowanceYearFallsBackToThisYear()
    {
        QFETCH(QByteArray, year);
        Json json = Json::object();
        json["year"] = Json::parse(year.toStdString());
        // Unreadable days sit next to the unusable year to show that neither of them fails the
        // record.
        json["allowance_days"] = "abc";
        const auto a = VacationAllowance::fromJson(json);
        QVERIFY(a);
        QCOMPARE(a->year, QDate::currentDate().year());
        QVERIFY(!a->allowanceDays);
    }

    void member_data()
    {
        addReadWriteColumns();
        // The role is trimmed and lowered to "admin", and days and workdays are read from text.
        // The year is cut, not rounded: 2024.9 gives 2024. Hours and days are written as decimals,
        // workdays as an integer.
        QTest::newRow("full record; decimals, truncated year")
            << QByteArray(R"({"user_id":"u","email":"e","firstname":"A","lastname":"B","company_role":" Admin ","allowance_days":"30","year":2024.9,"monthly_work_hours":160,"workdays_per_week":"6"})")
            << QByteArray(R"({"user_id":"u","email":"e","firstname":"A","lastname":"B","company_role":"admin","allowance_days":30.0,"year":2024,"monthly_work_hours":160.0,"workdays_per_week":6})");
        // The year is given because its default is the current one, which would make the expected
        // text change over time. Unlike the other records, this one writes each key even when
        // nothing was set.
        QTest::newRow("defaults written in full")
            << QByteArray(R"({"year":2024})")
            << QByteArray(R"({"user_id":"","email":"","firstname":"","lastname":"","company_role":"user","allowance_days":null,"year":2024,"monthly_work_hours":null,"workdays_per_week":5})");
        QTest::newRow("year as text fails") << QByteArray(R"({"year":"2024"})") << QByteArray("FAIL");
        QTest::newRow("year as flag fails") << QByteArray(R"({"year":true})") << QByteArray("FAIL");
    }
    void member()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(readWrite<VacationMember>(input), expected);
    }

    // Workdays are kept within 5 to 7, and 5 is also the value for missing or unreadable input. An
    // unknown role becomes user.
    void memberFields_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("workdays");
        QTest::addColumn<int>("role");
        QTest::newRow("four clamps up") << QByteArray(R"({"workdays_per_week":4})") << 5 << int(CompanyRole::user);
        QTest::newRow("nine clamps down") << QByteArray(R"({"workdays_per_week":9})") << 7 << int(CompanyRole::user);
        // 4294967302 is 2 to the power of 32 plus 6. Narrowed to 32 bits before the clamp it would
        // turn into 6, which lies in the range and would look valid, so the clamp has to come
        // first and give 7.
        QTest::newRow("huge clamps down") << QByteArray(R"({"workdays_per_week":4294967302})") << 7 << int(CompanyRole::user);
        // Truncation gives 6, where rounding would give 7.
        QTest::newRow("decimal truncated") << QByteArray(R"({"workdays_per_week":6.8})") << 6 << int(CompanyRole::user);
        QTest::newRow("no number") << QByteArray(R"({"workdays_per_week":"x","company_role":"manager"})") << 5 << int(CompanyRole::user);
        QTest::newRow("owner") << QByteArray(R"({"company_role":"OWNER"})") << 5 << int(CompanyRole::owner);
    }
    void memberFields()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, workdays);
        QFETCH(int, role);
        const auto m = VacationMember::fromJson(Json::parse(input.toStdString()));
        QVERIFY(m);
        QCOMPARE(m->workdaysPerWeek, workdays);
        QCOMPARE(int(m->companyRole), role);
        // No row sets a year, so each one also checks that a missing year becomes the current one.
        QCOMPARE(m->year, QDate::currentDate().year());
    }

    void memberDisplayName_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both names trimmed") << QByteArray(R"({"firstname":" Ann ","lastname":" Lee ","email":"e"})") << QStringLiteral("Ann Lee");
        QTest::newRow("first name only") << QByteArray(R"({"firstname":"Ann","lastname":" ","email":"e"})") << QStringLiteral("Ann");
        // The e-mail comes back as stored, blanks included. VacationRequest::userDisplayName trims
        // it, so the two are not interchangeable.
        QTest::newRow("empty names give e-mail") << QByteArray(R"({"firstname":"","email":" e@x "})") << QStringLiteral(" e@x ");
    }
    void memberDisplayName()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QCOMPARE(VacationMember::fromJson(Json::parse(input.toStdString()))->displayName(), expected);
    }

    // Reading may reject a field of the wrong kind, but must do so through its result and not by
    // an exception. The records start out complete, so that there is a value of each listed field
    // to replace.
    void wrongKindsNeverThrow()
    {
        const Json request = Json::parse(kFullRequest);
        Json cancellation = Json::parse(R"({"id":"x","company_id":"c","request_id":"r","requested_by":"u","requested_at":"2024-06-01T10:00:00Z","status":"denied","decided_by":"b","decided_at":"2024-06-02T10:00:00Z","decision_note":"no"})");
        // Added as an object, so the sweep starts from a cancellation whose nested request is
        // itself complete.
        cancellation["request"] = request;
        // Carries both spellings of the company and user keys, so the alternate ones are part of
        // the sweep too.
        const Json allowance = Json::parse(R"({"id":"a","company_id":"c","id_companies":"c","user_id":"u","id_users":"u","year":2024,"allowance_days":30,"created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-02T00:00:00Z","user_email":"e","user_firstname":"A","user_lastname":"B"})");
        const Json member = Json::parse(R"({"user_id":"u","email":"e","firstname":"A","lastname":"B","company_role":"admin","allowance_days":30,"year":2024,"monthly_work_hours":160,"workdays_per_week":5})");
        // An empty result means that nothing was found. On a failure QCOMPARE prints the returned
        // text, which helps to find the cause.
        QCOMPARE(sweepWrongKinds<VacationRequest>(request), QString());
        QCOMPARE(sweepWrongKinds<VacationCancellationRequest>(cancellation), QString());
        QCOMPARE(sweepWrongKinds<VacationAllowance>(allowance), QString());
        QCOMPARE(sweepWrongKinds<VacationMember>(member), QString());
    }
};

} // namespace tst_vacation_records

// Supplies main. The moc file is included after the class because a Q_OBJECT class defined in a
// source file needs its generated code in the same unit.
QTEST_MAIN(tst_vacation_records::TestVacationRecords)
#include "tst_vacation_records.moc"
