#pragma once

#include <QtCore/QString>
#include <QtNetwork/QNetworkReply>

#include <stdexcept>

namespace palvero {

/// A request that brought no usable HTTP reply: no connection, name resolution, TLS, a
/// connection dropped before the reply was complete, no progress within the transfer time-out,
/// or a reply too large to take. `Api` raises it at `co_await`; HTTP error statuses are
/// replies, never this.
class ApiError final : public std::runtime_error {
public:
    enum class Kind {
        Transport, ///< the network layer failed (see `code()`)
        TimedOut,  ///< nothing was transferred within the time-out
        BadPath,   ///< the path would leave the API base; nothing was sent
        TooLarge,  ///< the reply's body passed its limit (`Api::ReplyLimits`); the rest was not read
    };

    ApiError(Kind kind, QNetworkReply::NetworkError code, const QString &message);

    Kind kind() const { return _kind; }
    QNetworkReply::NetworkError code() const { return _code; }
    /// A short English description for logs and messages; never carries the token.
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind _kind;
    QNetworkReply::NetworkError _code;
};

} // namespace palvero
