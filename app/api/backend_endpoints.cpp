/*
 * Puts together the API and WebSocket addresses of the production and development backend from
 * scheme, host, port and path.
 */
#include "api/backend_endpoints.h"

namespace palvero {

namespace {

constexpr int kDevelopmentPort = 9999;
constexpr int kSecureWebSocketPort = 443;

// A port of -1 leaves the port out of the URL, so the scheme's default applies.
QUrl makeUrl(const QString &scheme, const QString &host, int port, const QString &path)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    url.setPath(path);
    return url;
}

} // namespace

BackendEndpoints BackendEndpoints::defaults()
{
    const QString production = QStringLiteral(PALVERO_PRODUCTION_HOST);
    const QString local = QStringLiteral("127.0.0.1");
    // The values fill the struct by position, and since all are `QUrl`, a swapped pair would still
    // compile.
    return {
        makeUrl(QStringLiteral("https"), production, -1, QStringLiteral("/api/")),
        makeUrl(QStringLiteral("http"), local, kDevelopmentPort, QStringLiteral("/api/")),
        makeUrl(QStringLiteral("wss"), production, kSecureWebSocketPort, QStringLiteral("/ws")),
        makeUrl(QStringLiteral("ws"), local, kDevelopmentPort, QStringLiteral("/ws")),
    };
}

BackendEndpoints BackendEndpoints::sameForBoth(const QUrl &apiBase, const QUrl &wsUrl)
{
    return {apiBase, apiBase, wsUrl, wsUrl};
}

} // namespace palvero
