#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

namespace palvero {

class EngineContext;
class ProjectsTasksService;
class QuickPunchViewModel;
class TimetrackingPunchViewModel;

/// The scope around a secondary window's root: hosts the root, filling the scope, and provides
/// what the root's screens use: a punch view model of its own, the engine's project and task
/// lookup, and the quick-punch view model made from those two. The main application's root is
/// never wrapped in it.
class ActivityScope final : public QWidget {
    Q_OBJECT
public:
    explicit ActivityScope(EngineContext &context, QWidget *parent = nullptr);
    /// The root goes first, so nothing it holds outlives what the scope provides.
    ~ActivityScope() override;

    /// Takes ownership of `root`; the scope hosts one root.
    void setRoot(QWidget *root);
    QWidget *root() const { return _root.data(); }

    TimetrackingPunchViewModel &punchViewModel() const { return *_punch; }
    ProjectsTasksService &projectsTasksService() const { return _lookup; }
    QuickPunchViewModel &quickPunchViewModel() const { return *_quickPunch; }

    /// The scope a widget lives in; null outside every secondary window.
    static ActivityScope *of(const QWidget *widget);

private:
    std::unique_ptr<TimetrackingPunchViewModel> _punch;
    ProjectsTasksService &_lookup;
    std::unique_ptr<QuickPunchViewModel> _quickPunch;
    QPointer<QWidget> _root;
};

} // namespace palvero
