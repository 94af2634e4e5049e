#pragma once

#include "viewmodels/plantrail/plantrail_screen_logic.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class PlantrailProjectTabs;
class PlantrailSidebar;
class PlantrailViewModel;
class Spinner;

/// The project module's main screen: the sidebar on the left and, on the right, the dashboard,
/// the list of spaces, one space's overview or one project's tabs, chosen from the navigation
/// and the view model's selection. Owns the navigation and opens the module's dialogs. The
/// content pane starts afresh only when what it shows changes, so search texts, scrolling and
/// the chosen tab survive a notify.
class DesktopPlantrailScreen final : public QWidget {
    Q_OBJECT
public:
    using NavItem = plantrail_screen::NavItem;
    static constexpr int kWideSidebar = 320;
    static constexpr int kNarrowSidebar = 260;
    static constexpr int kWideFrom = 1101;

    DesktopPlantrailScreen(EngineContext &context, PlantrailViewModel &viewModel, bool embedded,
                           QWidget *parent = nullptr);
    ~DesktopPlantrailScreen() override;

    bool embedded() const { return _embedded; }
    PlantrailViewModel &viewModel() const { return _viewModel; }
    NavItem selectedNav() const { return _selectedNav; }
    bool isSidebarCustomizing() const { return _sidebarCustomizing; }
    /// What the content pane shows now.
    const plantrail_screen::Content &content() const { return _content; }
    QWidget *contentWidget() const { return _contentWidget; }
    PlantrailSidebar *sidebar() const { return _sidebar; }

    // The panes' handlers; each does nothing once the screen is gone.
    void onCustomizeModeChanged(bool on);
    void onShowDashboard();
    void onShowSpaces();
    QCoro::Task<> onSelectSpace(QString spaceId);
    QCoro::Task<> openProject(QString spaceId, QString projectId, int tab);
    /// From the dashboard and the spaces list: the overview of that space.
    QCoro::Task<> openSpace(QString spaceId, bool fromList);
    void createSpaceDialog();
    void createProjectDialog();
    void createColumnDialog();
    void manageMembersDialog();
    /// "Neue Aufgabe", then the new task's quick edit.
    void createTaskDialog();

    void sync();

Q_SIGNALS:
    /// A file's task was opened: the host opens its page.
    void taskOpened(const QString &taskId, const QString &taskName);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void start(QCoro::Task<> task, const char *what);
    void showContent(const plantrail_screen::Content &content);
    QWidget *buildContent(const plantrail_screen::Content &content);
    void syncContent();
    bool dashboardHidden() const;
    QCoro::Task<> refreshColumnsThenTasks();

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    bool _embedded;
    NavItem _selectedNav = NavItem::dashboard;
    bool _sidebarCustomizing = false;
    bool _showSpacesList = false;
    int _projectTabIndex = 0;

    PlantrailSidebar *_sidebar;
    QWidget *_contentPane;
    Spinner *_spinner;
    QLabel *_error;
    QVBoxLayout *_contentLayout;
    QWidget *_barrier;
    plantrail_screen::Content _content;
    QString _contentKey;
    QPointer<QWidget> _contentWidget;
};

} // namespace palvero
