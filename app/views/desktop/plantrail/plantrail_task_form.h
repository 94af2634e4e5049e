#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

#include <optional>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class PlantrailViewModel;

/// The fields the task creation and quick-edit dialogs share, in their order: status, title,
/// description, priority and assignee, start and due with their clear buttons, estimate and
/// tags. The owner appends its own part below (`tail()`).
class PlantrailTaskForm final : public QWidget {
    Q_OBJECT
public:
    PlantrailTaskForm(EngineContext &context, PlantrailViewModel &viewModel, QWidget *parent);

    /// "Unassigned" ("__unassigned__") and the view model's columns; keeps the chosen id.
    void setColumns(const PlantrailMaps &columns);
    /// Selects the entry of `id`; none selected when no entry has it.
    void setStatus(const QString &id);
    QString status() const;
    /// "Unassigned" and the assignee entries; keeps the chosen id.
    void setAssignees(const PlantrailMaps &entries);
    /// The entry of `id`, none selected when no entry has it; the id is kept for saving.
    void setAssignee(const std::optional<QString> &id);
    std::optional<QString> assignee() const;
    void setPriority(const std::optional<QString> &priority);
    std::optional<QString> priority() const;
    void setStart(const std::optional<QDateTime> &value);
    void setDue(const std::optional<QDateTime> &value);
    const std::optional<QDateTime> &start() const { return _start; }
    const std::optional<QDateTime> &due() const { return _due; }

    QComboBox *statusField() const { return _status; }
    QLineEdit *titleField() const { return _title; }
    QPlainTextEdit *descriptionField() const { return _description; }
    QComboBox *priorityField() const { return _priority; }
    QComboBox *assigneeField() const { return _assignee; }
    QLineEdit *startField() const { return _startText; }
    QLineEdit *dueField() const { return _dueText; }
    QPushButton *clearStartButton() const { return _clearStart; }
    QPushButton *clearDueButton() const { return _clearDue; }
    QLineEdit *estimateField() const { return _estimate; }
    QLineEdit *tagsField() const { return _tags; }
    QVBoxLayout *tail() const { return _tail; }

    /// The date-time fields and their clear buttons.
    void setDatesEnabled(bool enabled);

Q_SIGNALS:
    void statusChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> pick(bool start);

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    QComboBox *_status;
    QLineEdit *_title;
    QPlainTextEdit *_description;
    QComboBox *_priority;
    QComboBox *_assignee;
    std::optional<QString> _assigneeId;
    std::optional<QString> _priorityValue;
    QLineEdit *_startText;
    QLineEdit *_dueText;
    QPushButton *_clearStart;
    QPushButton *_clearDue;
    QLineEdit *_estimate;
    QLineEdit *_tags;
    QVBoxLayout *_tail;
    std::optional<QDateTime> _start;
    std::optional<QDateTime> _due;
    bool _picking = false;
};

/// The dialogs' frame: a title row with a history toggle and the status chip, the message line,
/// the scrolling form beside the history panel, and the action row.
class PlantrailTaskDialogFrame final : public QWidget {
    Q_OBJECT
public:
    PlantrailTaskDialogFrame(EngineContext &context, const QString &title, QWidget *parent);

    QLabel *chip() const { return _chip; }
    QLabel *message() const { return _message; }
    QScrollArea *formScroll() const { return _scroll; }
    QFrame *history() const { return _history; }
    QVBoxLayout *historyBox() const { return _historyBox; }
    QToolButton *historyToggle() const { return _toggle; }
    QHBoxLayout *actions() const { return _actions; }
    QWidget *formArea() const { return _formArea; }
    void setMessage(const QString &text);

private:
    void syncToggle();

    EngineContext &_context;
    QToolButton *_toggle;
    QLabel *_chip;
    QLabel *_message;
    QWidget *_formArea;
    QScrollArea *_scroll;
    QFrame *_history;
    QVBoxLayout *_historyBox;
    QHBoxLayout *_actions;
};

} // namespace palvero
