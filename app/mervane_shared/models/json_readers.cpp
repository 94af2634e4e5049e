/*
 * Converts loosely typed JSON values into Qt and C++ types, and dates and timestamps back into
 * text. Lookups yield a shared null for anything absent, so readers can be applied straight to a
 * lookup. Most readers first bring the value into one text form and then parse that with a common
 * integer, decimal or timestamp parser, which is why numbers sent as text are often accepted.
 * Lenient readers answer bad input with an empty optional or a fallback, while the strict ones
 * throw ReadError. Changing the text form or a parser therefore changes many readers at once.
 */
#include "mervane_shared/models/json_readers.h"

#include "mervane_shared/json_text.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace mervane_shared {

namespace {

// One static null, so that field can return a reference that stays valid after the call.
const Json &noneValue()
{
    static const Json none;
    return none;
}

QString fromUtf8(const std::string &text) { return QString::fromStdString(text); }

// Compares with ASCII digits on purpose: QChar::isDigit also accepts digits of other scripts,
// which the later conversion to std::string and from_chars could not read.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

/// Shortest round-trip digits of a finite, non-zero magnitude and its decimal exponent
/// (value = d.ddd × 10^exponent).
void shortestDigits(double magnitude, std::string &digits, int &exponent)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const auto e = text.find('e');
    digits.clear();
    // Drops the point, so 1234.5, printed as 1.2345e+03, gives the digits 12345 and the exponent
    // 3.
    for (char c : text.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    exponent = 0;
    // from_chars accepts a leading minus but no plus, so a plus is stepped over and a minus is
    // left in place.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
}

// Writes a double with the fewest digits that read back to the same value. Whole numbers keep a
// ".0", so 12.0 never looks like the integer 12; readers that compare or parse this text depend on
// the difference.
std::string decimalText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";

    std::string digits;
    int exponent = 0;
    shortestDigits(std::fabs(value), digits, exponent);
    std::string out = value < 0 ? "-" : "";
    // Plain notation covers exponents -6 to 20. Outside that the result is scientific: 1e21 gives
    // "1e+21" and 0.00000015 gives "1.5e-7".
    if (exponent >= -6 && exponent < 21) {
        if (exponent < 0) {
            out += "0.";
            // For 0.00012 the digits are 12 and the exponent is -4, so three zeros go in after the
            // point.
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else if (static_cast<int>(digits.size()) <= exponent + 1) {
            out += digits;
            // Fills up to the units place: 1500 has the digits 15 and exponent 3, so two zeros are
            // added and the text is "1500.0".
            out.append(static_cast<std::size_t>(exponent + 1) - digits.size(), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(exponent + 1));
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(exponent));
    return out;
}

std::optional<qint64> truncatedInt(double value)
{
    // 2^63 is exactly representable; anything at or beyond it has no 64-bit integer.
    constexpr double limit = 9223372036854775808.0;
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined behaviour. The lower bound is inclusive, as -2^63 itself fits.
    if (!std::isfinite(value) || value >= limit || value < -limit)
        return std::nullopt;
    // Cuts toward zero: 2.7 becomes 2 and -2.7 becomes -2.
    return static_cast<qint64>(value);
}

// Expects a value already known to be an integer. The JSON library stores integers as signed or
// unsigned, and an unsigned one above the signed maximum would turn negative if fetched directly,
// so it is reported as empty.
std::optional<qint64> jsonInteger(const Json &value)
{
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    return value.get<qint64>();
}

QString lowerTextForm(const Json &value) { return textForm(value).toLower(); }

// ISO-8601 years have a year 0; QDate goes from -1 straight to 1.
int toQDateYear(int isoYear) { return isoYear <= 0 ? isoYear - 1 : isoYear; }
int toIsoYear(int qdateYear) { return qdateYear < 0 ? qdateYear + 1 : qdateYear; }

/// Years 0..9999 as four digits; others with a sign and six digits, so that the text still
/// sorts and reads back through the six-digit year grammar.
QString yearText(int qdateYear)
{
    const int year = toIsoYear(qdateYear);
    if (year >= 0 && year <= 9999)
        return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    // The sign is written apart from the padded absolute value, so the zeros follow it: QDate year
    // -5 is ISO year -4 and gives "-000004".
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        + QStringLiteral("%1").arg(std::abs(year), 6, 10, QLatin1Char('0'));
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Never returns, which callers rely on: they dereference an optional right after the check that
// calls this.
[[noreturn]] void fail(const char *message) { throw ReadError(message); }

} // namespace

// --- key lookup -------------------------------------------------------------------------------

const Json &field(const Json &object, std::string_view key)
{
    // A value that is no object acts like one without the key, so nested lookups can be chained
    // without checks between them.
    if (!object.is_object())
        return noneValue();
    const auto it = object.find(std::string(key));
    // Returns a reference into the object, not a copy. The object has to outlive it, so do not
    // keep the result of a lookup on a temporary.
    return it == object.end() ? noneValue() : *it;
}

const Json &field(const Json &object, std::string_view key, std::string_view alternate)
{
    const Json &first = field(object, key);
    // The alternate key is also used when the first key is present but null.
    return isNone(first) ? field(object, alternate) : first;
}

bool hasKey(const Json &object, std::string_view key)
{
    // Looks at presence alone: a key holding null counts as present, unlike a test with isNone.
    return object.is_object() && object.find(std::string(key)) != object.end();
}

// A discarded value is what the JSON library yields for a failed parse without exceptions; it is
// treated like null.
bool isNone(const Json &value) { return value.is_null() || value.is_discarded(); }

// --- text form --------------------------------------------------------------------------------

QString textForm(const Json &value)
{
    // Never fails for lack of a text form: null, discarded and binary values give an empty string,
    // which several readers use in place of a null check. Arrays and objects give their JSON text.
    switch (value.type()) {
    case Json::value_t::string:
        return fromUtf8(value.get_ref<const std::string &>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return QString::fromStdString(decimalText(value.get<double>()));
    case Json::value_t::array:
    case Json::value_t::object:
        return fromUtf8(value.dump());
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:
        break;
    }
    return {};
}

// --- text readers -----------------------------------------------------------------------------

std::optional<QString> readText(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    return textForm(value);
}

QString readTextOr(const Json &value, const QString &fallback)
{
    return readText(value).value_or(fallback);
}

std::optional<QString> readNonEmptyText(const Json &value)
{
    auto text = readText(value);
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> readNonBlankText(const Json &value)
{
    auto text = readText(value);
    // Trimming serves the test alone; the text is returned with its outer spaces.
    if (text && text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> readTrimmedText(const Json &value)
{
    const QString text = textForm(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString readTrimmedTextOr(const Json &value, const QString &fallback)
{
    // Blank text gives an empty string, not the fallback, which is for null or missing values.
    return isNone(value) ? fallback : textForm(value).trimmed();
}

QString strictText(const Json &value)
{
    if (!value.is_string())
        fail("expected a text");
    return textForm(value);
}

std::optional<QString> strictTextOrNull(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    return strictText(value);
}

// --- integer readers --------------------------------------------------------------------------

std::optional<qint64> parseIntegerText(const QString &text)
{
    const QString t = text.trimmed();
    // Skips one sign. If nothing follows, the text was empty or a lone sign and is refused, so the
    // access to t[0] below is valid.
    qsizetype i = (t.startsWith(u'+') || t.startsWith(u'-')) ? 1 : 0;
    if (i == t.size())
        return std::nullopt;
    for (qsizetype k = i; k < t.size(); ++k)
        if (!isAsciiDigit(t[k]))
            return std::nullopt;
    bool ok = false;
    // toLongLong does not take "+"; the digits are already checked, so only the range is left.
    const qint64 n = (t[0] == u'+' ? t.mid(1) : t).toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<qint64> readInt(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    if (value.is_number_integer())
        return jsonInteger(value);
    // A JSON number 3.9 reads as 3, but the text "3.9" goes to the integer parser and gives
    // nothing.
    if (value.is_number_float())
        return truncatedInt(value.get<double>());
    return parseIntegerText(textForm(value));
}

qint64 readIntOr(const Json &value, qint64 fallback) { return readInt(value).value_or(fallback); }

std::optional<qint64> readWholeInt(const Json &value)
{
    // Refuses every floating-point number, even 3.0, where readInt would cut it to an integer.
    if (isNone(value) || value.is_number_float())
        return std::nullopt;
    if (value.is_number_integer())
        return jsonInteger(value);
    return parseIntegerText(textForm(value));
}

qint64 readWholeIntOr(const Json &value, qint64 fallback)
{
    return readWholeInt(value).value_or(fallback);
}

std::optional<qint64> strictIntOrNull(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    if (!value.is_number_integer())
        fail("expected an integer");
    const auto n = jsonInteger(value);
    if (!n)
        fail("integer out of the 64-bit range");
    return n;
}

// --- decimal and kind-keeping number readers --------------------------------------------------

namespace {

// The value of an exponent's digits, leading zeros ignored. Past any length a text can have it
// saturates, which keeps what matters: the sign of the value's magnitude.
long long saturatedExponent(std::string_view exponent)
{
    constexpr long long kSaturated = 1'000'000'000'000'000LL;
    bool negative = false;
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
        negative = exponent.front() == '-';
        exponent.remove_prefix(1);
    }
    long long value = 0;
    // Capping at each step keeps the product far inside long long, however many digits the
    // exponent has.
    for (const char digit : exponent)
        value = std::min(value * 10 + (digit - '0'), kSaturated);
    return negative ? -value : value;
}

// The power of ten of a well-formed unsigned decimal text's first significant digit (0 for 1.5,
// -1 for 0.5, 399 for 1e399); 0 for a zero. Out of range, its sign tells an overflow from an
// underflow.
long long leadingPowerOfTen(std::string_view body)
{
    const auto e = body.find_first_of("eE");
    const std::string_view mantissa = body.substr(0, e);
    const auto first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return 0;
    // Without a point, the end of the mantissa takes its place, so 150 is handled like "150.".
    const auto point = std::min(mantissa.find('.'), mantissa.size());
    const auto position = static_cast<long long>(point) - static_cast<long long>(first);
    const long long exponent = e == std::string_view::npos ? 0 : saturatedExponent(body.substr(e + 1));
    // Digits before the point need one less: in 150 the point is at 3 and the first digit at 0,
    // giving 2. In 0.005 they are at 1 and 4, giving -3.
    return (first < point ? position - 1 : position) + exponent;
}

} // namespace

// Checks the grammar by hand before converting, since from_chars would also take words such as
// "inf" and "nan" and would stop quietly at trailing text. A comma is not a decimal point here:
// "1,5" gives nothing.
std::optional<double> parseDecimalText(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const auto digitsFrom = [&](qsizetype from) {
        qsizetype k = from;
        while (k < t.size() && isAsciiDigit(t[k]))
            ++k;
        return k - from;
    };
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    const qsizetype start = i;
    const qsizetype intDigits = digitsFrom(i);
    i += intDigits;
    qsizetype fracDigits = 0;
    if (i < t.size() && t[i] == u'.') {
        fracDigits = digitsFrom(++i);
        i += fracDigits;
    }
    // Digits on one side of the point are enough, so "5." and ".5" pass while "." does not.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        const qsizetype expDigits = digitsFrom(i);
        if (expDigits == 0)
            return std::nullopt;
        i += expDigits;
    }
    if (i != t.size())
        return std::nullopt;

    // The text is plain ASCII now; from_chars is locale independent and exact.
    const std::string body = t.mid(start).toStdString();
    double result = 0;
    const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), result);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; an overflow has no finite value and so is no number.
        if (leadingPowerOfTen(body) >= 0)
            return std::nullopt;
        result = 0;
    } else if (ec != std::errc() || ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -result : result;
}

std::optional<double> readDouble(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    if (value.is_number())
        return value.get<double>();
    return parseDecimalText(textForm(value));
}

double readDoubleOr(const Json &value, double fallback) { return readDouble(value).value_or(fallback); }

std::optional<Json> readNum(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    if (value.is_number())
        return value;
    const QString text = textForm(value);
    // Integers are tried first because the decimal parser would accept them too and lose the kind:
    // "3" stays an integer and "3.0" becomes a float. Whole numbers beyond 64 bits fall through to
    // a double.
    if (const auto n = parseIntegerText(text))
        return Json(*n);
    if (const auto d = parseDecimalText(text))
        return Json(*d);
    return std::nullopt;
}

Json readNumOr(const Json &value, const Json &fallback) { return readNum(value).value_or(fallback); }

Json strictNum(const Json &value)
{
    if (!value.is_number())
        fail("expected a number");
    return value;
}

std::optional<Json> strictNumOrNull(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    return strictNum(value);
}

double numToDouble(const Json &number) { return number.is_number() ? number.get<double>() : 0.0; }

// --- flag readers -----------------------------------------------------------------------------

bool isTrue(const Json &value) { return value.is_boolean() && value.get<bool>(); }

std::optional<bool> isTrueOrNull(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    // A present value that is not the boolean true gives false, not empty; even the text "true"
    // does.
    return isTrue(value);
}

bool isTrueOrNone(const Json &value) { return isNone(value) || isTrue(value); }

std::optional<bool> strictBoolOrNull(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    if (!value.is_boolean())
        fail("expected true or false");
    return value.get<bool>();
}

// Matches the number 1 and the text "1" exactly. The float 1.0 has the text form "1.0" and so is
// false.
bool isTrueOrOne(const Json &value) { return isTrue(value) || textForm(value) == u"1"; }

bool isTrueOrTrueText(const Json &value)
{
    return isTrue(value) || textForm(value).trimmed().toLower() == u"true";
}

std::optional<bool> readFlagOrNull(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    if (value.is_boolean())
        return value.get<bool>();
    // Case is ignored but outer spaces are not, so " true" gives no answer. Numbers, including 0
    // and 1, give none either.
    const QString text = lowerTextForm(value);
    if (text == u"true")
        return true;
    if (text == u"false")
        return false;
    return std::nullopt;
}

bool readFlagDefaultTrue(const Json &value)
{
    if (isNone(value))
        return true;
    if (value.is_boolean())
        return value.get<bool>();
    // The default of true is for missing values; any unrecognised text or number counts as false.
    return lowerTextForm(value) == u"true";
}

bool readLooseFlag(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // Any number other than zero is true, including -1 and 0.5.
    if (value.is_number())
        return value.get<double>() != 0.0;
    const QString text = textForm(value).trimmed().toLower();
    return text == u"true" || text == u"t" || text == u"1" || text == u"yes" || text == u"y";
}

// --- timestamps and dates ---------------------------------------------------------------------

std::optional<Timestamp> parseTimestamp(const QString &text)
{
    // Groups 1 to 7 are year, month, day, hour, minute, second and fraction; 8 is the whole zone,
    // 9 to 11 the offset's sign, hours and minutes. Code below uses these numbers, so a new
    // capturing group shifts them. The pattern covers the entire text, and outer spaces make it
    // unreadable.
    static const QRegularExpression grammar(QRegularExpression::anchoredPattern(QStringLiteral(
        "([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
        "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
        "( ?[zZ]| ?([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?")));
    const auto match = grammar.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    // Groups that did not take part are empty and convert to 0, so a date alone means midnight.
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const int year = match.capturedView(1).toInt();
    const QDate date(toQDateYear(year), number(2), number(3));
    if (!date.isValid())
        return std::nullopt;

    int micros = 0;
    const auto fraction = match.capturedView(7);
    if (!fraction.isEmpty()) {
        // Pads or cuts the fraction to six digits: "5" becomes 500000 microseconds rather than 5,
        // and a seventh digit is dropped without rounding.
        QString six = fraction.left(6).toString();
        six.append(QString(6 - six.size(), u'0'));
        micros = six.toInt();
    }
    // QTime holds milliseconds, so the remaining 0 to 999 microseconds travel separately: 123456
    // splits into 123 and 456.
    const QTime time(number(4), number(5), number(6), micros / 1000);
    if (!time.isValid())
        return std::nullopt;

    // Without a zone the text is taken as local time.
    if (match.capturedView(8).isEmpty())
        return Timestamp::fromLocal(date, time, micros % 1000);

    int offsetSeconds = 0;
    if (!match.capturedView(9).isEmpty()) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60 * (match.capturedView(9) == u"-" ? -1 : 1);
    }
    // The offset is subtracted to reach UTC, which can change the day: 2024-03-01T00:30+02:00
    // becomes 22:30 on 2024-02-29. The original offset is not kept.
    return Timestamp(QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds), micros % 1000);
}

std::optional<Timestamp> readTimestamp(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    const QString text = textForm(value);
    if (text.isEmpty())
        return std::nullopt;
    return parseTimestamp(text);
}

Timestamp readTimestampOrNow(const Json &value)
{
    // Unreadable text also gives the current time, not just a missing value.
    if (auto timestamp = readTimestamp(value))
        return *timestamp;
    return Timestamp::currentLocal();
}

Timestamp strictTimestamp(const Json &value)
{
    if (!value.is_string())
        fail("expected a timestamp text");
    const auto timestamp = parseTimestamp(textForm(value));
    if (!timestamp)
        fail("unreadable timestamp");
    return *timestamp;
}

std::optional<Timestamp> strictTimestampOrNull(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    return strictTimestamp(value);
}

Timestamp strictTimestampOrNowUtc(const Json &value)
{
    if (isNone(value))
        return Timestamp::currentUtc();
    // Unlike strictTimestamp, this does not insist on a string: the number 20240301 has a text
    // form the parser reads as a date.
    const auto timestamp = parseTimestamp(textForm(value));
    if (!timestamp)
        fail("unreadable timestamp");
    return *timestamp;
}

std::optional<QDate> readDate(const Json &value)
{
    if (isNone(value))
        return std::nullopt;
    const QString text = textForm(value);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // The untrimmed text is parsed, so a date with outer spaces gives nothing here, whereas
    // readDateOrEpoch trims first.
    const auto timestamp = parseTimestamp(text);
    if (!timestamp)
        return std::nullopt;
    return timestamp->date();
}

QDate readDateOrToday(const Json &value)
{
    if (const auto timestamp = readTimestamp(value))
        return timestamp->date();
    return QDate::currentDate();
}

QDate readDateOrEpoch(const Json &value)
{
    const QString text = textForm(value).trimmed();
    // Missing or blank input gives the epoch day, but text that is present and unreadable throws.
    if (text.isEmpty())
        return QDate(1970, 1, 1);
    const auto timestamp = parseTimestamp(text);
    if (!timestamp)
        fail("unreadable date");
    return timestamp->date();
}

QDate strictDate(const Json &value)
{
    // Null needs no check of its own: its empty text form does not parse, so it throws as well.
    const auto timestamp = parseTimestamp(textForm(value));
    if (!timestamp)
        fail("unreadable date");
    return timestamp->date();
}

// --- other readers ----------------------------------------------------------------------------

Json readObject(const Json &value)
{
    if (value.is_object())
        return value;
    if (value.is_string()) {
        const auto &text = value.get_ref<const std::string &>();
        if (!QString::fromStdString(text).trimmed().isEmpty()) {
            Json decoded = parseJson(text);
            // Text that decodes to a list, a number or nothing usable falls through to the empty
            // object.
            if (decoded.is_object())
                return decoded;
        }
    }
    return Json::object();
}

// Takes a JSON array or a text list in braces: {"a1", b2,} gives a1 and b2. Blank entries are
// dropped and duplicates kept. Text without braces gives an empty list, even if it is a single id.
QStringList readIdList(const Json &value)
{
    QStringList ids;
    if (value.is_array()) {
        for (const Json &element : value) {
            const QString id = textForm(element).trimmed();
            if (!id.isEmpty())
                ids.append(id);
        }
        return ids;
    }
    if (isNone(value))
        return ids;
    const QString text = textForm(value).trimmed();
    if (text.size() < 2 || !text.startsWith(u'{') || !text.endsWith(u'}'))
        return ids;
    // Splits at every comma, quoted or not, so ids in this form must not contain one.
    const QStringList parts = text.mid(1, text.size() - 2).split(u',');
    for (const QString &part : parts) {
        QString id = part.trimmed();
        id.remove(u'"');
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

QString normalizeEnumText(const QString &text)
{
    QString normal = text.trimmed().toLower();
    const qsizetype dot = normal.lastIndexOf(u'.');
    // Keeps what follows the last dot, so a qualified name such as "Status.Paid" becomes "paid".
    if (dot >= 0)
        normal = normal.mid(dot + 1);
    return normal;
}

// --- writers ----------------------------------------------------------------------------------

QString formatDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    return yearText(date.year()) + u'-' + twoDigits(date.month()) + u'-' + twoDigits(date.day());
}

QString formatTimestamp(const Timestamp &timestamp)
{
    if (!timestamp.isValid())
        return {};
    const QDateTime &dt = timestamp.dateTime();
    const QTime time = dt.time();
    QString out = formatDate(dt.date()) + u'T' + twoDigits(time.hour()) + u':' + twoDigits(time.minute())
        + u':' + twoDigits(time.second()) + u'.' + QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
    // Appends the microseconds as three more digits. The padding matters: 250 ms and 5 µs must
    // read 250005, not 2505.
    if (timestamp.extraMicros() != 0)
        out += QStringLiteral("%1").arg(timestamp.extraMicros(), 3, 10, QLatin1Char('0'));
    // Local times get no zone mark, which parseTimestamp reads back as local time.
    if (timestamp.isUtc())
        out += u'Z';
    return out;
}

QString formatLocalMidnight(const QDate &date)
{
    return formatTimestamp(Timestamp::fromLocal(date));
}

} // namespace mervane_shared
