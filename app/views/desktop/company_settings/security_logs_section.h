#pragma once

#include <QtWidgets/QScrollArea>

class QLabel;
class QPushButton;

namespace palvero {

class CompanySettingsViewModel;
class EngineContext;
class ToggleSwitch;

/// "Security & Logs": the password policy and lockout form, checked on the screen only, and the
/// recent logins. Nothing here is stored or sent: no backend keeps a policy yet.
class SecurityLogsSection final : public QScrollArea {
    Q_OBJECT
public:
    SecurityLogsSection(EngineContext &context, CompanySettingsViewModel &vm, QWidget *parent = nullptr);

    void sync();
    void retranslate();

private:
    void savePasswordPolicy();

    EngineContext &_context;
    CompanySettingsViewModel &_vm;
    QList<std::pair<QWidget *, const char *>> _texts;
    ToggleSwitch *_twoFactor;
    ToggleSwitch *_policy;
    QWidget *_policyArea;
    QList<std::pair<QPushButton *, bool CompanySettingsViewModel::*>> _chips;
    ToggleSwitch *_lockout;
    QWidget *_lockoutArea;
};

} // namespace palvero
