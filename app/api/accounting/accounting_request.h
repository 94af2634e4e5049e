#pragma once

#include "api/api.h"
#include "mervane_shared/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace palvero {

/// A request of an accounting page that brought no usable reply: "No response" (no reply, or
/// the `Api`'s time-out) or "HTTP <status>: <body>".
class AccountingRequestError final : public std::runtime_error {
public:
    explicit AccountingRequestError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }

    static AccountingRequestError noResponse();
    static AccountingRequestError unexpectedStatus(const ApiReply &reply);
    static AccountingRequestError unexpectedStatus(const ApiFileReply &reply);
};

/// A body that is not the JSON object an accounting request expects.
class AccountingJsonError final : public std::runtime_error {
public:
    explicit AccountingJsonError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

/// What an accounting page shows for a failure: "Exception: " before a request's own message,
/// a transport or JSON error by its own text.
QString accountingFailureText(std::exception_ptr error);

/// Whether the failure is the `Api`'s time-out, which the accounting pages count as no reply.
bool isNoResponse(std::exception_ptr error);

/// Awaits `request` and answers its reply when it has `expectedStatus`; otherwise throws
/// `AccountingRequestError`. Transport errors of the `Api` pass through, its time-out does not.
QCoro::Task<ApiReply> expectStatus(QCoro::Task<std::optional<ApiReply>> request, int expectedStatus = 200);
/// The same for a file download (`Api::getFile`).
QCoro::Task<ApiFileReply> expectFileStatus(QCoro::Task<std::optional<ApiFileReply>> request);
/// The reply's body as a JSON object; throws `AccountingJsonError` for anything else.
Json replyObject(const ApiReply &reply);
/// The reply's body as JSON; `ReplyDecodeError` when it is none (`ApiReply::decodedJson`).
const Json &replyJson(const ApiReply &reply);

/// The load counter of a page: each load takes the next number, and only the newest may apply
/// its reply.
class LoadGeneration final {
public:
    int begin() { return ++_current; }
    bool isCurrent(int generation) const { return generation == _current; }
    /// Makes every running load stale.
    void invalidate() { ++_current; }

private:
    int _current = 0;
};

} // namespace palvero
