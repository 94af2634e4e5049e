/*
 * Stores the message as UTF-8, the encoding message() decodes it from.
 */
#include "api/api_error.h"

namespace palvero {

ApiError::ApiError(Kind kind, QNetworkReply::NetworkError code, const QString &message)
    : std::runtime_error(message.toStdString()), _kind(kind), _code(code)
{
}

} // namespace palvero
