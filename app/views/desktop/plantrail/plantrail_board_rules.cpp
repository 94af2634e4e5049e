/*
 * Turns raw task and column maps into what the board, the list tab and the task dialogs show, and
 * turns drags into new positions. Field reads mostly go through `firstPresent`, which tries
 * several spellings of a key, and then through a text or number conversion that tolerates bad
 * values. The drag functions share one convention: a gap is a position between items, counted
 * while the dragged item is still at its old place, so a move further down loses one step once the
 * item is taken out. Nothing is kept between calls; each result depends on the arguments alone.
 */
#include "views/desktop/plantrail/plantrail_board_rules.h"

#include "mervane_shared/models/json_readers.h"
#include "viewmodels/plantrail/plantrail_task_page_logic.h"
#include "views/desktop/plantrail/plantrail_task_helpers.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>

namespace palvero::plantrail_board {

namespace board_rule_parts {

using mervane_shared::textForm;

/// The first of `keys` whose value is neither missing nor null.
const Json &firstPresent(const PlantrailMap &map, std::initializer_list<std::string_view> keys)
{
    // A blank text counts as present: with "due_date" set to "" and "dueDate" filled, the blank
    // one wins and the second key is not tried.
    for (std::string_view key : keys) {
        const Json &value = map.value(key);
        if (!value.is_null() && !value.is_discarded())
            return value;
    }
    // With no usable value the first key's missing or null value is returned, so callers get
    // something they can still convert. `keys` must not be empty, because its first element is
    // read here.
    return map.value(*keys.begin());
}

QString trimmedText(const PlantrailMap &map, std::initializer_list<std::string_view> keys)
{
    return textForm(firstPresent(map, keys)).trimmed();
}

/// A value read as a number: numbers unchanged, texts parsed, anything else 0.
double numberOf(const Json &value)
{
    // The type is tested before `get`, which throws when the JSON type does not fit.
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return mervane_shared::parseDecimalText(textForm(value).trimmed()).value_or(0);
    return 0;
}

/// The due value's own calendar date (the UTC date for a zoned text).
std::optional<QDate> dueDate(const PlantrailMap &task)
{
    const auto parsed = plantrail_tasks::parseDate(trimmedText(task, {"due_date", "dueDate"}));
    if (!parsed)
        return std::nullopt;
    return parsed->date();
}

} // namespace board_rule_parts

using namespace board_rule_parts;

double taskSortOrder(const PlantrailMap &task)
{
    return numberOf(firstPresent(task, {"sort_order", "sortOrder"}));
}

PlantrailMaps sortedBySortOrder(PlantrailMaps tasks)
{
    // Stability matters because tasks without a sort order all read as 0 and would otherwise be
    // free to swap places.
    std::stable_sort(tasks.begin(), tasks.end(), [](const PlantrailMap &a, const PlantrailMap &b) {
        return taskSortOrder(a) < taskSortOrder(b);
    });
    return tasks;
}

double gapSortOrder(const PlantrailMaps &sortedTasks, int gap, const QString &draggedTaskId)
{
    const QString dragged = draggedTaskId.trimmed();
    // An out-of-range gap becomes the nearest end, which keeps both neighbour searches inside the
    // list.
    gap = std::clamp(gap, 0, int(sortedTasks.size()));
    std::optional<double> previous;
    // The searches run outwards from the gap and step over the dragged task. With orders 1000,
    // 2000, 3000 and the last task dragged to gap 1, the neighbours are 1000 and 2000 and the
    // result is 1500.
    for (int i = gap - 1; i >= 0 && !previous; --i) {
        if (sortedTasks[i].trimmedId() != dragged)
            previous = taskSortOrder(sortedTasks[i]);
    }
    std::optional<double> next;
    for (int i = gap; i < sortedTasks.size() && !next; ++i) {
        if (sortedTasks[i].trimmedId() != dragged)
            next = taskSortOrder(sortedTasks[i]);
    }
    // No neighbour on either side means the column is empty or holds only the dragged task.
    if (!previous && !next)
        return 1000;
    if (!previous)
        return *next - 1000;
    if (!next)
        return *previous + 1000;
    const double middle = (*previous + *next) / 2;
    // Equal neighbours, or neighbours too close to split, leave no room between them.
    if (middle == *previous || middle == *next)
        return *previous + 0.0001;
    return middle;
}

std::optional<QString> boardColumnId(const PlantrailMap &task)
{
    const QString id = textForm(task.value("column_id")).trimmed();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

BoardLayout boardLayout(const PlantrailMaps &realColumns, const PlantrailMaps &tasks)
{
    BoardLayout layout;
    layout.unassignedShown = std::any_of(tasks.begin(), tasks.end(), [](const PlantrailMap &task) {
        return !boardColumnId(task);
    });
    if (layout.unassignedShown)
        layout.columns.append(PlantrailMap(Json{{"id", kUnassignedId.toStdString()},
                                                {"name", "Unassigned"},
                                                {"_fixed", true}}));
    layout.columns.append(realColumns);
    // Seeding an empty list per column gives columns without tasks an entry too, and lets the
    // lookup below act as a filter: a task whose column id matches no shown column is left out.
    for (const PlantrailMap &column : layout.columns)
        layout.tasksByColumn.insert(column.text("id"), {});
    for (const PlantrailMap &task : tasks) {
        const QString key = boardColumnId(task).value_or(kUnassignedId);
        const auto found = layout.tasksByColumn.find(key);
        if (found != layout.tasksByColumn.end())
            found->append(task);
    }
    return layout;
}

int columnWidth(int available, int count)
{
    // A single column has no gaps, and a count of 0 must not reach the division below.
    if (count <= 1)
        return std::max(available, kMinColumnWidth);
    // For 3 columns in 1000 pixels this is (1000 - 24) / 3 = 325. In 800 pixels the quotient is
    // 258, so the minimum of 260 applies and the row becomes 804 wide, more than is available.
    return std::max((available - kColumnGap * (count - 1)) / count, kMinColumnWidth);
}

bool sameIds(const PlantrailMaps &a, const PlantrailMaps &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].text("id") != b[i].text("id"))
            return false;
    }
    return true;
}

bool isFixedColumn(const PlantrailMap &column)
{
    // The boolean test comes first so that a "_fixed" of another type reads as not fixed instead
    // of throwing.
    const Json &fixed = column.value("_fixed");
    return (fixed.is_boolean() && fixed.get<bool>()) || column.text("id") == kUnassignedId;
}

std::optional<ColumnMove> columnReorder(int oldIndex, int newIndex, bool unassignedShown,
                                        int realCount)
{
    // The Unassigned column takes shown index 0. It cannot be dragged, and a column dropped before
    // it lands just after it instead.
    if (unassignedShown) {
        if (oldIndex == 0)
            return std::nullopt;
        if (newIndex == 0)
            newIndex = 1;
    }
    // From here on the indexes count real columns only, without the Unassigned one.
    const int offset = unassignedShown ? 1 : 0;
    const int from = oldIndex - offset;
    if (from < 0 || from >= realCount)
        return std::nullopt;
    // `to` is still a gap here, so `realCount` is a valid value. Taking out a column that lay
    // before the gap shifts it by one: with Unassigned shown, old index 1 and gap 3 give from 0
    // and gap 2, hence to 1. Gap 2 would give to 0, which is no move.
    int to = std::clamp(newIndex - offset, 0, realCount);
    if (from < to)
        --to;
    if (from == to)
        return std::nullopt;
    return ColumnMove{from, to};
}

int columnDropGap(const QList<int> &centres, int draggedIndex, int x)
{
    // The centres must run from left to right for the first match to be the right one. With
    // centres 100, 300, 500, column 0 dragged and x at 350, the result is gap 2, which
    // `columnReorder` turns into a move from 0 to 1 when no Unassigned column is shown.
    for (int i = 0; i < centres.size(); ++i) {
        if (i != draggedIndex && x < centres[i])
            return i;
    }
    return int(centres.size());
}

QString assigneeLabel(const PlantrailMap &task)
{
    // Only the first non-null key is looked at. If it holds something other than an object, such
    // as a plain id, the flat email and name fields below decide.
    const Json &user =
        firstPresent(task, {"assigned_to_user", "assignedToUser", "assignee", "assigned_user"});
    if (user.is_object()) {
        const PlantrailMap person(user);
        QStringList parts;
        for (const char *key : {"firstname", "lastname"}) {
            const QString part = person.text(key).trimmed();
            if (!part.isEmpty())
                parts << part;
        }
        if (!parts.isEmpty())
            return parts.join(u' ');
        const QString email = person.text("email").trimmed();
        if (!email.isEmpty())
            return email;
    }
    // The order of the pairs sets the preference: an email wins over a name here, while inside the
    // user object the name wins.
    for (const auto &keys : {std::pair{"assigned_to_email", "assignee_email"},
                             std::pair{"assigned_to_name", "assignee_name"}}) {
        const QString label = trimmedText(task, {keys.first, keys.second});
        if (!label.isEmpty())
            return label;
    }
    return QStringLiteral("—");
}

QString dueDateLabel(const PlantrailMap &task)
{
    const QString text = trimmedText(task, {"due_date", "dueDate"});
    if (text.isEmpty())
        return QStringLiteral("—");
    if (const auto date = dueDate(task))
        return date->toString(QStringLiteral("yyyy-MM-dd"));
    // A text that does not parse as a date is still shown, cut to ten characters, the length of a
    // yyyy-MM-dd date.
    return text.left(10);
}

bool isDueDateOverdue(const PlantrailMap &task, const QDate &today)
{
    // Any non-blank completion value rules out overdue, whether or not it is a valid date.
    if (!trimmedText(task, {"completed_at", "completedAt"}).isEmpty())
        return false;
    const auto date = dueDate(task);
    // The comparison is strict, so a task due today is not overdue yet.
    return date && *date < today;
}

CardCounts cardCounts(const PlantrailMap &task)
{
    CardCounts counts;
    counts.subtasks =
        plantrail_tasks::asInt(firstPresent(task, {"subtasks_total", "subtasksTotal", "subtasks_count"}));
    // The upper bound is raised to at least 0 because `std::clamp` needs a low bound no greater
    // than the high one, and a negative total would break that. A total of 3 with 5 done gives 3.
    counts.subtasksDone = std::clamp<qint64>(
        plantrail_tasks::asInt(firstPresent(task, {"subtasks_done", "subtasksDone", "subtasks_done_count"})),
        0, std::max<qint64>(counts.subtasks, 0));
    counts.attachments = plantrail_tasks::asInt(
        firstPresent(task, {"attachments_total", "attachmentsTotal", "attachments_count"}));
    return counts;
}

QList<ListGroup> listGroups(const PlantrailMaps &columns, const PlantrailMaps &tasks)
{
    QHash<QString, PlantrailMaps> byColumn;
    for (const PlantrailMap &task : tasks) {
        const QString column = trimmedText(task, {"column_id", "columnId"});
        byColumn[column.isEmpty() ? kUnassignedId : column].append(task);
    }
    // Blank and repeated column ids are skipped, so no group appears twice. Tasks filed under an
    // id that is not in this list end up in no group.
    QStringList order{kUnassignedId};
    for (const PlantrailMap &column : columns) {
        const QString id = column.trimmedId();
        if (!id.isEmpty() && !order.contains(id))
            order << id;
    }
    QList<ListGroup> groups;
    for (const QString &id : order) {
        PlantrailMaps grouped = byColumn.value(id);
        if (grouped.isEmpty())
            continue;
        std::stable_sort(grouped.begin(), grouped.end(),
                         [](const PlantrailMap &a, const PlantrailMap &b) {
                             const double left = taskSortOrder(a);
                             const double right = taskSortOrder(b);
                             // The name is compared only on equal sort orders; tasks equal in both
                             // keep their incoming order.
                             if (left != right)
                                 return left < right;
                             return a.text("name") < b.text("name");
                         });
        groups.append({id, grouped});
    }
    return groups;
}

std::optional<QString> listColumnName(const PlantrailMaps &columns, const QString &groupId)
{
    if (groupId == kUnassignedId)
        return std::nullopt;
    for (const PlantrailMap &column : columns) {
        if (column.trimmedId() == groupId) {
            const QString name = column.text("name").trimmed();
            return name.isEmpty() ? groupId : name;
        }
    }
    // An id that matches no column serves as its own title.
    return groupId;
}

QString priorityLabel(const PlantrailMap &task)
{
    const QString priority = trimmedText(task, {"priority", "prio"});
    if (priority.isEmpty())
        return QStringLiteral("—");
    const QString lower = priority.toLower();
    // Known priorities are shown in lower case, while an unknown one keeps its own spelling.
    return plantrail_tasks::kPriorities.contains(lower) ? lower : priority;
}

Subtasks effectiveSubtasks(const Subtasks &cached, const std::optional<QStringList> &localOrder)
{
    if (!localOrder)
        return cached;
    Subtasks shown;
    QSet<QString> placed;
    // Ids in the local order that are no longer cached are skipped and repeated ones count once.
    // Cached a, b, c with the order c, x, a gives c, a, b, because subtasks the order does not
    // name follow in cached order.
    for (const QString &id : *localOrder) {
        for (const auto &subtask : cached) {
            if (subtask.id == id && !placed.contains(id)) {
                shown.append(subtask);
                placed.insert(id);
                break;
            }
        }
    }
    for (const auto &subtask : cached) {
        if (!placed.contains(subtask.id))
            shown.append(subtask);
    }
    return shown;
}

QStringList movedIds(QStringList ids, int from, int gap)
{
    if (from < 0 || from >= ids.size())
        return ids;
    const QString id = ids.takeAt(from);
    // `ids` is already one shorter here, so its size is the position after the last item. Moving
    // index 0 of a, b, c to gap 2 gives position 1 and the result b, a, c.
    const int to = std::clamp(from < gap ? gap - 1 : gap, 0, int(ids.size()));
    ids.insert(to, id);
    return ids;
}

std::optional<std::optional<double>> parseEstimate(const QString &text)
{
    const NumberReading read = readNumber(text, plantrail_page::estimateRule());
    // The two levels of optional keep a blank field, which is valid and means no estimate, apart
    // from a text that cannot be accepted.
    if (read.fault == NumberFault::empty)
        return std::optional<double>();
    if (!read.ok())
        return std::nullopt;
    return std::optional<double>(read.value);
}

std::optional<QStringList> parseTags(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // A text of commas only yields an empty list, not none. Repeated names are kept.
    QStringList names;
    for (const QString &piece : trimmed.split(u',')) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

} // namespace palvero::plantrail_board
