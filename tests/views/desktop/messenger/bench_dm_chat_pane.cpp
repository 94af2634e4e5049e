// The chat pane with 5,000 messages: how long its slowest frame takes while it opens and while it
// scrolls from the first message to the last; then a conversation of 10,000 in pages of 30,
// scrolled up by the wheel to its start. Run by hand; it is no part of the test run.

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
#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>

#include <algorithm>

using namespace palvero;
using namespace palvero::test;

namespace {

// The number n alone decides the content, so runs are repeatable. Multiples of 3 come from u1, the
// rest from u2; multiples of 5 get 120 extra characters, which makes row heights uneven. Message
// 15 is thus a long one from u1, and 391 (17 × 23) carries both an attachment and a link.
Json benchMessage(int n)
{
    // The time is n minutes after 08:00 UTC, so a higher n is a newer message: n = 60 gives 09:00.
    // Callers that build lists newest first count n downwards.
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
    return message;
}

// Resident memory of this process, taken from procfs. A line such as "VmRSS: 204800 kB" loses its
// six-character prefix, is trimmed and cut at the space, and 204800 / 1024 gives 200 MiB. Where
// the file can't be opened or has no such line the result is 0, which means unknown, not empty.
double rssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

/// 10,000 messages served newest first in pages of 30; the wheel turns up until the start shows.
void pagedScroll(QApplication &app)
{
    constexpr int kMessages = 10000;
    constexpr int kPage = DmChatPaneViewModel::kPageSize;
    MessengerTestEngine engine;
    registerAppModules(engine.context->moduleRegistry());
    mervane_shared::User me;
    me.id = QStringLiteral("u1");
    // The session user has to be u1, the id benchMessage gives to a third of the messages, so that
    // the conversation has two sides.
    engine.context->session().setUser(me);
    engine.backend.setDefaultReply(reply(200, Json{{"ok", true}}).repeated());
    engine.backend.on("POST", "/api/messenger/dm/open", reply(200, Json{{"conversation_id", "v1"}}));
    // Queues one reply per page, and relies on the replies being used up in the order they are
    // added. With pages of 30 the first holds 10000 to 9971 and the 334th holds 10 to 1; the max
    // keeps that short page from running below message 1.
    for (int newest = kMessages; newest >= 1; newest -= kPage) {
        Json list = Json::array();
        for (int n = newest; n > std::max(0, newest - kPage); --n)
            list.push_back(benchMessage(n));
        engine.backend.on("GET", "/api/messenger/messages/list", reply(200, Json{{"messages", list}}));
    }
    // Must come after the real pages: a request past the oldest message then gets an empty list
    // instead of the default reply, which has no messages field.
    engine.backend.on("GET", "/api/messenger/messages/list", reply(200, Json{{"messages", Json::array()}}).repeated());

    MessengerService service(engine.messengerApi());
    MessengerState state(engine.context->events(), engine.context->log(), nullptr);
    state.setMessengerService(&service);
    mervane_shared::User anna;
    anna.id = QStringLiteral("u2");
    // Taken after the replies are built, so their JSON is already in this figure and the later
    // ones show what the pane adds.
    const double rssBefore = rssMiB();
    // The scope refers to the state and the service, so it is declared after them and destroyed
    // before them. The view is its child and is deleted along with it.
    DmChatPaneScope scope(*engine.context, QStringLiteral("c1"), anna, std::nullopt, state, service);
    auto *view = new DmChatPaneView(*engine.context, scope.viewModel(), &scope);
    scope.setView(view);
    scope.resize(420, 640);
    scope.show();
    ChatMessageList &messages = view->messageList();
    QElapsedTimer settle;
    settle.start();
    // Before the layout both offsets are 0 and would look like the end, hence the test for a
    // positive maximum. The 30 second limit lets the run go on if the end is never reached.
    while (!(messages.maxOffset() > 0 && messages.offset() == messages.maxOffset()) && settle.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Lets work still queued after the first scroll finish, so that the opened memory figure isn't
    // taken halfway.
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double rssOpen = rssMiB();

    QWidget *viewport = messages.viewport();
    const QPointF at = QPointF(viewport->rect().center());
    qint64 slowest = 0;
    int steps = 0;
    int mostRows = 0;
    QElapsedTimer wall;
    wall.start();
    // Offset 0 alone isn't the start, because the list also stands there while an older page is on
    // its way. The count shows that the 10,000 messages are in, and the loading flag that no
    // request is still open.
    const auto atStart = [&] {
        return scope.viewModel().messageCount() >= kMessages && messages.offset() == 0
            && !scope.viewModel().isLoadingOlder();
    };
    // Gives up after ten minutes; the count printed below then shows how far it got.
    while (!atStart() && wall.elapsed() < 600000) {
        QElapsedTimer frame;
        frame.start();
        // An angle delta of 120 is one notch of a common mouse wheel, and a positive value turns
        // it up, towards older messages.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The timed frame covers three things: the wheel handling, which sendEvent runs at once,
        // then queued work such as arriving replies, then a paint that repaint does immediately
        // instead of scheduling.
        QCoreApplication::sendEvent(viewport, &wheel);
        QCoreApplication::processEvents();
        viewport->repaint();
        slowest = std::max(slowest, frame.nsecsElapsed());
        // The peak number of rows that exist at one time, to be held against the message count: it
        // shows whether rows pile up as pages are added.
        mostRows = std::max(mostRows, int(messages.builtRows().size()));
        ++steps;
    }
    QTextStream(stdout) << "paged: " << scope.viewModel().messageCount() << " messages in " << steps
                        << " wheel steps, " << wall.elapsed() / 1000.0 << " s; slowest frame " << slowest / 1e6
                        << " ms; most rows built " << mostRows << "\n"
                        << "RSS MiB: before " << rssBefore << ", opened " << rssOpen << ", at the start " << rssMiB()
                        << "\n";
    (void)app;
}

} // namespace

// With --paged only the paged run takes place. Otherwise the 5,000 messages arrive in a single
// reply, so the opening figure covers the cost of taking in the whole conversation at once.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--paged") {
        pagedScroll(app);
        return 0;
    }
    constexpr int kMessages = 5000;
    MessengerTestEngine engine;
    registerAppModules(engine.context->moduleRegistry());
    mervane_shared::User me;
    me.id = QStringLiteral("u1");
    engine.context->session().setUser(me);

    Json list = Json::array();
    for (int n = kMessages; n >= 1; --n)
        list.push_back(benchMessage(n));
    engine.backend.setDefaultReply(reply(200, Json{{"ok", true}}).repeated());
    engine.backend.on("POST", "/api/messenger/dm/open", reply(200, Json{{"conversation_id", "v1"}}));
    engine.backend.on("GET", "/api/messenger/messages/list", reply(200, Json{{"messages", list}}));
    // Follows the full list, so a request for older messages finds none and the count stays at
    // 5,000.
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
    // Qt calls directly connected slots in the order they were connected. This one starts the
    // clock and so must be connected before the view is built; the one that reads it must come
    // after, so that whatever the view connects in its constructor runs in between.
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
    // Ends when the model has the messages, which may be before they are laid out and painted.
    while (scope.viewModel().messageCount() < kMessages && wall.elapsed() < 30000) {
        QElapsedTimer frame;
        frame.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        view->repaint();
        slowestOpen = std::max(slowestOpen, frame.nsecsElapsed());
    }
    // Twenty more frames catch layout and painting that follow the model's last change; they count
    // towards the opening too.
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
    // The order matters: jumping to the top first and then to the end would leave the loop below
    // nothing to scroll.
    messages.scrollToEnd(0);
    messages.jumpTo(0);
    QCoreApplication::processEvents();
    qint64 slowestScroll = 0;
    qint64 jumpNs = 0;
    qint64 eventsNs = 0;
    qint64 total = 0;
    int frames = 0;
    // The maximum is read again on each pass, since it may move while rows are laid out. The frame
    // limit ends the run if the offset never catches up with it.
    while (messages.offset() < messages.maxOffset() && frames < 200000) {
        QElapsedTimer frame;
        frame.start();
        messages.jumpTo(messages.offset() + 120);
        jumpNs += frame.nsecsElapsed();
        QCoreApplication::processEvents();
        // The timer isn't restarted after the jump, so this sum includes the layout share. A jump
        // of 2 ms followed by 3 ms of events adds 2 to the first sum and 5 to this one.
        eventsNs += frame.nsecsElapsed();
        messages.viewport()->repaint();
        const qint64 spent = frame.nsecsElapsed();
        slowestScroll = std::max(slowestScroll, spent);
        total += spent;
        ++frames;
    }
    // Times are kept in nanoseconds and divided by 1e6 for milliseconds. The mean is 0 when no
    // frame was scrolled, which avoids a division by zero.
    QTextStream(stdout) << "messages: " << scope.viewModel().messageCount() << "\n"
                        << "slowest frame while opening: " << slowestOpen / 1e6 << " ms (the pane's own share: "
                        << slowestSync / 1e6 << " ms)\n"
                        << "scroll frames: " << frames << ", slowest: " << slowestScroll / 1e6
                        << " ms, mean: " << (frames ? total / frames / 1e6 : 0) << " ms\n"
                        << "phases (cumulative ms): layout " << jumpNs / 1e6 << ", events " << eventsNs / 1e6 << "\n"
                        << "rows built at the end: " << messages.builtRows().size() << "\n";
    return 0;
}
