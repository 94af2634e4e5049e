#pragma once

// The board, list and task dialogs over the fake backend: space "s1" with the given columns and
// project "p1" with the given tasks, the module's texts in German, and a window to show them in.

#include "tests/views/desktop/plantrail/plantrail_page_fixture.h"
#include "views/desktop/plantrail/plantrail_task_card.h"

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtWidgets/QApplication>

#include <memory>

namespace palvero::test {

inline Json boardTask(const char *id, const char *column, double sortOrder, const char *name = nullptr)
{
    Json task = {{"id", id}, {"name", name ? name : id}, {"sort_order", sortOrder}};
    task["column_id"] = column ? Json(column) : Json(nullptr);
    return task;
}

inline Json namedColumns(std::initializer_list<std::pair<const char *, const char *>> columns)
{
    Json list = Json::array();
    for (const auto &[id, name] : columns)
        list.push_back({{"id", id}, {"name", name}});
    return list;
}

struct PlantrailBoardFixture {
    explicit PlantrailBoardFixture(const Json &columns, const Json &tasks)
    {
        registerPlantrailModule(engine.context->moduleRegistry());
        engine.context->settings().localeNotifier.setValue(QLocale(QStringLiteral("de")));
        PlantrailViewModel &model = engine.makeViewModel();
        auto &b = engine.backend;
        b.on("GET", api("plantrail/columns/list"), reply(200, Json{{"columns", columns}}));
        b.on("GET", api("plantrail/projects/list"),
             reply(200, Json{{"projects", maps({{{"id", "p1"}, {"name", "Küche"}}})}}));
        QCoro::waitFor(model.setSelectedSpaceId(QStringLiteral("s1")));
        b.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", tasks}}));
        QCoro::waitFor(model.setSelectedProjectId(QStringLiteral("p1")));
        b.clear();
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
    }
    ~PlantrailBoardFixture()
    {
        window.reset();
        // What the window queued for deletion goes, and the loads it left land, before the
        // model and the backend.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE(engine.callsUnderWay(), 0);
    }

    PlantrailViewModel &model() { return *engine.viewModel; }

    QList<Json> bodiesTo(const char *path) const
    {
        QList<Json> bodies;
        for (const RecordedRequest &request : engine.requestsTo("POST", path))
            bodies.append(request.json());
        return bodies;
    }

    PlantrailTestEngine engine;
    std::unique_ptr<QWidget> window;
};

/// Sends a card's drag (enter, move, drop) with `payload` onto `target`; answers whether the
/// drop was accepted.
inline bool dropOn(QWidget *target, const QByteArray &payload)
{
    QMimeData mime;
    mime.setData(QString::fromLatin1(PlantrailTaskCard::kMimeType), payload);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

inline QByteArray payloadOf(const Json &task)
{
    return QByteArray::fromStdString(task.dump());
}

} // namespace palvero::test
