#pragma once

#include "mervane_shared/models/time_tracking_appointment.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QTime>

#include <functional>
#include <optional>

namespace palvero {

class TimetrackingShiftPlanningViewModel;
struct ShiftSeriesInfo;

namespace shift_planning {

/// Counting stops above this many dates.
inline constexpr int kRepeatCountCap = 5000;
/// The edit dialog refuses more repetitions than this.
inline constexpr int kEditRepeatLimit = 2000;

/// The dates startDay, +everyDays, ... up to endDay (everyDays below 1 counts as 1); 1 when the
/// end lies before the start, at most `kRepeatCountCap` + 1.
int computeRepeatCount(const QDate &startDay, const QDate &endDay, int everyDays);

/// The fields of the create and edit shift dialogs and what follows from them.
struct ShiftForm {
    QString title = QStringLiteral("Schicht");
    QString notes;
    QSet<QString> selected;
    QDate day;
    std::optional<QDate> endDay;
    QTime startTime{8, 0};
    QTime endTime{16, 0};
    bool repeat = false;
    int repeatCount = 1;
    int interval = 7;
    std::optional<QString> departmentId;

    QDateTime start() const;
    /// An end time before the start time lies on the next day.
    QDateTime end() const;
    bool hasRange() const { return endDay && *endDay > day; }
    bool repetitionOn() const { return hasRange() || repeat; }
    int step() const { return interval < 1 ? 1 : interval; }
    int count() const;
    /// Count minus one while repeating (0..100000), else 0.
    int additional() const;

    /// A later end day ticks the repetition and turns a weekly (or invalid) step into daily.
    void chooseEndDay(const QDate &date);
    void chooseInterval(int days);
    /// A department selects all its allowed users; none keeps the selection.
    void chooseDepartment(const std::optional<QString> &id, const QSet<QString> &allowed);
    /// Narrows the selection to `allowed`; all of them when nothing remains; none when none are allowed.
    void narrowTo(const QSet<QString> &allowed);
    void applySeries(const ShiftSeriesInfo &info, const std::function<QSet<QString>(const std::optional<QString> &)> &allowedFor);
};

/// The edit dialog's checks in its order; the message of the first that fails.
std::optional<QString> checkEdit(const ShiftForm &form, const QSet<QString> &allowed);
/// The create dialog's checks in its order for these users.
std::optional<QString> checkCreate(const ShiftForm &form, const QStringList &users, const QSet<QString> &allowed);

enum class EditSavePath { series, newRepetition, inPlace };
EditSavePath editSavePath(const ShiftForm &form, const QString &seriesId);

/// What a shift group's edit dialog knows beside its form.
struct EditTarget {
    QString companyId;
    QString seriesId;
    QList<mervane_shared::TimeTrackingAppointment> appointments;
    QSet<QString> initialUsers;
};

/// Saves an edited group through the view model, each call awaited before the next. A new
/// repetition is created before the old group goes, so a failed create loses no shift.
QCoro::Task<> saveEditedGroup(TimetrackingShiftPlanningViewModel &model, EditTarget target, ShiftForm form);
/// Plans the new shifts for `users`.
QCoro::Task<> saveNewShifts(TimetrackingShiftPlanningViewModel &model, QString companyId, ShiftForm form,
                            QStringList users);

} // namespace shift_planning
} // namespace palvero
