/*
 * Shows the quick-punch window inside the screenshot tool, without a backend or a second native
 * window. A small loopback server answers its lookups, and a stand-still window facility supplies
 * its start arguments and keeps the handler it registers. When the tool switches the theme between
 * its two pictures, the settings notifier calls that handler with fresh arguments, which is how
 * the window learns of the dark mode. Server, facility and widgets are children of the window and
 * go with it. The moc output is included at the end because a Q_OBJECT class is defined in this
 * source file.
 */
#include "tools/screenshot/quick_punch_screens.h"

#include "api/backend_endpoints.h"
#include "engine/multi_window.h"
#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "views/common/activity_scope.h"
#include "views/desktop/quick_punch/quick_punch_window_app.h"

#include <nlohmann/json.hpp>

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace {

using Json = nlohmann::ordered_json;

// Applied while the screen is built, after the tool has set its own size, so a width and height
// from the command line do not hold for these screens.
constexpr QSize kWindowSize{420, 320};

/// Answers the window's lookups by path, so it shows loaded choices without a backend.
class LookupServer final : public QTcpServer {
public:
    // Port 0 lets the system pick a free port, which `buildWindow` then reads from `serverPort()`.
    // The server must therefore be listening before the endpoints are set.
    LookupServer(bool running, QObject *parent) : QTcpServer(parent), _running(running)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    const QByteArray body = QByteArray::fromStdString(answer(request).dump());
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the pending bytes are written, so the reply is not cut
                    // off; the disconnected signal then frees the socket.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    // Searches the whole request text, not just the path, and the order matters: whatever is
    // neither a project nor a task lookup gets the entry reply. The running entry names "p2" and
    // "t2", which must stay in the two lists for the window to find their names, and its null end
    // marks it as still running.
    Json answer(const QByteArray &request) const
    {
        if (request.contains("projects/list"))
            return {{"projects", Json::array({{{"id", "p1"}, {"name", "Einbauschrank Meyer"}},
                                              {{"id", "p2"}, {"name", "Küche Schulz"}}})}};
        if (request.contains("tasks/list"))
            return {{"tasks", Json::array({{{"id", "t1"}, {"name", "Aufmaß"}}, {{"id", "t2"}, {"name", "Montage"}}})}};
        if (_running)
            return {{"entry", {{"id", "e1"}, {"start", "2026-12-15T07:30:00Z"}, {"end", nullptr},
                               {"company_project_id", "p2"}, {"company_task_id", "t2"},
                               {"description", "Arbeitsplatte einpassen"}, {"billable", true}}}};
        return {{"entry", nullptr}};
    }

    bool _running;
};

/// The window's own window facility: keeps its method handler, so a theme switch of the tool can
/// reach the window the way the main window's manager would.
class StillWindows final : public QObject, public engine::MultiWindow {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::MultiWindow)
public:
    explicit StillWindows(QString arguments, QObject *parent) : QObject(parent), _arguments(std::move(arguments)) {}
    // Empty until `setMethodHandler` is called, so callers test it first. It is public because
    // `buildWindow` calls it from the theme connection.
    MethodHandler handler;

    qint64 createWindow(const QString &) override { return -1; }
    QList<qint64> windowIds() const override { return {0, 1}; }
    bool windowExists(qint64 id) const override { return id <= 1; }
    qint64 currentWindowId() const override { return 1; }
    QString currentWindowArguments() const override { return _arguments; }
    bool showWindow(qint64) override { return true; }
    bool hideWindow(qint64) override { return true; }
    bool closeWindow(qint64) override { return true; }
    bool setWindowFrame(qint64, const QRect &) override { return true; }
    bool setWindowTitle(qint64, const QString &) override { return true; }
    // Finishes at once with an invalid QVariant; no other window is there to answer.
    QCoro::Task<QVariant> invokeMethod(qint64, QString, QVariant) override { co_return QVariant(); }
    void setMethodHandler(MethodHandler h) override { handler = std::move(h); }
    void setWindowsChangedListener(WindowsChangedListener) override {}

private:
    QString _arguments;
};

// The same JSON serves as start arguments and as the "updateContext" payload, so both describe the
// same user and company. For an incomplete context the companyId key is left out altogether, not
// set to null; that is what sets the not-ready screen apart.
QString argumentsFor(bool complete, bool dark)
{
    Json args = {{"kind", "quick_punch"}, {"token", "screenshot"}, {"userId", "u1"}};
    if (complete)
        args["companyId"] = "c1";
    args["isDarkMode"] = dark;
    args["isProd"] = false;
    return QString::fromStdString(args.dump());
}

void buildWindow(EngineContext &context, QWidget &window, bool complete, bool running)
{
    window.resize(kWindowSize);
    auto *server = new LookupServer(running, &window);
    const QUrl api(QStringLiteral("http://127.0.0.1:%1/api/").arg(server->serverPort()));
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(api, QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));
    auto *windows = new StillWindows(argumentsFor(complete, false), &window);
    // Registered before `QuickPunchWindowApp` is created, so the app can find the facility from
    // its constructor on. Without a registrar this step is skipped.
    if (engine::PluginRegistrar *registrar = context.registrar())
        registrar->registerPlugin(engine::MultiWindow::pluginName(), windows);
    // With `windows` as the receiver, the connection ends when the window's children are
    // destroyed, so the lambda cannot run on a dead facility. `complete` is passed again so that a
    // theme switch does not change whether a company is set.
    QObject::connect(&context.settings().isDarkModeNotifier, &ChangeNotifier::changed, windows,
                     [&context, windows, complete] {
                         if (windows->handler)
                             windows->handler(QStringLiteral("updateContext"),
                                              argumentsFor(complete, context.settings().isDarkMode()));
                     });

    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scope = new ActivityScope(context, &window);
    layout->addWidget(scope);
    scope->setRoot(new QuickPunchWindowApp(context, argumentsFor(complete, false)));
}

} // namespace

QList<Screen> quickPunchScreens()
{
    return {
        {QStringLiteral("quick-punch-not-ready"),
         [](EngineContext &context, QWidget &window) { buildWindow(context, window, false, false); }, {}},
        {QStringLiteral("quick-punch-running"),
         [](EngineContext &context, QWidget &window) { buildWindow(context, window, true, true); }, {}},
    };
}

} // namespace palvero::screenshot

#include "quick_punch_screens.moc"
