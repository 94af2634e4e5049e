#pragma once

// Small building blocks shared by the record files: nested records that fail their parent,
// lists of records, and the "null when none" writers.

#include "mervane_shared/json.h"
#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <string>

namespace mervane_shared::record_support {

/// Reads one nested record; its failure fails the enclosing strict read.
template <typename T>
T requireRecord(const Json &object, const char *key)
{
    std::optional<T> record = T::fromJson(object);
    if (!record)
        throw ReadError(std::string("\"") + key + "\" holds an unreadable entry");
    return std::move(*record);
}

/// None gives none; otherwise a list whose elements are all objects, each a readable record.
template <typename T>
std::optional<QList<T>> strictRecordList(const Json &value, const char *key)
{
    if (isNone(value))
        return std::nullopt;
    if (!value.is_array())
        throw ReadError(std::string("\"") + key + "\" is not a list");
    QList<T> records;
    records.reserve(qsizetype(value.size()));
    for (const Json &element : value) {
        if (!element.is_object())
            throw ReadError(std::string("\"") + key + "\" holds an entry that is no object");
        records.append(requireRecord<T>(element, key));
    }
    return records;
}

/// Writes each record with its `toJson`.
template <typename T>
Json recordListJson(const QList<T> &records)
{
    Json list = Json::array();
    for (const T &record : records)
        list.push_back(record.toJson());
    return list;
}

inline Json textOrNull(const std::optional<QString> &text)
{
    return text ? jsonText(*text) : Json(nullptr);
}

inline Json timestampOrNull(const std::optional<Timestamp> &timestamp)
{
    return timestamp ? jsonText(formatTimestamp(*timestamp)) : Json(nullptr);
}

inline Json timestampJson(const Timestamp &timestamp)
{
    return jsonText(formatTimestamp(timestamp));
}

inline Json idListJson(const QStringList &ids)
{
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    return list;
}

/// A kind-keeping number cut toward zero to an int; values beyond int saturate.
int truncatedToInt(const Json &number);

} // namespace mervane_shared::record_support
