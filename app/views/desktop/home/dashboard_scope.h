#pragma once

#include <QtWidgets/QWidget>

namespace palvero {

class DashboardPresenceViewModel;
class DashboardViewModel;
class DesktopDashboard;
class EngineContext;

/// Creates and starts the dashboard's view model and presence view model for its lifetime and
/// hosts the dashboard screen over them.
class DashboardScope final : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScope(EngineContext &context, QWidget *parent = nullptr);
    ~DashboardScope() override;

    DashboardViewModel &viewModel() const { return *_viewModel; }
    DashboardPresenceViewModel &presence() const { return *_presence; }

private:
    DashboardViewModel *_viewModel;
    DashboardPresenceViewModel *_presence;
    DesktopDashboard *_dashboard;
};

} // namespace palvero
