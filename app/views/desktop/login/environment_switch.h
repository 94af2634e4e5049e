#pragma once

#include <QtWidgets/QFrame>

class QLabel;

namespace palvero {

class DesktopLoginCoordinatorViewModel;
class EngineContext;
class LoginLocalizations;
class ToggleSwitch;
struct BackendEndpoints;

/// The switch between the production and the development backend: "PROD" or "DEV" and a
/// switch that is on for production, following the "isProd" setting. Turning it hands the
/// choice to the coordinator, which saves it and drops the old session's socket and token.
class EnvironmentSwitch final : public QFrame {
    Q_OBJECT
public:
    EnvironmentSwitch(EngineContext &context, DesktopLoginCoordinatorViewModel &coordinator,
                      QWidget *parent = nullptr);

    /// "API/WS → <host>:<port>" of the API base of that environment.
    static QString endpointLine(const LoginLocalizations &texts, const BackendEndpoints &endpoints, bool isProd);

private:
    void sync();

    EngineContext &_context;
    DesktopLoginCoordinatorViewModel &_coordinator;
    QLabel *_label;
    ToggleSwitch *_switch;
};

} // namespace palvero
