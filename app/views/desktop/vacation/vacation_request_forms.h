#pragma once

#include "mervane_shared/models/vacation_request.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtWidgets/QFrame>

#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace palvero {

class Clock;
class SessionLog;
class TimetrackingVacationViewModel;

/// What both request forms work with.
struct VacationFormContext {
    TimetrackingVacationViewModel *vm = nullptr;
    const Clock *clock = nullptr;
    SessionLog *log = nullptr;
    QString companyId;
};

/// The frame the vacation request form and the sick-note form share: a card with a title, the
/// condition lines below it, the date buttons, the reason field and "Senden". Each form syncs
/// its lines from the view model and its own dates.
class VacationFormCard : public QFrame {
    Q_OBJECT
public:
    const std::optional<QDate> &startDate() const { return _start; }
    const std::optional<QDate> &endDate() const { return _end; }
    QString reasonText() const;
    void setContext(VacationFormContext context);
    /// Puts a range into the form as if picked, without loading anything (for tools and tests).
    void setRange(std::optional<QDate> start, std::optional<QDate> end);
    /// Repeats the send checks, each failing one with its dialog, then sends.
    virtual QCoro::Task<> submit() = 0;
    virtual void sync() = 0;

protected:
    VacationFormCard(const QString &objectName, const QString &title, QWidget *parent);
    void changeEvent(QEvent *event) override;
    /// A hidden line of the given role ("small", "error", "amber").
    QLabel *addLine(const QString &objectName, const QString &role);
    void placeControls(QWidget *typeChoice);
    QDate today() const;
    /// The calendar from 1 January of last year to 31 December three years ahead; none when
    /// cancelled.
    QCoro::Task<std::optional<QDate>> pickDate(std::optional<QDate> initial);
    /// The range overlaps one of the user's own pending or approved requests.
    bool overlapsOwn() const;
    /// An information dialog with one "OK".
    QCoro::Task<> notice(QString title, QString text);
    void colourLines();
    void resetDatesAndReason();
    virtual void startPicked(const QDate &) {}
    void startSubmit();

    VacationFormContext _context;
    std::optional<QDate> _start;
    std::optional<QDate> _end;
    QVBoxLayout *_lines;
    QPushButton *_startButton;
    QPushButton *_endButton;
    QPlainTextEdit *_reason;
    QPushButton *_send;

private:
    QCoro::Task<> pickStart();
    QCoro::Task<> pickEnd();
};

/// "Urlaubsantrag stellen": the dates, the type, the allowance figures of the start's year and
/// the checks against them.
class VacationRequestForm final : public VacationFormCard {
    Q_OBJECT
public:
    explicit VacationRequestForm(QWidget *parent = nullptr);

    mervane_shared::VacationRequestType requestType() const { return _type; }
    /// The year the figures are for: the start's, else the current one.
    int formYear() const;
    int requestedDays() const;
    bool isOverbooking() const;
    bool canSubmit() const;
    QCoro::Task<> submit() override;
    void sync() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void startPicked(const QDate &date) override;

private:
    void syncTypeChoices(bool offerVacation);
    void layoutTiles();
    QCoro::Task<> loadAllowance(int year);

    mervane_shared::VacationRequestType _type = mervane_shared::VacationRequestType::vacation;
    QWidget *_loadingRow;
    QLabel *_notLoaded;
    QLabel *_notSetUp;
    QLabel *_acrossYears;
    QLabel *_past;
    QLabel *_overlap;
    QLabel *_endBefore;
    QScrollArea *_stats;
    QWidget *_tileRow;
    QList<QLabel *> _tiles;
    QLabel *_selection;
    QLabel *_overbooking;
    QComboBox *_typeChoice;
    bool _offersVacation = true;
    bool _forcePending = false;
};

/// "Krankmeldung erstellen": dates and reason only; sick notes use no allowance.
class SickNoteForm final : public VacationFormCard {
    Q_OBJECT
public:
    explicit SickNoteForm(QWidget *parent = nullptr);
    bool canSubmit() const;
    QCoro::Task<> submit() override;
    void sync() override;

private:
    QLabel *_acrossYears;
    QLabel *_past;
    QLabel *_endBefore;
    QLabel *_overlap;
};

} // namespace palvero
