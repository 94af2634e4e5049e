/*
 * Stores the message as UTF-8, the encoding message() reads back from what().
 */
#include "database/database_error.h"

namespace palvero {

DatabaseError::DatabaseError(const QString &message, int code)
    : std::runtime_error(message.toStdString()), _code(code)
{
}

} // namespace palvero
