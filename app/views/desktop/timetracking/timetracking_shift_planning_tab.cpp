/*
 * Shows one week of shifts and lets managers change them. setInputs hands in the view model and
 * its context, the first show then loads departments and shifts, and from there the model's
 * changed signal leads to sync, which rebuilds the list from the model. Dialog actions run as
 * coroutines passed to start: they wait for an answer, apply it and end in a reload of the focused
 * week. The tab may be destroyed or the list rebuilt during such a wait, so these coroutines check
 * a Mounted guard before touching the tab again and take shift data by value.
 */
#include "views/desktop/timetracking/timetracking_shift_planning_tab.h"

#include "toolkit/clock.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "utils/appointments/timetracking_shift_marker.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"
#include "views/desktop/timetracking/shift_member_list.h"
#include "views/desktop/timetracking/shift_planning_dialogs.h"
#include "views/desktop/timetracking/shift_planning_icons.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <memory>

namespace palvero {

namespace sp = shift_planning;
using mervane_shared::TimeTrackingAppointment;
using shift_icons::giveIcon;
using shift_icons::iconButton;
using shift_icons::iconLabel;
using shift_icons::paintError;
using shift_icons::paintIcons;

namespace {

/// Reports a left click (press and release inside) on the watched widget or on a child that left
/// the click to it.
class TapWatcher final : public QObject {
public:
    // The watched widget is the parent, so it deletes the watcher and callers need not keep the
    // pointer.
    TapWatcher(QWidget *watched, std::function<void()> onTap) : QObject(watched), _onTap(std::move(onTap))
    {
        watched->installEventFilter(this);
        watched->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            // A press with another button clears the flag, so a left press followed by a right
            // press and release does not count as a tap.
            _pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            // Taken, so that the release comes back here.
            if (_pressed)
                return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The position is relative to the watched widget. Pressing inside, dragging out and
            // releasing there therefore gives no tap, as with a normal button.
            const bool tap = _pressed && mouse->button() == Qt::LeftButton &&
                             widget->rect().contains(mouse->position().toPoint());
            // Reset for every release, tap or not, so a later release without its own press cannot
            // fire.
            _pressed = false;
            if (tap) {
                _onTap();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> _onTap;
    bool _pressed = false;
};

/// A line in small type, in the muted colour of subtitles.
QLabel *smallLabel(const QString &text, QWidget *parent)
{
    // The size is relative to the label's own font: 10 pt becomes 9 pt.
    auto *l = new QLabel(text, parent);
    l->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    QFont small = l->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    l->setFont(small);
    return l;
}

// Works on a copy and returns it, as a widget's font can only be changed by passing a whole font
// to setFont.
QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

// Fixed to German, so weekday names match the German texts of the tab whatever the system locale
// is. The locale is built once, on the first call.
const QLocale &german()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

} // namespace

// Builds the fixed widgets without any inputs. No clock is known yet, so the system date stands in
// until the first setInputs with a clock replaces it. The list stays empty until sync runs.
TimetrackingShiftPlanningTab::TimetrackingShiftPlanningTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TimetrackingShiftPlanningTab"));
    _focusedDay = QDate::currentDate();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    auto *prev = iconButton(QStringLiteral("shiftWeekPrev"), LineIcon::chevronLeft, QStringLiteral("Vorherige Woche"), this);
    auto *today = iconButton(QStringLiteral("shiftWeekToday"), LineIcon::calendarToday, QStringLiteral("Heute"), this);
    auto *next = iconButton(QStringLiteral("shiftWeekNext"), LineIcon::chevronRight, QStringLiteral("Nächste Woche"), this);
    header->addWidget(prev);
    header->addWidget(today);
    header->addWidget(next);
    _range = new QLabel(this);
    _range->setObjectName(QStringLiteral("shiftRangeLabel"));
    _range->setFont(weighted(_range->font(), QFont::Bold));
    header->addSpacing(8);
    header->addWidget(_range);
    header->addSpacing(12);
    _filter = new QPushButton(this);
    _filter->setObjectName(QStringLiteral("shiftDepartmentFilter"));
    _filter->setProperty("styleRole", QStringLiteral("outlined"));
    _filter->setFixedWidth(320);
    giveIcon(_filter, LineIcon::filterList);
    header->addWidget(_filter);
    _users = new QPushButton(QStringLiteral("Benutzer"), this);
    _users->setObjectName(QStringLiteral("shiftUsers"));
    _users->setFlat(true);
    giveIcon(_users, LineIcon::group);
    header->addWidget(_users);
    header->addStretch(1);
    _create = new QPushButton(QStringLiteral("Schicht anlegen"), this);
    _create->setObjectName(QStringLiteral("shiftCreate"));
    giveIcon(_create, LineIcon::add, true);
    header->addWidget(_create);
    _reload = iconButton(QStringLiteral("shiftReload"), LineIcon::refresh, QStringLiteral("Aktualisieren"), this);
    header->addWidget(_reload);
    layout->addLayout(header);

    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("shiftError"));
    _error->setWordWrap(true);
    paintError(_error);
    layout->addWidget(_error);

    // Pages are addressed by index, in the order they are added below: 0 is the spinner, 1 the
    // scrolled list, 2 the empty text. sync and rebuildList use these numbers, so a new page
    // belongs at the end or the numbers must change with it.
    _content = new QStackedWidget(this);
    _content->setObjectName(QStringLiteral("shiftContent"));
    auto *busy = new QWidget;
    auto *busyLayout = new QVBoxLayout(busy);
    _spinner = new Spinner(busy);
    _spinner->setObjectName(QStringLiteral("shiftSpinner"));
    busyLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    _content->addWidget(busy);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("shiftList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(12);
    scroll->setWidget(_list);
    _content->addWidget(scroll);
    auto *empty = new QLabel(QStringLiteral("Keine Schichten in dieser Woche"));
    empty->setObjectName(QStringLiteral("shiftEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    _content->addWidget(empty);
    layout->addWidget(_content, 1);

    // A whole week is added or taken, so the weekday stays: from a Wednesday the buttons lead to
    // the Wednesday before or after.
    connect(prev, &QToolButton::clicked, this, [this] { setFocusedDay(_focusedDay.addDays(-7)); });
    connect(next, &QToolButton::clicked, this, [this] { setFocusedDay(_focusedDay.addDays(7)); });
    // The date is read at the click, not at construction, so the button stays right when the tab
    // is open past midnight. If today is already the focused day, setFocusedDay returns without a
    // reload.
    connect(today, &QToolButton::clicked, this, [this] { setFocusedDay(now().date()); });
    connect(_filter, &QPushButton::clicked, this,
            [this] { start(openDepartmentFilterDialog(), QStringLiteral("Shift department filter")); });
    connect(_users, &QPushButton::clicked, this,
            [this] { start(openUserSelectionDialog(), QStringLiteral("Shift user selection")); });
    connect(_create, &QPushButton::clicked, this, [this] { start(openCreateShiftDialog(), QStringLiteral("Create shift")); });
    connect(_reload, &QToolButton::clicked, this, [this] { start(reload(), QStringLiteral("Shift planning reload")); });
    // Runs after all header buttons have been created, as it goes over the tab as a whole.
    paintIcons(this);
}

// Icon and error colours are set by the paint helpers, so a change of theme has to repeat the two
// calls the constructor made.
void TimetrackingShiftPlanningTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        paintError(_error);
        paintIcons(this);
    }
}

TimetrackingShiftPlanningTab::~TimetrackingShiftPlanningTab() = default;

// May be called again with new inputs. The old model is let go, the struct replaced, the new model
// connected and the view synced, in that order.
void TimetrackingShiftPlanningTab::setInputs(Inputs inputs)
{
    // Read before the struct is replaced. Only the step from no model to a model takes the day
    // from the clock; later calls keep the week the user has gone to.
    const bool first = !hasInputs();
    // Drops all connections from the old model to this tab. Without it, changes in a model no
    // longer shown would still trigger sync.
    if (_inputs.viewModel && _inputs.viewModel != inputs.viewModel)
        disconnect(_inputs.viewModel, nullptr, this, nullptr);
    // Worked out before the move, while old and new pointers can still be compared. Passing the
    // same model again must not connect twice, or each change would rebuild the list twice.
    const bool connectModel = inputs.viewModel && inputs.viewModel != _inputs.viewModel;
    _inputs = std::move(inputs);
    if (first && _inputs.clock)
        _focusedDay = _inputs.clock->now().date();
    if (connectModel)
        connect(_inputs.viewModel, &ChangeNotifier::changed, this, &TimetrackingShiftPlanningTab::sync);
    sync();
    // Covers inputs that arrive when the tab is already on screen: its real show event has passed
    // without loading anything, so the check is made again here.
    if (isVisible() && !_firstLoadStarted)
        showEvent(nullptr);
}

// Called by Qt with an event and by setInputs with null. Only a real event goes to the base class.
void TimetrackingShiftPlanningTab::showEvent(QShowEvent *event)
{
    if (event)
        QWidget::showEvent(event);
    // Without inputs the flag stays false, so a later show or setInputs can still start the load.
    // Once it is set, hiding and showing the tab loads nothing again.
    if (_firstLoadStarted || !hasInputs())
        return;
    // Set now and not in the timer's callback, so a second show before the timer fires cannot
    // queue another load.
    _firstLoadStarted = true;
    // After the first frame, as the tab's first paint must not wait for the network.
    QTimer::singleShot(0, this, [this] { start(firstLoad(), QStringLiteral("Shift planning load")); });
}

// Loads the departments, then the week's shifts. An exception from the first step ends the
// coroutine, so the shifts are then not requested here.
QCoro::Task<> TimetrackingShiftPlanningTab::firstLoad()
{
    Mounted self(this);
    auto loading = _inputs.viewModel->loadDepartments(_inputs.companyId);
    co_await std::move(loading);
    // The tab may have been destroyed during the wait, and reload would use its members.
    if (!self)
        co_return;
    auto reloading = reload();
    co_await std::move(reloading);
}

// Common exit for coroutines nobody awaits. A QCoro task starts running when it is called, so it
// has already reached its first wait, or its end, by the time it is passed in. The name in what
// goes along with the log.
void TimetrackingShiftPlanningTab::start(QCoro::Task<> task, const QString &what)
{
    if (_inputs.log)
        fireAndForget(std::move(task), *_inputs.log, what);
}

// Prefers the injected clock, so that the focused day and the past check follow the same time
// source; the system time is the fallback.
QDateTime TimetrackingShiftPlanningTab::now() const
{
    return _inputs.clock ? _inputs.clock->now() : QDateTime::currentDateTime();
}

// Only the start counts. At 10:00 a shift from 08:00 to 16:00 is past although it is still
// running, while one starting at exactly 10:00 is not.
bool TimetrackingShiftPlanningTab::isPast(const QDateTime &localStart) const
{
    return localStart < now();
}

QStringList TimetrackingShiftPlanningTab::effectiveSelectedUserIds() const
{
    return sp::effectiveSelectedUserIds(_inputs.manager, _inputs.ownUserId, _inputs.members, _selectedUserIds);
}

void TimetrackingShiftPlanningTab::showActionError(const std::exception &error)
{
    // The failure still goes on to the log and ends the operation before its reload; the line
    // tells the user why the shift is still there.
    _actionError = QString::fromUtf8(error.what());
    sync();
}

// Clears the message of an earlier failed action and asks the model for the focused week. The
// bounds are local midnights turned into UTC: at UTC+1, Monday 00:00 is sent as Sunday 23:00. The
// end is the next Monday's midnight and is meant as exclusive. The view follows through the
// model's changed signal.
QCoro::Task<> TimetrackingShiftPlanningTab::reload()
{
    if (!hasInputs())
        co_return;
    _actionError.reset();
    auto refreshing = _inputs.viewModel->refresh(_inputs.companyId, weekStartTime().toUTC(),
                                                 weekEndExclusive().toUTC(), effectiveSelectedUserIds());
    co_await std::move(refreshing);
}

// Moves the view to another day. A different day in the same week also reloads; only the very same
// day is ignored.
void TimetrackingShiftPlanningTab::setFocusedDay(const QDate &day)
{
    if (day == _focusedDay)
        return;
    _focusedDay = day;
    // Updates the range label at once. Until the reload brings new data, the list is laid out from
    // the shifts the model still holds.
    sync();
    if (_inputs.onFocusedDayChanged)
        _inputs.onFocusedDayChanged(day);
    start(reload(), QStringLiteral("Shift planning reload"));
}

// Brings all widgets in line with the model and the inputs without waiting for anything. It also
// has to work with no model, where the filter reads "Alle" and the list is empty.
void TimetrackingShiftPlanningTab::sync()
{
    const TimetrackingShiftPlanningViewModel *model = _inputs.viewModel;
    const bool busy = model && model->busy();
    _range->setText(sp::weekRangeLabel(weekStart()));
    _filter->setText(QStringLiteral("Abteilungen: ") +
                     (model ? sp::departmentFilterSummary(model->departmentFilterMode(), model->selectedDepartmentIds(),
                                                          model->departments())
                            : QStringLiteral("Alle")));
    _users->setVisible(_inputs.manager);
    _create->setVisible(_inputs.manager);
    // While the model is busy these four are locked, so no second dialog or reload starts from
    // them. The week buttons are not in the list and stay usable. The casts give the mixed pointer
    // types one common type for the loop.
    for (QWidget *control : {static_cast<QWidget *>(_filter), static_cast<QWidget *>(_users),
                             static_cast<QWidget *>(_create), static_cast<QWidget *>(_reload)})
        control->setEnabled(!busy);
    // A failed action's message goes before the model's own error and stays until the next reload
    // or action resets it.
    const std::optional<QString> error = _actionError ? _actionError : (model ? model->error() : std::nullopt);
    _error->setVisible(error.has_value());
    _error->setText(error.value_or(QString()));
    // The old cards are kept behind the spinner. They are replaced by the next sync that finds the
    // model no longer busy.
    if (busy) {
        _content->setCurrentIndex(0);
        return;
    }
    rebuildList();
}

// Throws away all cards and builds new ones. Pointers to boxes or rows must not be kept across a
// sync, and unfolded series are folded again afterwards.
void TimetrackingShiftPlanningTab::rebuildList()
{
    // takeAt hands over the layout item but deleting it would leave its widget alive, so both are
    // deleted. For the closing stretch widget() is null, and deleting null does nothing.
    while (QLayoutItem *item = _listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const sp::WeekLayout week =
        sp::layoutWeek(_inputs.viewModel ? _inputs.viewModel->shifts() : QList<TimeTrackingAppointment>{}, weekStart());
    if (week.isEmpty()) {
        _content->setCurrentIndex(2);
        return;
    }
    // Built once for each rebuild and passed down, so the boxes need not search the member list.
    const QHash<QString, QString> names = sp::nameByUserId(_inputs.members);
    // Stops painting while the cards are added one by one. It is switched on again below, so no
    // return may be put in between.
    _list->setUpdatesEnabled(false);
    if (!week.series.isEmpty()) {
        auto *card = new QFrame(_list);
        card->setObjectName(QStringLiteral("shiftSeriesCard"));
        card->setProperty("styleRole", QStringLiteral("card"));
        auto *cardLayout = new QVBoxLayout(card);
        auto *heading = new QLabel(QStringLiteral("Serien"), card);
        heading->setFont(weighted(heading->font(), QFont::Bold));
        cardLayout->addWidget(heading);
        for (const sp::SeriesRow &row : week.series)
            cardLayout->addWidget(buildSeriesRow(row, names));
        _listLayout->addWidget(card);
    }
    for (const sp::DateCard &date : week.dates) {
        auto *card = new QFrame(_list);
        card->setObjectName(QStringLiteral("shiftDateCard:") + date.date.toString(Qt::ISODate));
        card->setProperty("styleRole", QStringLiteral("card"));
        auto *cardLayout = new QVBoxLayout(card);
        auto *heading = new QLabel(german().toString(date.date, QStringLiteral("dddd, dd.MM.yyyy")), card);
        heading->setObjectName(QStringLiteral("shiftDateHeading"));
        heading->setFont(weighted(heading->font(), QFont::Bold));
        cardLayout->addWidget(heading);
        for (const sp::ShiftGroup &group : date.groups)
            cardLayout->addWidget(buildGroupBox(group, std::nullopt, names));
        _listLayout->addWidget(card);
    }
    // Takes the spare height, so that a few cards stay at the top and are not stretched.
    _listLayout->addStretch(1);
    // The new cards bring new icons, which the earlier calls could not reach.
    paintIcons(_list);
    _list->setUpdatesEnabled(true);
    _content->setCurrentIndex(1);
}

// Builds one foldable row for a series, headed by its first group in the week. The widget is
// returned without a parent; adding it to the card's layout gives it one.
QWidget *TimetrackingShiftPlanningTab::buildSeriesRow(const sp::SeriesRow &row, const QHash<QString, QString> &names)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("shiftSeriesRow:") + row.seriesId);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    auto *section = new CollapsibleSection(sp::groupHeadline(row.groups.first()), holder, false);
    section->setObjectName(QStringLiteral("shiftSeriesSection"));
    section->header()->setFont(weighted(section->header()->font(), QFont::DemiBold));
    QLabel *repeat = iconLabel(LineIcon::repeat, section);
    repeat->setObjectName(QStringLiteral("shiftSeriesIcon"));
    section->addLeadingHeaderWidget(repeat);
    top->addWidget(section, 1);
    // Shared by the row's buttons; copied only when one is used.
    const auto first = std::make_shared<const sp::ShiftGroup>(row.groups.first());
    if (_inputs.manager) {
        auto *menuButton = iconButton(QStringLiteral("shiftSeriesMenu"), LineIcon::moreVertical,
                                      QStringLiteral("Serie bearbeiten"), holder);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(menuButton);
        QAction *edit = menu->addAction(QStringLiteral("Serie bearbeiten"));
        edit->setObjectName(QStringLiteral("shiftSeriesEdit"));
        QAction *remove = menu->addAction(QStringLiteral("Serie löschen"));
        remove->setObjectName(QStringLiteral("shiftSeriesDelete"));
        // The coroutine takes the group by value. Its own copy outlives this row, which a sync may
        // delete while the dialog is open.
        connect(edit, &QAction::triggered, this,
                [this, first] { start(openEditShiftGroupDialog(*first), QStringLiteral("Edit shift series")); });
        connect(remove, &QAction::triggered, this,
                [this, first] { start(confirmDeleteShiftGroup(*first), QStringLiteral("Delete shift series")); });
        menuButton->setMenu(menu);
        top->addWidget(menuButton, 0, Qt::AlignTop);
    }
    holderLayout->addLayout(top);
    // The subtitle stays readable while the row is folded.
    QLabel *subtitle = section->subtitle();
    subtitle->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    subtitle->setText(sp::seriesSubtitle(row, names));
    subtitle->setObjectName(QStringLiteral("shiftSeriesSubtitle"));
    // The row starts folded: its occurrences are built when it is first unfolded.
    const auto fill = [this, section, first, groups = row.groups, names] {
        for (const sp::ShiftGroup &group : groups) {
            QWidget *box = buildGroupBox(group, group.start.date(), names);
            // Any occurrence opens the series from its first one in the week.
            if (_inputs.manager)
                new TapWatcher(box, [this, first] {
                    start(openEditShiftGroupDialog(*first), QStringLiteral("Edit shift series"));
                });
            section->bodyLayout()->addWidget(box);
        }
        paintIcons(section->body());
    };
    // Serves as the context of the connection. Deleting it after the first unfolding breaks the
    // connection, so unfolding again shows the boxes already there and adds no second set. If the
    // row is never unfolded, it goes with the section.
    auto *once = new QObject(section);
    connect(section, &CollapsibleSection::expandedChanged, once, [once, fill](bool expanded) {
        if (!expanded)
            return;
        fill();
        delete once;
    });
    return holder;
}

// Builds the box for one shift with its members. dayLabel is given for occurrences in a series
// row; boxes in a date card pass none, as the card's heading already names the day. The result has
// no parent until the caller adds it to a layout.
QWidget *TimetrackingShiftPlanningTab::buildGroupBox(const sp::ShiftGroup &group, std::optional<QDate> dayLabel,
                                                     const QHash<QString, QString> &names)
{
    // Fixed when the box is built and not updated as time passes. The edit and delete coroutines
    // therefore check the start again when they are used.
    const bool past = isPast(group.start);
    // Shared by the box's controls; copied only when one is used.
    const auto shared = std::make_shared<const sp::ShiftGroup>(group);
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("shiftGroupBox"));
    box->setProperty("styleRole", QStringLiteral("outlined"));
    box->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(2);
    if (dayLabel)
        layout->addWidget(smallLabel(german().toString(*dayLabel, QStringLiteral("ddd, dd.MM.yyyy")), box));
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(iconLabel(LineIcon::badge, box));
    auto *headline = new QLabel(sp::groupHeadline(group), box);
    headline->setObjectName(QStringLiteral("shiftGroupHeadline"));
    headline->setFont(weighted(headline->font(), QFont::DemiBold));
    row->addWidget(headline, 1);
    if (_inputs.manager) {
        auto *menuButton = iconButton(QStringLiteral("shiftGroupMenu"), LineIcon::moreVertical,
                                      past ? QStringLiteral("Vergangene Schichten sind gesperrt")
                                           : QStringLiteral("Schicht bearbeiten"),
                                      box);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setEnabled(!past);
        auto *menu = new QMenu(menuButton);
        QAction *edit = menu->addAction(QStringLiteral("Schicht bearbeiten"));
        edit->setObjectName(QStringLiteral("shiftGroupEdit"));
        QAction *remove = menu->addAction(QStringLiteral("Schicht löschen"));
        remove->setObjectName(QStringLiteral("shiftGroupDelete"));
        connect(edit, &QAction::triggered, this,
                [this, shared] { start(openEditShiftGroupDialog(*shared), QStringLiteral("Edit shift")); });
        connect(remove, &QAction::triggered, this,
                [this, shared] { start(confirmDeleteShiftGroup(*shared), QStringLiteral("Delete shift")); });
        menuButton->setMenu(menu);
        row->addWidget(menuButton);
    }
    layout->addLayout(row);
    // The prefix goes first and the trim second, so notes that are blank without the prefix add no
    // line.
    if (const QString notes = stripTimetrackingShiftNotesPrefix(group.notes).trimmed(); !notes.isEmpty())
        layout->addWidget(smallLabel(notes, box));
    // The pointers lead into group.appointments and are used only within this call; the rows take
    // what they need from them. A user missing from names is listed by id.
    QList<std::pair<QString, const TimeTrackingAppointment *>> members;
    for (const TimeTrackingAppointment &a : group.appointments)
        members.append({names.value(a.userId, a.userId), &a});
    // Stable, so members with the same name keep their order from the group and do not swap places
    // between rebuilds.
    std::stable_sort(members.begin(), members.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ShiftMemberList::Row> rows;
    rows.reserve(members.size());
    for (const auto &[name, appointment] : std::as_const(members))
        rows.append({name, appointment->userId, appointment->id});
    auto *list = new ShiftMemberList(std::move(rows), _inputs.manager, past,
                                     past ? QStringLiteral("Vergangene Schichten sind gesperrt")
                                          : QStringLiteral("Benutzer entfernen"),
                                     box);
    // The list gets no handler for non-managers or past shifts, in addition to the flags passed to
    // it.
    if (_inputs.manager && !past) {
        connect(list, &ShiftMemberList::removeRequested, this, [this, shared](const QString &appointmentId) {
            // The signal carries just an id, so the appointment is looked up in the shared group.
            // An id that is not found does nothing.
            for (const TimeTrackingAppointment &target : shared->appointments) {
                if (target.id == appointmentId) {
                    start(confirmRemoveUserFromShift(target), QStringLiteral("Remove shift user"));
                    return;
                }
            }
        });
    }
    layout->addWidget(list);
    return box;
}

// Lets the user choose departments, stores the choice in the model, reports it and reloads. Unlike
// the other dialogs it is open to non-managers too.
QCoro::Task<> TimetrackingShiftPlanningTab::openDepartmentFilterDialog()
{
    if (!hasInputs())
        co_return;
    Mounted self(this);
    TimetrackingShiftPlanningViewModel *model = _inputs.viewModel;
    // Mode and selection are read after the wait, when the dialog may already have been deleted.
    // The QPointer turns null in that case and the check below ends the operation.
    QPointer<ShiftDepartmentFilterDialog> dialog = new ShiftDepartmentFilterDialog(
        model->departmentFilterMode(), model->selectedDepartmentIds(), model->departments());
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    const int result = co_await std::move(waiting);
    if (!self || !dialog || result != QDialog::Accepted)
        co_return;
    const QString mode = dialog->mode();
    const QStringList selected = dialog->selected();
    // The ids matter only in the last branch; for all and none the mode alone decides.
    if (mode == shift_filter::kAll)
        model->setDepartmentFilterAll();
    else if (mode == shift_filter::kNone)
        model->setDepartmentFilterNone();
    else
        model->setSelectedDepartments(selected);
    // Reports the values read back from the model, not those of the dialog, so the listener hears
    // what the model now holds.
    if (_inputs.onDepartmentFilterChanged) {
        const QStringList &ids = model->selectedDepartmentIds();
        _inputs.onDepartmentFilterChanged(model->departmentFilterMode(), QSet<QString>(ids.cbegin(), ids.cend()));
    }
    _actionError.reset();
    auto reloading = reload();
    co_await std::move(reloading);
}

// Lets a manager choose whose shifts are shown. The choice is kept in the tab and reported, and
// the reload is started on its own, so it is not part of this task and is logged under its own
// name.
QCoro::Task<> TimetrackingShiftPlanningTab::openUserSelectionDialog()
{
    if (!_inputs.manager)
        co_return;
    Mounted self(this);
    QSet<QString> everyone;
    // Ids are trimmed, and members without one are left out. The set merges duplicates: "a", " a "
    // and an empty id give just "a".
    for (const auto &member : std::as_const(_inputs.members))
        if (const QString id = member.id.value_or(QString()).trimmed(); !id.isEmpty())
            everyone.insert(id);
    auto picking = ShiftUserPickerDialog::pick(this, sp::pickerUsers(_inputs.members, everyone), _selectedUserIds);
    const std::optional<QSet<QString>> chosen = co_await std::move(picking);
    // No value means the choice was not confirmed. An empty set is a value and is taken over like
    // any other.
    if (!self || !chosen)
        co_return;
    _selectedUserIds = *chosen;
    sync();
    if (_inputs.onSelectedUsersChanged)
        _inputs.onSelectedUsersChanged(_selectedUserIds);
    start(reload(), QStringLiteral("Shift planning reload"));
}

// Opens the shift form with the effective users preselected. The set as second argument makes it a
// form for a new shift, while openEditShiftGroupDialog passes a group.
QCoro::Task<> TimetrackingShiftPlanningTab::openCreateShiftDialog()
{
    if (!_inputs.manager)
        co_return;
    Mounted self(this);
    ShiftDialogEnv env{_inputs.viewModel, _inputs.clock, _inputs.log, _inputs.companyId, _inputs.ownUserId,
                       _inputs.manager, _inputs.members, weekStart()};
    const QStringList effective = effectiveSelectedUserIds();
    auto *dialog = new ShiftFormDialog(std::move(env), QSet<QString>(effective.cbegin(), effective.cend()));
    auto waiting = DialogHost::openAndWait(this, dialog, false);
    const int result = co_await std::move(waiting);
    // Only an accepted form changes what is shown; after a cancel the list stays as it is.
    if (!self || result != QDialog::Accepted)
        co_return;
    _actionError.reset();
    auto reloading = reload();
    co_await std::move(reloading);
}

// Checks the start again, as the box may be older than the shift's lock: built at 07:55 for an
// 08:00 shift, its menu is still enabled at 08:05, but the call returns here. The checks must come
// before the group is moved into the dialog.
QCoro::Task<> TimetrackingShiftPlanningTab::openEditShiftGroupDialog(sp::ShiftGroup group)
{
    if (!_inputs.manager || group.appointments.isEmpty() || isPast(group.start))
        co_return;
    Mounted self(this);
    ShiftDialogEnv env{_inputs.viewModel, _inputs.clock, _inputs.log, _inputs.companyId, _inputs.ownUserId,
                       _inputs.manager, _inputs.members, weekStart()};
    auto *dialog = new ShiftFormDialog(std::move(env), std::move(group));
    auto waiting = DialogHost::openAndWait(this, dialog, false);
    const int result = co_await std::move(waiting);
    if (!self || result != QDialog::Accepted)
        co_return;
    _actionError.reset();
    auto reloading = reload();
    co_await std::move(reloading);
}

// Removes one user by deleting that user's appointment; the others in the shift are not touched.
// The appointment is a copy, so it survives a rebuild of the box while the question is open.
QCoro::Task<> TimetrackingShiftPlanningTab::confirmRemoveUserFromShift(TimeTrackingAppointment appointment)
{
    if (!_inputs.manager || isPast(appointment.start.dateTime().toLocalTime()))
        co_return;
    Mounted self(this);
    const QString name = sp::nameByUserId(_inputs.members).value(appointment.userId, appointment.userId);
    auto asking = ConfirmDialog::ask(this, QStringLiteral("Benutzer aus Schicht entfernen?"),
                                     name + QStringLiteral(" wird aus dieser Schicht entfernt."),
                                     QStringLiteral("Entfernen"), QStringLiteral("Abbrechen"), LineIcon::deleteOutline);
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return;
    _actionError.reset();
    try {
        auto deleting = _inputs.viewModel->deleteShift(appointment.id, _inputs.companyId);
        co_await std::move(deleting);
    } catch (const std::exception &error) {
        // The tab may have been destroyed while the deletion ran. Then there is nothing to show
        // the message in, and only the rethrow remains.
        if (self)
            showActionError(error);
        throw;
    }
    if (!self)
        co_return;
    auto reloading = reload();
    co_await std::move(reloading);
}

// Deletes either a whole series or a single shift for all its users, depending on the first
// appointment of the group.
QCoro::Task<> TimetrackingShiftPlanningTab::confirmDeleteShiftGroup(sp::ShiftGroup group)
{
    if (!_inputs.manager || group.appointments.isEmpty() || isPast(group.start))
        co_return;
    Mounted self(this);
    // A missing or blank series id means a single shift. With three appointments and no id, the
    // question speaks of 3 users; with an id it speaks of the series.
    const QString seriesId = group.appointments.first().seriesId.value_or(QString()).trimmed();
    const QString text = !seriesId.isEmpty()
                             ? QStringLiteral("Diese Serie wird gelöscht. Zukünftige geplante Schichten werden entfernt.")
                             : QStringLiteral("Diese Schicht wird für %1 Benutzer gelöscht.").arg(group.appointments.size());
    auto asking = ConfirmDialog::ask(this, QStringLiteral("Schicht löschen?"), text, QStringLiteral("Löschen"),
                                     QStringLiteral("Abbrechen"), LineIcon::deleteOutline);
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return;
    _actionError.reset();
    try {
        // Uses the same condition as the question's text. The two have to stay in step, or the
        // user would confirm something other than what is deleted.
        if (!seriesId.isEmpty()) {
            auto deleting = _inputs.viewModel->deleteSeries(_inputs.companyId, seriesId);
            co_await std::move(deleting);
        } else {
            auto deleting = _inputs.viewModel->deleteShiftGroup(group.appointments, _inputs.companyId);
            co_await std::move(deleting);
        }
    } catch (const std::exception &error) {
        if (self)
            showActionError(error);
        throw;
    }
    if (!self)
        co_return;
    auto reloading = reload();
    co_await std::move(reloading);
}

} // namespace palvero
