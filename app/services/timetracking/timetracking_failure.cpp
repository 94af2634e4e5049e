/*
 * Builds the what() text of both exceptions once, at construction, and keeps the parts for the
 * accessors.
 */
#include "services/timetracking/timetracking_failure.h"

namespace palvero {

namespace {

// Status 403, error "Denied" and a detail of blanks give "TimetrackingApiException (403): Denied";
// the blank detail adds no line.
std::string apiExceptionText(const std::optional<int> &status, const QString &error, const std::optional<QString> &detail)
{
    QString text = QStringLiteral("TimetrackingApiException");
    if (status)
        text += QStringLiteral(" (%1)").arg(*status);
    text += QStringLiteral(": ") + error;
    if (detail && !detail->trimmed().isEmpty())
        text += QLatin1Char('\n') + *detail;
    return text.toStdString();
}

} // namespace

TimetrackingFailure::TimetrackingFailure(const QString &message)
    : std::runtime_error((QStringLiteral("Exception: ") + message).toStdString()), _message(message)
{
}

// The base class is initialised first, so the text is built before error and detail are moved into
// the members.
TimetrackingApiException::TimetrackingApiException(std::optional<int> statusCode, QString error,
                                                   std::optional<QString> detail, std::optional<QString> body)
    : std::runtime_error(apiExceptionText(statusCode, error, detail)), _statusCode(statusCode), _error(std::move(error)),
      _detail(std::move(detail)), _body(std::move(body))
{
}

} // namespace palvero
