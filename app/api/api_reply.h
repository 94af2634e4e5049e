#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <stdexcept>
#include <utility>

namespace palvero {

/// A reply whose body is not JSON where its caller reads JSON: a failed decode, never an empty
/// value.
class ReplyDecodeError final : public std::runtime_error {
public:
    ReplyDecodeError() : std::runtime_error("Invalid JSON in reply") {}
};

/// An HTTP response as it came from the backend, whatever its status; nothing of it is
/// interpreted by `Api`.
struct ApiReply {
    int statusCode = 0;
    /// Header fields in the order received.
    QList<std::pair<QByteArray, QByteArray>> headers;
    /// The body as UTF-8 text.
    QString body;
    /// The body as it came: binary replies (a PDF, an image) are read from these.
    QByteArray bytes;
    /// The body decoded as JSON, shared by the copies of this reply. `Api` fills it off the GUI
    /// thread; a reply built by hand has none until `json()` is first called.
    mutable std::shared_ptr<const Json> decoded;

    /// The first header of this name, compared without regard to case; empty when missing.
    QByteArray header(QByteArrayView name) const;
    /// The body decoded as JSON; a discarded value (`is_discarded()`) when it is not JSON. Only
    /// for a body read for its text (an error reply's message); a caller that reads the answer
    /// takes `decodedJson()`.
    const Json &json() const;
    /// The body decoded as JSON; throws `ReplyDecodeError` when it is not JSON (an empty body
    /// included). A decoded value of another kind than the caller expects is the caller's.
    const Json &decodedJson() const;
    /// Whether the body is an HTML page (a proxy's or web server's error page) rather than an
    /// answer of the API: such a body is never shown as a message.
    bool isMarkup() const;
};

/// A file as it came from the backend: the body kept as bytes.
struct ApiFileReply {
    int statusCode = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    /// The first header of this name, compared without regard to case; empty when missing.
    QByteArray header(QByteArrayView name) const;
};

} // namespace palvero
