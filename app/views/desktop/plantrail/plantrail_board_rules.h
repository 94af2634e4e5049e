#pragma once

#include "api/plantrail/plantrail_map.h"
#include "mervane_shared/models/plantrail_task_subtask.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

/// The arithmetic of the board, its cards, the list tab and the task dialogs: no widgets, so
/// the tests check it as tables.
namespace plantrail_board {

inline const QString kUnassignedId = QStringLiteral("__unassigned__");
inline constexpr int kColumnGap = 12;
inline constexpr int kMinColumnWidth = 260;

/// "sort_order", else "sortOrder": a number as it is, a numeric text parsed, anything else 0.
double taskSortOrder(const PlantrailMap &task);
/// Stable: tasks of equal sort order keep the order they came in.
PlantrailMaps sortedBySortOrder(PlantrailMaps tasks);
/// The sort order that puts the dragged task into gap `gap` of the column's shown (sorted)
/// tasks, with the dragged task itself left out of the neighbours.
double gapSortOrder(const PlantrailMaps &sortedTasks, int gap, const QString &draggedTaskId);

/// The board's column of a task: its trimmed "column_id" (that key only), none when blank.
std::optional<QString> boardColumnId(const PlantrailMap &task);

struct BoardLayout {
    /// The Unassigned column (when a task lacks a column), then the real columns.
    PlantrailMaps columns;
    bool unassignedShown = false;
    /// Shown column id to its tasks in the order of the task list.
    QHash<QString, PlantrailMaps> tasksByColumn;
};
BoardLayout boardLayout(const PlantrailMaps &realColumns, const PlantrailMaps &tasks);
/// Each column's width for `count` columns in `available` pixels, 12 apart, at least 260.
int columnWidth(int available, int count);
/// True when both lists have the same length and, position by position, the same "id" text.
bool sameIds(const PlantrailMaps &a, const PlantrailMaps &b);
/// True for the Unassigned column, which has no handle or menu.
bool isFixedColumn(const PlantrailMap &column);

/// A column dragged from `oldIndex` to gap `newIndex` of the shown row: remove the real column
/// at `from` and insert it at `to`. None when nothing moves, also when the column is let go at
/// one of the two gaps beside itself.
struct ColumnMove {
    int from = 0;
    int to = 0;
};
std::optional<ColumnMove> columnReorder(int oldIndex, int newIndex, bool unassignedShown,
                                        int realCount);
/// The gap of the shown row (0 .. count, the dragged column counted at its old place) where a
/// column let go with the pointer at `x` lands: before the first other column whose centre lies
/// right of `x`, else at the end. `centres` are the shown columns' centres at their places; the
/// dragged column's own, which follows the pointer, is not looked at.
int columnDropGap(const QList<int> &centres, int draggedIndex, int x);

// --- cards -----------------------------------------------------------------------------------

QString assigneeLabel(const PlantrailMap &task);
QString dueDateLabel(const PlantrailMap &task);
bool isDueDateOverdue(const PlantrailMap &task, const QDate &today);
struct CardCounts {
    qint64 subtasks = 0;
    qint64 subtasksDone = 0;
    qint64 attachments = 0;
};
/// The counts as read; the done count clamped to 0 .. subtasks.
CardCounts cardCounts(const PlantrailMap &task);

// --- list tab ----------------------------------------------------------------------------------

struct ListGroup {
    QString columnId;
    PlantrailMaps tasks;
};
/// "__unassigned__" first, then the columns in board order; only groups holding tasks. The
/// tasks of a group by sort order, then by name in code units. Reads "column_id", else
/// "columnId".
QList<ListGroup> listGroups(const PlantrailMaps &columns, const PlantrailMaps &tasks);
/// The group's title: the column's trimmed name, else the id; none for the Unassigned group.
std::optional<QString> listColumnName(const PlantrailMaps &columns, const QString &groupId);
QString priorityLabel(const PlantrailMap &task);

// --- inline subtasks ---------------------------------------------------------------------------

using Subtasks = QList<mervane_shared::PlantrailTaskSubtask>;
/// The cached subtasks, those named in `localOrder` first in its order.
Subtasks effectiveSubtasks(const Subtasks &cached, const std::optional<QStringList> &localOrder);
/// The ids with the one at `from` moved to gap `gap` (to gap - 1 when it came from above);
/// unchanged for an index outside the list.
QStringList movedIds(QStringList ids, int from, int gap);

// --- task dialogs ------------------------------------------------------------------------------

/// The estimate as typed: none for an invalid text, an empty inner value for a blank one.
std::optional<std::optional<double>> parseEstimate(const QString &text);
/// The comma-separated names, trimmed, empty pieces dropped; none for a blank text.
std::optional<QStringList> parseTags(const QString &text);

} // namespace plantrail_board
} // namespace palvero
