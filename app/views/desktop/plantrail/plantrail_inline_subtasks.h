#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class PlantrailViewModel;
class Spinner;
class ElidedLabel;

/// A question whose confirming button runs `action` while the dialog stays open: busy with a
/// thin progress bar and both buttons off, closed on success, `failureText` otherwise.
class PlantrailBusyConfirmDialog final : public QDialog {
    Q_OBJECT
public:
    PlantrailBusyConfirmDialog(EngineContext &context, const QString &title, const QString &message,
                               const QString &confirmText, const QString &failureText,
                               std::function<QCoro::Task<bool>()> action, QWidget *parent = nullptr);

    bool isBusy() const { return _busy; }
    QString errorText() const;
    QPushButton *confirmButton() const { return _confirm; }

private:
    QCoro::Task<> run();
    void setBusy(bool busy);

    EngineContext &_context;
    std::function<QCoro::Task<bool>()> _action;
    QString _failureText;
    bool _busy = false;
    QLabel *_error;
    QProgressBar *_progress;
    QPushButton *_cancel;
    QPushButton *_confirm;
};

/// The subtasks under an unfolded list row: the view model's cache of the task, ticked, dragged
/// into a new order, deleted and added in place. The new-subtask text belongs to the list tab,
/// so it survives folding.
class PlantrailInlineSubtasks final : public QWidget {
    Q_OBJECT
public:
    PlantrailInlineSubtasks(EngineContext &context, PlantrailViewModel &viewModel, QString taskId,
                            std::shared_ptr<QString> newName, QWidget *parent = nullptr);

    void sync();
    /// A row dragged from `from` to gap `gap` of the shown list.
    void reorder(int from, int gap);
    QStringList shownIds() const;
    QLineEdit *nameField() const { return _name; }
    QPushButton *addButton() const { return _add; }
    bool isCreating() const { return _creating; }
    bool isToggling(const QString &id) const { return _togglingIds.contains(id); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row {
        QWidget *widget = nullptr;
        QLabel *handle = nullptr;
        QToolButton *check = nullptr;
        Spinner *checkSpinner = nullptr;
        ElidedLabel *name = nullptr;
        QToolButton *remove = nullptr;
        Spinner *removeSpinner = nullptr;
    };
    Row &rowFor(const QString &id);
    QCoro::Task<> load(bool force);
    QCoro::Task<> createSubtask();
    QCoro::Task<> toggleDone(QString subtaskId, bool done);
    QCoro::Task<> commitReorder(QStringList ids);
    QCoro::Task<> deleteSubtaskDialog(QString subtaskId, QString name);

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    QString _taskId;
    std::shared_ptr<QString> _newName;
    std::optional<QStringList> _localOrder;
    bool _creating = false;
    QSet<QString> _togglingIds;
    QSet<QString> _deletingIds;
    bool _loadStarted = false;

    QWidget *_loading;
    QWidget *_failure;
    QLabel *_empty;
    QWidget *_list;
    QVBoxLayout *_listLayout;
    QLineEdit *_name;
    QPushButton *_add;
    Spinner *_addSpinner;
    QHash<QString, Row> _rows;
    QStringList _rowOrder;
    QPointer<QWidget> _dragRow;
    int _dragFrom = -1;
    int _dragPressY = 0;
    /// Where the dragged row stood when pressed: it follows the pointer from there.
    int _dragStartY = 0;
};

} // namespace palvero
