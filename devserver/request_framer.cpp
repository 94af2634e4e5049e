/*
 * Splits the byte stream into request heads and bodies while storing only the current head and the
 * current chunk-size or trailer line. feed() runs a state machine over each block: startBody()
 * picks the state that follows a head, startChunk() the one that follows a chunk-size line, and
 * nextRequest() goes back to Head. All progress lives in members, so a request may be cut at any
 * byte between calls. feed() stops right after a complete head, so the caller has to call again
 * with the bytes after Step::consumed.
 */
#include "devserver/request_framer.h"

#include <QtCore/QList>

#include <algorithm>
#include <cstring>

namespace devserver {

namespace {

// A chunk-size line is a hex number and perhaps an extension; nothing honest needs more.
constexpr qsizetype kMaxChunkLine = 4096;

// Empty text, signs, inner spaces and a "0x" prefix all fail here, although toLongLong() would
// accept some of them.
bool isDigits(const QByteArray &text, int base)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [base](char c) {
        return (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
}

QByteArray withoutLineEnd(QByteArray line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

RequestFramer::Step RequestFramer::feed(const char *data, qsizetype size)
{
    Step step;
    qsizetype pos = 0;
    // Adds bytes of a chunked body to its total; false once that passes the limit.
    auto countChunked = [&](qsizetype bytes) {
        _chunkedBytes += bytes;
        if (_chunkedBytes > kMaxBodyBytes)
            step.refusal = Refusal{413, "Request body too large"};
        return !step.refusal;
    };
    // Stopping at a complete head lets the caller read head() before the next request's first byte
    // clears it.
    while (pos < size && !step.refusal && !step.headComplete) {
        const char *const at = data + pos;
        const qsizetype left = size - pos;
        switch (_state) {
        case State::Head:
            pos += readHead(at, left, step);
            break;
        case State::Body: {
            // The smaller of the two always fits qsizetype. With _remaining 10 and left 4, four
            // bytes are passed over and the state stays Body with 6 to go.
            const qsizetype take = qsizetype(std::min<qint64>(_remaining, left));
            pos += take;
            _remaining -= take;
            if (_remaining == 0)
                nextRequest();
            break;
        }
        case State::ChunkSize: {
            bool lineDone = false;
            const qsizetype take = readLine(at, left, kMaxChunkLine, step, lineDone);
            pos += take;
            // The size line is counted before startChunk() runs, so the limit check there already
            // includes it. A chunk "5\r\n", its data and its line end add 3 + 5 + 2 bytes.
            if (step.refusal || !countChunked(take))
                break;
            if (lineDone)
                step.refusal = startChunk();
            break;
        }
        case State::ChunkData: {
            const qsizetype take = qsizetype(std::min<qint64>(_remaining, left));
            pos += take;
            _remaining -= take;
            if (countChunked(take) && _remaining == 0) {
                _state = State::ChunkEnd;
                _sawCarriageReturn = false;
            }
            break;
        }
        case State::ChunkEnd: {
            // Taken byte by byte, because CR and LF may arrive in different calls;
            // _sawCarriageReturn remembers the CR. Either "\r\n" or a lone "\n" ends the chunk,
            // and a second CR is refused.
            const char c = *at;
            ++pos;
            if (!countChunked(1))
                break;
            if (c == '\r' && !_sawCarriageReturn)
                _sawCarriageReturn = true;
            else if (c == '\n')
                _state = State::ChunkSize;
            else
                step.refusal = Refusal{400, "Malformed chunked body"};
            break;
        }
        case State::Trailers: {
            bool lineDone = false;
            const qsizetype take = readLine(at, left, kMaxHeadBytes, step, lineDone);
            pos += take;
            // readLine() limits a single line only; this total limits all trailer lines together.
            _trailerBytes += take;
            if (step.refusal || !countChunked(take))
                break;
            if (_trailerBytes > kMaxHeadBytes)
                step.refusal = Refusal{431, "Request head too large"};
            else if (lineDone && withoutLineEnd(std::exchange(_line, {})).isEmpty())
                nextRequest();
            break;
        }
        }
    }
    // On a refusal this includes the bytes that caused it.
    step.consumed = pos;
    return step;
}

qsizetype RequestFramer::readHead(const char *data, qsizetype size, Step &step)
{
    // The previous head is kept until the next one's first byte, so head(), method() and target()
    // stay valid while the body passes.
    if (_headDone) {
        _head.clear();
        _headDone = false;
        _lineStart = 0;
        _sawRequestLine = false;
        _method.clear();
        _target.clear();
        _webSocket = false;
    }
    const auto *lf = static_cast<const char *>(std::memchr(data, '\n', std::size_t(size)));
    const qsizetype take = lf ? qsizetype(lf - data) + 1 : size;
    // Tested before appending, so _head never outgrows the limit. Skipped blank lines count too,
    // as they stay in _head.
    if (_head.size() + take > kMaxHeadBytes) {
        step.refusal = Refusal{431, "Request head too large"};
        return take;
    }
    _head.append(data, take);
    if (!lf)
        return take;

    // Measured from _lineStart rather than from this block, since the line may have come in
    // several pieces. A blank line is "\n" (length 1) or "\r\n" (length 2).
    const qsizetype lineLength = _head.size() - _lineStart;
    const bool blank = lineLength == 1 || (lineLength == 2 && _head.at(_head.size() - 2) == '\r');
    _lineStart = _head.size();
    // Blank lines before a request line are skipped, as HTTP/1.1 allows.
    if (!blank || !_sawRequestLine) {
        _sawRequestLine = _sawRequestLine || !blank;
        return take;
    }
    _head.chop(lineLength);
    _headDone = true;
    step.refusal = startBody();
    step.headComplete = !step.refusal;
    return take;
}

// Gathers one line in _line across calls, line end included. The caller has to empty _line once
// lineDone is set, or the next line would be appended to it.
qsizetype RequestFramer::readLine(const char *data, qsizetype size, qsizetype maxLine, Step &step, bool &lineDone)
{
    const auto *lf = static_cast<const char *>(std::memchr(data, '\n', std::size_t(size)));
    const qsizetype take = lf ? qsizetype(lf - data) + 1 : size;
    if (_line.size() + take > maxLine) {
        step.refusal = _state == State::Trailers ? Refusal{431, "Request head too large"}
                                                 : Refusal{400, "Malformed chunked body"};
        return take;
    }
    _line.append(data, take);
    lineDone = lf != nullptr;
    return take;
}

// Parses the complete head and chooses how the body is framed. Without a body, or with a length of
// 0, _state stays Head and the next byte starts another request.
std::optional<Refusal> RequestFramer::startBody()
{
    const QList<QByteArray> lines = _head.split('\n');
    qsizetype i = 0;
    while (i < lines.size() && withoutLineEnd(lines.at(i)).isEmpty())
        ++i;
    const QList<QByteArray> requestLine = withoutLineEnd(lines.value(i)).split(' ');
    // Splitting at each single space makes doubled spaces fail: "GET  / HTTP/1.1" gives four
    // parts.
    if (requestLine.size() != 3 || requestLine.at(0).isEmpty() || requestLine.at(1).isEmpty()
        || !requestLine.at(2).startsWith("HTTP/"))
        return Refusal{400, "Malformed request line"};
    _method = requestLine.at(0);
    _target = requestLine.at(1);

    bool haveLength = false;
    bool chunked = false;
    qint64 length = 0;
    for (++i; i < lines.size(); ++i) {
        const QByteArray line = withoutLineEnd(lines.at(i));
        if (line.isEmpty())
            continue;
        if (line.front() == ' ' || line.front() == '\t')
            return Refusal{400, "Folded header lines are not accepted"};
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon);
        // A missing colon gives -1 and an empty name 0. Blanks in the name are refused because
        // "Content-Length : 5" would otherwise match none of the names below and lose its length.
        if (colon <= 0 || name.contains(' ') || name.contains('\t'))
            return Refusal{400, "Malformed header line"};
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            // Eighteen digits cannot overflow, and anything that long is refused below anyway.
            if (haveLength || !isDigits(value, 10) || value.size() > 18)
                return Refusal{400, "Malformed or repeated Content-Length"};
            haveLength = true;
            length = value.toLongLong();
        } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            if (chunked || value.compare("chunked", Qt::CaseInsensitive) != 0)
                return Refusal{400, "Only the chunked transfer coding is accepted"};
            chunked = true;
        } else if (name.compare("upgrade", Qt::CaseInsensitive) == 0) {
            _webSocket = value.compare("websocket", Qt::CaseInsensitive) == 0;
        }
    }
    // Checked after the loop, since the two headers may come in either order. Testing haveLength
    // instead of length also catches "Content-Length: 0".
    if (haveLength && chunked)
        return Refusal{400, "Content-Length and Transfer-Encoding together"};
    if (length > kMaxBodyBytes)
        return Refusal{413, "Request body too large"};
    if (chunked) {
        _state = State::ChunkSize;
        _line.clear();
        _chunkedBytes = 0;
    } else if (length > 0) {
        _state = State::Body;
        _remaining = length;
    }
    return std::nullopt;
}

// Reads the finished size line and leaves _line empty for the next one. "1A;name=x" loses its
// extension and gives 26 bytes.
std::optional<Refusal> RequestFramer::startChunk()
{
    const QByteArray line = withoutLineEnd(std::exchange(_line, {}));
    const qsizetype extension = line.indexOf(';');
    const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
    // Fifteen hex digits stay far inside qint64.
    if (!isDigits(digits, 16) || digits.size() > 15)
        return Refusal{400, "Malformed chunked body"};
    const qint64 chunkSize = digits.toLongLong(nullptr, 16);
    // Judged by the announced size, before any of the data arrives. "2400000" is exactly 36 MiB in
    // hex, so it is refused once its own line has been counted.
    if (_chunkedBytes + chunkSize > kMaxBodyBytes)
        return Refusal{413, "Request body too large"};
    // The last chunk has no data and no line end of its own, so ChunkEnd is skipped and the
    // trailers follow directly.
    if (chunkSize == 0) {
        _state = State::Trailers;
        _trailerBytes = 0;
    } else {
        _state = State::ChunkData;
        _remaining = chunkSize;
    }
    return std::nullopt;
}

void RequestFramer::nextRequest()
{
    _state = State::Head;
}

} // namespace devserver
