#include "viewmodels/accounting/records/record_list_decoding.h"

#include "api/accounting/accounting_request.h"
#include "mervane_shared/json_text.h"

namespace palvero {

QList<Json> decodeRecordList(const ApiReply &reply, const QString &listKey, const RecordCheck &check)
{
    // The bytes as received spare a second UTF-8 conversion of large bodies; the text is the
    // fallback for replies built without bytes and for bodies that are not valid UTF-8, whose
    // text carries replacement characters the reader accepts.
    Json body = reply.bytes.isEmpty() ? Json(Json::value_t::discarded) : mervane_shared::parseJson(reply.bytes);
    if (body.is_discarded())
        body = mervane_shared::parseJson(reply.body);
    if (body.is_discarded())
        throw AccountingJsonError(QStringLiteral("Invalid JSON in reply"));
    QList<Json> records;
    if (!body.is_object())
        return records;
    const auto list = body.find(listKey.toStdString());
    if (list == body.end() || list->is_null())
        return records;
    if (!list->is_array())
        throw AccountingJsonError(QStringLiteral("\"%1\" is not a list").arg(listKey));
    records.reserve(qsizetype(list->size()));
    for (Json &entry : *list) {
        if (!entry.is_object())
            continue;
        if (check)
            check(entry);
        records.append(std::move(entry));
    }
    return records;
}

} // namespace palvero
