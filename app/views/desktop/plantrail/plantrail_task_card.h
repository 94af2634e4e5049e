#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QCoro/QCoroTask>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtCore/QVarLengthArray>
#include <QtWidgets/QWidget>

#include <memory>
#include <utility>

class QMenu;
class QToolButton;

namespace palvero {

namespace task_card_parts {
struct CardGeometry;
}

class EngineContext;
class PlantrailViewModel;

/// What a task card draws, read once from the task map.
struct PlantrailCardContent {
    QString name;
    QString description;
    QString assignee;
    QString due;
    bool overdue = false;
    qint64 subtasks = 0;
    qint64 subtasksDone = 0;
    qint64 attachments = 0;

    static PlantrailCardContent of(const PlantrailMap &task, const QDate &today);
    bool operator==(const PlantrailCardContent &other) const = default;
};

/// One task on the board: painted in one pass (a board holds thousands), with its menu button
/// as the only child. It is the drag source of the task's map; while the task's move is in
/// flight it is busy: no tap, menu or drag.
class PlantrailTaskCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kMimeType = "application/x-palvero-plantrail-task";
    static constexpr int kDragWidth = 320;

    PlantrailTaskCard(EngineContext &context, PlantrailViewModel &viewModel, QWidget *parent = nullptr);
    ~PlantrailTaskCard() override;

    /// Repaints only when the task or the busy state changed.
    void setTask(const PlantrailMap &task, bool busy);
    const PlantrailMap &task() const { return _task; }
    bool isBusy() const { return _busy; }
    /// How far the busy look has faded in, 0 to 1.
    qreal busyLevel() const { return _busyLevel; }
    bool isDragging() const { return _dragging; }
    QToolButton *menuButton() const { return _menu; }
    /// The look the drag shows: the busy card at 320 px.
    QPixmap dragImage() const;

    /// The height of a card showing `content` at `width` in `font`, with no card made.
    static int heightFor(const QFont &font, int width, const PlantrailCardContent &content);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, heightForWidth(120)}; }

    /// The card's actions, also run from the list tab's row menu.
    static QCoro::Task<> quickEdit(QWidget *anchor, EngineContext &context,
                                   PlantrailViewModel &viewModel, PlantrailMap task);
    /// "Aufgabe archivieren?", then the archive; the answer is logged by the caller's helper.
    static QCoro::Task<> archiveDialog(QWidget *anchor, EngineContext &context,
                                       PlantrailViewModel &viewModel, PlantrailMap task);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void startDrag();
    void open();
    void popUpMenu();
    /// The card laid out at `width`, kept until the width, content or font changes.
    const task_card_parts::CardGeometry &geometryAt(int width) const;
    void forgetGeometry();

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    PlantrailMap _task;
    PlantrailCardContent _content;
    bool _busy = false;
    bool _dragging = false;
    bool _pressed = false;
    QPoint _pressAt;
    QToolButton *_menu;
    QMenu *_actions = nullptr;
    QTimer _busyTick;
    int _busyPhase = 0;
    /// How far the busy look is faded in (0 .. 1): it changes over 120 ms.
    qreal _busyLevel = 0;
    QVariantAnimation *_busyFade;
    // Layouts ask for the height at several widths (minimum, hint, actual) on every pass, and
    // shaping the text is the dear part: a few heights per width and the painted geometry stay.
    mutable std::unique_ptr<task_card_parts::CardGeometry> _geometry;
    mutable int _geometryWidth = -1;
    mutable QVarLengthArray<std::pair<int, int>, 4> _heights;
};

} // namespace palvero
