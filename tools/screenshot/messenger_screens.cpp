/*
 * Builds the messenger's screenshot scenes from fixed demo data. For the launcher and chat pane
 * scenes a ChatDemo starts a ChatDemoServer on a loopback port, points the context's endpoints at
 * it and owns the services, state and launcher model that the widgets refer to; signIn() then
 * fills the session with matching users. Calls made through the context's API so end in canned
 * JSON, and short timers bring on menus and dialogs once the event loop runs. The pop-up and image
 * scenes are handed their data directly, while the share scene signs in through
 * signInWithReplies(). messengerScreens() ties these builders to their screen names.
 */
#include "tools/screenshot/messenger_screens.h"

#include "api/api.h"
#include "api/backend_endpoints.h"
#include "api/messenger/chat_api.h"
#include "api/messenger/messenger_api.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "services/desktop/keybindings_service.h"
#include "services/desktop/tray_service.h"
#include "services/timetracking/quick_punch_window_manager.h"
#include "tools/screenshot/screen_reply_server.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/shared/share_to_chat_dialog.h"
#include "global/session_state.h"
#include "services/messenger/chat_service.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "toolkit/dialog_host.h"
#include "viewmodels/messenger/dm_chat_pane_view_model.h"
#include "viewmodels/messenger/global_chat_launcher_view_model.h"
#include "views/common/chat/attachment_preview_dialog.h"
#include "views/common/chat/global_chat_launcher.h"
#include "views/common/chat/dm_chat_pane_view.h"
#include "views/desktop/messenger/dm_chat_pane_scope.h"
#include "views/desktop/messenger/messenger_message_popup_window_app.h"

#include <nlohmann/json.hpp>

#include <QtCore/QPointer>
#include <QtCore/QBuffer>
#include <QtCore/QTimer>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace palvero::screenshot {

namespace {

// Hands the message over as one JSON string, the form in which MessengerMessagePopupWindowApp
// takes its arguments. `type` becomes the conversation type as it stands, and only "dm" adds the
// other user's id, so a group pop-up names a sender but no single partner.
void buildPopup(EngineContext &context, QWidget &window, const char *type, bool dark)
{
    // The type is compared as QLatin1String, that is by its characters; comparing the bare `const
    // char *` values would compare addresses.
    const nlohmann::ordered_json args = {
        {"kind", "messenger_message_popup"},
        {"mainWindowId", "0"},
        {"companyId", "c1"},
        {"conversationId", "conv-1"},
        {"otherUserId", QLatin1String(type) == QLatin1String("dm") ? "u2" : ""},
        {"conversationType", type},
        {"conversationTitle", "Baustelle Hauptstraße"},
        {"senderName", "Anna Berg"},
        {"preview", "Die Lieferung kommt morgen früh um sieben. Kannst du bitte jemanden zum Abladen einteilen? "
                    "Der Kran steht ab acht bereit, danach wird es eng."},
        {"isDarkMode", dark}};
    // Minimum and maximum size become equal here, so the layout cannot grow the window to fit the
    // long preview text.
    window.setFixedSize(360, 124);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MessengerMessagePopupWindowApp(context, QString::fromStdString(args.dump()), &window));
}

using OJson = nlohmann::ordered_json;

/// Answers the messenger's calls on a loopback port from canned bodies, picked by path.
class ChatDemoServer final : public RecordingServer {
public:
    // Starts listening at once, because ChatDemo reads serverPort() for its API address right
    // after making the server.
    ChatDemoServer(bool openFails, QObject *parent) : RecordingServer(parent), _openFails(openFails)
    {
        // Port 0 lets the system pick a free port, so runs side by side do not compete for a fixed
        // one.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Takes every socket that is waiting, not just one per signal.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    record(request);
                    // Only the request line, up to the first line break, picks the answer. A query
                    // in it counts too, which is how `before=` is seen, while text in headers or
                    // body cannot match a path by chance.
                    const QByteArray body = QByteArray::fromStdString(answer(request.left(request.indexOf("\r\n"))).dump());
                    // The length is that of the UTF-8 bytes, not of the characters: the "ß" in
                    // "Hauptstraße" counts as two. A smaller number would cut the JSON short for
                    // the client.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the pending bytes are written, as the header `Connection:
                    // close` announces; the disconnected signal then frees the socket.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    // The first matching test wins, so the order matters wherever one path is part of another.
    // Every reply goes out with status 200, the failing one too.
    OJson answer(const QByteArray &line) const
    {
        // The failure case is an empty object: the call itself succeeds, but there is no
        // conversation id in it. Otherwise the id is v1, the same direct chat with u2 that the
        // conversation list below contains.
        if (line.contains("messenger/dm/open"))
            return _openFails ? OJson::object() : OJson{{"conversation_id", "v1"}};
        // A request for messages before a given point gets an empty page. Without this, paging
        // back would return the same four messages again and again.
        if (line.contains("messenger/messages/list"))
            return line.contains("before=") ? OJson{{"messages", OJson::array()}} : messages();
        // One group with three unread messages and one direct chat with two, five in total. The
        // direct chat carries only the partner's id, no title, so u2 has to be a member that
        // signIn() provides.
        if (line.contains("messenger/conversations/list"))
            return {{"conversations",
                     {{{"id", "g1"}, {"type", "group"}, {"title", "Baustelle Hauptstraße"}, {"unread_count", 3},
                       {"updated_at", "2026-03-07T09:12:00Z"}},
                      {{"id", "v1"}, {"type", "dm"}, {"other_user_id", "u2"}, {"unread_count", 2},
                       {"updated_at", "2026-03-07T09:30:00Z"}}}}};
        // Users u2, u3 and u5 have a status here; u4 is left out on purpose of the data and so has
        // none in any of the three online replies.
        if (line.contains("chat/online/presence"))
            return {{"online_user_presence",
                     {{"u2", {{"ui_status", "online"}}}, {"u3", {{"ui_status", "away"}}}, {"u5", {{"ui_status", "dnd"}}}}}};
        if (line.contains("chat/online/details"))
            return {{"online_user_statuses", {{"u2", "online"}, {"u3", "away"}, {"u5", "dnd"}}}};
        // Has to stay below the two longer paths, since contains() would match
        // `chat/online/presence` and `chat/online/details` here as well.
        if (line.contains("chat/online"))
            return {{"online_user_ids", {"u2", "u3", "u5"}}};
        if (line.contains("presence/settings"))
            return {{"settings", {{"ui_status", "online"}, {"visibility_scope", "global"}}}};
        // Any other call gets a plain success, so a request without canned data does not end in an
        // error.
        return {{"ok", true}};
    }
    // Four messages between u1, the signed-in user, and u2, covering plain text, a link and two
    // attachments. The times come in both forms: three as ISO text and the oldest as Unix seconds,
    // where 1772874000 is 2026-03-07 09:00 UTC, so the order 09:31, 09:28, 09:20, 09:00 holds.
    static OJson messages()
    {
        // Goes into message m3 as `body_json`, next to a plain `body` that repeats the label.
        const OJson link = {{"type", "palvero_link"}, {"v", 1}, {"label", "Aktivität → Kalender"},
                            {"location", "/activity/appointments"},
                            {"href", "https://app.palvero.example/activity/appointments"}};
        // Newest first, as the server lists them.
        return {{"messages",
                 {{{"id", "m4"}, {"from", "u1"}, {"body", "Danke! Ich schaue es mir gleich an."},
                   {"created_at", "2026-03-07T09:31:00Z"}},
                  {{"id", "m3"}, {"from", "u2"}, {"body", "Aktivität → Kalender"}, {"body_json", link},
                   {"created_at", "2026-03-07T09:28:00Z"}},
                  {{"id", "m2"}, {"from", "u2"}, {"body", "Hier das Aufmaß und das Angebot für Schulz."},
                   {"attachments",
                    {{{"id", "a1"}, {"filename", "aufmass_kueche.png"}, {"mime_type", "image/png"}},
                     {{"id", "a2"}, {"filename", "angebot_schulz.pdf"}, {"mime_type", "application/pdf"}}}},
                   {"created_at", "2026-03-07T09:20:00Z"}},
                  {{"id", "m1"}, {"from", "u1"},
                   {"body", "Guten Morgen Anna, hast du die Unterlagen für die Küche Schulz schon bekommen?"},
                   {"created_at", 1772874000}}}}};
    }

    bool _openFails;
};

// Sets the endpoints before it returns the API, so whoever builds a service from the result
// already talks to the given port. The web socket address leads to port 1 instead, as the demo
// server answers plain HTTP only.
Api &apiAt(EngineContext &context, quint16 port)
{
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(port)),
                                                              QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));
    return context.api();
}

/// The messenger objects of a screen, gone with its window.
struct ChatDemo : QObject {
    // Relies on the order in which the members are declared: `server` comes first because `chat`
    // needs its port, and `chat` comes before `messenger` because its initializer is what
    // redirects the context's API.
    ChatDemo(EngineContext &context, QWidget &window, bool openFails = false)
        : QObject(&window), server(new ChatDemoServer(openFails, this)),
          chat(ChatApi(apiAt(context, server->serverPort()), context.settings())),
          messenger(MessengerApi(context.api())), state(context.events(), context.log(), nullptr),
          launcher(chat, messenger, context.events(), context.clock(), context.log())
    {
        context.setSessionToken(QStringLiteral("demo"));
        // The state gets the service as a pointer. `messenger` is declared before `state` and is
        // therefore destroyed after it, so the pointer stays valid for the state's whole life.
        state.setMessengerService(&messenger);
        launcher.init();
    }
    // Runs before any member is destroyed, so the pane and the launcher model can still reach the
    // services while they shut down.
    ~ChatDemo() override
    {
        // A pane built on the demo's state goes first: it is the window's child, made later.
        delete pane.data();
        launcher.dispose();
    }

    // A child of this object, so it is deleted by the QObject base, after the services that call
    // it.
    ChatDemoServer *server;
    ChatService chat;
    MessengerService messenger;
    MessengerState state;
    GlobalChatLauncherViewModel launcher;
    // Set by buildPane() only. It turns null by itself if the pane is deleted earlier, and
    // deleting null does nothing.
    QPointer<QWidget> pane;
};

// Ids are plain ASCII, but names go through fromUtf8() because of umlauts such as in "Krämer".
mervane_shared::User person(const char *id, const char *first, const char *last, const char *email = "")
{
    mervane_shared::User user;
    user.id = QString::fromLatin1(id);
    user.firstname = QString::fromUtf8(first);
    user.lastname = QString::fromUtf8(last);
    user.email = QString::fromUtf8(email);
    return user;
}

// Fills the session with the users that the canned replies refer to. With `alone` the first
// company has no member but the user; with `twoCompanies` the second one adds u5, who otherwise
// appears in the presence replies without belonging to a company. The first company, c1, is
// selected in either case.
void signIn(EngineContext &context, bool twoCompanies, bool alone = false)
{
    mervane_shared::Company bau;
    bau.companyId = QStringLiteral("c1");
    bau.companyName = QStringLiteral("Mustermann Bau GmbH");
    bau.member = alone ? QList<mervane_shared::User>{person("u1", "Max", "Mustermann")}
                       : QList<mervane_shared::User>{person("u1", "Max", "Mustermann"), person("u2", "Anna", "Berg"),
                                                     person("u3", "Olaf", "Krämer"), person("u4", "Jana", "Ziegler")};
    mervane_shared::Company planung;
    planung.companyId = QStringLiteral("c2");
    planung.companyName = QStringLiteral("Architekturbüro Nord");
    planung.member = QList<mervane_shared::User>{person("u1", "Max", "Mustermann"), person("u5", "Lea", "Nowak")};
    SessionState &session = context.session();
    session.setUser(person("u1", "Max", "Mustermann", "max@mustermann-bau.example"));
    session.setCompanies(twoCompanies ? QList<mervane_shared::Company>{bau, planung} : QList<mervane_shared::Company>{bau});
    session.setSelectedCompany(bau);
}

enum class LauncherShot { badge, overview, statusMenu, noMembers, createGroup };

// The overview and status menu shots use two companies, and the shot without members leaves the
// user alone in one. The launcher widget refers to objects inside `demo`, so the demo has to exist
// first.
void buildLauncher(EngineContext &context, QWidget &window, LauncherShot shot)
{
    window.setAutoFillBackground(true);
    auto *demo = new ChatDemo(context, window);
    signIn(context, shot == LauncherShot::overview || shot == LauncherShot::statusMenu, shot == LauncherShot::noMembers);
    auto *launcher = new GlobalChatLauncher(context, demo->launcher, demo->state, demo->messenger, &window);
    launcher->setGeometry(window.rect());
    if (shot == LauncherShot::badge) {
        // Feeds seven unread messages straight into the state and leaves the launcher closed. The
        // number does not come from the server's list, which has two for the same chat.
        demo->state.updateUnreadCountsFromConversations(
            QStringLiteral("c1"), {Json{{"id", "v1"}, {"type", "dm"}, {"other_user_id", "u2"}, {"unread_count", 7}}});
        return;
    }
    demo->launcher.toggleOpen();
    // Waits for the event loop to run after the launcher is opened. Naming `launcher` as the
    // context object drops the timer if the widget is gone by then.
    if (shot == LauncherShot::statusMenu)
        QTimer::singleShot(150, launcher, [demo] { demo->launcher.openStatusMenu(); });
    if (shot == LauncherShot::createGroup)
        QTimer::singleShot(150, launcher, [launcher] { launcher->openCreateGroupDialog(QStringLiteral("c1")); });
}

enum class PaneShot { dm, drop, openFailed };

// For `openFailed` the whole difference lies in the server's reply; no step is added here.
void buildPane(EngineContext &context, QWidget &window, PaneShot shot)
{
    auto *demo = new ChatDemo(context, window, shot == PaneShot::openFailed);
    signIn(context, false);
    auto *scope = new DmChatPaneScope(context, QStringLiteral("c1"), person("u2", "Anna", "Berg"), std::nullopt,
                                      demo->state, demo->messenger, &window);
    // Registers the pane with the demo, whose destructor then deletes it before the state and
    // service it refers to.
    demo->pane = scope;
    scope->setView(new DmChatPaneView(context, scope->viewModel(), scope));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scope);
    DmChatPaneViewModel &model = scope->viewModel();
    if (shot == PaneShot::dm) {
        model.setComposer(QStringLiteral("Passt, ich komme um 10 Uhr vorbei"));
        // The contents are mere stubs of a few bytes, so the pending files are told apart by their
        // names and not by real PDF or image data.
        model.addBytesAsPending(QByteArrayLiteral("%PDF-1.4"), QStringLiteral("lieferschein_0307.pdf"));
        model.addBytesAsPending(QByteArrayLiteral("PNG"), QStringLiteral("foto_baustelle.png"));
        QTimer::singleShot(120, scope, [scope] { scope->viewModel().toggleEmojiPicker(); });
    }
    if (shot == PaneShot::drop)
        QTimer::singleShot(120, scope, [scope] { scope->viewModel().setDraggingOver(true); });
}

// Draws its own picture in memory and encodes it as PNG, so the scene needs no image file and no
// server.
void buildImagePreview(EngineContext &, QWidget &window)
{
    QImage image(640, 400, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 400);
    gradient.setColorAt(0, QColor(0xFF2F6FDE));
    gradient.setColorAt(1, QColor(0xFF12B76A));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(28);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Aufmaß Küche"));
    // The painter must let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Opens the dialog on the next turn of the event loop, after this function has returned. The
    // bytes are therefore captured by value; a reference to the local array would dangle.
    QTimer::singleShot(0, &window, [&window, bytes] {
        DialogHost::openFullScreen(&window,
                                   new AttachmentPreviewDialog(QStringLiteral("aufmass_kueche.png"), bytes,
                                                               QStringLiteral("image/png"),
                                                               {QStringLiteral("Close"), QStringLiteral("Download"),
                                                                QStringLiteral("Bild konnte nicht angezeigt werden."),
                                                                QStringLiteral("Vorschau nicht verfügbar.")},
                                                               {}));
    });
}

} // namespace

namespace {

/// The main application's providers on `context`, which the share dialog reads its chats from.
void buildShare(EngineContext &context, QWidget &window)
{
    signInWithReplies(context, {}, window);
    // Only done when the context has no providers yet, so a context used for several screens keeps
    // its first set.
    if (!MainAppProviders::of(context)) {
        // Held by the context, as the providers that refer to them are.
        auto *quickPunch = new QuickPunchWindowManager(context, &context);
        // Made before the tray service, which takes it as an argument.
        auto *keybindings = new KeybindingsService(context, &context);
        auto *tray = new TrayService(context, keybindings, QString(), &context);
        context.setMainAppProviders(std::make_unique<MainAppProviders>(context, *quickPunch, *keybindings, *tray, StartupFlags{}));
    }
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Rechnungen"), &window));
}

// Reads user and company from the session, so buildShare() must have signed in before. The
// dialog's task is started and not waited for.
void openShare(EngineContext &context, QWidget &window)
{
    fireAndForget(showShareToChatDialog(context, &window, QUrl(QStringLiteral("https://app.palvero.example/s/rechnungen")),
                                        QUrl(QStringLiteral("palvero://accounting/invoices")), context.session().user(),
                                        context.session().selectedCompany()),
                  context.log(), QStringLiteral("Screenshot share"));
}

} // namespace

QList<Screen> messengerScreens()
{
    return {
        {QStringLiteral("share-to-chat-dialog"), &buildShare, &openShare, 900},
        {QStringLiteral("messenger-launcher-badge"),
         [](EngineContext &c, QWidget &w) { buildLauncher(c, w, LauncherShot::badge); }, {}},
        {QStringLiteral("messenger-launcher-overview"),
         [](EngineContext &c, QWidget &w) { buildLauncher(c, w, LauncherShot::overview); }, {}},
        {QStringLiteral("messenger-launcher-status-menu"),
         [](EngineContext &c, QWidget &w) { buildLauncher(c, w, LauncherShot::statusMenu); }, {}},
        {QStringLiteral("messenger-launcher-no-members"),
         [](EngineContext &c, QWidget &w) { buildLauncher(c, w, LauncherShot::noMembers); }, {}},
        {QStringLiteral("messenger-create-group"),
         [](EngineContext &c, QWidget &w) { buildLauncher(c, w, LauncherShot::createGroup); }, {}},
        {QStringLiteral("messenger-chat-dm"), [](EngineContext &c, QWidget &w) { buildPane(c, w, PaneShot::dm); }, {}},
        {QStringLiteral("messenger-chat-drop"), [](EngineContext &c, QWidget &w) { buildPane(c, w, PaneShot::drop); }, {}},
        {QStringLiteral("messenger-chat-open-failed"),
         [](EngineContext &c, QWidget &w) { buildPane(c, w, PaneShot::openFailed); }, {}},
        {QStringLiteral("messenger-image-preview"), buildImagePreview, {}},
        {QStringLiteral("messenger-popup-dm"),
         [](EngineContext &context, QWidget &window) {
             // Takes the theme from the settings, so the pop-up follows the mode the screen is
             // rendered in.
             buildPopup(context, window, "dm", context.settings().isDarkMode());
         },
         {}},
        {QStringLiteral("messenger-popup-group"),
         [](EngineContext &context, QWidget &window) {
             buildPopup(context, window, "group", context.settings().isDarkMode());
         },
         {}},
    };
}

} // namespace palvero::screenshot
