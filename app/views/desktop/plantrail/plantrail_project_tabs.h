/*
 * Declares the widget that shows one project as a set of pages behind a tab bar, with one stacked
 * widget holding the pages. The owner passes the project, the first tab and the callbacks for its
 * actions, switches pages with setCurrentTab() and calls sync(). A task chosen inside reaches the
 * owner through taskOpened().
 */
#pragma once

#include <QtWidgets/QWidget>

#include <functional>

class QStackedWidget;
class QTabBar;

namespace palvero {

class EngineContext;
class PlantrailBoardTab;
class PlantrailGanttTab;
class PlantrailListTab;
class PlantrailResourcesView;
class PlantrailViewModel;
class ElidedLabel;

/// One project's tabs: Board, Listen, Gantt and Resources, starting at `initialTab`.
class PlantrailProjectTabs final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onCreateTask;
        std::function<void()> onCreateColumn;
        std::function<void()> onRefresh;
    };

    PlantrailProjectTabs(EngineContext &context, PlantrailViewModel &viewModel, QString projectId,
                         int initialTab, Callbacks callbacks, QWidget *parent = nullptr);

    const QString &projectId() const { return _projectId; }
    int currentTab() const;
    void setCurrentTab(int index);
    QString title() const;
    PlantrailResourcesView *resources() const { return _resources; }
    PlantrailBoardTab *board() const { return _board; }
    /// None until the list's tab is first shown.
    PlantrailListTab *list() const { return _list; }
    PlantrailGanttTab *gantt() const { return _gantt; }
    void sync();

Q_SIGNALS:
    void taskOpened(const QString &taskId, const QString &taskName);

private:
    void applyTabIcons();
    void showPage(int index);
    void syncShownPage();

    // Both are held by reference, so the context and the view model have to outlive this widget.
    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    QString _projectId;
    Callbacks _callbacks;
    // The pointers without an initialiser have to be set by the constructor, as the inline getters
    // return them unchecked.
    ElidedLabel *_title;
    QTabBar *_tabs;
    QStackedWidget *_pages;
    PlantrailResourcesView *_resources;
    PlantrailBoardTab *_board = nullptr;
    QWidget *_listPage;
    PlantrailListTab *_list = nullptr;
    PlantrailGanttTab *_gantt;
    bool _boardStale = true;
    bool _listStale = true;
};

} // namespace palvero
