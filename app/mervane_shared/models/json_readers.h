#pragma once

// Lenient readers of decoded JSON values and the date writers the records use.
//
// "None" is an absent key or JSON null; the two are not told apart unless a record asks
// (`hasKey`). Lenient readers never fail. The strict readers throw `ReadError`, which a
// record's `fromJson` turns into an empty optional (see `readStrictly`).

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace mervane_shared {

/// Raised by the strict readers; makes the whole record read fail.
class ReadError : public std::runtime_error {
public:
    explicit ReadError(const std::string &what) : std::runtime_error(what) {}
};

// --- key lookup -------------------------------------------------------------------------------

/// The value under `key`, or JSON null when `object` is no object or lacks the key.
const Json &field(const Json &object, std::string_view key);
/// The value under `key`; when that is none, the value under `alternate`.
const Json &field(const Json &object, std::string_view key, std::string_view alternate);
/// True when the key is present, even with a null value.
bool hasKey(const Json &object, std::string_view key);
/// True for an absent value (discarded) or JSON null.
bool isNone(const Json &value);

// --- text form --------------------------------------------------------------------------------

/// Text form of any value: a text is itself, numbers in their shortest round-trip form (a
/// decimal keeps ".0" when integral, exponent notation outside 1e-6..1e21), "true"/"false";
/// none gives the empty text; lists and objects give their compact JSON.
QString textForm(const Json &value);

// --- text readers -----------------------------------------------------------------------------

std::optional<QString> readText(const Json &value);
QString readTextOr(const Json &value, const QString &fallback = {});
std::optional<QString> readNonEmptyText(const Json &value);
std::optional<QString> readNonBlankText(const Json &value);
std::optional<QString> readTrimmedText(const Json &value);
QString readTrimmedTextOr(const Json &value, const QString &fallback = {});
QString strictText(const Json &value);
std::optional<QString> strictTextOrNull(const Json &value);

// --- integer readers --------------------------------------------------------------------------

std::optional<qint64> readInt(const Json &value);
qint64 readIntOr(const Json &value, qint64 fallback);
std::optional<qint64> readWholeInt(const Json &value);
qint64 readWholeIntOr(const Json &value, qint64 fallback);
std::optional<qint64> strictIntOrNull(const Json &value);

/// Integer text: optional sign and decimal digits within signed 64 bits, blanks around ignored.
std::optional<qint64> parseIntegerText(const QString &text);
/// Decimal text: optional sign, digits with optional "." fraction (".5", "5." accepted),
/// optional exponent; blanks around ignored; no decimal comma.
std::optional<double> parseDecimalText(const QString &text);

// --- decimal and kind-keeping number readers --------------------------------------------------

std::optional<double> readDouble(const Json &value);
double readDoubleOr(const Json &value, double fallback);
/// A JSON number (integer or decimal, kind kept), or none.
std::optional<Json> readNum(const Json &value);
/// `readNum` with a fallback; pass `Json(0)` for the integer 0.
Json readNumOr(const Json &value, const Json &fallback);
/// Must be a JSON number; throws otherwise. The number keeps its kind.
Json strictNum(const Json &value);
std::optional<Json> strictNumOrNull(const Json &value);
/// A kind-keeping number as a decimal (0 for anything that is no number).
double numToDouble(const Json &number);

// --- flag readers -----------------------------------------------------------------------------

bool isTrue(const Json &value);
std::optional<bool> isTrueOrNull(const Json &value);
bool isTrueOrNone(const Json &value);
std::optional<bool> strictBoolOrNull(const Json &value);
bool isTrueOrOne(const Json &value);
bool isTrueOrTrueText(const Json &value);
std::optional<bool> readFlagOrNull(const Json &value);
bool readFlagDefaultTrue(const Json &value);
bool readLooseFlag(const Json &value);

// --- timestamps and dates ---------------------------------------------------------------------

/// Parses the ISO-8601 grammar the backend uses (date, optional "T"/blank time, optional zone).
/// No surrounding blanks; a zone converts to UTC; out-of-range fields are rejected.
std::optional<Timestamp> parseTimestamp(const QString &text);

std::optional<Timestamp> readTimestamp(const Json &value);
Timestamp readTimestampOrNow(const Json &value);
Timestamp strictTimestamp(const Json &value);
std::optional<Timestamp> strictTimestampOrNull(const Json &value);
Timestamp strictTimestampOrNowUtc(const Json &value);
std::optional<QDate> readDate(const Json &value);
QDate readDateOrToday(const Json &value);
QDate readDateOrEpoch(const Json &value);
QDate strictDate(const Json &value);

// --- other readers ----------------------------------------------------------------------------

/// An object, or a non-blank text that decodes to an object; anything else gives `{}`.
Json readObject(const Json &value);
QStringList readIdList(const Json &value);
/// Trimmed, lower-cased, and only the part after the last "." when there is one.
QString normalizeEnumText(const QString &text);

// --- writers ----------------------------------------------------------------------------------

/// "YYYY-MM-DD" from the date's own fields.
QString formatDate(const QDate &date);
/// "YYYY-MM-DDTHH:MM:SS.mmm[uuu][Z]": microseconds only when not zero, "Z" only for UTC.
QString formatTimestamp(const Timestamp &timestamp);
/// The full local timestamp of the date's midnight, as `formatTimestamp` writes it.
QString formatLocalMidnight(const QDate &date);

// --- helpers for records ----------------------------------------------------------------------

/// Runs a parse that may meet a strict reader; a `ReadError` gives an empty optional and,
/// when `error` is given, its text.
template <typename F>
auto readStrictly(F &&parse, QString *error = nullptr) -> std::optional<decltype(parse())>
{
    try {
        return parse();
    } catch (const ReadError &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return std::nullopt;
    } catch (const Json::exception &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}

/// Writes `value` under `key` only when it has one.
template <typename T, typename Conv>
void putIfSet(Json &out, const char *key, const std::optional<T> &value, Conv &&convert)
{
    if (value)
        out[key] = convert(*value);
}
inline void putIfSet(Json &out, const char *key, const std::optional<QString> &value)
{
    if (value)
        out[key] = value->toStdString();
}

/// A QString as a JSON text.
inline Json jsonText(const QString &text) { return Json(text.toStdString()); }
/// Writers for `putIfSet`: one value as the JSON the records send.
inline Json jsonInteger(qint64 value) { return Json(value); }
inline Json jsonDecimal(double value) { return Json(value); }
inline Json jsonDate(const QDate &date) { return jsonText(formatDate(date)); }
inline Json jsonLocalMidnight(const QDate &date) { return jsonText(formatLocalMidnight(date)); }
inline Json jsonTimestamp(const Timestamp &at) { return jsonText(formatTimestamp(at)); }
/// A JSON text as QString (empty for anything that is no text).
inline QString qtext(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get_ref<const std::string &>()) : QString();
}

} // namespace mervane_shared
