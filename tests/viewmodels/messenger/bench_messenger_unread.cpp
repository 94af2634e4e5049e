// Counts of 500 conversations, and one new message while 500 are counted; prints the median and
// the worst of 200 runs of each. Usage: bench_messenger_unread
#include "global/event_dispatcher.h"
#include "services/messenger/messenger_state.h"
#include "utils/session_log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace palvero;

namespace {

constexpr int kConversations = 500;
constexpr int kRuns = 200;

QList<Json> conversations()
{
    QList<Json> list;
    for (int i = 0; i < kConversations; ++i) {
        const std::string id = "conv-" + std::to_string(i);
        if (i % 2 == 0)
            list.append(Json{{"id", id}, {"type", "dm"}, {"other_user_id", "user-" + std::to_string(i)}, {"unread_count", 1 + i % 7}});
        else
            list.append(Json{{"id", id}, {"type", "group"}, {"unread_count", std::to_string(1 + i % 5)}});
    }
    return list;
}

void report(const char *what, std::vector<double> micros)
{
    std::sort(micros.begin(), micros.end());
    std::printf("%-44s median %8.1f us   worst %8.1f us\n", what, micros[micros.size() / 2], micros.back());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    EventDispatcher events;
    SessionLog log;
    MessengerState state(events, log, nullptr);
    const QList<Json> list = conversations();

    std::vector<double> fromList;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        state.updateUnreadCountsFromConversations(QStringLiteral("company-1"), list);
        fromList.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::printf("counted: %d\n", state.totalUnread());

    std::vector<double> oneEvent;
    for (int run = 0; run < kRuns; ++run) {
        const Json event = {{"request_id", "messenger.message.new"},
                            {"payload",
                             {{"company_id", "company-1"}, {"conversation_id", "conv-1"}, {"other_user_id", "user-" + std::to_string(run * 2 % kConversations)},
                              {"message", {{"id", "m-" + std::to_string(run)}, {"body", "Hallo"}}}}}};
        QElapsedTimer timer;
        timer.start();
        events.dispatchEvent(event);
        const int total = state.totalUnread(); // what the panel's badge asks right after
        oneEvent.push_back(timer.nsecsElapsed() / 1000.0);
        if (total <= 0)
            return 1;
    }
    report("counts from 500 conversations", fromList);
    report("one new message with 500 counted", oneEvent);
    return 0;
}
