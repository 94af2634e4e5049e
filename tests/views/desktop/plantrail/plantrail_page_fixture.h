#pragma once

// The project module's screens over the fake backend: the module's texts, fake file dialogs, a
// view model on board "s1" / "p1", and the task content routes served from a few JSON values.

#include "engine/file_dialogs.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/viewmodels/plantrail/plantrail_test_engine.h"
#include "global/app_settings.h"
#include "views/desktop/plantrail/plantrail_module.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace palvero::test {

inline Json member(const char *id, const char *first, const char *last, const char *email)
{
    return {{"user_id", id}, {"firstname", first}, {"lastname", last}, {"email", email}};
}

/// What the task content routes answer, each repeated until `serve()` runs again.
struct TaskContent {
    Json details = {{"id", "t1"}, {"name", "Fronten fräsen"}, {"column_id", "a"}};
    Json members = maps({member("m1", "Anna", "Berger", "anna@x.example"),
                         member("m2", "Bernd", "Anders", "bernd@x.example"),
                         member("m3", "Carla", "Stein", "carla@x.example")});
    Json comments = Json::array();
    Json subtasks = Json::array();
    Json attachments = Json::array();
};

struct PlantrailPageFixture {
    PlantrailPageFixture()
    {
        registerPlantrailModule(engine.context->moduleRegistry());
        engine.context->settings().localeNotifier.setValue(QLocale(QStringLiteral("de")));
        engine.registrar.registerPlugin(engine::FileDialogs::pluginName(), &dialogs);
        PlantrailViewModel &model = engine.makeViewModel();
        openBoard(engine, model,
                  maps({{{"id", "t1"}, {"name", "Fronten fräsen"}, {"column_id", "a"}}}));
    }
    ~PlantrailPageFixture()
    {
        engine.registrar.unregisterPlugin(engine::FileDialogs::pluginName());
    }

    PlantrailViewModel &model() { return *engine.viewModel; }

    /// Forgets the script and answers the content routes from `content` from now on.
    void serve(const TaskContent &content)
    {
        engine.backend.clear();
        auto &b = engine.backend;
        b.on("GET", api("plantrail/spaces/members/list"),
             reply(200, Json{{"members", content.members}}).repeated());
        b.on("GET", api("plantrail/tasks/get"), reply(200, Json{{"task", content.details}}).repeated());
        b.on("GET", api("plantrail/tasks/events/list"),
             reply(200, Json{{"events", Json::array()}}).repeated());
        b.on("GET", api("plantrail/tasks/comments/list"),
             reply(200, Json{{"comments", content.comments}}).repeated());
        b.on("GET", api("plantrail/tasks/subtasks/list"),
             reply(200, Json{{"subtasks", content.subtasks}}).repeated());
        b.on("GET", api("plantrail/tasks/attachments/list"),
             reply(200, Json{{"attachments", content.attachments}}).repeated());
    }

    /// The JSON bodies of the requests to `path`, in order.
    QList<Json> bodiesTo(const char *path) const
    {
        QList<Json> bodies;
        for (const RecordedRequest &request : engine.requestsTo("POST", path))
            bodies.append(request.json());
        return bodies;
    }

    PlantrailTestEngine engine;
    FakeFileDialogs dialogs;
};

/// The first widget of the process of that type and name, in any window.
template <typename T> T *findAnywhere(const QString &name = {})
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *found = qobject_cast<T *>(widget);
            found && (name.isEmpty() || found->objectName() == name))
            return found;
    }
    return nullptr;
}

} // namespace palvero::test
