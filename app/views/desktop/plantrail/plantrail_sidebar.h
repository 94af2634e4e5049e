#pragma once

#include "viewmodels/plantrail/plantrail_screen_logic.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace palvero {

class EngineContext;
class PlantrailSpacesTree;
enum class PlantrailScreenIcon;
class PlantrailViewModel;
class SessionState;
class Spinner;

/// The module's left pane: the customise tile, the Dashboard and Spaces tiles and the spaces
/// tree. In customise mode the user picks the hidden tiles, saved in the user's preferences.
class PlantrailSidebar final : public QWidget {
    Q_OBJECT
public:
    using NavItem = plantrail_screen::NavItem;
    using NavItems = plantrail_screen::NavItems;

    struct Callbacks {
        std::function<void(bool on)> onCustomizeModeChanged;
        std::function<void()> onShowDashboard;
        std::function<void()> onShowSpaces;
        std::function<void(QString spaceId)> onSelectSpace;
        std::function<void(QString spaceId, QString projectId)> onOpenProject;
    };

    PlantrailSidebar(EngineContext &context, PlantrailViewModel &viewModel, Callbacks callbacks,
                     QWidget *parent = nullptr);

    void setSelected(NavItem item);
    void sync();

    bool isCustomizing() const { return _customizing; }
    bool isSaving() const { return _saving; }
    /// The hidden set the sidebar shows.
    NavItems shownHidden() const;
    PlantrailSpacesTree *tree() const { return _tree; }

    /// The customise tile, as a tap on it.
    void tapCustomize();
    /// A visibility button, as a press on it.
    void toggle(NavItem item);

private:
    void onSessionChanged();
    NavItems preferenceHidden() const;
    bool hasUser() const;
    void enterCustomizeMode();
    QCoro::Task<> saveAndExitCustomizeMode();
    QCoro::Task<bool> persistHidden(NavItems items);
    void syncTile(NavItem item);

    struct NavTile {
        PlantrailScreenIcon icon{};
        QWidget *tile = nullptr;
        QToolButton *button = nullptr;
        QToolButton *visibility = nullptr;
    };

    EngineContext &_context;
    SessionState &_session;
    PlantrailViewModel &_viewModel;
    Callbacks _callbacks;
    NavItem _selected = NavItem::dashboard;
    bool _customizing = false;
    bool _saving = false;
    std::optional<NavItems> _pendingHidden;

    QToolButton *_customize;
    QLabel *_customizeSubtitle;
    Spinner *_savingSpinner;
    NavTile _dashboardTile;
    NavTile _spacesTile;
    PlantrailSpacesTree *_tree;
};

} // namespace palvero
