#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class PlantrailViewModel;
class Spinner;

/// One task's dependencies both ways, each removable, and a row to add one. Rebuilds whenever
/// the view model notifies. The server decides on duplicates and cycles; a refusal is told on
/// the screen behind the dialog.
class PlantrailDependenciesDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 720;

    /// `behind` shows the refusal's message.
    PlantrailDependenciesDialog(EngineContext &context, PlantrailViewModel &viewModel,
                                const QString &taskId, QWidget *behind, QWidget *parent = nullptr);

    QComboBox *taskField() const { return _task; }
    QComboBox *typeField() const { return _type; }
    QLineEdit *lagField() const { return _lag; }
    QPushButton *addButton() const { return _add; }
    QPushButton *closeButton() const { return _close; }
    bool isBusy() const { return _busy; }
    /// The texts of the lines under "This task depends on" and "Blocked tasks" ("—" for none).
    QStringList dependsOnLines() const;
    QStringList blockedLines() const;
    /// A line's remove button, as a press.
    void removeDependency(const QString &dependencyId);

    /// A lag text as sent: a decimal integer, anything else 0.
    static int lagOf(const QString &text);

    void sync();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Line {
        QString id;
        QString text;
        bool pending = false;
        bool operator==(const Line &) const = default;
    };
    QString taskNameById(const QString &id) const;
    QList<Line> linesOf(bool dependsOn) const;
    void fillLines(QVBoxLayout *layout, const QList<Line> &lines);
    void fillTasks();
    QCoro::Task<> add();
    QCoro::Task<> remove(QString dependencyId);

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    QString _taskId;
    QPointer<QWidget> _behind;
    bool _busy = false;
    bool _closed = false;
    std::optional<QString> _selectedPredecessorId;
    QList<Line> _dependsOnShown;
    QList<Line> _blockedShown;
    std::optional<PlantrailMaps> _tasksShown;

    QVBoxLayout *_dependsOn;
    QVBoxLayout *_blocked;
    QComboBox *_task;
    QComboBox *_type;
    QLineEdit *_lag;
    QPushButton *_close;
    QPushButton *_add;
    Spinner *_addSpinner;
};

namespace plantrail_dialogs {
/// Opens the task's dependencies over `anchor`; nothing for a task without id. Completes when
/// the dialog has closed.
QCoro::Task<> showDependencies(QWidget *anchor, EngineContext &context,
                               PlantrailViewModel &viewModel, PlantrailMap task);
} // namespace plantrail_dialogs

} // namespace palvero
