/*
 * Looks up reply headers and decodes the JSON body on demand, keeping the result for later calls.
 */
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

const Json &ApiReply::json() const
{
    // Fills the mutable cache from a const call; copies taken before this keep their own empty
    // pointer.
    if (!decoded)
        decoded = std::make_shared<const Json>(mervane_shared::parseJson(body));
    return *decoded;
}

const Json &ApiReply::decodedJson() const
{
    const Json &value = json();
    if (value.is_discarded())
        throw ReplyDecodeError();
    return value;
}

bool ApiReply::isMarkup() const
{
    if (header("content-type").toLower().contains("html"))
        return true;
    // Without an HTML content type the first non-space character decides: "  <p>" is markup, "{}"
    // is not, nor is a blank body.
    for (const QChar c : body) {
        if (!c.isSpace())
            return c == QLatin1Char('<');
    }
    return false;
}

} // namespace palvero
