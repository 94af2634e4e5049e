/*
 * Shows the appointments in a week, day or month calendar under a toolbar with the date range, a
 * count, a busy spinner and two filter switches. syncFrom takes over company, user and members,
 * refreshes the toolbar and has rebuildCalendar hand fresh inputs and callbacks to the calendar in
 * use. Those callbacks lead to the create, edit and book dialogs, to the cancel and delete
 * questions, or to saving a dragged time. Such work runs as coroutines launched through start.
 * Since the tab can disappear during a wait, coroutines that use it afterwards check first that it
 * is still there.
 */
#include "views/desktop/appointments/timetracking_appointments_tab.h"

#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "global/module_providers.h"
#include "services/appointments/timetracking_appointment_reminder_state.h"
#include "toolkit/clock.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/line_icon.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "toolkit/toast.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/appointments/timetracking_appointments_view_model.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "views/desktop/appointments/appointment_dialogs.h"
#include "views/desktop/timetracking/timetracking_month_calendar.h"
#include "views/desktop/timetracking/timetracking_scope.h"
#include "views/desktop/timetracking/timetracking_week_calendar.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::Timestamp;

namespace {

QLabel *tabCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    return label;
}

constexpr int kActionIconSize = 18;

/// A small action button with a drawn icon that follows the theme.
class ActionIconButton final : public QToolButton {
public:
    ActionIconButton(LineIcon icon, QWidget *parent) : QToolButton(parent), _icon(icon)
    {
        setProperty("lineIcon", int(icon));
        setIconSize(QSize(kActionIconSize, kActionIconSize));
        setAutoRaise(true);
        // Leaves two pixels around the icon on each side: 18 + 4 makes a button of 22 by 22.
        setFixedSize(kActionIconSize + 4, kActionIconSize + 4);
        setCursor(Qt::ArrowCursor);
        paintIcon();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QToolButton::changeEvent(event);
        // The icon is a picture drawn in one colour of the theme, so a new palette does not reach
        // it until it is drawn again.
        if (event->type() == QEvent::PaletteChange)
            paintIcon();
    }

private:
    void paintIcon() { setIcon(lineIcon(_icon, themeColorsOf(this).onSurfaceVariant, kActionIconSize)); }

    LineIcon _icon;
};

// Applies the tooltip and enabled state of the given face but not its shown flag; buildActions
// tests that before it asks for a button.
QToolButton *tabActionButton(const QString &objectName, LineIcon icon, const appointments::ItemButton &face,
                             QWidget *parent)
{
    auto *button = new ActionIconButton(icon, parent);
    button->setObjectName(objectName);
    button->setToolTip(face.tooltip);
    button->setEnabled(face.enabled);
    return button;
}

/// Runs `action` on the next turn of the loop: what it starts may rebuild the calendar's action
/// box, and with it the button whose click is being delivered.
void onClickLater(QToolButton *button, QObject *context, std::function<void()> action)
{
    // The context is the receiver of both the click and the timer, so a destroyed context cancels
    // an action still waiting. The button itself is not needed by then: the action is copied into
    // the timer and survives the button's removal.
    QObject::connect(button, &QToolButton::clicked, context,
                     [context, action = std::move(action)] { QTimer::singleShot(0, context, action); });
}

} // namespace

// The screen view model is not owned and is used through the whole life of the tab. The options
// object is a child of the tab and goes with it.
TimetrackingAppointmentsTab::TimetrackingAppointmentsTab(EngineContext &context, TimetrackingScreenViewModel &screen,
                                                         TimetrackingScope &scope, QWidget *parent)
    : TimetrackingTabPage(parent), _context(context), _screen(screen), _scope(scope),
      _options(new AppointmentOptions(scope.projectsTasksService(), this))
{
    setObjectName(QStringLiteral("timetrackingAppointmentsPage"));
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    _range = new TimetrackingRangeBar(screen, row);
    rowLayout->addWidget(_range);
    _count = new QLabel(row);
    _count->setObjectName(QStringLiteral("appointmentsCount"));
    QFont bold = _count->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 0.9);
    _count->setFont(bold);
    rowLayout->addSpacing(8);
    rowLayout->addWidget(_count);
    _spinner = new Spinner(row, 14);
    _spinner->setObjectName(QStringLiteral("appointmentsBusy"));
    rowLayout->addWidget(_spinner);
    rowLayout->addSpacing(8);
    auto *weekendLabel = tabCaption(QStringLiteral("Wochenende"), row);
    rowLayout->addWidget(weekendLabel);
    _weekend = new ToggleSwitch(row);
    _weekend->setObjectName(QStringLiteral("appointmentsWeekend"));
    _weekend->setToolTip(QStringLiteral("Wochenenden anzeigen"));
    weekendLabel->setToolTip(_weekend->toolTip());
    rowLayout->addWidget(_weekend);
    rowLayout->addWidget(tabCaption(QStringLiteral("Abgesagte"), row));
    _cancelled = new ToggleSwitch(row);
    _cancelled->setObjectName(QStringLiteral("appointmentsShowCancelled"));
    rowLayout->addWidget(_cancelled);
    rowLayout->addStretch(1);
    // syncFrom sets the switch too, and that also emits toggled. The flag lets just the user's own
    // changes through to the screen view model.
    connect(_weekend, &ToggleSwitch::toggled, this, [this](bool on) {
        if (!_syncing)
            _screen.setShowWeekend(on);
    });
    connect(_cancelled, &ToggleSwitch::toggled, this, [this](bool on) {
        if (!_syncing)
            _screen.setShowCancelledAppointments(on);
    });

    // The controls sit in a scroll area so that a narrow tab can scroll them sideways. The create
    // button is placed outside it and stays in view.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("timetrackingAppointmentsToolbar"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(row);
    // The size hint is read here because the row now has all its controls. Eight pixels are added
    // to it, and with the vertical bar off the row must fit this height.
    scroll->setFixedHeight(row->sizeHint().height() + 8);
    auto *toolbar = new QWidget;
    auto *toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(0, 0, 0, 0);
    toolbarLayout->addWidget(scroll, 1);
    _create = new QPushButton(QStringLiteral("Termin"), toolbar);
    _create->setObjectName(QStringLiteral("appointmentsCreate"));
    _create->setProperty("lineIcon", int(LineIcon::add));
    _create->setAutoDefault(false);
    toolbarLayout->addWidget(_create);
    connect(_create, &QPushButton::clicked, this,
            [this] { start(openCreateAppointmentDialog(), QStringLiteral("Create appointment dialog")); });

    // Both calendars exist from the start; rebuildCalendar fills the one that fits the view mode
    // and brings it to the front.
    _calendars = new QStackedWidget;
    _calendars->setObjectName(QStringLiteral("appointmentsCalendar"));
    _week = new TimetrackingWeekCalendar(context.clock(), _calendars);
    _month = new TimetrackingMonthCalendar(context.clock(), _calendars);
    _calendars->addWidget(_week);
    _calendars->addWidget(_month);

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("timetrackingAppointmentsPanel"));
    panel->setProperty("styleRole", QStringLiteral("card"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    panelLayout->addWidget(_calendars);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(new TimetrackingTabScaffold(toolbar, panel));
    if (ThemeRoles *roles = ThemeRoles::find(this))
        connect(roles, &ChangeNotifier::changed, this, &TimetrackingAppointmentsTab::applyTheme);
    // The signal reports later changes alone, so the icon is drawn once here. This also covers the
    // case where no ThemeRoles object was found.
    applyTheme();
}

void TimetrackingAppointmentsTab::applyTheme()
{
    _create->setIcon(lineIcon(LineIcon::add, themeColorsOf(this).onPrimary));
}

TimetrackingAppointmentsTab::~TimetrackingAppointmentsTab() = default;

void TimetrackingAppointmentsTab::setHooks(Hooks hooks)
{
    _hooks = std::move(hooks);
}

// The identity fields are stored first because rebuildCalendar reads them, directly and through
// viewer. The calendar comes last, when the toolbar already shows the same state.
void TimetrackingAppointmentsTab::syncFrom(const TimetrackingTabContext &context)
{
    _companyId = context.companyId;
    _ownUserId = context.ownUserId;
    _manager = context.manager;
    _members = context.members;
    // Started without waiting for it. The dialogs get the same options object through dialogEnv.
    if (_companyId)
        start(_options->loadProjects(*_companyId), QStringLiteral("Project options"));
    // Setting the switches below emits toggled at once. Without the flag, the constructor's
    // handlers would write the values straight back to the screen view model in the middle of a
    // sync.
    _syncing = true;
    _range->sync();
    const auto &vm = _scope.appointmentsViewModel();
    // Counts the view model's list and not the filtered calendar items, so the number can differ
    // from what the calendar shows while cancelled appointments are hidden.
    _count->setText(QStringLiteral("%1 Termine").arg(vm.appointments().size()));
    _spinner->setVisible(vm.busy());
    _weekend->setChecked(_screen.range().showWeekend);
    _cancelled->setChecked(_screen.showCancelledAppointments());
    _create->setVisible(_manager);
    _syncing = false;
    rebuildCalendar();
}

// Hands a complete new set of inputs to one of the two calendars. Without a company the item list
// is empty, but the calendar is still set up for the visible range.
void TimetrackingAppointmentsTab::rebuildCalendar()
{
    TimeEntries items = _companyId ? appointments::calendarItems(_scope.appointmentsViewModel().appointments(),
                                                                 *_companyId, _screen.showCancelledAppointments())
                                   : TimeEntries{};
    const timetracking::VisibleRange &range = _screen.range();
    // Absences belong to the user being viewed, with the own user as fallback. If that id is blank
    // too, the markers stay empty.
    const QString calendarUserId = viewer().viewedUserId.trimmed();
    timetracking::AbsenceMarkers markers;
    if (!calendarUserId.isEmpty())
        markers = _screen.absenceMarkersForCalendar(range.visibleRangeStart(), range.visibleRangeEnd(), calendarUserId);
    // The calendars keep the callbacks below beyond this call, so they hold a guarded pointer and
    // test it each time.
    QPointer<TimetrackingAppointmentsTab> self(this);

    if (range.viewMode == timetracking::TimeViewMode::month) {
        TimetrackingMonthCalendar::Inputs inputs;
        inputs.monthStart = range.monthStart().date();
        inputs.nextMonthStart = range.nextMonthStart().date();
        inputs.entries = std::move(items);
        inputs.absenceMarkers = std::move(markers);
        // The month's list already holds the day: no new load.
        inputs.onTap = [self](const QDate &day) {
            if (self)
                self->_screen.showDay(day);
        };
        inputs.onLongPress = [self](const QDate &day) {
            // Nine hours after midnight: 09:00 on an ordinary day, 10:00 or 08:00 when the clocks change.
            if (self && self->_manager)
                self->createFromCalendar(day.startOfDay().addSecs(9 * 3600), std::nullopt);
        };
        _month->setInputs(std::move(inputs));
        _calendars->setCurrentWidget(_month);
        // The week calendar keeps its old inputs while the month is in front; switching the mode
        // back has to pass through this method again.
        return;
    }

    // The day view is the week calendar with a single day in its list.
    TimetrackingWeekCalendarInputs inputs;
    if (range.viewMode == timetracking::TimeViewMode::day) {
        // The date must be taken in local time. In a zone two hours ahead of UTC, local midnight
        // on 4 May is 22:00 UTC on 3 May, and reading the date without converting would show the
        // day before.
        inputs.days = {range.focusedDate.toLocalTime().date()};
    } else {
        for (const QDateTime &day : range.weekDays())
            inputs.days.append(day.date());
    }
    inputs.entries = std::move(items);
    inputs.absenceMarkersByDay = std::move(markers);
    inputs.canCreate = _manager;
    inputs.canEditEntries = _manager;
    inputs.offerBuiltInActions = false;
    inputs.highlightBookedFromAppointment = false;
    // The manager role is tested again when the callback runs, in addition to the canCreate flag
    // handed over above.
    inputs.onSlotTap = [self](const QDateTime &start) {
        if (self && self->_manager)
            self->createFromCalendar(start, std::nullopt);
    };
    inputs.onRangeCreate = [self](const QDateTime &start, const QDateTime &end) {
        if (self && self->_manager)
            self->createFromCalendar(start, end);
    };
    // Dragged rows that are not appointments are dropped here. The row is copied into the
    // coroutine, so the calendar may replace its own entry while the change is being saved.
    inputs.onEntryTimeChanged = [self](const TimeEntryPtr &row) {
        if (self && row && row->isAppointment)
            self->start(self->persistAppointmentTimeChange(*row), QStringLiteral("Appointment time change"));
    };
    inputs.actionsBuilder = [self](const TimeEntryPtr &row, QWidget *parent) -> QWidget * {
        return self && row ? self->buildActions(*row, parent) : nullptr;
    };
    inputs.onEntryOpen = [self](const TimeEntryPtr &row) {
        if (self && row)
            self->openEntry(*row);
    };
    _week->setInputs(std::move(inputs));
    _calendars->setCurrentWidget(_week);
}

void TimetrackingAppointmentsTab::createFromCalendar(QDateTime from, std::optional<QDateTime> to)
{
    // The lambda captures nothing and gets its data as parameters. A coroutine's parameters are
    // copied into its frame, while captures would vanish with the closure at the end of this
    // method, long before the dialog is closed.
    auto run = [](QPointer<TimetrackingAppointmentsTab> tab, QDateTime from,
                  std::optional<QDateTime> to) -> QCoro::Task<> {
        // The task runs straight away up to its first wait, so the tab is still alive here and
        // needs no test until after the dialog.
        auto dialog = tab->openCreateAppointmentDialog(from, to);
        co_await std::move(dialog);
        // Reloads however the dialog ended, including when it was refused and never opened.
        if (tab)
            tab->reloadAppointments();
    };
    start(run(this, std::move(from), std::move(to)), QStringLiteral("Create appointment dialog"));
}

// Collects whose rights apply and whose calendar is shown. An empty viewed id means the own user,
// so the rules get the own id in both places.
appointments::Viewer TimetrackingAppointmentsTab::viewer() const
{
    const QString viewed = _screen.viewedUserId();
    return {_ownUserId, viewed.isEmpty() ? _ownUserId : viewed, _manager};
}

// Launches a task that nobody waits for; what names it for the session log.
void TimetrackingAppointmentsTab::start(QCoro::Task<> task, const QString &what)
{
    fireAndForget(std::move(task), _context.log(), what);
}

void TimetrackingAppointmentsTab::reloadAppointments()
{
    start(_screen.reloadAppointments(), QStringLiteral("Appointments reload"));
}

// A hook set from outside replaces the built-in error toast.
void TimetrackingAppointmentsTab::showMessage(const QString &text)
{
    if (_hooks.showMessage)
        _hooks.showMessage(text);
    else
        showErrorSnack(this, text);
}

// The hook takes the place of the real scheduler when it is set. Without a hook and without main
// app providers there is nothing to refresh, and the call ends quietly.
void TimetrackingAppointmentsTab::refreshReminders()
{
    if (_hooks.refreshReminders) {
        _hooks.refreshReminders();
        return;
    }
    MainAppProviders *providers = _context.mainAppProviders();
    if (!providers)
        return;
    start(providers->modules().get<TimetrackingAppointmentReminderState>().refreshNow(),
          QStringLiteral("Reminder refresh"));
}

// Bundles what a dialog needs to work without knowing the tab. Ids and members are copied as they
// are at opening time, so a later syncFrom does not change them under an open dialog, while the
// view models, options, clock and log are borrowed pointers.
AppointmentDialogEnv TimetrackingAppointmentsTab::dialogEnv()
{
    AppointmentDialogEnv env;
    env.appointments = &_scope.appointmentsViewModel();
    env.gps = &_scope.gpsLocationsViewModel();
    env.options = _options;
    env.clock = &_context.clock();
    env.log = &_context.log();
    // The methods that open dialogs return early without a company, so the empty fallback is not
    // what their dialogs get.
    env.companyId = _companyId.value_or(QString());
    env.ownUserId = _ownUserId;
    env.members = _members;
    QPointer<TimetrackingAppointmentsTab> self(this);
    env.showError = [self](const QString &text) {
        if (self)
            self->showMessage(text);
    };
    env.reloadAppointments = [self] {
        if (self)
            self->reloadAppointments();
    };
    // The scheduler outlives the tab: a change made while the tab went away still reminds.
    std::function<void()> reminders = _hooks.refreshReminders;
    EngineContext *context = &_context;
    env.refreshReminders = [reminders, context] {
        if (reminders) {
            reminders();
        } else if (MainAppProviders *providers = context->mainAppProviders()) {
            fireAndForget(providers->modules().get<TimetrackingAppointmentReminderState>().refreshNow(),
                          context->log(), QStringLiteral("Reminder refresh"));
        }
    };
    QPointer<TimetrackingScreenViewModel> screen(&_screen);
    env.reloadEntriesFromServer = [screen]() -> QCoro::Task<> {
        // The caller awaits the result either way, so a vanished screen is answered with a task
        // that is already finished.
        if (!screen)
            return []() -> QCoro::Task<> { co_return; }();
        return screen->reloadEntries(true);
    };
    return env;
}

// Builds the button row for one calendar item, or returns null for an item that is no appointment
// or has no id to act on. Which buttons appear, and whether they are enabled, is decided by
// itemActions from the item, the viewer and the busy state.
QWidget *TimetrackingAppointmentsTab::buildActions(const TimeEntry &item, QWidget *parent)
{
    if (!item.isAppointment || (!item.appointmentId && !item.serverId))
        return nullptr;
    const auto &vm = _scope.appointmentsViewModel();
    // The appointment's own id wins and the server id is the fallback. The test above guarantees
    // that one of them is set.
    const QString id = item.appointmentId ? *item.appointmentId : *item.serverId;
    const auto *appointment = appointments::findAppointmentById(vm.appointments(), id);
    const appointments::ItemActions actions = appointments::itemActions(item, appointment, viewer(), vm.busy());
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("appointmentActions"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A cancelled item keeps its empty row: without one the calendar would offer its own actions.
    if (!actions.book.shown)
        return row;
    auto *book = tabActionButton(QStringLiteral("appointmentBookAction"),
                                 actions.booked ? LineIcon::checkCircle : LineIcon::playlistAddCheck, actions.book, row);
    // The id is captured by value because the item is just borrowed for this call, while the click
    // comes much later.
    onClickLater(book, this, [this, id] { start(openBookAppointmentDialog(id), QStringLiteral("Book appointment dialog")); });
    layout->addWidget(book);
    if (actions.remove.shown) {
        auto *remove = tabActionButton(QStringLiteral("appointmentDeleteAction"), LineIcon::deleteBin, actions.remove, row);
        onClickLater(remove, this, [this, id] {
            // Deleting yields a bool, but start takes a task without a result, so this small
            // coroutine awaits it and drops the answer. Tab and id are parameters so that they
            // live in its frame.
            auto run = [](QPointer<TimetrackingAppointmentsTab> tab, QString id) -> QCoro::Task<> {
                auto deleting = tab->confirmAndDeleteAppointment(id);
                co_await std::move(deleting);
            };
            start(run(this, id), QStringLiteral("Delete appointment"));
        });
        layout->addWidget(remove);
    }
    if (actions.cancel.shown) {
        auto *cancel = tabActionButton(QStringLiteral("appointmentCancelAction"), LineIcon::eventBusy, actions.cancel, row);
        onClickLater(cancel, this,
                     [this, id] { start(confirmAndCancelAppointment(id), QStringLiteral("Cancel appointment")); });
        layout->addWidget(cancel);
    }
    return row;
}

// Routes a click on an item to the matching dialog or message; items that are no appointments are
// ignored.
void TimetrackingAppointmentsTab::openEntry(const TimeEntry &item)
{
    if (!item.isAppointment)
        return;
    const std::optional<QString> id = item.appointmentId ? item.appointmentId : item.serverId;
    const auto *appointment = appointments::findAppointmentById(_scope.appointmentsViewModel().appointments(), id);
    // The edit and book cases dereference id, so they rely on openAction choosing them just for
    // items that have one.
    switch (appointments::openAction(item, appointment, viewer())) {
    case appointments::OpenAction::nothing:
        return;
    case appointments::OpenAction::shiftRefused:
        showMessage(appointments::shiftRefusedMessage());
        return;
    case appointments::OpenAction::edit:
        start(openEditAppointmentDialog(*id), QStringLiteral("Edit appointment dialog"));
        return;
    case appointments::OpenAction::book:
        start(openBookAppointmentDialog(*id), QStringLiteral("Book appointment dialog"));
        return;
    }
}

// A missing company ends this silently, whereas a missing user id or manager role is explained to
// the user. The check belongs here because the toolbar button and the calendar both come through
// this method.
QCoro::Task<> TimetrackingAppointmentsTab::openCreateAppointmentDialog(std::optional<QDateTime> initialStart,
                                                                       std::optional<QDateTime> initialEnd)
{
    if (!_companyId)
        co_return;
    if (_ownUserId.isEmpty() || !_manager) {
        showMessage(QStringLiteral("Keine Berechtigung um Termine anzulegen"));
        co_return;
    }
    const QString viewed = _screen.viewedUserId().isEmpty() ? _ownUserId : _screen.viewedUserId();
    // A start picked in the calendar is used as it is, otherwise the clock's current time. An end
    // is passed on only if a range was dragged.
    auto *dialog =
        new AppointmentCreateDialog(dialogEnv(), initialStart.value_or(_context.clock().now()), initialEnd, viewed);
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    co_await std::move(waiting);
}

QCoro::Task<> TimetrackingAppointmentsTab::openEditAppointmentDialog(QString appointmentId)
{
    if (!_companyId || _ownUserId.isEmpty())
        co_return;
    // Looked up by id at the moment of opening, since the list may have been reloaded after the
    // calendar was built. The pointer is used before the wait and not after it, when a reload
    // could have replaced the list.
    const auto *appointment =
        appointments::findAppointmentById(_scope.appointmentsViewModel().appointments(), appointmentId);
    // Must also refuse a null appointment, because the dialog below dereferences it without
    // another test.
    if (const auto refusal = appointments::editRefusal(appointment, _ownUserId)) {
        showMessage(*refusal);
        co_return;
    }
    auto *dialog = new AppointmentEditDialog(dialogEnv(), *appointment);
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    co_await std::move(waiting);
}

QCoro::Task<> TimetrackingAppointmentsTab::openBookAppointmentDialog(QString appointmentId)
{
    if (!_companyId || _ownUserId.isEmpty())
        co_return;
    const auto *appointment =
        appointments::findAppointmentById(_scope.appointmentsViewModel().appointments(), appointmentId);
    // As with editing, a null result of the lookup has to be refused here before it is
    // dereferenced.
    if (const auto refusal = appointments::bookRefusal(appointment, _ownUserId)) {
        showMessage(*refusal);
        co_return;
    }
    auto *dialog = new AppointmentBookDialog(dialogEnv(), *appointment);
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    co_await std::move(waiting);
}

// Saves a dragged time. The item is taken by value so that the coroutine keeps its own copy across
// the wait.
QCoro::Task<> TimetrackingAppointmentsTab::persistAppointmentTimeChange(TimeEntry item)
{
    Mounted self(this);
    if (!item.isAppointment)
        co_return;
    if (item.isShift) {
        showMessage(appointments::shiftRefusedMessage());
        // The calendar already shows the shift at the place it was dragged to; the reload brings
        // back the stored time.
        reloadAppointments();
        co_return;
    }
    const std::optional<QString> id = item.appointmentId ? item.appointmentId : item.serverId;
    if (!_companyId || !id)
        co_return;
    TimetrackingAppointmentsViewModel &vm = _scope.appointmentsViewModel();
    // The calendar's times are converted to UTC for the view model. An item at 09:00 in a zone two
    // hours ahead is passed on as 07:00.
    const Timestamp startUtc(item.start.toUTC());
    const Timestamp endUtc(item.end.toUTC());
    // Changes the local list first, so the new time is in place while the save is still running.
    // Note the argument order here and in updateTime: the end comes before the start.
    vm.applyLocalTimeChange(*id, endUtc, startUtc);
    try {
        auto updating = vm.updateTime(*id, *_companyId, endUtc, startUtc);
        co_await updating;
    } catch (...) {
        // The exception can be read just inside this handler, so its text is taken before anything
        // else happens.
        const QString reason = exceptionReason(std::current_exception());
        if (!self)
            co_return;
        showMessage(QStringLiteral("Termin konnte nicht gespeichert werden: ") + reason);
        // Replaces the local change made above with what is stored, since the save did not go
        // through.
        reloadAppointments();
        co_return;
    }
    if (self)
        reloadAppointments();
}

QCoro::Task<> TimetrackingAppointmentsTab::confirmAndCancelAppointment(QString appointmentId)
{
    if (!_companyId)
        co_return;
    Mounted self(this);
    // Copied before the question is asked, because syncFrom may switch the company while the user
    // is deciding; the cancellation must go to the company the question was about.
    const QString companyId = *_companyId;
    auto asking = ConfirmDialog::ask(this, QStringLiteral("Termin absagen?"),
                                     QStringLiteral("Der Termin wird als abgesagt markiert (keine Benachrichtigungen)."),
                                     QStringLiteral("Absagen"), QStringLiteral("Nein"));
    const bool yes = co_await std::move(asking);
    // Checks that the tab is alive before looking at the answer, as everything below reaches
    // through its members.
    if (!self || !yes)
        co_return;
    try {
        auto cancelling = _scope.appointmentsViewModel().cancel(appointmentId, companyId);
        co_await cancelling;
    } catch (...) {
        const QString reason = exceptionReason(std::current_exception());
        if (self)
            showMessage(QStringLiteral("Absagen fehlgeschlagen: ") + reason);
        co_return;
    }
    if (self)
        reloadAppointments();
}

// Gives true after a completed deletion and false when it was refused, declined or failed, or when
// the tab went away during the question.
QCoro::Task<bool> TimetrackingAppointmentsTab::confirmAndDeleteAppointment(QString appointmentId)
{
    if (!_companyId || _ownUserId.isEmpty())
        co_return false;
    Mounted self(this);
    const QString companyId = *_companyId;
    const auto *appointment =
        appointments::findAppointmentById(_scope.appointmentsViewModel().appointments(), appointmentId);
    // Asked before the confirmation, so the user is not questioned about a deletion that would be
    // turned down anyway.
    if (const auto refusal = appointments::deleteRefusal(appointment, _ownUserId)) {
        showMessage(*refusal);
        co_return false;
    }
    auto asking = ConfirmDialog::ask(
        this, QStringLiteral("Termin löschen?"),
        QStringLiteral("Der Termin wird endgültig gelöscht.\nDas geht nur solange niemand darauf gebucht hat."),
        QStringLiteral("Löschen"), QStringLiteral("Abbrechen"));
    const bool yes = co_await std::move(asking);
    if (!self || !yes)
        co_return false;
    // Fetched while the tab is known to exist, because building it reads members. The function
    // holds no pointer to the tab and can be called after the wait even if the tab is gone.
    const std::function<void()> reminders = dialogEnv().refreshReminders;
    try {
        auto deleting = _scope.appointmentsViewModel().deleteAppointment(appointmentId, companyId);
        co_await deleting;
    } catch (...) {
        const QString reason = exceptionReason(std::current_exception());
        if (self)
            showMessage(QStringLiteral("Löschen fehlgeschlagen: ") + reason);
        co_return false;
    }
    // Runs without testing the tab: the appointment is deleted by now and its reminder has to be
    // reconsidered either way. The reload below does need the tab.
    reminders();
    if (self)
        reloadAppointments();
    co_return true;
}

} // namespace palvero
