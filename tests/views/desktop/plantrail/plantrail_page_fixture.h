#pragma once

// The project module's screens over the fake backend: the module's texts, fake file dialogs, a
// view model on board "s1" / "p1", and the task content routes served from a few JSON values.

#include "engine/file_dialogs.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/viewmodels/plantrail/plantrail_test_engine.h"
#include "global/app_settings.h"
#include "views/desktop/plantrail/plantrail_module.h"

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>

namespace palvero::test {

/// Whether `picture` is drawn in `color`: its pixels near the colour's own opacity are that
/// colour.
inline bool imageDrawnIn(const QImage &picture, const QColor &color)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < color.alpha() * 6 / 10)
                continue;
            ++opaque;
            if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                    std::abs(pixel.blue() - color.blue()) > 30)
                return false;
        }
    return opaque > 0;
}

inline bool iconDrawnIn(const QIcon &icon, const QColor &color)
{
    return imageDrawnIn(icon.pixmap(QSize(18, 18), 2.0).toImage(), color);
}

/// The shown buttons and labels under `root` that type a pictogram as a character, and the shown
/// text-less tool buttons that carry no icon: each by its object name and text.
inline QStringList typedPictograms(const QWidget *root)
{
    static const QString glyphs = QStringLiteral("⋮○◉▴▾☑☐✕↺⠿▸◂");
    QStringList found;
    const auto typed = [](const QString &text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return glyphs.contains(c); });
    };
    for (const QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(root))
            continue;
        const bool iconless = qobject_cast<const QToolButton *>(button) && button->text().isEmpty() &&
                              button->icon().isNull() &&
                              static_cast<const QToolButton *>(button)->arrowType() == Qt::NoArrow;
        if (typed(button->text()) || iconless)
            found << button->objectName() + u' ' + button->text();
    }
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && typed(label->text()))
            found << label->objectName() + u' ' + label->text();
    }
    return found;
}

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
