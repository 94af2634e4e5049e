#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class KeyboardRows;
class PlantrailViewModel;
class PlantrailSpaceTile;

/// The sidebar's spaces in the server's order, each a tile that unfolds its projects. The
/// selected space's tile keeps itself open. Not interactive while the sidebar is customised.
class PlantrailSpacesTree final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(QString spaceId)> onSelectSpace;
        std::function<void(QString spaceId, QString projectId)> onOpenProject;
    };

    PlantrailSpacesTree(EngineContext &context, PlantrailViewModel &viewModel, Callbacks callbacks,
                        QWidget *parent = nullptr);

    void setInteractive(bool interactive);
    bool isInteractive() const { return _interactive; }
    void sync();
    PlantrailSpaceTile *tile(const QString &spaceId) const { return _tiles.value(spaceId); }

private:
    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    Callbacks _callbacks;
    bool _interactive = true;
    QLabel *_empty;
    QVBoxLayout *_layout;
    QHash<QString, PlantrailSpaceTile *> _tiles;
    std::optional<PlantrailMaps> _builtFrom;
};

/// One space of the tree: a header with its name and a fold button, and its projects below.
class PlantrailSpaceTile final : public QWidget {
    Q_OBJECT
public:
    PlantrailSpaceTile(EngineContext &context, PlantrailViewModel &viewModel, const PlantrailMap &space,
                       const PlantrailSpacesTree::Callbacks &callbacks, QWidget *parent);

    void setSpace(const PlantrailMap &space);
    bool isExpanded() const { return _expanded; }
    bool isProjectListOpen() const { return _projectListOpen; }
    void sync(bool interactive);
    /// The fold button, as a press on it.
    void toggleExpanded();

private:
    void ensureExpanded();
    void loadProjects();
    void rebuildProjects(const PlantrailMaps &projects);
    void projectAction(const QString &projectId, const QString &action);

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    PlantrailMap _space;
    QString _id;
    PlantrailSpacesTree::Callbacks _callbacks;
    bool _interactive = true;
    bool _expanded = false;
    bool _projectListOpen = true;
    bool _expansionPending = false;
    QWidget *_header;
    QWidget *_foldButton;
    QWidget *_foldSpinner;
    QLabel *_name;
    QWidget *_body;
    QLabel *_error;
    QWidget *_projectsHeader;
    QLabel *_projectsChevron;
    QLabel *_noProjects;
    QWidget *_projectList;
    QVBoxLayout *_projectRows;
    KeyboardRows *_keyboardRows;
    /// A project's row: kept while its project is listed, so a click on it survives a reload.
    struct ProjectRow {
        QWidget *row = nullptr;
        QLabel *name = nullptr;
        QWidget *menu = nullptr;
    };
    QHash<QString, ProjectRow> _rows;
    PlantrailMaps _shownProjects;
    bool _reloadPending = false;
    std::optional<std::pair<PlantrailMaps, bool>> _builtFrom;
};

} // namespace palvero
