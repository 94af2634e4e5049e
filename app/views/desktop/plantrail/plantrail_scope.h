#pragma once

#include <QtWidgets/QWidget>

#include <memory>

namespace palvero {

class EngineContext;
class PlantrailService;
class Navigator;
class PlantrailViewModel;

/// One opening of the project module: creates the service and the view model, hosts the
/// module's main screen over them, refreshes once the screen is up and disposes the model when
/// the module is left.
class PlantrailScope final : public QWidget {
    Q_OBJECT
public:
    explicit PlantrailScope(EngineContext &context, QWidget *parent = nullptr);
    ~PlantrailScope() override;

    PlantrailViewModel &viewModel() const { return *_viewModel; }
    /// The module's own page stack: the main screen at the bottom, task pages above it.
    Navigator &navigator() const { return *_navigator; }
    /// Pushes the page of one task; its back button pops it.
    void openTask(const QString &taskId, const QString &taskName);

private:
    std::unique_ptr<PlantrailService> _service;
    /// After the service, so it goes first.
    std::unique_ptr<PlantrailViewModel> _viewModel;
    EngineContext &_context;
    Navigator *_navigator;
};

} // namespace palvero
