/*
 * Runs an HTTP and a WebSocket server on the loopback address, in the event loop of the test
 * itself. An accepted TCP connection becomes an HttpConnection, which buffers bytes, cuts out one
 * request at a time and gets the reply from FakeBackend::dispatch(). dispatch() records the
 * request and picks the scripted route that fits best, or the default reply. A held reply parks
 * its connection at a ReplyGate, shared with the ReplyHandle from on(), until the test releases
 * it. WebSocket clients are numbered in the order they connect, and their frames are stored under
 * that number.
 */
#include "fake_backend.h"

#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWebSockets/QWebSocketServer>

#include <algorithm>

namespace palvero::test {

class HttpConnection;

// Shared by a scripted reply and the handle the test keeps.
class ReplyGate final {
public:
    void release()
    {
        // Set before the waiters run and not cleared again: a held reply that is matched after its
        // release goes out at once.
        released = true;
        // The list is taken out first, because each released connection removes itself from
        // `waiting`, which would otherwise change under the loop.
        const auto waiters = std::exchange(waiting, {});
        for (const auto &connection : waiters)
            if (connection)
                releaseOn(connection);
    }
    // Defined after HttpConnection, which is only declared at this point.
    static void releaseOn(HttpConnection *connection);

    bool released = false;
    // Counts the requests that took this reply; it passes 1 only for a repeated reply, since
    // others leave the queue on their first match.
    int matches = 0;
    // Guarded pointers, because a client may disconnect, and its connection be deleted, while the
    // gate still lists it.
    QList<QPointer<HttpConnection>> waiting;
};

namespace {

// Limits how much is buffered while the blank line that ends a header block has not arrived.
constexpr qsizetype maxHeaderBytes = 1 << 20;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // The status line wants some phrase, so an unlisted status gets a neutral word; the number is
    // what counts for clients.
    default: return "Status";
    }
}

// Returns the first field of that name, whatever its case. A missing field and one with an empty
// value both give an empty result; containsHeader() tells them apart.
QByteArray findHeader(const HttpHeaders &headers, QByteArrayView name)
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Used where presence itself decides: an empty Content-Length field counts as present and then
// fails as a number, rather than passing for a request without a body.
bool containsHeader(const HttpHeaders &headers, QByteArrayView name)
{
    return std::any_of(headers.begin(), headers.end(), [name](const auto &field) {
        return field.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Compares whole list items, so "gzip, chunked" has the token "chunked" and "chunked-x" doesn't.
bool listHasToken(const QByteArray &value, QByteArrayView token)
{
    const auto items = value.split(',');
    return std::any_of(items.begin(), items.end(), [token](const QByteArray &item) {
        return item.trimmed().compare(token, Qt::CaseInsensitive) == 0;
    });
}

// Incomplete leaves the buffer as it is until more bytes arrive; Bad is answered with a 400 and a
// closed connection.
enum class Parse { Incomplete, Complete, Bad };

// Reads the chunked body that starts at `pos`; sets `end` past the last chunk and its trailers.
Parse readChunked(const QByteArray &buffer, qsizetype pos, QByteArray &body, qsizetype &end)
{
    // Each turn takes one chunk: a size line, the data and a line break. For
    // "5\r\nhello\r\n0\r\n\r\n" read from 0, the first turn appends "hello" and moves to 10; the
    // second finds size 0 and sets `end` to 15.
    for (;;) {
        const auto lineEnd = buffer.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return Parse::Incomplete;
        QByteArray sizeText = buffer.mid(pos, lineEnd - pos);
        // Drops a chunk extension: "1a;name=x" leaves "1a", which is 26 in base 16.
        if (const auto ext = sizeText.indexOf(';'); ext >= 0)
            sizeText.truncate(ext);
        bool ok = false;
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return Parse::Bad;
        pos = lineEnd + 2;
        if (size == 0) {
            // A blank line directly after the zero chunk means there are no trailers. Otherwise
            // they run up to the next blank line and are skipped without being recorded.
            if (buffer.mid(pos, 2) == "\r\n") {
                end = pos + 2;
                return Parse::Complete;
            }
            const auto trailersEnd = buffer.indexOf("\r\n\r\n", pos);
            if (trailersEnd < 0)
                return Parse::Incomplete;
            end = trailersEnd + 4;
            return Parse::Complete;
        }
        if (buffer.size() < pos + size + 2)
            return Parse::Incomplete;
        if (buffer.mid(pos + size, 2) != "\r\n")
            return Parse::Bad;
        // If a later chunk is still incomplete, the caller drops this partial body with its
        // request and starts again from the head of the buffer.
        body += buffer.mid(pos, size);
        pos += size + 2;
    }
}

} // namespace

// One client connection; answers its requests strictly one after the other.
class HttpConnection final : public QObject {
public:
    // The backend is the parent, so it deletes connections that are still open at its end, and
    // setRefusing() finds them among its children.
    HttpConnection(QTcpSocket *socket, FakeBackend *backend)
        : QObject(backend), _socket(socket), _backend(backend)
    {
        // Takes the socket over from the server, so that it is deleted together with this
        // connection.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            // A client may leave before its answer; the request must not stay in the in-flight
            // count.
            settled();
            deleteLater();
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            // Refills once less than one slice is waiting in the socket, so the queue stays short
            // while the transfer keeps going.
            if (_streaming && _socket->bytesToWrite() < kStreamSlice)
                writeSlice();
        });
    }

    // Finds nothing to send if cut() came first: the connection stays listed at its gate until its
    // deferred deletion, but its reply is already gone.
    void releaseHeld()
    {
        if (_pending)
            sendAfterDelay();
    }

    /// The server went away: the connection ends without an answer to what it holds.
    void cut()
    {
        // abort() can trigger the disconnected handler, which calls settled() again; the second
        // call has no effect.
        settled();
        _pending.reset();
        _socket->abort();
        deleteLater();
    }

private:
    void readMore()
    {
        _buffer += _socket->readAll();
        serveBuffered();
    }

    void serveBuffered()
    {
        // Stops while a reply is pending or streaming. Requests that the client sends ahead stay
        // in the buffer until finishReply() calls this again.
        while (!_pending && !_streaming && _socket->state() == QAbstractSocket::ConnectedState) {
            // New for every attempt, since an incomplete parse may leave it partly filled.
            RecordedRequest request;
            const Parse result = takeRequest(request);
            if (result == Parse::Incomplete)
                return;
            if (result == Parse::Bad) {
                // The unreadable bytes stay in the buffer, so the connection has to end after the
                // answer. Such a request is neither recorded nor counted in flight, because
                // dispatch() isn't reached.
                _closeAfter = true;
                _pending = replyRaw(400, "malformed request\n");
                send();
                return;
            }
            start(std::move(request));
        }
    }

    Parse takeRequest(RecordedRequest &request)
    {
        // Empty lines before a request line are allowed and ignored.
        qsizetype start = 0;
        while (_buffer.mid(start, 2) == "\r\n")
            start += 2;
        const auto headerEnd = _buffer.indexOf("\r\n\r\n", start);
        if (headerEnd < 0)
            return _buffer.size() - start > maxHeaderBytes ? Parse::Bad : Parse::Incomplete;

        // Splitting at the line feed leaves a carriage return at the line ends; it is trimmed from
        // the request line and chopped off each field below.
        const QList<QByteArray> lines = _buffer.mid(start, headerEnd - start).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        // Needs exactly method, target and version with single spaces between them, and some
        // HTTP/1 version.
        if (requestLine.size() != 3 || requestLine[0].isEmpty() || requestLine[1].isEmpty()
            || !requestLine[2].startsWith("HTTP/1."))
            return Parse::Bad;
        request.method = requestLine[0];
        request.target = requestLine[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const auto colon = line.indexOf(':');
            // Rejects a line without a colon, an empty name and a name containing a space.
            if (colon <= 0 || line.left(colon).contains(' '))
                return Parse::Bad;
            // Fields keep their order and duplicates, so a test can see them as they were sent.
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }

        qsizetype end = headerEnd + 4;
        // Chunked coding takes precedence over a Content-Length. With neither, the request has no
        // body and ends with its header.
        if (listHasToken(findHeader(request.headers, "Transfer-Encoding"), "chunked")) {
            // `end` is both the start position, passed by value, and the result, passed by
            // reference; the function works on its own copy of the start.
            const Parse chunked = readChunked(_buffer, end, request.body, end);
            if (chunked != Parse::Complete)
                return chunked;
        } else if (containsHeader(request.headers, "Content-Length")) {
            bool ok = false;
            const qlonglong length = findHeader(request.headers, "Content-Length").toLongLong(&ok);
            if (!ok || length < 0)
                return Parse::Bad;
            // The buffer is left alone until the whole body is there, and the header is then
            // parsed again.
            if (_buffer.size() < end + length)
                return Parse::Incomplete;
            request.body = _buffer.mid(end, length);
            end += length;
        }
        // Removes exactly this request, so that the bytes of the next one move to the front.
        _buffer.remove(0, end);

        const QByteArray connection = findHeader(request.headers, "Connection");
        // HTTP/1.1 stays open unless the client says "close"; HTTP/1.0 closes unless it says
        // "keep-alive".
        _closeAfter = listHasToken(connection, "close")
                      || (requestLine[2] == "HTTP/1.0" && !listHasToken(connection, "keep-alive"));
        return Parse::Complete;
    }

    void start(RecordedRequest request)
    {
        _head = request.method == "HEAD";
        // Read before the request is moved away; settled() needs the path again to lower the same
        // counter.
        _answeringPath = request.path();
        // requestReceived() fires inside this call, so a slot connected directly runs before the
        // request is counted in flight.
        auto [reply, gate] = _backend->dispatch(std::move(request));
        _answering = true;
        _backend->answering(_answeringPath, true);
        _pending = std::move(reply);
        // Waits only if there is a gate that hasn't been released. The default reply comes without
        // a gate, so it goes out even when it is marked as held.
        if (_pending->mode == FakeReply::Mode::Held && gate && !gate->released) {
            _gate = gate;
            gate->waiting.append(this);
            return;
        }
        sendAfterDelay();
    }

    void sendAfterDelay()
    {
        // Leaves the gate first, so that the handle no longer reports this connection as waiting.
        // A delay on a held reply starts at its release.
        if (_gate)
            _gate->waiting.removeAll(this);
        _gate.reset();
        if (_pending->delayMs > 0)
            QTimer::singleShot(_pending->delayMs, this, &HttpConnection::send);
        else
            send();
    }

    void send()
    {
        if (!_pending) // cut meanwhile
            return;
        // Taken out before anything is written, so that _pending is empty when the next request is
        // looked for.
        const FakeReply reply = *std::exchange(_pending, std::nullopt);
        if (reply.mode == FakeReply::Mode::Dropped) {
            // A bare close before any answer makes the client silently send the request again on
            // a new connection. A head promising a body that never comes ends the exchange
            // instead: the client reports RemoteHostClosedError.
            _socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1024\r\n\r\n");
            settled();
            _socket->disconnectFromHost();
            return;
        }
        // HTTP allows no body for these statuses, so a scripted one is left out, and so is the
        // automatic Content-Length.
        const bool noBody = reply.status < 200 || reply.status == 204 || reply.status == 304;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                         + reasonPhrase(reply.status) + "\r\n";
        for (const auto &[name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        // A script that sets its own length or transfer coding keeps it, even if it doesn't fit
        // the body. A HEAD request still gets the length of the body it doesn't receive.
        if (!noBody && !containsHeader(reply.headers, "Content-Length")
            && !containsHeader(reply.headers, "Transfer-Encoding"))
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        if (_closeAfter && !containsHeader(reply.headers, "Connection"))
            out += "Connection: close\r\n";
        out += "\r\n";
        const bool withBody = !noBody && !_head;
        if (withBody && reply.body.size() > kStreamSlice) {
            // A slice at a time as the socket drains: one copy of a body of many megabytes would
            // hold the event loop that the client under test shares.
            _socket->write(out);
            // Holds back the next buffered request until the last slice is out.
            _streaming = true;
            _streamBody = reply.body;
            _streamOffset = 0;
            writeSlice();
            return;
        }
        if (withBody)
            out += reply.body;
        _socket->write(out);
        finishReply();
    }

    // Called once to begin and then whenever the socket has drained; the call that finds nothing
    // left ends the reply. A body of 600 KiB goes out as 256, 256 and 88 KiB.
    void writeSlice()
    {
        if (_streamOffset >= _streamBody.size()) {
            _streaming = false;
            _streamBody.clear();
            finishReply();
            return;
        }
        const qsizetype size = std::min(kStreamSlice, _streamBody.size() - _streamOffset);
        _socket->write(_streamBody.constData() + _streamOffset, size);
        _streamOffset += size;
    }

    void finishReply()
    {
        // Counted as answered once the last bytes are handed to the socket, not when the client
        // has read them.
        settled();
        if (_closeAfter) {
            _socket->disconnectFromHost();
            return;
        }
        // Later requests of this connection may already be buffered; serve them from a fresh
        // stack so that a release() from the test never runs into its next request.
        QTimer::singleShot(0, this, &HttpConnection::serveBuffered);
    }

    // The request under way has its answer (or never will): it leaves the count in flight.
    void settled()
    {
        // The flag is swapped, so a request is subtracted once even though the end of the reply, a
        // disconnect and cut() all come through here.
        if (std::exchange(_answering, false) && _backend)
            _backend->answering(_answeringPath, false);
    }

    // Serves three purposes: the body size above which a reply is streamed, the size of a slice,
    // and the fill level below which the next one is written.
    static constexpr qsizetype kStreamSlice = 256 * 1024;

    QTcpSocket *_socket;
    FakeBackend *_backend;
    QByteArray _buffer;
    // The reply that is chosen but not yet written; while it is set, no further request is parsed.
    std::optional<FakeReply> _pending;
    // Set only while this connection is parked at a held reply.
    std::shared_ptr<ReplyGate> _gate;
    bool _head = false;
    // Worked out anew for every parsed request, and applied once its reply is written.
    bool _closeAfter = false;
    bool _streaming = false;
    bool _answering = false;
    QByteArray _answeringPath;
    QByteArray _streamBody;
    qsizetype _streamOffset = 0;
};

void ReplyGate::releaseOn(HttpConnection *connection)
{
    connection->releaseHeld();
}

// --- RecordedRequest ---

QByteArray RecordedRequest::path() const
{
    // Splits at the first question mark: "/a?b=1?c" has the path "/a", and query() gives "b=1?c".
    const auto q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray RecordedRequest::query() const
{
    const auto q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

QByteArray RecordedRequest::header(QByteArrayView name) const
{
    return findHeader(headers, name);
}

bool RecordedRequest::hasHeader(QByteArrayView name) const
{
    return containsHeader(headers, name);
}

Json RecordedRequest::json() const
{
    // Parses with exceptions turned off: a malformed body gives a discarded value instead of a
    // throw.
    return Json::parse(body.begin(), body.end(), nullptr, false);
}

// --- FakeReply ---

FakeReply FakeReply::withHeader(QByteArray name, QByteArray value) const
{
    // Works on a copy, as do the functions below, so calls can be chained and a base reply reused
    // for several routes.
    FakeReply copy = *this;
    // Adds and doesn't replace: a name given twice is sent twice.
    copy.headers.append({std::move(name), std::move(value)});
    return copy;
}

FakeReply FakeReply::withDelay(int ms) const
{
    FakeReply copy = *this;
    copy.delayMs = ms;
    return copy;
}

FakeReply FakeReply::held() const
{
    FakeReply copy = *this;
    copy.mode = Mode::Held;
    return copy;
}

FakeReply FakeReply::dropped() const
{
    FakeReply copy = *this;
    copy.mode = Mode::Dropped;
    return copy;
}

FakeReply FakeReply::repeated() const
{
    FakeReply copy = *this;
    // Keeps the reply at the front of its queue, so dispatch() gives it to every further match.
    copy.repeat = true;
    return copy;
}

FakeReply reply(int status, const Json &body)
{
    return replyRaw(status, QByteArray::fromStdString(body.dump()),
                    {{"Content-Type", "application/json"}});
}

FakeReply reply(int status)
{
    return replyRaw(status, {});
}

FakeReply replyRaw(int status, QByteArray body, HttpHeaders headers)
{
    FakeReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

// --- ReplyHandle ---

void ReplyHandle::release()
{
    // Works before the request arrives as well, because the gate remembers the release. A handle
    // without a gate does nothing.
    if (_gate)
        _gate->release();
}

bool ReplyHandle::isWaiting() const
{
    // A connection that closed while it was held leaves a null pointer behind and doesn't count.
    return _gate && std::any_of(_gate->waiting.begin(), _gate->waiting.end(),
                                [](const auto &connection) { return !connection.isNull(); });
}

int ReplyHandle::matchCount() const
{
    return _gate ? _gate->matches : 0;
}

// --- FakeBackend ---

namespace {

// Serves as the default for requests without a script, at the start and again after clear().
FakeReply notFoundReply()
{
    return reply(404, Json{{"error", "Not Found"}});
}

} // namespace

FakeBackend::FakeBackend(QObject *parent)
    : QObject(parent), _http(new QTcpServer(this)),
      _ws(new QWebSocketServer(QStringLiteral("fake backend"), QWebSocketServer::NonSecureMode,
                               this)),
      _defaultReply(notFoundReply())
{
    // Port 0 lets the system pick a free one, so tests running side by side don't collide. A
    // failure only prints a warning; isListening() reports it to the test.
    if (!_http->listen(QHostAddress::LocalHost, 0))
        qWarning("fake backend: no HTTP port: %s", qPrintable(_http->errorString()));
    // Remembered because the server loses its port when it closes, and setRefusing(false) has to
    // take the same one again.
    _httpPort = _http->serverPort();
    if (!_ws->listen(QHostAddress::LocalHost, 0))
        qWarning("fake backend: no WebSocket port: %s", qPrintable(_ws->errorString()));
    connect(_http, &QTcpServer::newConnection, this, &FakeBackend::acceptHttp);
    connect(_ws, &QWebSocketServer::newConnection, this, &FakeBackend::acceptWs);
}

FakeBackend::~FakeBackend()
{
    // Sockets must not report back into members that are already gone.
    for (const auto &client : std::as_const(_wsClients))
        if (client.socket)
            client.socket->disconnect(this);
}

bool FakeBackend::isListening() const
{
    return _http->isListening() && _ws->isListening();
}

QUrl FakeBackend::httpBase() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(_httpPort));
}

void FakeBackend::setRefusing(bool refusing)
{
    // Already in the wanted state: refusing is the same as not listening.
    if (refusing == !_http->isListening())
        return;
    if (!refusing) {
        if (!_http->listen(QHostAddress::LocalHost, _httpPort))
            qWarning("fake backend: port %u not taken again: %s", unsigned(_httpPort), qPrintable(_http->errorString()));
        return;
    }
    // Closing the server stops new connections only, so the open ones are cut one by one below.
    // Their deletion is deferred, which keeps the list of children intact during the loop. The
    // WebSocket server is not touched.
    _http->close();
    // HttpConnection has no meta-object of its own, so findChildren cannot tell it apart.
    for (QObject *child : children())
        if (auto *connection = dynamic_cast<HttpConnection *>(child))
            connection->cut();
}

QUrl FakeBackend::wsUrl() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(_ws->serverPort()));
}

ReplyHandle FakeBackend::on(QByteArray method, QByteArray path, FakeReply reply, PathMatch match)
{
    // A gate for each call, so every handle controls and counts just the reply it was returned
    // for.
    auto gate = std::make_shared<ReplyGate>();
    // Calls with equal method, path and match share one route, and their replies line up. After
    // two calls for GET "/a", the first request gets the first reply, the second the second, and a
    // third falls through to another matching route or the default.
    auto route = std::find_if(_routes.begin(), _routes.end(), [&](const Route &r) {
        return r.method == method && r.path == path && r.match == match;
    });
    if (route == _routes.end())
        route = _routes.insert(_routes.end(), Route{std::move(method), std::move(path), match, {}});
    route->queue.append({std::move(reply), gate});
    return ReplyHandle(gate);
}

void FakeBackend::setDefaultReply(FakeReply reply)
{
    _defaultReply = std::move(reply);
}

RecordedRequest FakeBackend::lastRequest() const
{
    // Gives an empty request if none has been recorded.
    return _requests.isEmpty() ? RecordedRequest() : _requests.last();
}

QList<RecordedRequest> FakeBackend::takeRequests()
{
    return std::exchange(_requests, {});
}

void FakeBackend::answering(const QByteArray &path, bool started)
{
    // Called in pairs by a connection, with true when a request has its reply chosen and with
    // false when it is settled; both calls must name the same path.
    const int step = started ? 1 : -1;
    _inFlight += step;
    // The peaks only rise here. They show whether a client really ran requests side by side.
    _mostInFlight = std::max(_mostInFlight, _inFlight);
    int &onPath = _inFlightByPath[path];
    onPath += step;
    int &most = _mostInFlightByPath[path];
    most = std::max(most, onPath);
}

void FakeBackend::clear()
{
    // Requests still under way remain counted, so the peaks start again from the present numbers,
    // not from 0. Connections and WebSocket clients stay as well, and client numbers go on from
    // where they were.
    _mostInFlight = _inFlight;
    _mostInFlightByPath = _inFlightByPath;
    _requests.clear();
    _routes.clear();
    _defaultReply = notFoundReply();
    _wsText.clear();
    _wsBinary.clear();
}

std::pair<FakeReply, std::shared_ptr<ReplyGate>> FakeBackend::dispatch(RecordedRequest request)
{
    const QByteArray path = request.path();
    Route *best = nullptr;
    for (Route &route : _routes) {
        // A route whose replies are used up is passed over, so a shorter prefix route or the
        // default can answer in its place.
        if (route.queue.isEmpty() || route.method != request.method)
            continue;
        const bool matches = route.match == PathMatch::Exact ? path == route.path
                                                             : path.startsWith(route.path);
        if (!matches)
            continue;
        // The pair compares exactness first and length second: an exact "/a/b" wins over a prefix
        // "/a/b", and that one over a prefix "/a".
        const auto rank = [](const Route &r) {
            return std::pair(r.match == PathMatch::Exact, r.path.size());
        };
        if (!best || rank(route) > rank(*best))
            best = &route;
    }
    // The request is moved here, so the path and the route have to be worked out before this line.
    _requests.append(std::move(request));

    std::pair<FakeReply, std::shared_ptr<ReplyGate>> answer{_defaultReply, nullptr};
    if (best) {
        answer = best->queue.first();
        // A repeated reply stays in front, so replies queued behind it are not reached.
        if (!answer.first.repeat)
            best->queue.removeFirst();
        ++answer.second->matches;
    }
    // Comes after the recording, so that a listener already finds the request in lastRequest().
    Q_EMIT requestReceived();
    return answer;
}

void FakeBackend::acceptHttp()
{
    // One signal can stand for several connections, so the loop empties the queue.
    while (QTcpSocket *socket = _http->nextPendingConnection()) {
        ++_httpConnections;
        // Not stored anywhere: the backend owns it as parent, and it deletes itself on disconnect.
        new HttpConnection(socket, this);
    }
}

void FakeBackend::acceptWs()
{
    while (QWebSocket *socket = _ws->nextPendingConnection()) {
        // The server hands the socket over without a parent: one still open when the backend
        // goes away would outlive it.
        socket->setParent(this);
        // The position in the list is the client's number. Entries are not removed on disconnect,
        // so a number keeps its meaning.
        const int index = int(_wsClients.size());
        const QUrl url = socket->requestUrl();
        // Rebuilt in encoded form with its query, so a test can compare it with what the client
        // sent, such as "/ws?a=1".
        QString target = url.path(QUrl::FullyEncoded);
        if (url.hasQuery())
            target += u'?' + url.query(QUrl::FullyEncoded);
        _wsClients.append({socket, target});
        connect(socket, &QWebSocket::textMessageReceived, this, [this, index](const QString &text) {
            _wsText.append({index, text});
            Q_EMIT wsTextReceived(index, text);
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, index](const QByteArray &data) {
                    _wsBinary.append({index, data});
                    Q_EMIT wsBinaryReceived(index, data);
                });
        connect(socket, &QWebSocket::disconnected, this, [this, socket, index] {
            // Deferred, because the socket is still in the middle of sending this signal.
            socket->deleteLater();
            Q_EMIT wsClientDisconnected(index);
        });
        Q_EMIT wsClientConnected(index);
    }
}

int FakeBackend::wsOpenCount() const
{
    return int(std::count_if(_wsClients.begin(), _wsClients.end(), [](const WsClient &client) {
        return client.socket && client.socket->state() == QAbstractSocket::ConnectedState;
    }));
}

QString FakeBackend::wsRequestTarget(int client) const
{
    // A number outside the list gives an empty text.
    return client >= 0 && client < _wsClients.size() ? _wsClients[client].target : QString();
}

QStringList FakeBackend::wsTextFrames(int client) const
{
    // A negative number collects the frames of all clients, in the order they arrived.
    QStringList frames;
    for (const auto &[from, text] : _wsText)
        if (client < 0 || from == client)
            frames.append(text);
    return frames;
}

QList<QByteArray> FakeBackend::wsBinaryFrames(int client) const
{
    QList<QByteArray> frames;
    for (const auto &[from, data] : _wsBinary)
        if (client < 0 || from == client)
            frames.append(data);
    return frames;
}

QList<QWebSocket *> FakeBackend::wsTargets(int client) const
{
    QList<QWebSocket *> sockets;
    // A negative number again means all clients. Those no longer connected are left out, so
    // sending to one that has gone does nothing.
    for (qsizetype i = 0; i < _wsClients.size(); ++i) {
        QWebSocket *socket = _wsClients[i].socket;
        if ((client < 0 || client == i) && socket
            && socket->state() == QAbstractSocket::ConnectedState)
            sockets.append(socket);
    }
    return sockets;
}

void FakeBackend::wsSendText(const QString &text, int client)
{
    for (QWebSocket *socket : wsTargets(client))
        socket->sendTextMessage(text);
}

void FakeBackend::wsSendBinary(const QByteArray &data, int client)
{
    for (QWebSocket *socket : wsTargets(client))
        socket->sendBinaryMessage(data);
}

void FakeBackend::wsClose(int client, QWebSocketProtocol::CloseCode code, const QString &reason)
{
    // The sockets are collected before the first one closes, so a state change during the loop
    // doesn't alter which ones are closed.
    for (QWebSocket *socket : wsTargets(client))
        socket->close(code, reason);
}

} // namespace palvero::test
