#pragma once

#include "viewmodels/timetracking/time_entry.h"
#include "viewmodels/timetracking/timetracking_bookings_tab_view_model.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtWidgets/QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace palvero {

class SessionLog;
class Spinner;

/// A date and time input: a dense box with the value; a click picks a date, then a time.
/// The value it was made with stays its own: later changes come only from its pickers.
class TimetrackingDateTimeField final : public QWidget {
    Q_OBJECT
public:
    TimetrackingDateTimeField(const QString &objectName, const QString &label, const QDateTime &value,
                              SessionLog &log, QWidget *parent = nullptr);

    const QDateTime &value() const { return _value; }
    QPushButton *box() const { return _box; }
    /// The date picker, then the time picker; either may be cancelled alone.
    QCoro::Task<> pick();

Q_SIGNALS:
    void changed(const QDateTime &value);

private:
    void showValue();

    SessionLog &_log;
    QDateTime _value;
    QPushButton *_box;
};

/// The project and task drop-downs of the booking dialogs, with the task spinner. Tasks of a
/// project are loaded once into the tab's choices when it is chosen (or, for an edited booking,
/// when the dialog opens without them).
class TimetrackingProjectTaskFields final : public QWidget {
    Q_OBJECT
public:
    /// `projectName` and `taskName` label a project or task that is no longer among the choices.
    TimetrackingProjectTaskFields(TimetrackingBookingsTabViewModel &model, SessionLog &log, const QString &prefix,
                                  std::optional<QString> projectId, std::optional<QString> taskId,
                                  QString projectName, QString taskName, QWidget *parent = nullptr);

    const std::optional<QString> &projectId() const { return _projectId; }
    const std::optional<QString> &taskId() const { return _taskId; }
    bool tasksLoading() const { return _tasksLoading; }
    QComboBox *projectBox() const { return _project; }
    QComboBox *taskBox() const { return _task; }

    /// The opening rule: a chosen project without loaded tasks gets them, once.
    void requestTasksIfNeeded();

private:
    void sync();
    void chooseProject(int index);
    void chooseTask(int index);
    QCoro::Task<> loadTasks(QString projectId);

    TimetrackingBookingsTabViewModel &_model;
    SessionLog &_log;
    std::optional<QString> _projectId;
    std::optional<QString> _taskId;
    QString _projectName;
    QString _taskName;
    bool _tasksRequested = false;
    bool _tasksLoading = false;
    QComboBox *_project;
    QComboBox *_task;
    Spinner *_spinner;
};

/// Creates, edits or deletes a booking. It checks nothing while open; the times are put right
/// when it saves. Save and delete stage the change and close the dialog once it is shown.
class TimetrackingEntryDialog final : public QDialog {
    Q_OBJECT
public:
    TimetrackingEntryDialog(TimetrackingBookingsTabViewModel &model, SessionLog &log, std::optional<TimeEntry> existing,
                            std::optional<QDateTime> initialStart, std::optional<QDateTime> initialEnd,
                            QWidget *parent = nullptr);

    const QDateTime &start() const { return _start; }
    const QDateTime &end() const { return _end; }
    const QString &userId() const { return _userId; }
    TimetrackingProjectTaskFields *choices() const { return _choices; }
    TimetrackingDateTimeField *startField() const { return _startField; }
    TimetrackingDateTimeField *endField() const { return _endField; }

    /// Opens it over the window of `anchor`; completes when it has closed.
    static QCoro::Task<> open(QWidget *anchor, TimetrackingBookingsTabViewModel &model, SessionLog &log,
                              std::optional<TimeEntry> existing, std::optional<QDateTime> initialStart,
                              std::optional<QDateTime> initialEnd);

private:
    TimetrackingBookingDraft draft() const;
    QCoro::Task<> save();
    QCoro::Task<> remove();
    /// Awaits the staging with the buttons off; closes on success, stays open on a failure.
    QCoro::Task<> stage(QCoro::Task<> staging);
    void setWorking(bool working);

    TimetrackingBookingsTabViewModel &_model;
    SessionLog &_log;
    std::optional<TimeEntry> _existing;
    QDateTime _start;
    QDateTime _end;
    QString _userId;
    TimetrackingDateTimeField *_startField;
    TimetrackingDateTimeField *_endField;
    TimetrackingProjectTaskFields *_choices;
    QPlainTextEdit *_description;
    QCheckBox *_billable;
    QPushButton *_delete = nullptr;
    QPushButton *_save;
};

/// Chooses what the punch clock starts with. "Jetzt starten" accepts it; the clock-in runs
/// after it has closed.
class TimetrackingClockInDialog final : public QDialog {
    Q_OBJECT
public:
    TimetrackingClockInDialog(TimetrackingBookingsTabViewModel &model, SessionLog &log, QString companyId,
                              QString userId, QWidget *parent = nullptr);

    TimetrackingClockInDraft draft() const;
    TimetrackingProjectTaskFields *choices() const { return _choices; }

private:
    QString _companyId;
    QString _userId;
    TimetrackingProjectTaskFields *_choices;
    QPlainTextEdit *_description;
    QCheckBox *_billable;
};

} // namespace palvero
