#pragma once

#include "views/desktop/timetracking/timetracking_loading_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QStackedWidget;
class QTabBar;

namespace palvero {

class BusyVeil;
class EngineContext;
class TimetrackingBookingsTabViewModel;
class TimetrackingExportRunner;
class TimetrackingScope;
class TimetrackingScreenViewModel;
class TimetrackingShiftPlanningTab;
class TimetrackingSidebar;
class TimetrackingTabPage;

/// The main time-tracking screen: the sidebar (whose time is shown, the export) and the five
/// tabs. Its view state lives in `TimetrackingScreenViewModel`; the screen syncs from it. It
/// takes its services and view models from the scope that hosts it, once, when it is made.
class DesktopTimeTrackingScreen final : public QWidget {
    Q_OBJECT
public:
    DesktopTimeTrackingScreen(EngineContext &context, TimetrackingScope &scope, bool embedded,
                              QString initialCategory, std::optional<QString> initialSub, QWidget *parent = nullptr);
    ~DesktopTimeTrackingScreen() override;

    bool embedded() const { return _embedded; }
    const QString &initialCategory() const { return _initialCategory; }
    const std::optional<QString> &initialSub() const { return _initialSub; }
    TimetrackingScreenViewModel &viewModel() const { return *_viewModel; }
    TimetrackingBookingsTabViewModel &bookings() const { return *_bookings; }
    TimetrackingScope &scope() const { return _scope; }

    TimetrackingExportRunner &exportRunner() const { return *_export; }

    /// The sidebar's "Export": the dialog, then the export with its answer.
    QCoro::Task<> openExportDialog();
    /// Runs one export with the settings as they stand.
    QCoro::Task<> performExport();

    /// The route shows the screen again with other inputs.
    void setRouteInputs(QString category, std::optional<QString> sub);

    /// Runs the task under the screen's waiting dialog titled `message`.
    template <typename T>
    QCoro::Task<T> runWithLoadingDialog(QCoro::Task<T> task, QString message)
    {
        return palvero::runWithLoadingDialog(QPointer<QWidget>(this), std::move(task), std::move(message));
    }

    static QString formatDuration(std::chrono::milliseconds duration);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void applyTheme();
    void switchCalendarUser(const QString &userId);
    /// The export's user selection; answers the selected ids as they stand afterwards.
    QCoro::Task<std::optional<QSet<QString>>> openExportUserSelectionDialog();

    EngineContext &_context;
    TimetrackingScope &_scope;
    bool _embedded;
    QString _initialCategory;
    std::optional<QString> _initialSub;
    std::unique_ptr<TimetrackingScreenViewModel> _viewModel;
    /// Made after the screen's model, whose steps call it; goes before it.
    std::unique_ptr<TimetrackingBookingsTabViewModel> _bookings;
    std::unique_ptr<TimetrackingExportRunner> _export;
    TimetrackingSidebar *_sidebar = nullptr;
    QTabBar *_tabBar = nullptr;
    QStackedWidget *_pages = nullptr;
    QList<TimetrackingTabPage *> _tabPages;
    BusyVeil *_busyLayer = nullptr;
    TimetrackingShiftPlanningTab *_shiftTab = nullptr;
    bool _syncing = false;
};

} // namespace palvero
