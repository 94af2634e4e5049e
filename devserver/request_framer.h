#pragma once

#include <QtCore/QByteArray>

#include <optional>

namespace devserver {

/// Why a request is refused before the HTTP server parses it.
struct Refusal {
    int status;
    const char *message;
};

/**
 * Follows the byte stream of one HTTP/1.1 connection through its request heads and bodies, so
 * that every head and every body is held to its limit while it arrives, before anything buffers it.
 *
 * Framing that two parsers could read differently (a repeated Content-Length, Content-Length with
 * Transfer-Encoding, a coding other than chunked, folded header lines) is refused, so that the
 * requests seen here are the ones the HTTP server sees.
 */
class RequestFramer final {
public:
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    /// For a chunked body this counts its chunk lines and trailers too, as they are buffered alike.
    /// Room for a 25 MiB attachment in Base64 inside its JSON body.
    static constexpr qint64 kMaxBodyBytes = 36 * 1024 * 1024;

    struct Step {
        qsizetype consumed = 0;
        /// A head ended with the last consumed byte; head() holds it.
        bool headComplete = false;
        std::optional<Refusal> refusal;
    };

    /// Reads bytes up to the end of the next head, or all of them. After a refusal the stream
    /// cannot be followed any further.
    Step feed(const char *data, qsizetype size);

    /// Bytes of a request head have arrived and the head is not complete yet.
    bool insideHead() const { return _state == State::Head && !_headDone && !_head.isEmpty(); }
    /// The last complete head, without the blank line that ends it; a partial one while inside a head.
    const QByteArray &head() const { return _head; }
    /// The method and target of the last complete head (empty when none was read yet).
    const QByteArray &method() const { return _method; }
    const QByteArray &target() const { return _target; }
    /// The last complete head asks for the WebSocket protocol.
    bool asksForWebSocket() const { return _webSocket; }

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers };

    qsizetype readHead(const char *data, qsizetype size, Step &step);
    qsizetype readLine(const char *data, qsizetype size, qsizetype maxLine, Step &step, bool &lineDone);
    std::optional<Refusal> startBody();
    std::optional<Refusal> startChunk();
    void nextRequest();

    State _state = State::Head;
    QByteArray _head;
    /// The head in _head is complete; the next byte starts another one.
    bool _headDone = false;
    qsizetype _lineStart = 0;
    bool _sawRequestLine = false;
    QByteArray _method;
    QByteArray _target;
    bool _webSocket = false;

    QByteArray _line;
    bool _sawCarriageReturn = false;
    qint64 _remaining = 0;
    qint64 _chunkedBytes = 0;
    qsizetype _trailerBytes = 0;
};

} // namespace devserver
