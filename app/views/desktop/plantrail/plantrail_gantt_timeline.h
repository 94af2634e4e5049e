#pragma once

#include "api/plantrail/plantrail_map.h"
#include "viewmodels/plantrail/plantrail_gantt_rules.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractScrollArea>

#include <functional>
#include <optional>

class QWheelEvent;

namespace palvero {

class PlantrailGanttState;
class SessionLog;
struct ThemeColors;
namespace plantrail_gantt_ui {
class DelayedTip;
}

/// The chart's bands: today line, day grid, baseline ghosts and bars, painted only for the rows
/// and days in view. A bar's body moves it and its 10-px ends resize it, sideways only; the
/// state keeps the preview and the view saves the dropped dates through the view model.
class PlantrailGanttTimeline final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kHandleWidth = 10;
    static constexpr int kSpinnerStepMs = 80;

    PlantrailGanttTimeline(PlantrailGanttState &state, SessionLog &log, QWidget *parent = nullptr);

    /// Answers whether the wheel event was taken.
    std::function<bool(QWheelEvent *event, QWidget *area)> wheelHandler;
    std::function<void(const PlantrailMap &task)> onOpenTask;
    plantrail_gantt_ui::DelayedTip *tip() const { return _tip; }

    void sync();
    /// The bar of the task in viewport coordinates; empty when it has none in view.
    QRectF barRect(const QString &taskId) const;
    /// The baseline tooltip of the bar under `pos`, empty for none.
    QString tipAt(const QPoint &pos) const;
    bool isDragging() const { return _press && _press->dragging; }
    /// Ends a drag whose release will not come: nothing is saved.
    void cancelDrag();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Hit {
        QString taskId;
        PlantrailMap task;
        plantrail_gantt::Schedule schedule;
        plantrail_gantt::DragMode mode = plantrail_gantt::DragMode::move;
        bool pending = false;
    };
    struct Press {
        Hit hit;
        QPointF origin;
        double lastX = 0;
        /// The day width of the build that made the bar.
        double dayWidth = 0;
        bool dragging = false;
    };

    std::optional<Hit> hitAt(const QPointF &pos) const;
    int rowAt(double y) const;
    void updateRange();
    void paintBand(QPainter &painter, const ThemeColors &theme, int row, int firstDay,
                   int lastDay) const;
    void paintBar(QPainter &painter, const ThemeColors &theme, int row, const QString &taskId,
                  const plantrail_gantt::Schedule &schedule) const;

    PlantrailGanttState &_state;
    SessionLog &_log;
    plantrail_gantt_ui::DelayedTip *_tip;
    std::optional<Press> _press;
    QTimer _spinner;
    int _spinnerAngle = 0;
};

} // namespace palvero
