#pragma once

#include <QCoro/QCoroTask>
#include <QtWidgets/QFrame>

class QLabel;

namespace palvero {

class EngineContext;
class ToggleSwitch;

/// The switch between the production and the development backend: "PROD" or "DEV" and a
/// switch that is on for production, following the "isProd" setting. Turning it saves the
/// setting, closes the event socket and forgets the bearer token in memory, so that nothing of
/// the old session goes to the other environment.
class EnvironmentSwitch final : public QFrame {
    Q_OBJECT
public:
    explicit EnvironmentSwitch(EngineContext &context, QWidget *parent = nullptr);

    /// "API/WS → <host>:<port>" of the API base of that environment.
    QString endpointLine(bool isProd) const;

private:
    void sync();
    QCoro::Task<> switchTo(bool isProd);

    EngineContext &_context;
    QLabel *_label;
    ToggleSwitch *_switch;
};

} // namespace palvero
