#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QtWidgets/QAbstractScrollArea>

#include <functional>

namespace palvero {

class EngineContext;
class PlantrailGanttState;

/// The left pane of the chart: a section line (fold button, label, count) or a task line (name,
/// dependencies button, assignee, start, due) per row, painted only for the rows in view.
class PlantrailGanttLeftList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;

    PlantrailGanttLeftList(EngineContext &context, PlantrailGanttState &state,
                           QWidget *parent = nullptr);

    std::function<void(const PlantrailMap &task)> onOpenTask;
    std::function<void(const PlantrailMap &task)> onDependencies;

    void sync();

    // Where a row's parts lie in viewport coordinates; empty when the row is not shown.
    QRect rowRect(int row) const;
    QRect foldButtonRect(int row) const;
    QRect dependenciesButtonRect(int row) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int rowAt(double y) const;
    void updateRange();
    QString tipAt(const QPoint &pos) const;

    EngineContext &_context;
    PlantrailGanttState &_state;
};

} // namespace palvero
