/*
 * Reads names, ids and dates out of task and member maps, and runs the pickers and page opening
 * that task views share. The label builders and assigneeEntries() read through firstText(), which
 * takes two key spellings, so both forms of a member map work. pickDateTime() awaits pickDate()
 * and then the time picker, and gives up as soon as either is cancelled. openFullTaskPage() finds
 * the navigator among the parents of the calling widget and pushes a new task page onto it.
 * Nothing here keeps state between calls.
 */
#include "views/desktop/plantrail/plantrail_task_helpers.h"

#include "global/engine_context.h"
#include "mervane_shared/models/json_readers.h"
#include "viewmodels/plantrail/plantrail_task_readers.h"
#include "toolkit/clock.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/navigator.h"
#include "toolkit/time_picker_dialog.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_task_page.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace palvero::plantrail_tasks {

namespace task_helper_parts {

// Hands both key spellings to the map's lookup, such as "email" and "user_email", and returns the
// found value as text.
QString firstText(const PlantrailMap &map, std::string_view key, std::string_view fallback)
{
    return mervane_shared::textForm(map.value(key, fallback));
}

// The Ignored policy and zero minimum width let the label shrink below its text, so a long name
// cannot widen its container. QLabel clips what does not fit, hence the tooltip with the full
// text. Plain text format keeps markup in a name from being rendered.
QLabel *elidedLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setToolTip(text);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace task_helper_parts

using namespace task_helper_parts;

qint64 asInt(const Json &value)
{
    return plantrail_readers::asInt(value);
}

std::optional<QDateTime> parseDate(const QString &text)
{
    return plantrail_readers::parseDate(text);
}

QString formatDateTime(const std::optional<QDateTime> &value)
{
    if (!value || !value->isValid())
        return {};
    // The value's own fields: a date the chart stores as midnight UTC reads as that date in
    // every zone.
    return value->toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString columnName(EngineContext &context, const PlantrailMaps &columns, const QString &columnId)
{
    const QString id = columnId.trimmed();
    if (id.isEmpty() || id == QLatin1String("__unassigned__"))
        return plantrail_ui::text(context, "plantrail.unassigned");
    for (const PlantrailMap &column : columns) {
        if (column.trimmedId() == id) {
            const QString name = column.text("name");
            return name.trimmed().isEmpty() ? id : name;
        }
    }
    // No column has this id, for example after its removal, so the id itself is shown rather than
    // nothing.
    return id;
}

// Joins the parts without a stray blank: " Ann " and "Lee" give "Ann Lee", a blank first name and
// "Lee" give "Lee". The e-mail is read when both parts are blank.
QString userPrimaryLabel(const PlantrailMap &user)
{
    const QString first = firstText(user, "firstname", "user_firstname").trimmed();
    const QString last = firstText(user, "lastname", "user_lastname").trimmed();
    QString name = first;
    if (!last.isEmpty())
        name = name.isEmpty() ? last : name + u' ' + last;
    if (!name.isEmpty())
        return name;
    return firstText(user, "email", "user_email").trimmed();
}

PlantrailMaps assigneeEntries(const PlantrailMaps &members)
{
    PlantrailMaps entries;
    for (const PlantrailMap &member : members) {
        QString id;
        // The first key with a non-null value decides, even if its text is blank; the member is
        // then dropped and the later keys are not tried. With user_id 7 and id 31 the entry gets
        // 7.
        for (const char *key : {"user_id", "id_users", "id"}) {
            const Json &value = member.value(key);
            if (!value.is_null()) {
                id = mervane_shared::textForm(value).trimmed();
                break;
            }
        }
        if (id.isEmpty())
            continue;
        entries.append(PlantrailMap(Json{
            {"id", id.toStdString()},
            {"email", firstText(member, "email", "user_email").toStdString()},
            {"firstname", firstText(member, "firstname", "user_firstname").toStdString()},
            {"lastname", firstText(member, "lastname", "user_lastname").toStdString()}}));
    }
    return entries;
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget *anchor, QDate initial, QString confirmText,
                                           QString cancelText)
{
    // The host owns the dialog and may delete it while this coroutine waits, so the QPointer is
    // tested again before the selected date is read.
    QPointer dialog(new DatePickerDialog(initial, QDate(2000, 1, 1), QDate(2100, 1, 1),
                                         confirmText, cancelText));
    dialog->calendar()->setFirstDayOfWeek(Qt::Monday);
    auto answering = DialogHost::openAndWait(anchor, dialog, true);
    const int result = co_await answering;
    // The host deletes the dialog later, so its choice is still readable here.
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->selectedDate();
}

QCoro::Task<std::optional<QDateTime>> pickDateTime(QWidget *anchor, EngineContext &context,
                                                   std::optional<QDateTime> current)
{
    // A missing or invalid current value falls back to the clock's now as the starting point of
    // both pickers.
    const QDateTime base = current && current->isValid() ? *current : context.clock().now();
    const QString ok = plantrail_ui::text(context, "plantrail.ok");
    const QString cancel = plantrail_ui::text(context, "plantrail.screen.cancel");
    QPointer<QWidget> shown(anchor);
    auto askingDate = pickDate(anchor, base.date(), ok, cancel);
    const std::optional<QDate> date = co_await askingDate;
    // The anchor may have been destroyed while the date picker was open; the time picker must not
    // be opened on it then.
    if (!date || !shown)
        co_return std::nullopt;
    // Seconds are dropped: 14:37:52 starts the time picker at 14:37.
    const QTime baseTime(base.time().hour(), base.time().minute());
    auto askingTime = TimePickerDialog::pick(anchor, baseTime, ok, cancel);
    const std::optional<QTime> time = co_await askingTime;
    if (!time)
        co_return std::nullopt;
    co_return QDateTime(*date, QTime(time->hour(), time->minute()), Qt::LocalTime);
}

QWidget *userLabelWidget(const PlantrailMap &user, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString first = firstText(user, "firstname", "user_firstname").trimmed();
    const QString last = firstText(user, "lastname", "user_lastname").trimmed();
    QString name = first;
    if (!last.isEmpty())
        name = name.isEmpty() ? last : name + u' ' + last;
    const QString email = firstText(user, "email", "user_email").trimmed();
    layout->addWidget(elidedLine(name.isEmpty() ? email : name, box));
    // The second line needs both texts; without a name the e-mail already stands in the first
    // line.
    if (!name.isEmpty() && !email.isEmpty()) {
        QLabel *second = elidedLine(email, box);
        second->setObjectName(QStringLiteral("userLabelEmail"));
        second->setProperty("styleRole", QStringLiteral("muted"));
        QFont font = second->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        second->setFont(font);
        layout->addWidget(second);
    }
    return box;
}

void openFullTaskPage(QWidget *from, EngineContext &context, PlantrailViewModel &viewModel,
                      const PlantrailMap &task)
{
    const QString taskId = task.trimmedId();
    if (taskId.isEmpty())
        return;
    Navigator *navigator = nullptr;
    // Starts at the widget itself and stops at the nearest navigator, so with nested ones the
    // innermost is used.
    for (QWidget *widget = from; widget && !navigator; widget = widget->parentWidget())
        navigator = qobject_cast<Navigator *>(widget);
    if (!navigator)
        return;
    auto *page = new PlantrailTaskPage(context, viewModel, taskId, task.text("name"));
    QObject::connect(page, &PlantrailTaskPage::backRequested, navigator,
                     [navigator] { navigator->pop(); });
    // The pointers are passed as parameters, which the coroutine frame copies. Captures would live
    // in the temporary lambda and be gone once push() suspends.
    fireAndForget(
        [](Navigator *stack, QWidget *shown) -> QCoro::Task<> { co_await stack->push(shown); }(
            navigator, page),
        context.log(), QStringLiteral("Plantrail task page failed"));
}

} // namespace palvero::plantrail_tasks
