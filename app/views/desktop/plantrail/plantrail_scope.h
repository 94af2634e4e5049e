#pragma once

#include <QtWidgets/QWidget>

#include <memory>

namespace palvero {

class EngineContext;
class PlantrailService;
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

private:
    std::unique_ptr<PlantrailService> _service;
    /// After the service, so it goes first.
    std::unique_ptr<PlantrailViewModel> _viewModel;
};

} // namespace palvero
