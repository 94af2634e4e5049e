// The main screen's sync with 200 spaces of 20 projects each, all cached: the frame, the sidebar
// tree and the spaces list, as after every notify of the view model.

#include "tests/viewmodels/plantrail/plantrail_test_engine.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/plantrail/desktop_plantrail_screen.h"
#include "views/desktop/plantrail/plantrail_module.h"
#include "views/desktop/plantrail/plantrail_sidebar.h"
#include "views/desktop/plantrail/plantrail_spaces_tree.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <cstdio>

using namespace palvero;
using namespace palvero::test;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PlantrailTestEngine engine;
    registerPlantrailModule(engine.context->moduleRegistry());
    Json spaces = Json::array();
    for (int s = 0; s < 200; ++s)
        spaces.push_back({{"id", "s" + std::to_string(s)}, {"name", "Space " + std::to_string(s)}});
    Json projects = Json::array();
    for (int p = 0; p < 20; ++p)
        projects.push_back({{"id", "p" + std::to_string(p)}, {"name", "Projekt " + std::to_string(p)}});
    auto &b = engine.backend;
    // The three list routes answer the same whatever the request asks for, so all 200 spaces get
    // the same 20 projects, 4,000 project entries in all.
    b.on("GET", api("plantrail/spaces/list"), reply(200, Json{{"spaces", spaces}}).repeated());
    b.on("GET", api("plantrail/projects/list"), reply(200, Json{{"projects", projects}}).repeated());
    b.on("GET", api("plantrail/columns/list"), reply(200, Json{{"columns", Json::array()}}).repeated());
    // Whatever else is requested is answered with an empty object, so the routes not scripted here
    // need no entry of their own.
    b.setDefaultReply(reply(200, Json::object()));
    // The session's user is copied, given the preferences and set again, before the view model is
    // made.
    auto user = *engine.session().user();
    user.preferences = mervane_shared::UserPreferences(
        QString::fromLatin1(kUserId), Json{{"plantrail", {{"sidebar_hidden_items", {"dashboard"}}}}});
    engine.session().setUser(user);
    PlantrailViewModel &model = engine.makeViewModel();
    QCoro::waitFor(model.refresh());
    // The projects of each space are loaded one after the other before the screen exists, so the
    // timed syncs find them in the model.
    for (const PlantrailMap &space : model.spaces())
        QCoro::waitFor(model.loadProjectsForSpace(space.trimmedId()));

    QWidget window;
    window.resize(1400, 900);
    auto *screen = new DesktopPlantrailScreen(*engine.context, model, true, &window);
    // The screen is a plain child of the window with no layout around it, so its size has to be
    // set by hand.
    screen->resize(window.size());
    window.show();
    QCoreApplication::processEvents();
    // Every tile unfolded, as after the user opened them all.
    for (const PlantrailMap &space : model.spaces()) {
        PlantrailSpaceTile *tile = screen->sidebar()->tree()->tile(space.trimmedId());
        // The call toggles, so a tile that is already open must be left out or it would be folded.
        // A space without a tile is skipped.
        if (tile && !tile->isExpanded())
            tile->toggleExpanded();
    }
    screen->onShowSpaces();
    // Lets the unfolding and the page change settle, so that the timed loop holds syncs and not
    // this one-time work.
    QCoreApplication::processEvents();

    constexpr int kRounds = 50;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRounds; ++i)
        screen->sync();
    const double perSync = double(timer.nsecsElapsed()) / 1e6 / kRounds;
    std::printf("main screen sync, 200 spaces x 20 projects, spaces list shown: %.3f ms per sync\n",
                perSync);
    // Besides printing, the run can fail: a mean above 16 ms gives exit code 1, and exactly 16.0
    // still passes. As it is a mean, one slow sync alone need not fail it.
    return perSync <= 16.0 ? 0 : 1;
}
