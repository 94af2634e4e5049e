// 1,000 cards in 5 columns: the slowest frame of a scripted scroll through every column, and
// the sync of the notify that a move sends, printing the figures.
#include "tests/views/desktop/plantrail/plantrail_board_fixture.h"
#include "views/desktop/plantrail/plantrail_board_tab.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace palvero;
using namespace palvero::test;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Json tasks = Json::array();
    const char *columns[] = {"c0", "c1", "c2", "c3", "c4"};
    // `i % 5` picks the column and `i / 5` the place in it, so each column gets 200 cards: t0 to
    // t4 stand first with order 1000, t5 to t9 next with 2000, up to 200000.
    for (int i = 0; i < 1000; ++i) {
        Json task = boardTask(("t" + std::to_string(i)).c_str(), columns[i % 5], 1000.0 * (i / 5 + 1),
                              ("Aufgabe " + std::to_string(i) + " Fronten zuschneiden und kanten").c_str());
        task["description"] = "Eiche geölt, Kanten gefast, Beschläge nach Zeichnung";
        task["assigned_to_user"] = {{"firstname", "Anna"}, {"lastname", "Berger"}};
        task["due_date"] = "2026-12-20";
        task["subtasks_total"] = 4;
        task["subtasks_done"] = i % 5;
        tasks.push_back(task);
    }
    PlantrailBoardFixture fixture(namedColumns({{"c0", "Backlog"}, {"c1", "In Arbeit"}, {"c2", "Prüfen"},
                                                {"c3", "Montage"}, {"c4", "Erledigt"}}),
                                  tasks);
    auto *tab = new PlantrailBoardTab(*fixture.engine.context, fixture.model(), {}, fixture.window.get());
    (new QVBoxLayout(fixture.window.get()))->addWidget(tab);
    // Each notify of the model syncs the tab in the same call. That is what puts the sync inside
    // the timed part of the moves below.
    QObject::connect(&fixture.model(), &ChangeNotifier::changed, tab, [tab] { tab->sync(); });
    fixture.window->resize(1600, 900);
    QElapsedTimer build;
    // Started after the tab was constructed, so the figure covers show, first sync and the events
    // that follow, but not the constructor.
    build.start();
    fixture.window->show();
    tab->sync();
    QApplication::processEvents();
    std::printf("first build and show: %.1f ms\n", build.nsecsElapsed() / 1e6);

    double worst = 0;
    int frames = 0;
    for (PlantrailKanbanColumn *column : tab->board()->shownColumns()) {
        QScrollBar *bar = column->findChild<QScrollArea *>()->verticalScrollBar();
        // The maximum is read again at each step, so a range that changes while the column scrolls
        // is still followed to its end.
        for (int value = 0; value <= bar->maximum(); value += 120) {
            QElapsedTimer frame;
            frame.start();
            bar->setValue(value);
            // `repaint` paints at once, so the frame's time includes the painting and not just a
            // queued request for it.
            column->repaint();
            QApplication::processEvents();
            worst = std::max(worst, frame.nsecsElapsed() / 1e6);
            ++frames;
        }
    }
    std::printf("scroll: %d frames, slowest %.2f ms\n", frames, worst);

    double worstMove = 0;
    // `run * 5` names t0, t5 up to t70, all of them in c0, so each run takes a different card from
    // the first column to the last.
    for (int run = 0; run < 15; ++run) {
        // The answer is held back so that handling it cannot fall into the timed part.
        ReplyHandle held = fixture.engine.backend.on("POST", api("plantrail/tasks/move"),
                                                     reply(200, Json{{"task", {{"id", "x"}}}}).held());
        QElapsedTimer move;
        move.start();
        // The optimistic step notifies, and the board syncs, before the request goes out.
        auto moving = fixture.model().moveTask(QStringLiteral("c4"), QStringLiteral("t") + QString::number(run * 5));
        worstMove = std::max(worstMove, move.nsecsElapsed() / 1e6);
        // The answer must be let go before the wait, which would otherwise wait for a move that
        // cannot finish.
        held.release();
        QCoro::waitFor(std::move(moving));
    }
    std::printf("move notify synced: slowest of 15 %.2f ms\n", worstMove);
    return 0;
}
