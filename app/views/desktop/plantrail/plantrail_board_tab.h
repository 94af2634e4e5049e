#pragma once

#include "api/plantrail/plantrail_map.h"
#include "views/desktop/plantrail/plantrail_task_card.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QScrollArea>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QMimeData;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class FlatScrollBar;
class PlantrailKanbanColumn;
class PlantrailTaskCard;
class PlantrailViewModel;
class ElidedLabel;

/// A drop target between two cards of a column: an 18 px strip that lights up while a card
/// hovers it.
class PlantrailTaskDropZone final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 18;
    PlantrailTaskDropZone(PlantrailKanbanColumn &column, QWidget *parent);

    int gap() const { return _gap; }
    void setGap(int gap);
    bool isHovered() const { return _hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setHovered(bool hovered);

    PlantrailKanbanColumn &_column;
    int _gap = 0;
    bool _hovered = false;
    QVariantAnimation *_glow;
};

/// One column of the board: header with handle and menu, then its cards between drop zones.
/// A column of hundreds of tasks makes widgets only for the cards and zones in view and a
/// margin around it; the others are a height each, read from their task, until they scroll in.
class PlantrailKanbanColumn final : public QFrame {
    Q_OBJECT
public:
    PlantrailKanbanColumn(EngineContext &context, PlantrailViewModel &viewModel, QWidget *parent);

    void sync(const PlantrailMap &column, const PlantrailMaps &tasks, int index, bool draggable);
    const PlantrailMap &column() const { return _column; }
    QString columnId() const;
    int index() const { return _index; }
    /// The tasks in the order they are shown.
    const PlantrailMaps &shownTasks() const { return _sorted; }
    /// The task's card while it is in view or near it, else none.
    PlantrailTaskCard *card(const QString &taskId) const { return _cards.value(taskId); }
    /// The zone of `gap` while it is in view or near it, else none.
    PlantrailTaskDropZone *zone(int gap) const { return _zones.value(gap); }
    QWidget *handle() const;
    QToolButton *menuButton() const { return _menu; }
    bool isHovered() const { return _hovered; }
    /// Scrolls the column so that the task's card is in view, making it if needed.
    PlantrailTaskCard *scrollToTask(const QString &taskId);

    /// Zones and column take a drop only while a project is selected and the payload is a task.
    std::optional<PlantrailMap> acceptedTask(const QMimeData *mime) const;
    /// A drop on a zone: the sort order between its neighbours.
    QCoro::Task<> moveTaskToIndex(PlantrailMap task, int gap);
    /// A drop on the column: after its last task.
    QCoro::Task<> moveTaskToColumn(PlantrailMap task);
    void dropTask(const PlantrailMap &task, std::optional<int> gap);

    QCoro::Task<> renameDialog();
    QCoro::Task<> deleteDialog();

Q_SIGNALS:
    /// The handle was dragged and let go at `globalPos`.
    void reorderDropped(int index, QPoint globalPos);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    /// One shown task: its map, what its card draws, and the card's height at `heightWidth`.
    struct Slot {
        QString id;
        PlantrailMap task;
        PlantrailCardContent content;
        int height = 0;
        int heightWidth = -1;
        int top = 0;
    };

    void setHovered(bool hovered);
    std::optional<QString> targetColumn() const;
    /// Heights and places of every slot at the body's width, then `realize`.
    void relayout();
    /// Makes the cards and zones near the visible part, places them and drops the others.
    void realize();
    int zoneTop(int gap) const;

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    PlantrailMap _column;
    int _index = 0;
    bool _draggable = false;
    bool _hovered = false;
    qreal _glow = 0;
    QVariantAnimation *_glowAnimation;
    QLabel *_handle;
    ElidedLabel *_title;
    QToolButton *_menu;
    QScrollArea *_scroll;
    FlatScrollBar *_bar;
    QWidget *_body;
    QLabel *_empty;
    PlantrailMaps _sorted;
    QList<Slot> _slots;
    QHash<QString, int> _slotOf;
    int _contentHeight = 0;
    QHash<QString, PlantrailTaskCard *> _cards;
    QHash<int, PlantrailTaskDropZone *> _zones;
    QPoint _handlePressAt;
    bool _handleDragging = false;
};

/// The horizontal row of columns. Keeps its own order of the real columns while the incoming
/// list has the same ids, so a reorder shows before the server stored it.
class PlantrailKanbanBoard final : public QScrollArea {
    Q_OBJECT
public:
    PlantrailKanbanBoard(EngineContext &context, PlantrailViewModel &viewModel, QWidget *parent = nullptr);

    void sync(const PlantrailMaps &columns, const PlantrailMaps &tasks);
    const PlantrailMaps &realColumns() const { return _realColumns; }
    bool isUnassignedShown() const { return _unassignedShown; }
    QList<PlantrailKanbanColumn *> shownColumns() const { return _shown; }
    PlantrailKanbanColumn *column(const QString &id) const { return _columns.value(id); }
    /// The handle's reorder: from the shown index to the gap index of the shown row.
    void reorderColumn(int oldIndex, int newIndex);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidths();
    void onReorderDropped(int index, QPoint globalPos);

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    QWidget *_row;
    QHBoxLayout *_rowLayout;
    std::optional<PlantrailMaps> _incoming;
    PlantrailMaps _realColumns;
    PlantrailMaps _tasks;
    bool _unassignedShown = false;
    QHash<QString, PlantrailKanbanColumn *> _columns;
    QList<PlantrailKanbanColumn *> _shown;
};

/// The board tab: its toolbar ("New Column", "New Task", "Refresh") over the board.
class PlantrailBoardTab final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onCreateTask;
        std::function<void()> onCreateColumn;
        std::function<void()> onRefresh;
    };
    PlantrailBoardTab(EngineContext &context, PlantrailViewModel &viewModel, Callbacks callbacks,
                      QWidget *parent = nullptr);

    void sync();
    PlantrailKanbanBoard *board() const { return _board; }

private:
    PlantrailViewModel &_viewModel;
    QToolButton *_newColumn;
    QToolButton *_newTask;
    QToolButton *_refresh;
    PlantrailKanbanBoard *_board;
};

} // namespace palvero
