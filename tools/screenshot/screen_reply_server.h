#pragma once

#include "api/backend_endpoints.h"
#include "global/engine_context.h"
#include "global/session_state.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QWidget>

#include <utility>

namespace palvero::screenshot {

/// A screen's loopback server that keeps the paths it was asked for, so that a test can tell
/// which calls a screen made.
class RecordingServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

    /// The paths (with their queries) of the requests so far, oldest first.
    const QList<QByteArray> &requested() const { return _requested; }

protected:
    /// Notes the request line's target of the complete `request`.
    void record(const QByteArray &request) { _requested.append(request.left(request.indexOf("\r\n")).split(' ').value(1)); }

private:
    QList<QByteArray> _requested;
};

/// Answers each request with the body of the first path that starts it: "FAIL" answers status 500
/// with `failBody`, "HOLD" never answers (the page stays busy).
class ScreenReplyServer final : public RecordingServer {
public:
    ScreenReplyServer(QList<std::pair<QByteArray, QByteArray>> bodies, QObject *parent,
                      QByteArray failBody = QByteArrayLiteral("Internal Server Error"))
        : RecordingServer(parent), _bodies(std::move(bodies)), _failBody(std::move(failBody))
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    record(request);
                    const QByteArray target = request.split(' ').value(1);
                    QByteArray body = "{}";
                    for (const auto &[path, answer] : _bodies) {
                        if (target.startsWith(path)) {
                            body = answer;
                            break;
                        }
                    }
                    if (body == "HOLD")
                        return;
                    const bool fail = body == "FAIL";
                    if (fail)
                        body = _failBody;
                    socket->write(QByteArray(fail ? "HTTP/1.1 500 X" : "HTTP/1.1 200 OK") +
                                  "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    QList<std::pair<QByteArray, QByteArray>> _bodies;
    QByteArray _failBody;
};

/// "Hoffmann Werkstatt GmbH" (id "c1") with the owner's role.
inline mervane_shared::Company screenCompany()
{
    mervane_shared::Company company;
    company.companyId = QStringLiteral("c1");
    company.companyName = QStringLiteral("Hoffmann Werkstatt GmbH");
    company.companyRole = mervane_shared::CompanyRole::owner;
    return company;
}

/// Signs the engine in as the owner of `company` against a `ScreenReplyServer` that answers
/// with `bodies` (and `failBody` for "FAIL") and lives as long as `window`.
inline void signInWithReplies(EngineContext &context, QList<std::pair<QByteArray, QByteArray>> bodies, QWidget &window,
                              const mervane_shared::Company &company = screenCompany(),
                              QByteArray failBody = QByteArrayLiteral("Internal Server Error"))
{
    auto *server = new ScreenReplyServer(std::move(bodies), &window, std::move(failBody));
    const QUrl api(QStringLiteral("http://127.0.0.1:%1/api/").arg(server->serverPort()));
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(api, QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));
    mervane_shared::User me;
    me.id = QStringLiteral("u1");
    me.firstname = QStringLiteral("Miriam");
    me.lastname = QStringLiteral("Hoffmann");
    context.session().setCompanies(QList{company});
    context.session().setUser(me);
    context.session().setSelectedCompany(company);
}

} // namespace palvero::screenshot
