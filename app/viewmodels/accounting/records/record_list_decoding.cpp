/*
 * Reads the list under one key of a reply and returns its objects in order, running the caller's
 * check on each object before it is kept.
 */
#include "viewmodels/accounting/records/record_list_decoding.h"

#include "api/accounting/accounting_request.h"
#include "mervane_shared/json_text.h"

namespace palvero {

QList<Json> decodeRecordList(const ApiReply &reply, const QString &listKey, const RecordCheck &check)
{
    const Json &body = reply.decodedJson();
    QList<Json> records;
    if (!body.is_object())
        return records;
    const auto list = body.find(listKey.toStdString());
    if (list == body.end() || list->is_null())
        return records;
    if (!list->is_array())
        throw AccountingJsonError(QStringLiteral("\"%1\" is not a list").arg(listKey));
    records.reserve(qsizetype(list->size()));
    for (const Json &entry : *list) {
        if (!entry.is_object())
            continue;
        // A throw from the check leaves this function, so one unreadable entry fails the whole
        // list instead of dropping a row.
        if (check)
            check(entry);
        records.append(entry);
    }
    return records;
}

} // namespace palvero
