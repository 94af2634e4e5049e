#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace palvero {

class EngineContext;
class KeyboardRows;
class PlantrailInlineSubtasks;
class PlantrailViewModel;

/// The project's tasks as rows grouped under the space's columns. Folding of groups and rows,
/// and the half-typed new-subtask names, are kept by id for as long as the tab exists. A click
/// or Enter on a task row opens the task's page; the menu key opens the row's menu.
/// A project of hundreds of tasks makes widgets only for the rows in view and a margin around
/// it, for unfolded rows and for the row holding the focus; every other row is a known height
/// until it scrolls in.
class PlantrailListTab final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onCreateTask;
        std::function<void()> onRefresh;
    };
    PlantrailListTab(EngineContext &context, PlantrailViewModel &viewModel, Callbacks callbacks,
                     QWidget *parent = nullptr);
    ~PlantrailListTab() override;

    void sync();
    void setColumnExpanded(const QString &columnId, bool expanded);
    void setTaskExpanded(const QString &taskId, bool expanded);
    /// The group ids in the order shown.
    QStringList shownGroups() const;
    PlantrailInlineSubtasks *inlineSubtasks(const QString &taskId) const;
    /// The task's row while it is made, else none.
    QWidget *rowWidget(const QString &taskId) const;
    /// Scrolls the list so that the task's row is in view, making it if needed.
    QWidget *scrollToTask(const QString &taskId);

    /// "Aufgabe löschen?": archives while it stays open.
    QCoro::Task<> archiveTaskDialog(QString taskId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row;
    struct Group;
    /// A row of an unfolded group: its task and its place in the content.
    struct Slot {
        QString key;
        int top = 0;
        int height = 0;
    };
    Row &rowFor(const QString &key);
    Group &groupFor(const QString &columnId);
    void syncRow(Row &row, const PlantrailMap &task);
    void dropRow(const QString &key);
    std::shared_ptr<QString> subtaskNameFor(const QString &taskId);
    QList<QWidget *> shownRowWidgets() const;
    bool isUnfolded(const QString &key) const;
    /// The height of a folded row, measured once on a made one.
    int foldedRowHeight();
    /// Heights and places of the groups and rows at the content's width, then `realize`.
    void relayout();
    /// Makes the rows near the visible part, places them and drops the others.
    void realize();

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    Callbacks _callbacks;
    QStackedWidget *_pages;
    QWidget *_noProject;
    QWidget *_noTasks;
    QScrollArea *_scroll;
    QWidget *_content;
    // Names the row cells' columns above the groups.
    QWidget *_columnTitles;
    QHash<QString, bool> _taskExpanded;
    QHash<QString, bool> _columnExpanded;
    QHash<QString, std::shared_ptr<QString>> _subtaskNames;
    QHash<QString, Group *> _groups;
    QHash<QString, Row *> _rows;
    QStringList _groupOrder;
    /// Every shown task by row key, also those of folded groups.
    QHash<QString, PlantrailMap> _taskOf;
    QHash<QString, QString> _groupOfRow;
    QList<Slot> _slots;
    QHash<QString, int> _slotOf;
    int _rowHeight = 0;
    bool _relayingOut = false;
    KeyboardRows *_keyboardRows;
};

} // namespace palvero
