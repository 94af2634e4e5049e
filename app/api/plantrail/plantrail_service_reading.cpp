/*
 * Turns backend replies into the project module's values, and C++ values into request JSON.
 * Reading runs in two steps: bodyOf applies the call's reading mode to the status and the body,
 * then a picker such as mapsUnder, singleOf or isTrueUnder takes the wanted part out. No body
 * stands for a failed call, which the pickers pass on as an empty list, none or false. Calls that
 * read an array hand the mode to both steps, since each step decides for itself whether to raise.
 */
#include "api/plantrail/plantrail_service_reading.h"

#include "mervane_shared/models/json_readers.h"

#include <QtCore/QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace palvero::plantrail_reading {

Json text(const QString &value)
{
    return value.toStdString();
}

// Trimming only decides whether the text is blank; what goes out is untrimmed, so " a " stays " a
// " while "  " gives null.
Json textOrNullWhenBlank(const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty() ? text(*value) : Json(nullptr);
}

QString withQuery(const char *path, const QueryEncoder::Params &params)
{
    return QueryEncoder::withQuery(QString::fromLatin1(path), params);
}

// The ISO-8601 text of a date-time: without a zone for a local time, with "Z" for UTC.
QString isoText(const QDateTime &time)
{
    if (time.timeSpec() != Qt::LocalTime)
        return time.toString(Qt::ISODateWithMs);
    // The fields are zero-padded, so 9:07 ends the text as T09:07:00.000 with no offset after it.
    const QDate day = time.date();
    const QTime clock = time.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", day.year(), day.month(),
                             day.day(), clock.hour(), clock.minute(), clock.second(), clock.msec());
}

[[noreturn]] void unreadable(int status)
{
    throw PlantrailError(QStringLiteral("Unreadable server answer (HTTP %1)").arg(status));
}

// The answer's body, or none for the call's failure result.
std::optional<Json> bodyOf(const std::optional<ApiReply> &reply, Reading reading)
{
    if (!reply)
        return std::nullopt;
    // The body is parsed before the status is looked at, so a 500 whose body is no JSON object
    // raises, while a 403 with an object gives none.
    if (reading == Reading::First) {
        Json body = reply->json();
        if (!body.is_object())
            unreadable(reply->statusCode);
        if (reply->statusCode != 200)
            return std::nullopt;
        return body;
    }
    if (reply->statusCode != 200)
        return std::nullopt;
    Json body = reply->json();
    if (body.is_object())
        return body;
    // Guarded calls pass over an answer of another kind, never one that is no JSON at all.
    if (reading == Reading::Guarded && !body.is_discarded())
        return std::nullopt;
    unreadable(reply->statusCode);
}

// The array under `key`, or none for a missing key; a wrong kind raises unless guarded.
std::optional<Json> arrayUnder(std::optional<Json> &body, const char *key, Reading reading)
{
    if (!body)
        return std::nullopt;
    const auto it = body->find(key);
    // An explicit null counts as a missing key in every mode.
    if (it == body->end() || it->is_null())
        return std::nullopt;
    // The array is moved out of the caller's body, so the body must not be read under this key
    // again.
    if (it->is_array())
        return std::move(*it);
    if (reading == Reading::Guarded)
        return std::nullopt;
    throw PlantrailError(QStringLiteral("Unexpected value under \"%1\"").arg(QLatin1String(key)));
}

PlantrailMaps mapsUnder(std::optional<Json> body, const char *key, Reading reading)
{
    PlantrailMaps maps;
    auto array = arrayUnder(body, key, reading);
    if (!array)
        return maps;
    maps.reserve(qsizetype(array->size()));
    // Entries that are no objects are dropped silently: [{"id":1}, 7] gives one map, so the result
    // can be shorter than the array.
    for (Json &item : *array) {
        if (item.is_object())
            maps.append(PlantrailMap(std::move(item)));
    }
    return maps;
}

QList<PlantrailTaskSubtask> subtasksUnder(std::optional<Json> body, Reading reading)
{
    QList<PlantrailTaskSubtask> subtasks;
    auto array = arrayUnder(body, "subtasks", reading);
    if (!array)
        return subtasks;
    for (const Json &item : *array) {
        if (!item.is_object())
            continue;
        if (auto subtask = PlantrailTaskSubtask::fromJson(item))
            subtasks.append(std::move(*subtask));
    }
    return subtasks;
}

// Accepts two answer shapes, {"task": {...}} and a bare {"id": ...}. The order matters only when
// both fit: for {"id":1, "task":{"id":2}} KeyedObject gives the object with id 2, WholeAnswer the
// one with id 1. A value of another kind under the key counts as absent.
std::optional<PlantrailMap> singleOf(std::optional<Json> body, const char *key, Prefer prefer)
{
    if (!body)
        return std::nullopt;
    const auto keyed = [&]() -> std::optional<PlantrailMap> {
        const auto it = body->find(key);
        if (it != body->end() && it->is_object())
            return PlantrailMap(*it);
        return std::nullopt;
    };
    const auto whole = [&]() -> std::optional<PlantrailMap> {
        if (body->contains("id"))
            return PlantrailMap(*body);
        return std::nullopt;
    };
    if (prefer == Prefer::WholeAnswer) {
        if (auto map = whole())
            return map;
        return keyed();
    }
    if (auto map = keyed())
        return map;
    return whole();
}

// Only the object under `key`; the whole answer never stands in for it.
std::optional<PlantrailMap> objectUnder(std::optional<Json> body, const char *key)
{
    if (!body)
        return std::nullopt;
    const auto it = body->find(key);
    if (it == body->end() || !it->is_object())
        return std::nullopt;
    return PlantrailMap(std::move(*it));
}

std::optional<PlantrailTaskSubtask> subtaskOf(std::optional<Json> body)
{
    if (!body)
        return std::nullopt;
    const auto it = body->find("subtask");
    if (it == body->end() || !it->is_object())
        return std::nullopt;
    return PlantrailTaskSubtask::fromJson(*it);
}

// Only a JSON true counts; 1, "true" and a missing body give false.
bool isTrueUnder(const std::optional<Json> &body, const char *key)
{
    if (!body)
        return false;
    const auto it = body->find(key);
    return it != body->end() && it->is_boolean() && it->get<bool>();
}

namespace {

// Clamps before the cast, since converting an out-of-range double to int is undefined; 3e9 gives
// 2147483647.
int clampedInt(double value)
{
    return int(std::clamp(value, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

} // namespace

// An integer as it is, another number truncated, anything else parsed from its text.
std::optional<int> countOf(const Json &value)
{
    if (value.is_number_integer()) {
        // Unsigned values are capped as quint64, because one above the qint64 range would not
        // survive the signed read below.
        if (value.is_number_unsigned())
            return int(
                std::min<quint64>(value.get<quint64>(), quint64(std::numeric_limits<int>::max())));
        return clampedInt(double(value.get<qint64>()));
    }
    if (value.is_number())
        return clampedInt(std::trunc(value.get<double>()));
    if (const auto parsed = mervane_shared::parseIntegerText(mervane_shared::textForm(value)))
        return clampedInt(double(*parsed));
    return std::nullopt;
}

PlantrailWorkload workloadOf(const Json &object)
{
    PlantrailWorkload workload;
    // A count that cannot be read is stored as 0, so its key stays in the workload.
    for (const auto &[key, count] : object.items())
        workload.insert(QString::fromStdString(key), countOf(count).value_or(0));
    return workload;
}

// Order and duplicates are kept. With trim, [" 7 ", " "] gives ["7"]; without it, [" 7 "].
QStringList nonBlank(const QStringList &ids, bool trim)
{
    QStringList kept;
    for (const QString &id : ids) {
        if (!id.trimmed().isEmpty())
            kept.append(trim ? id.trimmed() : id);
    }
    return kept;
}

Json textList(const QStringList &values)
{
    // Starting from an array makes an empty list go out as [] and not as null.
    Json list = Json::array();
    for (const QString &value : values)
        list.push_back(text(value));
    return list;
}

// Percent escapes decoded as UTF-8; a malformed escape or byte sequence is refused.
std::optional<QString> percentDecoded(const QString &encoded)
{
    // Bytes are gathered first and decoded together, since one character can span several escapes:
    // %C3%A9 gives the bytes C3 A9, which form one letter.
    const QByteArray in = encoded.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.append(in[i]);
            continue;
        }
        // Both digits must exist: "%4" has size 2, so i + 2 reaches the end and the name is
        // refused. The uchar cast keeps isxdigit defined for bytes above 127.
        if (i + 2 >= in.size() || !isxdigit(uchar(in[i + 1])) || !isxdigit(uchar(in[i + 2])))
            return std::nullopt;
        out.append(char(QByteArray::fromHex(in.mid(i + 1, 2)).at(0)));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(out);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// Only the name itself: a server-given path must not lead the save elsewhere.
QString bareFileName(const QString &name)
{
    // lastIndexOf gives -1 without a separator, so cut + 1 is 0 and the whole name stays;
    // "a/b.txt" gives "b.txt" and "a/" gives "file".
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString last = name.mid(cut + 1);
    if (last.isEmpty() || last == u"." || last == u"..")
        return QStringLiteral("file");
    return last;
}

} // namespace palvero::plantrail_reading
