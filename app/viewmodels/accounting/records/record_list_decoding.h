#pragma once

#include "api/api_reply.h"
#include "mervane_shared/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

/// The record type's reader, run on each entry: it throws its own failure for an entry it
/// cannot read. None accepts every object.
using RecordCheck = std::function<void(const Json &record)>;

/// The objects of a record list reply, in the server's order. A body that is not JSON throws
/// `AccountingJsonError`; any JSON value but an object counts as an empty object; a missing or
/// null list key gives no records, and any other value than a list under it throws. Entries
/// that are not objects are skipped.
QList<Json> decodeRecordList(const ApiReply &reply, const QString &listKey, const RecordCheck &check = {});

/// The rows `Record::fromJson` reads, in their order; rows it cannot read are left out.
template <typename Record>
QList<Record> readableRecords(const QList<Json> &rows)
{
    QList<Record> records;
    records.reserve(rows.size());
    for (const Json &row : rows) {
        if (std::optional<Record> read = Record::fromJson(row))
            records.append(std::move(*read));
    }
    return records;
}

} // namespace palvero
