#pragma once

#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QWidget>

#include <functional>

class QWheelEvent;

namespace palvero {

class EngineContext;
class PlantrailGanttState;
namespace plantrail_gantt_ui {
class DelayedTip;
}

/// The titles above the left list: Task, Assignee, Start, Due.
class PlantrailGanttLeftHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 40;

    PlantrailGanttLeftHeader(EngineContext &context, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EngineContext &_context;
};

/// The date strip above the timeline: one cell per chart day, painted only where it shows; it
/// scrolls sideways with the timeline.
class PlantrailGanttHeader final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PlantrailGanttHeader(PlantrailGanttState &state, QWidget *parent = nullptr);

    /// Answers whether the wheel event was taken.
    std::function<bool(QWheelEvent *event, QWidget *area)> wheelHandler;
    plantrail_gantt_ui::DelayedTip *tip() const { return _tip; }

    void sync();
    /// The tooltip of the cell under `pos` (viewport coordinates).
    QString tipAt(const QPoint &pos) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateRange();

    PlantrailGanttState &_state;
    plantrail_gantt_ui::DelayedTip *_tip;
};

} // namespace palvero
