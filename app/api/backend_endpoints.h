#pragma once

#include <QtCore/QUrl>

namespace palvero {

/// Where the backend is reached in each environment. `Api` and `WsHandler` pick the pair of the
/// "isProd" setting at every request or connect; tests point both environments at a fixture.
struct BackendEndpoints {
    QUrl productionApi;  ///< "https://<production host>/api/"
    QUrl developmentApi; ///< "http://127.0.0.1:9999/api/"
    QUrl productionWs;   ///< "wss://<production host>:443/ws"
    QUrl developmentWs;  ///< "ws://127.0.0.1:9999/ws"

    /// The built-in addresses; the production host is a build setting.
    static BackendEndpoints defaults();
    /// Both environments at the same server (a test fixture or another local backend).
    static BackendEndpoints sameForBoth(const QUrl &apiBase, const QUrl &wsUrl);

    const QUrl &api(bool isProd) const { return isProd ? productionApi : developmentApi; }
    const QUrl &ws(bool isProd) const { return isProd ? productionWs : developmentWs; }
};

} // namespace palvero
