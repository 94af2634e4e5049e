#include "api/api_reply.h"

#include "mervane_shared/json_text.h"

namespace palvero {

QByteArray ApiReply::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QByteArray ApiFileReply::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

Json ApiReply::json() const
{
    return mervane_shared::parseJson(body);
}

} // namespace palvero
