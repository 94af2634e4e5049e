/*
 * Turns the outcome of an awaited accounting request into a usable reply or an exception with text
 * for the page. The task runs through expectReplyStatus, which folds an empty reply and the
 * time-out into one error and rejects a status other than the expected one. replyObject can then
 * check the body, and accountingFailureText turns whatever was thrown into a line to show.
 */
#include "api/accounting/accounting_request.h"

#include "mervane_shared/json_text.h"

namespace palvero {

AccountingRequestError AccountingRequestError::noResponse()
{
    return AccountingRequestError(QStringLiteral("No response"));
}

AccountingRequestError AccountingRequestError::unexpectedStatus(const ApiReply &reply)
{
    // An HTML error page is no message: the status alone says it.
    if (reply.isMarkup())
        return AccountingRequestError(QStringLiteral("HTTP %1").arg(reply.statusCode));
    return AccountingRequestError(QStringLiteral("HTTP %1: %2").arg(reply.statusCode).arg(reply.body));
}

// Goes through the text overload so that an error page in a download's body is left out as well.
// Bytes that are not valid UTF-8 become replacement characters.
AccountingRequestError AccountingRequestError::unexpectedStatus(const ApiFileReply &reply)
{
    ApiReply text;
    text.statusCode = reply.statusCode;
    text.headers = reply.headers;
    text.body = QString::fromUtf8(reply.body);
    return unexpectedStatus(text);
}

QString accountingFailureText(std::exception_ptr error)
{
    // AccountingRequestError is a std::exception too, so its handler must come first or the
    // "Exception: " prefix would be lost.
    try {
        std::rethrow_exception(error);
    } catch (const AccountingRequestError &failure) {
        return QStringLiteral("Exception: ") + failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) { // an error of no known kind still needs a line on screen
        return QStringLiteral("unknown error");
    }
}

// Looks for the raw ApiError: a time-out that went through expectStatus is an
// AccountingRequestError by then and gives false.
bool isNoResponse(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiError &failure) {
        return failure.kind() == ApiError::Kind::TimedOut;
    } catch (...) { // any other failure brought a reply or broke on the way
        return false;
    }
}

namespace {

// Either kind of reply (`ApiReply`, `ApiFileReply`) when it has `expectedStatus`.
template <typename Reply>
QCoro::Task<Reply> expectReplyStatus(QCoro::Task<std::optional<Reply>> request, int expectedStatus)
{
    // Stays empty after a time-out, so that case meets the same check below as a request that
    // ended without a reply.
    std::optional<Reply> reply;
    try {
        reply = co_await request;
    } catch (const ApiError &error) {
        if (error.kind() != ApiError::Kind::TimedOut)
            throw;
    }
    if (!reply)
        throw AccountingRequestError::noResponse();
    if (reply->statusCode != expectedStatus)
        throw AccountingRequestError::unexpectedStatus(*reply);
    co_return std::move(*reply);
}

} // namespace

QCoro::Task<ApiReply> expectStatus(QCoro::Task<std::optional<ApiReply>> request, int expectedStatus)
{
    return expectReplyStatus(std::move(request), expectedStatus);
}

QCoro::Task<ApiFileReply> expectFileStatus(QCoro::Task<std::optional<ApiFileReply>> request)
{
    return expectReplyStatus(std::move(request), 200);
}

const Json &replyJson(const ApiReply &reply)
{
    return reply.decodedJson();
}

// Works on its own copy of the decoded body; an array, a string or null is refused even though it
// is valid JSON.
Json replyObject(const ApiReply &reply)
{
    Json body = replyJson(reply);
    if (!body.is_object())
        throw AccountingJsonError(QStringLiteral("The reply is not a JSON object"));
    return body;
}

} // namespace palvero
