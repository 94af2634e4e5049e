#pragma once

#include "views/desktop/shared/module_dashboard_page_parts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;

namespace palvero {

class EngineContext;
class FlowLayout;
class PlantrailDashboardItem;
class PlantrailViewModel;
struct PlantrailDashboardFigures;

/// What the main screen does for the dashboard.
struct PlantrailDashboardCallbacks {
    std::function<void()> onShowSpaces;
    std::function<QCoro::Task<>(QString spaceId)> onOpenSpace;
    std::function<QCoro::Task<>(QString spaceId, QString projectId)> onOpenProject;
    std::function<void()> onCreateSpace;
    std::function<void()> onCreateProject;
};

/// The module dashboard: KPI cards and panels over all spaces of the selected company, chosen in
/// the customise dialog and reordered by dragging after a long press. Fills the view model's
/// per-space caches where they are missing, a few requests at a time and only what the enabled
/// items show. The host calls `sync()` whenever the view model notifies; the items are brought up
/// to date once per turn of the event loop, in place.
class PlantrailDashboardDesktop final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLongPress{500};
    static constexpr int kCardWidth = 260;
    static constexpr int kCardHeight = 146;
    static constexpr int kPanelHeight = 320;
    static constexpr int kGap = 12;
    /// Requests of a load of all spaces in flight at most.
    static constexpr int kLoadsAtOnce = 4;

    PlantrailDashboardDesktop(EngineContext &context, PlantrailViewModel &viewModel,
                              PlantrailDashboardCallbacks callbacks, QWidget *parent = nullptr,
                              std::chrono::milliseconds longPress = kLongPress);
    ~PlantrailDashboardDesktop() override;

    void sync();

    const QStringList &enabledSmallIds() const { return _enabledSmall; }
    const QStringList &enabledLargeIds() const { return _enabledLarge; }
    /// The cards' or panels' order after a drag from `from` to `to` (places among those shown);
    /// shown at once and stored without raising the revision.
    void reorderSmall(int from, int to);
    void reorderLarge(int from, int to);
    /// The width of one panel as laid out now.
    double panelWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> loadDashboardPrefs();
    QCoro::Task<> ensureAllSpacesDataLoaded();
    struct SpaceLoads;
    QCoro::Task<> runLoads(std::shared_ptr<SpaceLoads> loads);
    QCoro::Task<> refresh();
    int neededLoads() const;
    bool spacesSettled() const;
    void scheduleAllSpacesLoad();
    void onSessionChanged();
    void scheduleRebuild();
    void rebuild();
    void restyle();
    void hold(PlantrailDashboardItem *item);
    void layoutPanels();
    struct Shown;
    Shown *buildCard(const QString &id);
    Shown *buildPanel(const QString &id);
    void updateCard(Shown &card, const PlantrailDashboardFigures &figures);
    void updatePanel(Shown &panel, const PlantrailDashboardFigures &figures);
    void placeItems(FlowLayout *flow, const QStringList &ids, bool small);
    void dropped(QWidget *item, bool small, const QPoint &globalPos);
    QString text(const char *german, const char *english) const;
    bool german() const;

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    PlantrailDashboardCallbacks _callbacks;
    std::chrono::milliseconds _longPress;
    QStringList _enabledSmall;
    QStringList _enabledLarge;
    bool _companySeen = false;
    std::optional<QString> _lastCompanyId;
    std::optional<QString> _dataKey;
    bool _loadingAllSpaces = false;
    /// A load asked for while one ran: it runs once more when that one ends.
    bool _allSpacesLoadAgain = false;
    /// The loads wait for the enabled items to be read, so that they ask only for what is shown.
    bool _prefsRead = false;
    bool _loadAfterPrefs = false;
    /// A load asked for before the spaces were read or while a refresh ran: it runs after.
    bool _loadWhenSpacesRead = false;
    /// What the last load of all spaces asked for (a mask of the kinds of load); none before one.
    std::optional<int> _loadedNeeds;
    QTimer _rebuildTimer;
    ModuleDashboardHold _hold;
    /// The cards and panels built, by id; kept and updated until the language or theme changes.
    std::map<QString, std::unique_ptr<Shown>> _shown;
    std::optional<bool> _builtGerman;

    QScrollArea *_scroll;
    QLabel *_title;
    QToolButton *_refresh;
    QToolButton *_customize;
    QWidget *_kpiArea;
    FlowLayout *_kpiFlow;
    QWidget *_panelArea;
    FlowLayout *_panelFlow;
};

} // namespace palvero
