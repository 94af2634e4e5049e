#pragma once

#include "viewmodels/timetracking/quick_punch_window_args.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <chrono>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace palvero {

class EngineContext;
class QuickPunchViewModel;
class Spinner;
class TimetrackingPunchViewModel;

namespace engine {
class MultiWindow;
}

/// The quick-punch window's root: punches the session of its arguments in or out, then hides.
/// It finds its view models in the `ActivityScope` it is placed into and starts there.
class QuickPunchWindowApp final : public QWidget {
    Q_OBJECT
public:
    /// Right after a new engine starts, its window plug-in may not be registered yet.
    static constexpr int kPluginAttempts = 20;
    static constexpr std::chrono::milliseconds kPluginRetryDelay{50};
    static constexpr std::chrono::milliseconds kThemeFade{200};

    QuickPunchWindowApp(EngineContext &context, QString initialArgsJson, QWidget *parent = nullptr,
                        std::chrono::milliseconds pluginRetryDelay = kPluginRetryDelay);
    ~QuickPunchWindowApp() override;

    bool isStarted() const { return _punch != nullptr; }
    const std::optional<QuickPunchWindowArgs> &arguments() const { return _arguments; }

protected:
    bool event(QEvent *event) override;

private:
    void start();
    void buildPage();
    void sync();
    void applyTheme();

    QCoro::Task<> _initWindow();
    QCoro::Task<engine::MultiWindow *> _retryIfMissingPlugin(QString label);
    void _applyArgsString(const QString &text);
    QCoro::Task<> _bootstrap(QuickPunchWindowArgs args);
    void _primePrefillFromRunningEntry();
    void _applyPendingPrefillIfPossible();
    QCoro::Task<> _punchNow();
    void _closeWindow();
    QCoro::Task<> _bringToFront();

    void onProjectChosen(int index);
    void onTaskChosen(int index);
    void setWindowError(std::optional<QString> error);
    QString text(const char *key) const;

    EngineContext &_context;
    QString _initialArgsJson;
    std::chrono::milliseconds _pluginRetryDelay;

    // The view state.
    std::optional<QuickPunchWindowArgs> _arguments;
    TimetrackingPunchViewModel *_punch = nullptr;
    QuickPunchViewModel *_quickPunch = nullptr;
    std::optional<QString> _selectedProjectId;
    std::optional<QString> _selectedTaskId;
    QString _description;
    bool _billable = true;
    std::optional<QString> _primedEntryId;
    std::optional<QString> _pendingProjectId;
    std::optional<QString> _pendingTaskId;
    std::optional<QString> _windowError;
    /// What the button showed at the last sync: it decides between clocking in and out.
    bool _runningAtLastSync = false;
    std::optional<bool> _themeDark;

    QLabel *_title = nullptr;
    QLabel *_notReady = nullptr;
    QLabel *_error = nullptr;
    QLabel *_running = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_form = nullptr;
    QLabel *_projectLabel = nullptr;
    QComboBox *_project = nullptr;
    QLabel *_taskLabel = nullptr;
    QComboBox *_task = nullptr;
    Spinner *_taskSpinner = nullptr;
    QLabel *_descriptionLabel = nullptr;
    QPlainTextEdit *_descriptionEditor = nullptr;
    QCheckBox *_billableBox = nullptr;
    QWidget *_projectsLoading = nullptr;
    QLabel *_projectsLoadingText = nullptr;
    QPushButton *_close = nullptr;
    QPushButton *_punchButton = nullptr;
};

} // namespace palvero
