/*
 * Pins how JSON values of any kind are turned into text, numbers, flags, dates, timestamps, id
 * lists and objects, and how timestamps are written back. Lenient readers give an empty optional
 * or a default for input they cannot use, while strict ones throw. Most tests are table driven: a
 * function ending in _data fills named rows, and QtTest runs the slot of the same name once per
 * row. Results are mostly reduced to text first, so that one column type can hold a value or its
 * absence. Rows for local time depend on the time zone of the process.
 */
#include "mervane_shared/models/json_readers.h"

#include <QtTest/QtTest>

#include <cmath>
#include <limits>

using namespace mervane_shared;


namespace mervane_shared {
// QCOMPARE finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// Timestamp; elsewhere a failed comparison would not print the two timestamps. The returned buffer
// is allocated by QTest::toString and released by QtTest.
char *toString(const Timestamp &timestamp)
{
    return QTest::toString(formatTimestamp(timestamp));
}
} // namespace mervane_shared

namespace {

// Used where the kind must come from the parser, as with numbers beyond int64, lists and objects.
// Json::parse throws on malformed text, so the literals given here must be valid JSON.
Json parsed(const char *json) { return Json::parse(json); }

// An optional is written "-" when empty, so that a table can name either outcome.
template <typename T>
QString shown(const std::optional<T> &value)
{
    // A present text that is itself "-" would look the same as an empty optional, so no row can
    // tell those two apart.
    if (!value)
        return QStringLiteral("-");
    // The order of the branches matters: bool is also an integral type, so it has to be caught
    // before is_integral_v, or true would be written as 1. The last branch takes doubles; 17
    // significant digits are enough to tell any two of them apart, and the 'g' format drops
    // trailing zeros, so 12.5 stays "12.5".
    if constexpr (std::is_same_v<T, QString>)
        return *value;
    else if constexpr (std::is_same_v<T, bool>)
        return *value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_same_v<T, QDate>)
        return formatDate(*value);
    else if constexpr (std::is_same_v<T, Json>)
        return QString::fromStdString(value->dump());
    else if constexpr (std::is_integral_v<T>)
        return QString::number(*value);
    else
        return QString::number(*value, 'g', 17);
}

} // namespace

// QtTest finds the tests through the private slots, so a new test must be declared here to run. A
// table function must carry the exact name of its test plus _data, or the test runs without rows
// and its QFETCH calls fail.
class TestJsonReaders final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyLookup();
    void textFormOfEachKind_data();
    void textFormOfEachKind();
    void textReaders_data();
    void textReaders();
    void integerReaders_data();
    void integerReaders();
    void decimalReaders_data();
    void decimalReaders();
    void exponentValueDecidesRange_data();
    void exponentValueDecidesRange();
    void readNumKeepsKindThroughDump_data();
    void readNumKeepsKindThroughDump();
    void flagReaders_data();
    void flagReaders();
    void timestampGrammar_data();
    void timestampGrammar();
    void datesCutFromTimestamps_data();
    void datesCutFromTimestamps();
    void strictReadersFailOnWrongKind_data();
    void strictReadersFailOnWrongKind();
    void lenientReadersNeverThrow_data();
    void lenientReadersNeverThrow();
    void idListShapes_data();
    void idListShapes();
    void objectFromValueOrText_data();
    void objectFromValueOrText();
    void enumTextNormalised_data();
    void enumTextNormalised();
    void timestampWriter_data();
    void timestampWriter();
    void formatDateAndMidnight();
    void timestampRoundTrip_data();
    void timestampRoundTrip();
};

void TestJsonReaders::keyLookup()
{
    const Json object = parsed(R"({"id": null, "id_companies": "c1", "name": "n", "zero": 0})");
    // A missing key and a key holding null both read as none; only hasKey tells them apart, as the
    // next checks show.
    QVERIFY(isNone(field(object, "missing")));
    QVERIFY(isNone(field(object, "id")));
    QVERIFY(hasKey(object, "id"));
    QVERIFY(!hasKey(object, "missing"));
    // The second key is an alternate for a none value, not just for a missing key: "id" is present
    // but null, so the result is "c1". In the next line "name" has a value and wins.
    QCOMPARE(textForm(field(object, "id", "id_companies")), QStringLiteral("c1"));
    QCOMPARE(textForm(field(object, "name", "id_companies")), QStringLiteral("n"));
    // 0 is a value, not none, so the alternate is not consulted.
    QCOMPARE(textForm(field(object, "zero", "name")), QStringLiteral("0"));
    // Looking up a key in something that is not an object gives none, or false from hasKey,
    // instead of throwing. The text "id" does not count as having a key of that name.
    QVERIFY(isNone(field(parsed("[1, 2]"), "id")));
    QVERIFY(!hasKey(parsed(R"("id")"), "id"));
}

void TestJsonReaders::textFormOfEachKind_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text") << Json("a b") << "a b";
    QTest::newRow("integer") << Json(5) << "5";
    QTest::newRow("negative integer") << Json(-42) << "-42";
    // The largest unsigned 64-bit number must keep all its digits; going through a signed integer
    // or a double would change them.
    QTest::newRow("unsigned beyond int64") << parsed("18446744073709551615") << "18446744073709551615";
    // A decimal keeps its ".0", so the text of 5.0 differs from that of the integer 5. Readers
    // built on the text can therefore tell the two kinds apart.
    QTest::newRow("integral decimal") << Json(5.0) << "5.0";
    QTest::newRow("half") << Json(0.5) << "0.5";
    QTest::newRow("shortest digits") << Json(0.1 + 0.2) << "0.30000000000000004";
    QTest::newRow("negative decimal") << Json(-12.25) << "-12.25";
    // Plain digits are used below 1e21 and the exponent form from there on. At the small end 1e-6
    // is still plain, while 1.5e-7 gets an exponent, written without a padding zero.
    QTest::newRow("large plain") << Json(1e20) << "100000000000000000000.0";
    QTest::newRow("exponent from 1e21") << Json(1e21) << "1e+21";
    QTest::newRow("large with digits") << Json(1.25e22) << "1.25e+22";
    QTest::newRow("smallest plain") << Json(1e-6) << "0.000001";
    QTest::newRow("small exponent") << Json(1.5e-7) << "1.5e-7";
    QTest::newRow("zero decimal") << Json(0.0) << "0.0";
    QTest::newRow("true") << Json(true) << "true";
    QTest::newRow("false") << Json(false) << "false";
    QTest::newRow("null") << Json() << "";
    QTest::newRow("list") << parsed(R"([1, "a"])") << R"([1,"a"])";
    // Members stay in the order in which they were read: "b" comes before "a" and is not sorted
    // behind it.
    QTest::newRow("object") << parsed(R"({"b": 1, "a": 2})") << R"({"b":1,"a":2})";
}

void TestJsonReaders::textFormOfEachKind()
{
    QFETCH(Json, value);
    QFETCH(QString, expected);
    QCOMPARE(mervane_shared::textForm(value), expected);
}

void TestJsonReaders::textReaders_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("nonEmpty");
    QTest::addColumn<QString>("nonBlank");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<QString>("trimmedOr");

    // The first four columns use "-" for an empty optional. The last holds a plain text, where
    // "fallback" shows that the default was taken.
    QTest::newRow("none") << Json() << "-" << "-" << "-" << "-" << "fallback";
    // Empty text is a value for readText but not for the three stricter readers. readTrimmedTextOr
    // gives "" here, not the fallback, because the default stands in for none alone.
    QTest::newRow("empty") << Json("") << "" << "-" << "-" << "-" << "";
    // Blanks count as non-empty but not as non-blank, which is the one difference between those
    // two readers.
    QTest::newRow("blanks") << Json("  ") << "  " << "  " << "-" << "-" << "";
    // Only the trimming readers change the text; readNonBlankText looks past the blanks to decide,
    // then returns them unchanged.
    QTest::newRow("padded") << Json(" a ") << " a " << " a " << " a " << "a" << "a";
    QTest::newRow("integer") << Json(5) << "5" << "5" << "5" << "5" << "5";
    QTest::newRow("decimal") << Json(5.0) << "5.0" << "5.0" << "5.0" << "5.0" << "5.0";
    QTest::newRow("false") << Json(false) << "false" << "false" << "false" << "false" << "false";
}

void TestJsonReaders::textReaders()
{
    QFETCH(Json, value);
    QTEST(shown(readText(value)), "text");
    QTEST(shown(readNonEmptyText(value)), "nonEmpty");
    QTEST(shown(readNonBlankText(value)), "nonBlank");
    QTEST(shown(readTrimmedText(value)), "trimmed");
    QTEST(readTrimmedTextOr(value, QStringLiteral("fallback")), "trimmedOr");
    // The default applies to none alone, so empty text comes back as it is. readText is
    // dereferenced only when the value is not none, where it must hold a text.
    QCOMPARE(readTextOr(value, QStringLiteral("fallback")), isNone(value) ? QStringLiteral("fallback") : *readText(value));
}

void TestJsonReaders::integerReaders_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("readInt");
    QTest::addColumn<QString>("readWholeInt");

    QTest::newRow("none") << Json() << "-" << "-";
    QTest::newRow("integer") << Json(30) << "30" << "30";
    QTest::newRow("text with blanks") << Json(" 42 ") << "42" << "42";
    QTest::newRow("signed texts") << Json("+7") << "7" << "7";
    QTest::newRow("negative text") << Json("-7") << "-7" << "-7";
    // Decimals are where the two readers part: readInt cuts toward zero, so 7.9 gives 7 and -7.9
    // gives -7, while readWholeInt refuses the kind itself, even for 30.0.
    QTest::newRow("decimal truncates") << Json(7.9) << "7" << "-";
    QTest::newRow("negative decimal truncates") << Json(-7.9) << "-7" << "-";
    QTest::newRow("integral decimal") << Json(30.0) << "30" << "-";
    // Text must be an integer as written. "7.9" is refused by both readers, although readInt
    // accepts the JSON number 7.9.
    QTest::newRow("decimal text") << Json("7.9") << "-" << "-";
    QTest::newRow("word") << Json("abc") << "-" << "-";
    QTest::newRow("true") << Json(true) << "-" << "-";
    QTest::newRow("true text") << Json("true") << "-" << "-";
    // The input is a minus sign as text; the expected "-" is the mark for no value.
    QTest::newRow("sign only") << Json("-") << "-" << "-";
    QTest::newRow("inner blank") << Json("1 2") << "-" << "-";
    QTest::newRow("hexadecimal") << Json("0x10") << "-" << "-";
    // Both ends of the int64 range must be read exactly, and one step past the upper end gives
    // none instead of wrapping or clamping. The same limit holds for text, unsigned JSON integers
    // and decimals such as 1e19.
    QTest::newRow("largest") << Json("9223372036854775807") << "9223372036854775807" << "9223372036854775807";
    QTest::newRow("smallest") << Json("-9223372036854775808") << "-9223372036854775808" << "-9223372036854775808";
    QTest::newRow("text beyond int64") << Json("9223372036854775808") << "-" << "-";
    QTest::newRow("unsigned beyond int64") << parsed("9223372036854775808") << "-" << "-";
    QTest::newRow("decimal beyond int64") << Json(1e19) << "-" << "-";
    QTest::newRow("list") << parsed("[1]") << "-" << "-";
}

void TestJsonReaders::integerReaders()
{
    QFETCH(Json, value);
    QTEST(shown(mervane_shared::readInt(value)), "readInt");
    QTEST(shown(mervane_shared::readWholeInt(value)), "readWholeInt");
    const auto asInt = mervane_shared::readInt(value);
    // The defaulted readers have to agree with the optional ones for each row, so a default shows
    // up exactly where the table has "-".
    QCOMPARE(readIntOr(value, 1), asInt.value_or(1));
    const auto whole = mervane_shared::readWholeInt(value);
    QCOMPARE(readWholeIntOr(value, -1), whole.value_or(-1));
}

void TestJsonReaders::decimalReaders_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << Json() << "-";
    QTest::newRow("text") << Json("12.5") << "12.5";
    QTest::newRow("blanks around") << Json("  12.5\t") << "12.5";
    // A comma is neither a decimal point nor a thousands separator; such text gives none rather
    // than a number cut off at the comma.
    QTest::newRow("decimal comma") << Json("12,5") << "-";
    QTest::newRow("empty") << Json("") << "-";
    QTest::newRow("integer") << Json(3) << "3";
    // Digits may be missing on one side of the point but not on both, so ".5" and "5." are numbers
    // and "." is not.
    QTest::newRow("leading point") << Json(".5") << "0.5";
    QTest::newRow("trailing point") << Json("5.") << "5";
    QTest::newRow("signed exponent") << Json("-1.5E+3") << "-1500";
    QTest::newRow("plus sign") << Json("+2") << "2";
    QTest::newRow("point alone") << Json(".") << "-";
    QTest::newRow("exponent without digits") << Json("1e") << "-";
    QTest::newRow("exponent alone") << Json("e5") << "-";
    QTest::newRow("thousands separator") << Json("1,000.5") << "-";
    QTest::newRow("nan") << Json("NaN") << "-";
    QTest::newRow("infinity") << Json("Infinity") << "-";
    // Too large and too small are treated differently: 1e400 has no finite double and gives none,
    // while 1e-400 is read as 0.
    QTest::newRow("overflow") << Json("1e400") << "-";
    QTest::newRow("underflow") << Json("1e-400") << "0";
    QTest::newRow("true") << Json(true) << "-";
}

void TestJsonReaders::decimalReaders()
{
    QFETCH(Json, value);
    QTEST(shown(readDouble(value)), "expected");
    QCOMPARE(readDoubleOr(value, -1.0), readDouble(value).value_or(-1.0));
}

// These rows make sure that the range is judged by the value of the whole number, not by the
// length of the mantissa or of the exponent text.
void TestJsonReaders::exponentValueDecidesRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // 400 digits exceed the range of a double in either direction: 1 followed by them is 1e400,
    // and "0." followed by them and a 1 is 1e-401.
    const QString zeros(400, u'0');
    QTest::newRow("zeros in exponent") << "1.5e0003" << "1500";
    QTest::newRow("signed exponent of zeros") << "7E-0000" << "7";
    QTest::newRow("negative exponent with zeros") << "25e-0002" << "0.25";
    // The exponent has 401 digits but its value is just 5, so the result is 100000.
    QTest::newRow("400 zeros before the exponent digit") << QString("1e+" + zeros + "5") << "100000";
    // 1e400 times 1e-1 is 1e399, still too large. In the next row 1e-401 times 1e1 is 1e-400,
    // still too small, which reads as 0.
    QTest::newRow("long mantissa, zero-padded exponent, overflow")
        << QString("1" + zeros + "e-0000000001") << "-";
    QTest::newRow("long fraction, zero-padded exponent, underflow")
        << QString("0." + zeros + "1e+0000000001") << "0";
    // Mantissa and exponent are each out of range but cancel out: 1e400 times 1e-400 is 1. The row
    // below does the same with 1e-401 and 1e401.
    QTest::newRow("long mantissa brought into range") << QString("1" + zeros + "e-400") << "1";
    QTest::newRow("long fraction brought into range") << QString("0." + zeros + "1e401") << "1";
    QTest::newRow("largest double") << "1.7976931348623157e308" << "1.7976931348623157e+308";
    // The last digit is enough to push the text past the point where it would still round down to
    // the largest double, so the result is none.
    QTest::newRow("just above the largest double") << "1.7976931348623159e308" << "-";
    QTest::newRow("negative overflow") << "-1e309" << "-";
    QTest::newRow("smallest subnormal") << "4.9406564584124654e-324" << "4.9406564584124654e-324";
    // The smallest subnormal is about 4.94e-324. 2e-324 is less than half of that, so the nearest
    // double is 0.
    QTest::newRow("below half the smallest subnormal") << "2e-324" << "0";
    // The exponent itself does not fit a 64-bit integer. Its sign then decides: none when
    // positive, 0 when negative.
    QTest::newRow("huge exponent") << "1e99999999999999999999999" << "-";
    QTest::newRow("huge negative exponent") << "1e-99999999999999999999999" << "0";
    QTest::newRow("huge exponent on a long fraction") << QString("0." + zeros + "1e99999999999999999999") << "-";
    // A zero mantissa stays 0 whatever the exponent, so an oversized exponent alone must not count
    // as overflow.
    QTest::newRow("zero with a huge exponent") << "0e99999999999999999999" << "0";
}

void TestJsonReaders::exponentValueDecidesRange()
{
    QFETCH(QString, text);
    const Json value(text.toStdString());
    QTEST(shown(readDouble(value)), "expected");
    // readNum reads the same text as a decimal, or gives none (its default) just the same.
    const auto number = readNum(value);
    QCOMPARE(number.has_value(), readDouble(value).has_value());
    if (number) {
        // Each text in this table has an exponent, so a number read from it must be of the decimal
        // kind, even when its value is whole, as with 1.5e0003.
        QVERIFY(number->is_number_float());
        QCOMPARE(number->get<double>(), *readDouble(value));
    }
    // The default passed in is an integer and the values read are decimals, so an integer result
    // proves that the default was used.
    QCOMPARE(readNumOr(value, Json(0)).is_number_integer(), !number.has_value());
}

// An integer and a decimal of equal value must stay distinct when written: "100" gives 100, while
// "100.0" and the JSON number 100.0 give 100.0. The default keeps its own kind as well, so Json(0)
// is written as 0.
void TestJsonReaders::readNumKeepsKindThroughDump_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("written");

    QTest::newRow("integer text") << Json("100") << "100";
    QTest::newRow("decimal") << Json(100.0) << "100.0";
    QTest::newRow("integer") << Json(100) << "100";
    QTest::newRow("decimal text") << Json("100.0") << "100.0";
    QTest::newRow("integer text with blanks") << Json(" -3 ") << "-3";
    QTest::newRow("none takes integer zero") << Json() << "0";
    QTest::newRow("word takes integer zero") << Json("x") << "0";
}

void TestJsonReaders::readNumKeepsKindThroughDump()
{
    QFETCH(Json, value);
    QFETCH(QString, written);
    Json record = Json::object();
    // The keys run against alphabetical order on purpose: if the object sorted its members, a_last
    // would come first and the text comparison below would fail.
    record["z_first"] = 1;
    record["amount"] = readNumOr(value, Json(0));
    record["a_last"] = true;
    // Writing, parsing and writing again shows that the kind survives a full round trip, not just
    // the first dump.
    const Json back = Json::parse(record.dump());
    QCOMPARE(QString::fromStdString(back.dump()),
             QStringLiteral(R"({"z_first":1,"amount":%1,"a_last":true})").arg(written));
    QCOMPARE(numToDouble(back["amount"]), written.toDouble());
}

void TestJsonReaders::flagReaders_data()
{
    // Columns: isTrue, isTrueOrNull, isTrueOrNone, isTrueOrOne, isTrueOrTrueText, readFlagOrNull,
    // readFlagDefaultTrue, readLooseFlag.
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("expected");

    // None is where the defaults differ: it is true for isTrueOrNone and readFlagDefaultTrue,
    // empty for the two optional readers, and false for the rest.
    QTest::newRow("none") << Json() << "0 - 1 0 0 - 1 0";
    QTest::newRow("true") << Json(true) << "1 1 1 1 1 1 1 1";
    QTest::newRow("false") << Json(false) << "0 0 0 0 0 0 0 0";
    QTest::newRow("text TRUE") << Json("TRUE") << "0 0 0 0 1 1 1 1";
    // Blanks around the word separate the readers: isTrueOrTrueText and readLooseFlag ignore them,
    // while readFlagOrNull finds no flag. readFlagDefaultTrue then gives false, so its default of
    // true covers none but not text it cannot read.
    QTest::newRow("text True padded") << Json(" True ") << "0 0 0 0 1 - 0 1";
    QTest::newRow("text False") << Json("False") << "0 0 0 0 0 0 0 0";
    QTest::newRow("text no") << Json("no") << "0 0 0 0 0 - 0 0";
    QTest::newRow("text yes") << Json("yes") << "0 0 0 0 0 - 0 1";
    QTest::newRow("text Yes padded") << Json(" Yes ") << "0 0 0 0 0 - 0 1";
    QTest::newRow("text y") << Json("y") << "0 0 0 0 0 - 0 1";
    QTest::newRow("text t") << Json("T") << "0 0 0 0 0 - 0 1";
    // isTrueOrOne takes the integer 1 and the text "1" but not the decimal 1.0 two rows below.
    // readLooseFlag accepts all three, and other numbers that are not zero, such as 2 and 0.5.
    QTest::newRow("number 1") << Json(1) << "0 0 0 1 0 - 0 1";
    QTest::newRow("text 1") << Json("1") << "0 0 0 1 0 - 0 1";
    QTest::newRow("decimal 1.0") << Json(1.0) << "0 0 0 0 0 - 0 1";
    QTest::newRow("number 2") << Json(2) << "0 0 0 0 0 - 0 1";
    QTest::newRow("number 0") << Json(0) << "0 0 0 0 0 - 0 0";
    QTest::newRow("decimal 0.5") << Json(0.5) << "0 0 0 0 0 - 0 1";
    QTest::newRow("empty text") << Json("") << "0 0 0 0 0 - 0 0";
}

void TestJsonReaders::flagReaders()
{
    QFETCH(Json, value);
    const auto bit = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    const auto maybe = [&](std::optional<bool> b) { return b ? bit(*b) : QStringLiteral("-"); };
    // The order has to match the column list given in the table function. The outcomes are joined
    // into one string, so a failure shows all eight readers at once.
    const QStringList actual{bit(isTrue(value)),          maybe(isTrueOrNull(value)),
                             bit(isTrueOrNone(value)),    bit(isTrueOrOne(value)),
                             bit(isTrueOrTrueText(value)), maybe(readFlagOrNull(value)),
                             bit(readFlagDefaultTrue(value)), bit(readLooseFlag(value))};
    QTEST(actual.join(u' '), "expected");
}

void TestJsonReaders::timestampGrammar_data()
{
    // Expected: the instant in UTC as "YYYY-MM-DD HH:MM:SS.ffffff", then "utc" or "local"; or "-".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Text without a zone is local time. The local rows need the offsets of Europe/Berlin:
    // midnight on 1 March is one hour ahead of UTC, hence 23:00 on 29 February.
    QTest::newRow("date alone is local midnight") << "2024-03-01" << "2024-02-29 23:00:00.000000 local";
    QTest::newRow("zulu") << "2024-03-01T08:30:00Z" << "2024-03-01 08:30:00.000000 utc";
    QTest::newRow("lower-case zulu") << "2024-03-01T08:30:00z" << "2024-03-01 08:30:00.000000 utc";
    QTest::newRow("blank separator, local") << "2024-03-01 08:30:00" << "2024-03-01 07:30:00.000000 local";
    // A text with an offset is converted and counts as UTC afterwards. Here 01:00 minus two hours
    // lands on the day before; in the next row 20:30 plus five and a half hours lands on the day
    // after.
    QTest::newRow("offset converts to utc") << "2024-03-01T01:00:00+02:00" << "2024-02-29 23:00:00.000000 utc";
    QTest::newRow("negative offset without colon") << "2024-03-01T20:30:00-0530" << "2024-03-02 02:00:00.000000 utc";
    QTest::newRow("offset hours only, after a blank") << "2024-03-01T08:30 +01" << "2024-03-01 07:30:00.000000 utc";
    QTest::newRow("zulu after a blank") << "2024-03-01T08:30:00 Z" << "2024-03-01 08:30:00.000000 utc";
    // Dashes and colons may be left out, and so may seconds and minutes, which then count as zero,
    // as the next row shows.
    QTest::newRow("no dashes, no colons") << "20240301T083015" << "2024-03-01 07:30:15.000000 local";
    QTest::newRow("hour only") << "2024-03-01T08" << "2024-03-01 07:00:00.000000 local";
    QTest::newRow("microseconds") << "2024-03-01T08:30:00.123456Z" << "2024-03-01 08:30:00.123456 utc";
    QTest::newRow("comma fraction, short") << "2024-03-01T08:30:00,5Z" << "2024-03-01 08:30:00.500000 utc";
    // Extra digits are cut off, not rounded: .1234569 becomes .123456 and not .123457.
    QTest::newRow("digits beyond six ignored") << "2024-03-01T08:30:00.1234569Z" << "2024-03-01 08:30:00.123456 utc";
    // A year of six digits is written with a sign. Seven digits without a sign are refused further
    // down.
    QTest::newRow("six-digit year") << "+012024-03-01T00:00:00Z" << "12024-03-01 00:00:00.000000 utc";
    QTest::newRow("negative year") << "-002024-03-01T00:00:00Z" << "-2024-03-01 00:00:00.000000 utc";
    QTest::newRow("leap day") << "2024-02-29T12:00:00Z" << "2024-02-29 12:00:00.000000 utc";
    // Europe/Berlin springs forward at 02:00 local on 2024-03-31.
    QTest::newRow("before the spring change") << "2024-03-31T01:30:00" << "2024-03-31 00:30:00.000000 local";
    QTest::newRow("after the spring change") << "2024-03-31T03:30:00" << "2024-03-31 01:30:00.000000 local";
    // 02:30 does not exist on this day. It is moved forward to 03:30 summer time, which is 01:30
    // UTC, the same instant as in the row above.
    QTest::newRow("skipped hour moves forward") << "2024-03-31T02:30:00" << "2024-03-31 01:30:00.000000 local";
    // 02:30 happens twice on this day. The first pass is still summer time, two hours ahead, which
    // gives 00:30 UTC; the second would be 01:30.
    QTest::newRow("repeated hour takes the first") << "2024-10-27T02:30:00" << "2024-10-27 00:30:00.000000 local";
    QTest::newRow("after the repeated hour") << "2024-10-27T03:30:00" << "2024-10-27 02:30:00.000000 local";
    // The clock changes at 02:00, so midnight of that day still has the winter offset of one hour.
    QTest::newRow("local midnight of the change day") << "2024-03-31" << "2024-03-30 23:00:00.000000 local";

    QTest::newRow("german date") << "01.03.2024" << "-";
    // The whole text must match the grammar. Blanks or a newline at either end are not trimmed, so
    // a caller with padded text has to trim it first.
    QTest::newRow("leading blank") << " 2024-03-01" << "-";
    QTest::newRow("trailing blank") << "2024-03-01 " << "-";
    QTest::newRow("trailing newline") << "2024-03-01\n" << "-";
    QTest::newRow("month 13") << "2024-13-01" << "-";
    QTest::newRow("day 32") << "2024-01-32" << "-";
    // Days are checked against the real length of the month, leap years included, and are not
    // carried over into March.
    QTest::newRow("february 30") << "2024-02-30" << "-";
    QTest::newRow("no leap day in 2023") << "2023-02-29" << "-";
    QTest::newRow("hour 25") << "2024-03-01T25:00:00" << "-";
    QTest::newRow("minute 60") << "2024-03-01T08:60:00" << "-";
    QTest::newRow("offset hour 24") << "2024-03-01T08:00:00+24:00" << "-";
    // Just one character may separate date and time.
    QTest::newRow("two blanks as separator") << "2024-03-01  08:30" << "-";
    // A fraction is accepted only after seconds, so it is not read as a part of a minute.
    QTest::newRow("fraction without seconds") << "2024-03-01T08:30.5" << "-";
    QTest::newRow("three-digit year") << "202-03-01" << "-";
    QTest::newRow("seven-digit year") << "2024000-03-01" << "-";
    QTest::newRow("single-digit month") << "2024-3-01" << "-";
    QTest::newRow("empty") << "" << "-";
    QTest::newRow("words") << "yesterday" << "-";
}

void TestJsonReaders::timestampGrammar()
{
    QFETCH(QString, text);
    const auto timestamp = mervane_shared::parseTimestamp(text);
    QString actual = QStringLiteral("-");
    if (timestamp) {
        QVERIFY(timestamp->isValid());
        // Moving to UTC lets one column state the instant for local and offset input alike; isUtc
        // is reported separately because the conversion hides which kind it was.
        const QDateTime utc = timestamp->dateTime().toUTC();
        // formatDate writes years beyond four digits with a sign and six digits. The first pattern
        // turns "+012024" into "12024", and the one after it turns "-002024" into "-2024", so that
        // the table can hold the plain year. Four-digit years match neither pattern.
        actual = QStringLiteral("%1 %2.%3 %4")
                     .arg(formatDate(utc.date()).remove(QRegularExpression(QStringLiteral("^\\+0*"))),
                          utc.time().toString(QStringLiteral("HH:mm:ss")))
                     .arg(timestamp->microsecond(), 6, 10, QLatin1Char('0'))
                     .arg(timestamp->isUtc() ? QStringLiteral("utc") : QStringLiteral("local"));
        actual.replace(QRegularExpression(QStringLiteral("^-0+")), QStringLiteral("-"));
    }
    QTEST(actual, "expected");
}

void TestJsonReaders::datesCutFromTimestamps_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("readDate");
    QTest::addColumn<QString>("readDateOrEpoch"); // "fails" when it throws

    // readDateOrEpoch falls back to 1970-01-01 for none and for blank text only. Other text that
    // holds no date makes it throw, while readDate gives none in all these cases.
    QTest::newRow("none") << Json() << "-" << "1970-01-01";
    QTest::newRow("blanks") << Json("   ") << "-" << "1970-01-01";
    QTest::newRow("date") << Json("2024-03-05") << "2024-03-05" << "2024-03-05";
    // The date is taken in the timestamp's own zone: 23:30 UTC is already 2 March in Berlin, but
    // the result stays 1 March.
    QTest::newRow("late utc stays on its day") << Json("2024-03-01T23:30:00Z") << "2024-03-01" << "2024-03-01";
    // The offset is applied before the date is cut, so the day is the UTC day and not the one
    // written in the text.
    QTest::newRow("offset gives the utc day") << Json("2024-03-01T01:00:00+02:00") << "2024-02-29" << "2024-02-29";
    QTest::newRow("local late evening") << Json("2024-03-01T23:30:00") << "2024-03-01" << "2024-03-01";
    QTest::newRow("padded date is trimmed only by the epoch reader") << Json(" 2024-03-05 ") << "-" << "2024-03-05";
    QTest::newRow("no date") << Json("soon") << "-" << "fails";
    // A number is read through its text form, and "20240305" is a valid date without dashes.
    QTest::newRow("number") << Json(20240305) << "2024-03-05" << "2024-03-05";
}

void TestJsonReaders::datesCutFromTimestamps()
{
    QFETCH(Json, value);
    QTEST(shown(mervane_shared::readDate(value)), "readDate");
    QString epoch;
    try {
        epoch = formatDate(mervane_shared::readDateOrEpoch(value));
    } catch (const ReadError &) {
        epoch = QStringLiteral("fails");
    }
    QTEST(epoch, "readDateOrEpoch");

    // An invalid date stands in for none. If a timestamp can be read but no date, the last
    // comparison fails instead of being skipped.
    const QDate date = mervane_shared::readDate(value).value_or(QDate());
    const auto timestamp = readTimestamp(value);
    QCOMPARE(readDateOrToday(value), timestamp ? timestamp->date() : QDate::currentDate());
    if (timestamp)
        QCOMPARE(timestamp->date(), date);
}

// Each row names a reader, gives it one value and states whether it must throw. The names are
// looked up in the map of the test below, so a new reader has to be added in both places.
void TestJsonReaders::strictReadersFailOnWrongKind_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<Json>("value");
    QTest::addColumn<bool>("fails");

    QTest::newRow("strictText text") << "strictText" << Json("a") << false;
    QTest::newRow("strictText none") << "strictText" << Json() << true;
    QTest::newRow("strictText number") << "strictText" << Json(5) << true;
    QTest::newRow("strictTextOrNull none") << "strictTextOrNull" << Json() << false;
    QTest::newRow("strictTextOrNull number") << "strictTextOrNull" << Json(5) << true;
    QTest::newRow("strictIntOrNull integer") << "strictIntOrNull" << Json(5) << false;
    // Strict readers go by the JSON kind, not the value: 5.0 is whole but is not an integer, and
    // "5" is text. An unsigned number beyond int64 fails too.
    QTest::newRow("strictIntOrNull decimal") << "strictIntOrNull" << Json(5.0) << true;
    QTest::newRow("strictIntOrNull text") << "strictIntOrNull" << Json("5") << true;
    QTest::newRow("strictIntOrNull unsigned beyond") << "strictIntOrNull" << parsed("18446744073709551615") << true;
    QTest::newRow("strictNum decimal") << "strictNum" << Json(5.5) << false;
    QTest::newRow("strictNum none") << "strictNum" << Json() << true;
    QTest::newRow("strictNum text") << "strictNum" << Json("5") << true;
    QTest::newRow("strictNumOrNull none") << "strictNumOrNull" << Json() << false;
    QTest::newRow("strictNumOrNull flag") << "strictNumOrNull" << Json(true) << true;
    QTest::newRow("strictBoolOrNull flag") << "strictBoolOrNull" << Json(false) << false;
    QTest::newRow("strictBoolOrNull text") << "strictBoolOrNull" << Json("true") << true;
    QTest::newRow("strictTimestamp text") << "strictTimestamp" << Json("2024-03-01") << false;
    QTest::newRow("strictTimestamp number") << "strictTimestamp" << Json(20240301) << true;
    QTest::newRow("strictTimestamp bad") << "strictTimestamp" << Json("2024-13-01") << true;
    QTest::newRow("strictTimestampOrNull none") << "strictTimestampOrNull" << Json() << false;
    QTest::newRow("strictTimestampOrNull bad") << "strictTimestampOrNull" << Json("x") << true;
    QTest::newRow("strictTimestampOrNowUtc none") << "strictTimestampOrNowUtc" << Json() << false;
    // Unlike strictTimestamp, this reader does not throw on a number. Text that is no timestamp
    // still fails, so the current time does not hide it.
    QTest::newRow("strictTimestampOrNowUtc number") << "strictTimestampOrNowUtc" << Json(20240301) << false;
    QTest::newRow("strictTimestampOrNowUtc bad") << "strictTimestampOrNowUtc" << Json("x") << true;
    QTest::newRow("strictDate none") << "strictDate" << Json() << true;
    QTest::newRow("strictDate date") << "strictDate" << Json("2024-03-01") << false;
    QTest::newRow("readDateOrEpoch bad") << "readDateOrEpoch" << Json("x") << true;
}

void TestJsonReaders::strictReadersFailOnWrongKind()
{
    QFETCH(QString, reader);
    QFETCH(Json, value);
    QFETCH(bool, fails);
    // The lambdas discard the results, since only throwing matters here. They capture the row's
    // value by reference and run within this function, while it is still alive.
    const QHash<QString, std::function<void()>> readers{
        {"strictText", [&] { strictText(value); }},
        {"strictTextOrNull", [&] { strictTextOrNull(value); }},
        {"strictIntOrNull", [&] { strictIntOrNull(value); }},
        {"strictNum", [&] { strictNum(value); }},
        {"strictNumOrNull", [&] { strictNumOrNull(value); }},
        {"strictBoolOrNull", [&] { strictBoolOrNull(value); }},
        {"strictTimestamp", [&] { strictTimestamp(value); }},
        {"strictTimestampOrNull", [&] { strictTimestampOrNull(value); }},
        {"strictTimestampOrNowUtc", [&] { strictTimestampOrNowUtc(value); }},
        {"strictDate", [&] { strictDate(value); }},
        {"readDateOrEpoch", [&] { readDateOrEpoch(value); }},
    };
    // Looking up an unknown name would yield an empty std::function, and calling that throws as
    // well. Without this check a misspelt name could pass in a row that expects a failure.
    QVERIFY(readers.contains(reader));
    QString error;
    // readStrictly turns a throw into an empty optional and puts the message into error. The
    // lambda returns true only so that there is a result to hold on success.
    const auto result = readStrictly([&] { readers[reader](); return true; }, &error);
    QCOMPARE(!result.has_value(), fails);
    // The message must be set exactly when the read fails: a failure without text is as wrong as a
    // success that leaves some behind.
    QCOMPARE(error.isEmpty(), !fails);
}

void TestJsonReaders::lenientReadersNeverThrow_data()
{
    QTest::addColumn<Json>("value");
    QTest::newRow("null") << Json();
    // Discarded is the kind nlohmann's parser returns for bad input when its exceptions are off.
    // It is not null, so a check for null alone would not catch it.
    QTest::newRow("discarded") << Json(Json::value_t::discarded);
    QTest::newRow("nested") << parsed(R"({"a": [1, {"b": null}], "c": "}{"})");
    QTest::newRow("list of odds") << parsed(R"([null, true, 1.5, [], {}])");
    QTest::newRow("broken json text") << Json(R"({"a": )");
    // This value, the infinity and 1.7e308 are decimals that no int64 can hold, so readInt has to
    // check the range before it converts.
    QTest::newRow("nan") << Json(std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("infinity") << Json(-std::numeric_limits<double>::infinity());
    QTest::newRow("huge decimal") << Json(1.7e308);
    // The explicit length takes exactly three characters, and the text is not valid JSON.
    QTest::newRow("control characters") << Json(std::string("\x01\t\n", 3));
    QTest::newRow("lone braces") << Json("{");
}

void TestJsonReaders::lenientReadersNeverThrow()
{
    QFETCH(Json, value);
    // One try block covers all the lenient readers, so a failure names the exception but not the
    // reader that threw it. The casts to void mark the results as dropped on purpose.
    try {
        (void)readText(value), (void)readNonBlankText(value), (void)readTrimmedText(value);
        (void)readInt(value), (void)readWholeInt(value), (void)readDouble(value), (void)readNum(value);
        (void)isTrueOrOne(value), (void)readFlagOrNull(value), (void)readLooseFlag(value);
        (void)readFlagDefaultTrue(value), (void)isTrueOrTrueText(value);
        (void)readTimestamp(value), (void)readTimestampOrNow(value), (void)readDate(value);
        (void)readDateOrToday(value), (void)readObject(value), (void)readIdList(value);
        (void)numToDouble(value);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    // Beyond not throwing, these two must always give something usable: an object, possibly empty,
    // and a valid timestamp, even when the value has nothing to offer.
    QVERIFY(readObject(value).is_object());
    QVERIFY(readTimestampOrNow(value).isValid());
}

void TestJsonReaders::idListShapes_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QStringList>("expected");

    // Items are trimmed, then empty and null ones are dropped, so four items leave "a" and "b".
    QTest::newRow("list with blanks, empty and null") << parsed(R"([" a ", "b ", "", null])") << QStringList{"a", "b"};
    QTest::newRow("list of numbers") << parsed("[1, 2.5]") << QStringList{"1", "2.5"};
    // The second accepted shape is text in braces, split at commas. Quotes and blanks around an
    // item are removed, and the empty piece after the last comma is dropped.
    QTest::newRow("braces with quotes") << Json(R"({a, "b" ,})") << QStringList{"a", "b"};
    QTest::newRow("braces padded") << Json(R"(  {"x"}  )") << QStringList{"x"};
    QTest::newRow("empty braces") << Json("{}") << QStringList{};
    // Without braces a text is not taken as a list at all, not even as a list of one id.
    QTest::newRow("no braces") << Json("a,b") << QStringList{};
    QTest::newRow("single id") << Json("a") << QStringList{};
    QTest::newRow("empty text") << Json("") << QStringList{};
    QTest::newRow("null") << Json() << QStringList{};
    QTest::newRow("number") << Json(5) << QStringList{};
}

void TestJsonReaders::idListShapes()
{
    QFETCH(Json, value);
    QTEST(mervane_shared::readIdList(value), "expected");
}

void TestJsonReaders::objectFromValueOrText_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("object") << parsed(R"({"b": 1, "a": 2})") << R"({"b":1,"a":2})";
    // Text is parsed when it holds an object; blanks around it are allowed, and the order of its
    // members is kept.
    QTest::newRow("object text") << Json(R"( {"b": [1], "a": null} )") << R"({"b":[1],"a":null})";
    // Valid JSON that is not an object gives an empty object, just like text that cannot be
    // parsed.
    QTest::newRow("list text") << Json("[1, 2]") << "{}";
    QTest::newRow("no json") << Json("{oops") << "{}";
    // The whole text has to be JSON. An object followed by anything but blanks is refused as a
    // whole, not read up to the closing brace.
    QTest::newRow("trailing garbage") << Json(R"({"a": 1} x)") << "{}";
    QTest::newRow("blank text") << Json("  ") << "{}";
    QTest::newRow("list") << parsed("[1]") << "{}";
    QTest::newRow("null") << Json() << "{}";
}

void TestJsonReaders::objectFromValueOrText()
{
    QFETCH(Json, value);
    QTEST(QString::fromStdString(mervane_shared::readObject(value).dump()), "expected");
}

void TestJsonReaders::enumTextNormalised_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << " Approved " << "approved";
    // Everything up to the last dot is dropped, and the rest is trimmed and lowered. A text ending
    // in a dot therefore leaves nothing, as the last row shows.
    QTest::newRow("qualified") << "VacationRequestStatus.Approved" << "approved";
    QTest::newRow("several dots") << "a.b.C" << "c";
    QTest::newRow("trailing dot") << "pending." << "";
}

void TestJsonReaders::enumTextNormalised()
{
    QFETCH(QString, text);
    QTEST(mervane_shared::normalizeEnumText(text), "expected");
}

void TestJsonReaders::timestampWriter_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("extraMicros");
    QTest::addColumn<bool>("utc");
    QTest::addColumn<QString>("expected");

    const QDate march1(2024, 3, 1);
    // Local time is written without a suffix and UTC with "Z". That suffix alone lets
    // parseTimestamp restore the right kind.
    QTest::newRow("local") << march1 << QTime(8, 30) << 0 << false << "2024-03-01T08:30:00.000";
    QTest::newRow("utc") << march1 << QTime(8, 30) << 0 << true << "2024-03-01T08:30:00.000Z";
    // Three fraction digits are the minimum, and six are used when there are microseconds below
    // the millisecond. In the next row 120 ms and 340 microseconds join to .120340.
    QTest::newRow("five microseconds") << march1 << QTime(8, 30) << 5 << true << "2024-03-01T08:30:00.000005Z";
    QTest::newRow("milliseconds and micros") << march1 << QTime(8, 30, 1, 120) << 340 << false << "2024-03-01T08:30:01.120340";
    QTest::newRow("year padded") << QDate(812, 1, 2) << QTime(0, 0) << 0 << true << "0812-01-02T00:00:00.000Z";
    QTest::newRow("six-digit year") << QDate(12024, 3, 1) << QTime(0, 0) << 0 << true << "+012024-03-01T00:00:00.000Z";
    // QDate has no year 0 and goes from -1 straight to 1, while the written form does have one.
    // Years before 1 therefore shift by one: -1 is written 0000 and -2025 is written -002024.
    QTest::newRow("year zero") << QDate(-1, 1, 1) << QTime(0, 0) << 0 << true << "0000-01-01T00:00:00.000Z";
    QTest::newRow("negative year") << QDate(-2025, 1, 1) << QTime(0, 0) << 0 << true << "-002024-01-01T00:00:00.000Z";
}

void TestJsonReaders::timestampWriter()
{
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(int, extraMicros);
    QFETCH(bool, utc);
    // QTime stops at milliseconds, so the microseconds below them are passed separately.
    const Timestamp timestamp = utc ? Timestamp::fromUtc(date, time, extraMicros)
                                    : Timestamp::fromLocal(date, time, extraMicros);
    QTEST(mervane_shared::formatTimestamp(timestamp), "expected");
    // Parsing the written text must give back an equal timestamp. An empty result would not
    // compare equal, so a text that cannot be read fails here too.
    QCOMPARE(mervane_shared::parseTimestamp(mervane_shared::formatTimestamp(timestamp)), timestamp);
}

void TestJsonReaders::formatDateAndMidnight()
{
    QCOMPARE(formatDate(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    // An invalid date or timestamp is written as empty text rather than as a made-up date.
    QCOMPARE(formatDate(QDate()), QString());
    QCOMPARE(mervane_shared::formatTimestamp(Timestamp()), QString());
    QCOMPARE(formatLocalMidnight(QDate(2024, 3, 31)), QStringLiteral("2024-03-31T00:00:00.000"));
    // The written midnight has no "Z" and is read as local time. The clocks change only later that
    // day, so the offset is one hour and the instant is 23:00 UTC on the day before.
    QCOMPARE(mervane_shared::parseTimestamp(formatLocalMidnight(QDate(2024, 3, 31)))->toUtc().dateTime(),
             QDateTime(QDate(2024, 3, 30), QTime(23, 0), Qt::UTC));
}

void TestJsonReaders::timestampRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    // The original offset is not kept: 01:00:00.5 at +02:00 is written as the same instant in UTC.
    QTest::newRow("offset") << "2024-03-01T01:00:00.5+02:00" << "2024-02-29T23:00:00.500Z";
    // This time falls in the repeated hour, so the trip through UTC in the test has to come back
    // to the same one of the two passes.
    QTest::newRow("micros local") << "2024-10-27 02:30:00.000007" << "2024-10-27T02:30:00.000007";
    QTest::newRow("compact") << "20240301T0830Z" << "2024-03-01T08:30:00.000Z";
}

void TestJsonReaders::timestampRoundTrip()
{
    QFETCH(QString, text);
    const auto timestamp = mervane_shared::parseTimestamp(text);
    // The optional is dereferenced below, so an unreadable row has to stop the test here.
    QVERIFY(timestamp);
    QTEST(mervane_shared::formatTimestamp(*timestamp), "written");
    const auto again = mervane_shared::parseTimestamp(mervane_shared::formatTimestamp(*timestamp));
    QVERIFY(again);
    QCOMPARE(*again, *timestamp);
    // Going to UTC and back must not move the local time, neither by the zone offset nor by losing
    // microseconds.
    QCOMPARE(again->toUtc().toLocal(), timestamp->toLocal());
}

// The class is declared in a .cpp file, so the moc output for Q_OBJECT has to be included here,
// after the class; without it the program does not link.
QTEST_MAIN(TestJsonReaders)
#include "tst_json_readers.moc"
