#pragma once

#include "mervane_shared/models/plantrail_task_subtask.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <chrono>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class PlantrailViewModel;
class Spinner;

/// The checklist of one task: the view model's subtask slot with per-row editing state. The
/// host calls `sync()` whenever the view model notifies.
class PlantrailSubtasksSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRenameDelay{350};

    PlantrailSubtasksSection(EngineContext &context, PlantrailViewModel &viewModel, QString taskId,
                             bool compact, QWidget *parent = nullptr,
                             std::chrono::milliseconds renameDelay = kRenameDelay);
    /// Sends every rename still waiting for its debounce.
    ~PlantrailSubtasksSection() override;

    void setTaskId(const QString &taskId);
    void sync();
    /// A finished drag: `newIndex` counts the dragged row still in its old place.
    void reorder(int oldIndex, int newIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Row {
        QWidget *widget = nullptr;
        QLabel *handle = nullptr;
        QCheckBox *done = nullptr;
        QLineEdit *title = nullptr;
        QToolButton *remove = nullptr;
    };
    struct PendingRename {
        QTimer *timer = nullptr;
        QString name;
    };

    Row &rowFor(const mervane_shared::PlantrailTaskSubtask &subtask);
    void updateTitle(Row &row, const mervane_shared::PlantrailTaskSubtask &subtask);
    void debouncedRename(const QString &name, const QString &subtaskId);
    void sendRename(const QString &subtaskId);
    mervane_shared::PlantrailTaskSubtask subtaskById(const QString &id) const;
    QList<mervane_shared::PlantrailTaskSubtask> shown() const;
    bool loading() const;
    QCoro::Task<> create();
    QCoro::Task<> toggle(QString subtaskId, bool done);
    QCoro::Task<> removeSubtask(QString subtaskId, QString name);
    QCoro::Task<> commitReorder(QStringList ids);
    QCoro::Task<> renameNow(QString subtaskId, QString name);

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    QString _taskId;
    bool _compact;
    std::chrono::milliseconds _renameDelay;
    QLabel *_title;
    QLabel *_count;
    QToolButton *_refresh;
    Spinner *_spinner;
    QLabel *_error;
    QWidget *_list;
    QVBoxLayout *_listLayout;
    QLabel *_empty;
    QLineEdit *_newTitle;
    QPushButton *_add;
    QHash<QString, Row> _rows;
    QHash<QString, QString> _lastNames;
    QHash<QString, PendingRename> _renames;
    std::optional<QStringList> _pendingOrder;
    // The drag in progress: the row, where it was pressed and its index.
    QPointer<QWidget> _dragRow;
    int _dragFrom = -1;
    int _dragPressY = 0;
};

} // namespace palvero
