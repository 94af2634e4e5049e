#pragma once

#include "mervane_shared/models/user.h"
#include "viewmodels/timetracking/time_entry.h"
#include "viewmodels/timetracking/timetracking_export.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QSet>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace palvero {

class SessionLog;

/// A labelled day: "dd.MM.yyyy" in a box; a click picks another day within five years either
/// side of the current year.
class TimetrackingExportDateField final : public QWidget {
    Q_OBJECT
public:
    TimetrackingExportDateField(const QString &objectName, const QString &label, const QDateTime &value,
                                const QDate &today, SessionLog &log, QWidget *parent = nullptr);

    const QDateTime &value() const { return _value; }
    /// A rebuild with another date shows it.
    void setValue(const QDateTime &value);
    QPushButton *box() const { return _box; }
    QCoro::Task<> pick();

Q_SIGNALS:
    void changed(const QDateTime &value);

private:
    QDateTime _value;
    QDate _today;
    SessionLog &_log;
    QPushButton *_box;
};

/// The export's choices, working on a copy of the screen's settings; "Exportieren" answers it.
/// Controls that depend on the format or the scope show and hide as those change.
class TimetrackingExportDialog final : public QDialog {
    Q_OBJECT
public:
    /// Opens the user selection and answers the screen's selected ids afterwards; none when the
    /// screen has gone meanwhile.
    using SelectUsers = std::function<QCoro::Task<std::optional<QSet<QString>>>()>;

    TimetrackingExportDialog(TimetrackingExportDialogResult working, bool manager, QString ownUserId,
                             const QList<TimetrackingProjectOption> &projects, const QDate &today,
                             SelectUsers selectUsers, SessionLog &log, QWidget *parent = nullptr);

    const TimetrackingExportDialogResult &working() const { return _working; }

    /// Opens it over the window of `anchor` (a click beside it cancels); none when cancelled.
    static QCoro::Task<std::optional<TimetrackingExportDialogResult>>
    ask(QWidget *anchor, TimetrackingExportDialogResult working, bool manager, QString ownUserId,
        QList<TimetrackingProjectOption> projects, QDate today, SelectUsers selectUsers, SessionLog &log);

private:
    void sync();
    void chooseScope(TimetrackingExportUserScope scope);
    QCoro::Task<> selectUsers();
    QCheckBox *addCheck(QVBoxLayout *layout, const QString &objectName, const QString &text, bool *field);

    TimetrackingExportDialogResult _working;
    SessionLog &_log;
    bool _manager;
    QString _ownUserId;
    SelectUsers _selectUsers;
    TimetrackingExportDateField *_from;
    TimetrackingExportDateField *_to;
    QComboBox *_format;
    QWidget *_separatorRow;
    QWidget *_scopeRows = nullptr;
    QList<QRadioButton *> _scopeRadios;
    QPushButton *_chooseUsers = nullptr;
    QCheckBox *_sheetPerProject;
};

/// "Benutzer selektieren": check boxes over the company's members with a search; "Alle" takes
/// every candidate, also those the search hides.
class TimetrackingExportUserSelectionDialog final : public QDialog {
    Q_OBJECT
public:
    TimetrackingExportUserSelectionDialog(QList<mervane_shared::User> members, QString ownUserId,
                                          const QSet<QString> &selected, QWidget *parent = nullptr);

    const QSet<QString> &selection() const { return _selection; }

    /// None when cancelled.
    static QCoro::Task<std::optional<QSet<QString>>> ask(QWidget *anchor, QList<mervane_shared::User> members,
                                                         QString ownUserId, QSet<QString> selected);

private:
    void rebuildList();
    void syncButtons();

    QList<mervane_shared::User> _candidates;
    QString _ownUserId;
    QSet<QString> _selection;
    QLabel *_count;
    QLineEdit *_search;
    QWidget *_list;
    QVBoxLayout *_listLayout;
    QPushButton *_apply;
};

} // namespace palvero
