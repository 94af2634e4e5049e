#pragma once

// Reading the replies of the sales editors' lookups (customers, units, currencies, templates).

#include "api/api_reply.h"
#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_unit.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The reply's body as JSON; anything but an object reads as an empty object. Throws
/// `AccountingJsonError` for a body that is no JSON at all.
Json salesReplyObject(const ApiReply &reply);

/// The records of the reply's list under `key`; entries that are not objects are skipped, a
/// missing list reads as empty.
template <typename Record>
QList<Record> readSalesList(const ApiReply &reply, const char *key)
{
    const Json body = salesReplyObject(reply);
    QList<Record> records;
    const auto list = body.find(key);
    if (list == body.end() || !list->is_array())
        return records;
    for (const Json &element : *list) {
        if (!element.is_object())
            continue;
        if (std::optional<Record> record = Record::fromJson(element))
            records.append(std::move(*record));
    }
    return records;
}

/// The first record of every trimmed, non-empty code, in order of first appearance.
template <typename Record>
QList<Record> uniqueByCode(QList<Record> records)
{
    QList<Record> unique;
    QList<QString> seen;
    for (Record &record : records) {
        const QString code = record.code.trimmed();
        if (code.isEmpty() || seen.contains(code))
            continue;
        seen.append(code);
        unique.append(std::move(record));
    }
    return unique;
}

/// The code of the first default unit, else of the first unit, else "pc"; trimmed, none when blank.
std::optional<QString> defaultUnitCodeOf(const QList<mervane_shared::AccountingUnit> &units);

} // namespace palvero
