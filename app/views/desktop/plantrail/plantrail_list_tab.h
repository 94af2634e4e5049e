#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class KeyboardRows;
class PlantrailInlineSubtasks;
class PlantrailViewModel;

/// The project's tasks as rows grouped under the space's columns. Folding of groups and rows,
/// and the half-typed new-subtask names, are kept by id for as long as the tab exists. A click
/// or Enter on a task row opens the task's page; the menu key opens the row's menu.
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

    /// "Aufgabe löschen?": archives while it stays open.
    QCoro::Task<> archiveTaskDialog(QString taskId);

private:
    struct Row;
    struct Group;
    Row &rowFor(const QString &taskId);
    Group &groupFor(const QString &columnId);
    void syncRow(Row &row, const PlantrailMap &task);
    std::shared_ptr<QString> subtaskNameFor(const QString &taskId);
    QList<QWidget *> shownRowWidgets() const;

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    Callbacks _callbacks;
    QStackedWidget *_pages;
    QWidget *_noProject;
    QWidget *_noTasks;
    QWidget *_content;
    QVBoxLayout *_contentLayout;
    // Names the row cells' columns above the groups.
    QWidget *_columnTitles;
    QHash<QString, bool> _taskExpanded;
    QHash<QString, bool> _columnExpanded;
    QHash<QString, std::shared_ptr<QString>> _subtaskNames;
    QHash<QString, Group *> _groups;
    QHash<QString, Row *> _rows;
    QStringList _groupOrder;
    KeyboardRows *_keyboardRows;
};

} // namespace palvero
