#pragma once

#include "mervane_shared/models/vacation_cancellation_request.h"
#include "mervane_shared/models/vacation_request.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace palvero {

class Clock;
class SessionLog;
class Spinner;
class TimetrackingVacationViewModel;

/// What the request actions need of the tab.
struct VacationActionContext {
    TimetrackingVacationViewModel *vm = nullptr;
    const Clock *clock = nullptr;
    SessionLog *log = nullptr;
    QString companyId;
};

/// A confirmation with an optional note. Confirming runs the operation; success closes the
/// dialog, a failure keeps it (note as typed) and shows "Aktion fehlgeschlagen".
class VacationActionDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Kind { cancelAsUser, decide, decideCancellation, cancelAsManager };
    struct Operation {
        Kind kind = Kind::cancelAsUser;
        bool approve = false;
        /// The request's id, or the cancellation request's for `decideCancellation`.
        QString id;
    };
    VacationActionDialog(VacationActionContext context, Operation operation, const QString &title,
                         const QString &description, const QString &note, const QString &confirmText);
    /// The word `cancelAsUser` answered, once it succeeded.
    const QString &answer() const { return _answer; }
    bool isBusy() const { return _busy; }

private:
    QCoro::Task<> run();
    void setBusy(bool busy);

    VacationActionContext _context;
    Operation _operation;
    QPlainTextEdit *_note;
    QPushButton *_cancel;
    QPushButton *_confirm;
    Spinner *_progress;
    bool _busy = false;
    QString _answer;
};

/// "Antrag bearbeiten": the dates, the type and the reason of a pending request.
class VacationEditDialog final : public QDialog {
    Q_OBJECT
public:
    VacationEditDialog(VacationActionContext context, const mervane_shared::VacationRequest &request);
    const QDate &startDate() const { return _start; }
    const QDate &endDate() const { return _end; }
    bool canSave() const;
    /// Puts a day in as if picked with the start or end button (the start also loads its year's
    /// allowance).
    void pickedStart(const QDate &day);
    void pickedEnd(const QDate &day);

private:
    void sync();
    QCoro::Task<> pickStart();
    QCoro::Task<> pickEnd();
    QCoro::Task<> loadAllowance(int year);
    QCoro::Task<> runSave();
    void setSaving(bool saving);

    VacationActionContext _context;
    mervane_shared::VacationRequest _request;
    QDate _start;
    QDate _end;
    mervane_shared::VacationRequestType _type;
    bool _saving = false;
    QPushButton *_startButton;
    QPushButton *_endButton;
    QComboBox *_typeChoice;
    QLabel *_acrossYears;
    QLabel *_notSetUp;
    QLabel *_overlap;
    QPlainTextEdit *_reason;
    Spinner *_progress;
    QPushButton *_cancel;
    QPushButton *_save;
};

/// The dialogs behind the buttons of the vacation lists, opened over `anchor` (the tab). Each
/// completes once its dialog has closed; the lists follow the view model.
class VacationRequestActions final : public QObject {
    Q_OBJECT
public:
    explicit VacationRequestActions(QWidget *anchor);
    void setContext(VacationActionContext context) { _context = std::move(context); }
    const VacationActionContext &context() const { return _context; }

    QCoro::Task<> cancelRequestAsUser(mervane_shared::VacationRequest request);
    QCoro::Task<> editRequest(mervane_shared::VacationRequest request);
    QCoro::Task<> decideRequest(mervane_shared::VacationRequest request, bool approve);
    QCoro::Task<> decideCancellation(mervane_shared::VacationCancellationRequest cancellation, bool approve);
    QCoro::Task<> cancelRequestAsManager(mervane_shared::VacationRequest request);
    QCoro::Task<> showTeamCalendar(mervane_shared::VacationRequest request);

    /// Runs one of the above from a button, logging a failure.
    void start(QCoro::Task<> task, const QString &what);

private:
    QCoro::Task<int> confirm(VacationActionDialog *dialog);
    QCoro::Task<> notice(QString title, QString text);

    QPointer<QWidget> _anchor;
    VacationActionContext _context;
};

} // namespace palvero
