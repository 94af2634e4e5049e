#pragma once

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QVBoxLayout;

namespace palvero {

class ControlsSettingsViewModel;
class EngineContext;

/// The Controls section's content: the hotkey actions by group, each with its binding, "Set"
/// (the recording dialog) and "Reset".
class ControlsSection final : public QWidget {
    Q_OBJECT
public:
    ControlsSection(EngineContext &context, ControlsSettingsViewModel &vm, QWidget *parent = nullptr);

    void sync();
    /// The recording dialog of one action; a recorded combination is stored and registered.
    QCoro::Task<> openRecorder(QString actionId);

private:
    QWidget *hotKeyRow(const QString &actionId, const QString &title);
    QLabel *heading(const QString &text, const QString &objectName, int weight);
    QLabel *muted(const QString &text, const QString &objectName);

    EngineContext &_context;
    ControlsSettingsViewModel &_vm;
    QVBoxLayout *_layout;
    QHash<QString, QLabel *> _bindingLabels;
    QHash<QString, QLabel *> _errorLabels;
};

} // namespace palvero
