#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class QWidget;

namespace palvero {

class EngineContext;
class PlantrailViewModel;

/// Small readers and pickers shared by the task cards, the task dialogs and the gantt chart.
namespace plantrail_tasks {

inline const QStringList kPriorities = {QStringLiteral("low"), QStringLiteral("normal"),
                                        QStringLiteral("high"), QStringLiteral("urgent")};

/// A whole number: integers as they are, other numbers truncated toward zero, texts parsed as
/// integers; anything unreadable (non-finite, beyond 64 bits, "1.5") gives 0.
qint64 asInt(const Json &value);
/// An ISO-8601 date, or date and time ("T" or a blank between); a zone designator gives the
/// instant in UTC, none a local date-time. Unreadable or blank: none.
std::optional<QDateTime> parseDate(const QString &text);
/// "yyyy-MM-dd HH:mm" of the value's own fields (a UTC value shows UTC); none gives "".
QString formatDateTime(const std::optional<QDateTime> &value);
/// The column's trimmed name, else its id; blank and the pseudo column read "Unassigned".
QString columnName(EngineContext &context, const PlantrailMaps &columns, const QString &columnId);
/// "first last" of the non-empty trimmed parts, else the trimmed e-mail.
QString userPrimaryLabel(const PlantrailMap &user);
/// The members as {"id", "email", "firstname", "lastname"} maps, those without id dropped.
PlantrailMaps assigneeEntries(const PlantrailMaps &members);

/// A day of the module's month calendar (2000-01-01 .. 2100-01-01), whose weeks start on Monday
/// as the gantt chart's do; none when cancelled.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *anchor, QDate initial, QString confirmText,
                                           QString cancelText);
/// A date (2000-01-01 .. 2100-01-01), then a time; the local date-time of both, none when
/// either picker is cancelled. Starts from the fields of `current`, else now.
QCoro::Task<std::optional<QDateTime>> pickDateTime(QWidget *anchor, EngineContext &context,
                                                   std::optional<QDateTime> current);
/// The name over a muted e-mail line (the e-mail alone when there is no name).
QWidget *userLabelWidget(const PlantrailMap &user, QWidget *parent = nullptr);
/// Pushes the task's full page on the navigator that holds `from`; nothing for a blank id.
void openFullTaskPage(QWidget *from, EngineContext &context, PlantrailViewModel &viewModel,
                      const PlantrailMap &task);

} // namespace plantrail_tasks
} // namespace palvero
