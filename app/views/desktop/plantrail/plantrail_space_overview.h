#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class FlowLayout;
class KeyboardRows;
class PlantrailViewModel;
namespace plantrail_ui {
class LoadingOverlay;
}

struct PlantrailOverviewCallbacks {
    std::function<void(QString spaceId, QString projectId)> onOpenProject;
    std::function<void(QString spaceId, QString projectId)> onOpenProjectResources;
    std::function<void()> onCreateProject;
    std::function<void()> onManageMembers;
};

/// One space at a glance: its projects, its files grouped by project, and each project's open
/// tasks per column as a pie. Reads the view model's per-space caches and fills them after the
/// first frame and whenever it is shown for another space. The host calls `sync()`.
class PlantrailSpaceOverview final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWorkloadCardWidth = 420;

    PlantrailSpaceOverview(EngineContext &context, PlantrailViewModel &viewModel, QString spaceId,
                           PlantrailOverviewCallbacks callbacks, QWidget *parent = nullptr);

    const QString &spaceId() const { return _spaceId; }
    /// Another space: its loaders run after the next frame, the files forced.
    void setSpaceId(const QString &spaceId);
    void sync();

private:
    QCoro::Task<> loadAll(QString spaceId, bool forceAttachments);
    void scheduleLoads(bool forceAttachments);
    void syncProjects();
    void syncResources();
    void syncWorkload();
    void projectAction(const PlantrailMap &project, const QString &action);

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    QString _spaceId;
    PlantrailOverviewCallbacks _callbacks;

    QLabel *_title;
    QToolButton *_members;
    QWidget *_projectsCard;
    QLabel *_projectsError;
    QLabel *_projectsEmpty;
    QVBoxLayout *_projectRows;
    KeyboardRows *_keyboardRows;
    plantrail_ui::LoadingOverlay *_projectsVeil;
    QWidget *_resourcesCard;
    QLabel *_resourcesError;
    QLabel *_resourcesEmpty;
    QListWidget *_resourceList;
    plantrail_ui::LoadingOverlay *_resourcesVeil;
    QWidget *_workloadCard;
    QLabel *_workloadError;
    QLabel *_workloadEmpty;
    QWidget *_workloadArea;
    FlowLayout *_workloadFlow;
    plantrail_ui::LoadingOverlay *_workloadVeil;

    // What the rows were last built from, so a notify that changed nothing rebuilds nothing.
    std::optional<PlantrailMaps> _shownProjects;
    std::optional<PlantrailMaps> _shownWorkloadProjects;
};

} // namespace palvero
