#pragma once

#include <QtCore/QString>

#include <optional>
#include <stdexcept>

namespace palvero {

/// A failure of the time-tracking services and view models. `what()` is its text form,
/// "Exception: " followed by the message, which screens show and queue rows keep as their error.
class TimetrackingFailure final : public std::runtime_error {
public:
    explicit TimetrackingFailure(const QString &message);
    const QString &message() const { return _message; }

private:
    QString _message;
};

/// A refused or unanswered booking list. `what()` is its text form: "TimetrackingApiException",
/// " (<status>)" when there is a status, ": <error>", and a line break with the detail when the
/// detail is not blank.
class TimetrackingApiException final : public std::runtime_error {
public:
    TimetrackingApiException(std::optional<int> statusCode, QString error, std::optional<QString> detail = std::nullopt,
                             std::optional<QString> body = std::nullopt);

    const std::optional<int> &statusCode() const { return _statusCode; }
    const QString &error() const { return _error; }
    const std::optional<QString> &detail() const { return _detail; }
    const std::optional<QString> &body() const { return _body; }

private:
    std::optional<int> _statusCode;
    QString _error;
    std::optional<QString> _detail;
    std::optional<QString> _body;
};

} // namespace palvero
