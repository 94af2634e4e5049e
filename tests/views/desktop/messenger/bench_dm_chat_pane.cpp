// The chat pane with 5,000 messages: how long its slowest frame takes while it opens and while it
// scrolls from the first message to the last. Run by hand; it is no part of the test run.

#include "app_modules.h"
#include "global/session_state.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/messenger/dm_chat_pane_view_model.h"
#include "views/common/chat/chat_message_list.h"
#include "views/common/chat/dm_chat_pane_view.h"
#include "views/desktop/messenger/dm_chat_pane_scope.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTextStream>
#include <QtWidgets/QApplication>

#include <algorithm>

using namespace palvero;
using namespace palvero::test;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    constexpr int kMessages = 5000;
    MessengerTestEngine engine;
    registerAppModules(engine.context->moduleRegistry());
    mervane_shared::User me;
    me.id = QStringLiteral("u1");
    engine.context->session().setUser(me);

    Json list = Json::array();
    for (int n = kMessages; n >= 1; --n) {
        Json message = {{"id", "m" + std::to_string(n)},
                        {"from", n % 3 ? "u2" : "u1"},
                        {"body", "Nachricht " + std::to_string(n) + (n % 5 ? std::string(" kurz") : std::string(120, 'x'))},
                        {"created_at", QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC)
                                           .addSecs(qint64(n) * 60)
                                           .toString(Qt::ISODateWithMs)
                                           .toStdString()}};
        if (n % 17 == 0)
            message["attachments"] = Json::array({{{"id", "a"}, {"filename", "plan.pdf"}, {"mime_type", "application/pdf"}}});
        if (n % 23 == 0)
            message["body_json"] = {{"type", "palvero_link"}, {"label", "Aktivität → Kalender"}, {"location", "/activity/appointments"}};
        list.push_back(message);
    }
    engine.backend.setDefaultReply(reply(200, Json{{"ok", true}}).repeated());
    engine.backend.on("POST", "/api/messenger/dm/open", reply(200, Json{{"conversation_id", "v1"}}));
    engine.backend.on("GET", "/api/messenger/messages/list", reply(200, Json{{"messages", list}}));
    engine.backend.on("GET", "/api/messenger/messages/list", reply(200, Json{{"messages", Json::array()}}).repeated());

    MessengerService service(engine.messengerApi());
    MessengerState state(engine.context->events(), engine.context->log(), nullptr);
    state.setMessengerService(&service);
    mervane_shared::User anna;
    anna.id = QStringLiteral("u2");
    DmChatPaneScope scope(*engine.context, QStringLiteral("c1"), anna, std::nullopt, state, service);
    // The pane's own share of each notification: from the first listener to the last.
    QElapsedTimer notified;
    qint64 slowestSync = 0;
    QObject::connect(&scope.viewModel(), &ChangeNotifier::changed, &app, [&notified] { notified.start(); });
    auto *view = new DmChatPaneView(*engine.context, scope.viewModel(), &scope);
    QObject::connect(&scope.viewModel(), &ChangeNotifier::changed, &app,
                     [&notified, &slowestSync] { slowestSync = std::max(slowestSync, notified.nsecsElapsed()); });
    scope.setView(view);
    scope.resize(420, 640);
    scope.show();

    // Opening: every event batch until the messages are laid out counts as one frame.
    qint64 slowestOpen = 0;
    QElapsedTimer wall;
    wall.start();
    while (scope.viewModel().messages().size() < kMessages && wall.elapsed() < 30000) {
        QElapsedTimer frame;
        frame.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        view->repaint();
        slowestOpen = std::max(slowestOpen, frame.nsecsElapsed());
    }
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer frame;
        frame.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        view->repaint();
        slowestOpen = std::max(slowestOpen, frame.nsecsElapsed());
    }

    // Scrolling: from the top to the end, one wheel step (120 px) a frame, each painted; first
    // the opening's own scroll reaches the end, and what is left of its animation is cut short.
    ChatMessageList &messages = view->messageList();
    QElapsedTimer settle;
    settle.start();
    while (!(messages.maxOffset() > 0 && messages.offset() == messages.maxOffset()) && settle.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    messages.scrollToEnd(0);
    messages.jumpTo(0);
    QCoreApplication::processEvents();
    qint64 slowestScroll = 0;
    qint64 jumpNs = 0;
    qint64 eventsNs = 0;
    qint64 total = 0;
    int frames = 0;
    while (messages.offset() < messages.maxOffset() && frames < 200000) {
        QElapsedTimer frame;
        frame.start();
        messages.jumpTo(messages.offset() + 120);
        jumpNs += frame.nsecsElapsed();
        QCoreApplication::processEvents();
        eventsNs += frame.nsecsElapsed();
        messages.viewport()->repaint();
        const qint64 spent = frame.nsecsElapsed();
        slowestScroll = std::max(slowestScroll, spent);
        total += spent;
        ++frames;
    }
    QTextStream(stdout) << "messages: " << scope.viewModel().messages().size() << "\n"
                        << "slowest frame while opening: " << slowestOpen / 1e6 << " ms (the pane's own share: "
                        << slowestSync / 1e6 << " ms)\n"
                        << "scroll frames: " << frames << ", slowest: " << slowestScroll / 1e6
                        << " ms, mean: " << (frames ? total / frames / 1e6 : 0) << " ms\n"
                        << "phases (cumulative ms): layout " << jumpNs / 1e6 << ", events " << eventsNs / 1e6 << "\n"
                        << "rows built at the end: " << messages.builtRows().size() << "\n";
    return 0;
}
