/*
 * Shows a user's time bookings in a month, week or day calendar below a toolbar, and starts the
 * dialogs and model calls that change them. The view models hold the state: the controls and
 * calendar callbacks write to them or start coroutines, and their change notifications lead back
 * to sync(), which rewrites the toolbar, hands the calendar new inputs and recolours the icons.
 * Work that waits for a dialog or a clocking runs as a coroutine started through fireAndForget, so
 * the click handler does not wait for it. The tab may be destroyed while such a coroutine is
 * suspended, so its members are touched again only after a Mounted check.
 */
#include "views/desktop/timetracking/timetracking_bookings_tab.h"

#include "toolkit/dialog_host.h"
#include "toolkit/flow_layout.h"
#include "toolkit/line_icon.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking/timetracking_bookings_tab_view_model.h"
#include "viewmodels/timetracking/timetracking_calendar_rules.h"
#include "viewmodels/timetracking/timetracking_closing_view_model.h"
#include "viewmodels/timetracking/timetracking_punch_view_model.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "views/desktop/timetracking/timetracking_booking_dialogs.h"
#include "views/desktop/timetracking/timetracking_loading_dialog.h"
#include "views/desktop/timetracking/timetracking_month_calendar.h"
#include "views/desktop/timetracking/timetracking_week_calendar.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

// Passed with the log to every fireAndForget call in the tab, so all of them share one wording.
const QString kBookingsGuard = QStringLiteral("Uncaught zone error");

} // namespace

// Builds the toolbar and panel first, then connects, and calls sync() last, because sync() writes
// to nearly every widget made here. The model, closing and log references are kept, so they must
// outlive the tab.
TimetrackingBookingsTab::TimetrackingBookingsTab(TimetrackingBookingsTabViewModel &model,
                                                 TimetrackingClosingViewModel &closing, SessionLog &log,
                                                 QWidget *parent)
    : TimetrackingTabPage(parent), _model(model), _closing(closing), _log(log)
{
    setObjectName(QStringLiteral("timetrackingBookingsPage"));

    // The toolbar's groups wrap onto a second line where the window is too narrow for one, so
    // nothing of it (the actions, the weekend switch) ever hides behind a scroll bar.
    auto *row = _row = new QWidget;
    row->setObjectName(QStringLiteral("timetrackingBookingsToolbar"));
    auto *rowLayout = new FlowLayout(row, 12, 8);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    _range = new TimetrackingRangeBar(model.screen(), row);
    rowLayout->addWidget(_range);
    _total = new QLabel(row);
    _total->setObjectName(QStringLiteral("bookingsTotal"));
    QFont bold = _total->font();
    bold.setBold(true);
    _total->setFont(bold);
    rowLayout->addWidget(_total);
    auto *weekend = new QWidget(row);
    weekend->setObjectName(QStringLiteral("bookingsWeekend"));
    weekend->setToolTip(QStringLiteral("Wochenenden anzeigen"));
    auto *weekendLayout = new QHBoxLayout(weekend);
    weekendLayout->setContentsMargins(0, 0, 0, 0);
    weekendLayout->setSpacing(6);
    weekendLayout->addWidget(new QLabel(QStringLiteral("Wochenende"), weekend));
    _weekend = new ToggleSwitch(weekend);
    _weekend->setObjectName(QStringLiteral("bookingsWeekendSwitch"));
    weekendLayout->addWidget(_weekend);
    rowLayout->addWidget(weekend);
    auto *actions = new QWidget(row);
    auto *actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(8);
    _newEntry = new QPushButton(QStringLiteral("Eintrag"), actions);
    _newEntry->setObjectName(QStringLiteral("bookingsNewEntry"));
    _newEntry->setAutoDefault(false);
    actionsLayout->addWidget(_newEntry);
    _punch = new QPushButton(actions);
    _punch->setObjectName(QStringLiteral("bookingsPunch"));
    _punch->setAutoDefault(false);
    actionsLayout->addWidget(_punch);
    rowLayout->addWidget(actions);
    // One line height for every group, so that they stand centred on a line together.
    for (QWidget *group : {static_cast<QWidget *>(_total), weekend, actions})
        group->setMinimumHeight(_range->sizeHint().height());

    // Compact, so the toolbar fits on one line beside the sidebar more often.
    for (QPushButton *button : {_newEntry, _punch})
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 7px 14px; }"));

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("timetrackingBookingsPanel"));
    panel->setProperty("styleRole", QStringLiteral("card"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    // Sits above the calendars instead of replacing them, so rows that are still held stay visible
    // beside a failure. While hidden it takes no room in the layout.
    _listFailure = new QLabel(panel);
    _listFailure->setObjectName(QStringLiteral("timetrackingListFailure"));
    _listFailure->setWordWrap(true);
    _listFailure->hide();
    panelLayout->addWidget(_listFailure);
    // Both calendars exist for the whole life of the tab; syncCalendar() fills one and brings it
    // to the front.
    _calendars = new QStackedWidget(panel);
    _calendars->setObjectName(QStringLiteral("timetrackingBookingsCalendar"));
    _month = new TimetrackingMonthCalendar(model.clock(), _calendars);
    _week = new TimetrackingWeekCalendar(model.clock(), _calendars);
    _calendars->addWidget(_week);
    _calendars->addWidget(_month);
    panelLayout->addWidget(_calendars);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(new TimetrackingTabScaffold(row, panel));

    connect(_weekend, &ToggleSwitch::toggled, this, [this](bool on) { _model.screen().setShowWeekend(on); });
    connect(_newEntry, &QPushButton::clicked, this, [this] { fireAndForget(newEntryFromToolbar(), _log, kBookingsGuard); });
    connect(_punch, &QPushButton::clicked, this, &TimetrackingBookingsTab::punch);
    // The model's notification refreshes everything, while a change of the closed months needs
    // only the calendar, since no toolbar text or button state set in sync() is read from
    // _closing.
    connect(&_model, &ChangeNotifier::changed, this, &TimetrackingBookingsTab::sync);
    connect(&_closing, &ChangeNotifier::changed, this, &TimetrackingBookingsTab::syncCalendar);
    // Looked up once, and it may be absent. The tab then gets no notice of a theme change, but
    // each sync() still applies the current colours.
    if (ThemeRoles *roles = ThemeRoles::find(this))
        connect(roles, &ChangeNotifier::changed, this, &TimetrackingBookingsTab::applyTheme);
    sync();
}


// The context is not needed: everything shown is read again from the view models the tab already
// holds.
void TimetrackingBookingsTab::syncFrom(const TimetrackingTabContext &)
{
    sync();
}

// Copies the model's state into the widgets. It can run any number of times, as it only overwrites
// what is shown.
void TimetrackingBookingsTab::sync()
{
    _range->sync();
    _total->setText(timetracking::formatDuration(_model.totalVisibleDuration()) + QStringLiteral(" gesamt"));
    {
        // setChecked() emits toggled when the value differs, which would send the model's own
        // value back through setShowWeekend() in the middle of a refresh. The blocker lasts only
        // for this scope, so clicks by the user still get through.
        const QSignalBlocker blocker(_weekend);
        _weekend->setChecked(_model.screen().range().showWeekend);
    }
    _punch->setText(_model.punchLabel());
    // Off while a clocking is under way, so a second click cannot start another one.
    _punch->setEnabled(!_model.punch().busy());
    _listFailure->setText(_model.listFailure().value_or(QString()));
    // Visibility follows the presence of a failure, not its text.
    _listFailure->setVisible(_model.listFailure().has_value());
    syncCalendar();
    // Needed here as well as on theme changes, because the punch icon depends on whether an entry
    // is running.
    applyTheme();
}

void TimetrackingBookingsTab::syncCalendar()
{
    // Built anew from the closed months on each call, so the calendar judges days by the list as
    // it stands at this refresh.
    timetracking::ClosedDayTest isClosedDay =
        timetracking::closedMonthDayTest(timetracking::closedMonthKeys(_closing.closedMonths()));
    TimeEntries rows = _model.entriesVisible();
    // Orders by start; being stable, it leaves two bookings that both start at 09:00 in the
    // model's order, so they do not swap places between refreshes. The comparison dereferences
    // both pointers, so no row may be null.
    std::stable_sort(rows.begin(), rows.end(), [](const TimeEntryPtr &a, const TimeEntryPtr &b) { return a->start < b->start; });
    const timetracking::VisibleRange &range = _model.screen().range();
    // The callbacks are run long after this call returns, so they capture a guarded pointer, which
    // turns null when the tab is destroyed, and test it before use.
    QPointer<TimetrackingBookingsTab> self(this);

    if (range.viewMode == timetracking::TimeViewMode::month) {
        TimetrackingMonthCalendar::Inputs inputs;
        inputs.monthStart = range.monthStart().date();
        inputs.nextMonthStart = range.nextMonthStart().date();
        inputs.entries = std::move(rows);
        inputs.isClosedDay = std::move(isClosedDay);
        inputs.onLongPress = [self](const QDate &day) {
            if (self)
                fireAndForget(self->createEntryOnDay(day), self->_log, kBookingsGuard);
        };
        inputs.onTap = [self](const QDate &day) {
            if (self)
                self->_model.screen().showDay(day);
        };
        _month->setInputs(std::move(inputs));
        _calendars->setCurrentWidget(_month);
        // The rows and the closed-day test have been moved into the month's inputs, so the code
        // below must not run after this branch.
        return;
    }

    TimetrackingWeekCalendarInputs inputs;
    if (range.viewMode == timetracking::TimeViewMode::day) {
        // Converted to local time before the date is taken, since the two can differ: a focus of
        // 22:30 UTC on 31 May is already 1 June at UTC+2.
        inputs.days = {range.focusedDate.toLocalTime().date()};
    } else {
        for (const QDateTime &day : range.weekDays())
            inputs.days.append(day.date());
    }
    inputs.entries = std::move(rows);
    inputs.isClosedDay = std::move(isClosedDay);
    inputs.onSlotTap = [self](const QDateTime &start) {
        if (self)
            fireAndForget(self->createEntryAt(start), self->_log, kBookingsGuard);
    };
    inputs.onRangeCreate = [self](const QDateTime &start, const QDateTime &end) {
        if (self)
            fireAndForget(self->createEntryAt(start, end), self->_log, kBookingsGuard);
    };
    // The dialog's own save and delete reload.
    inputs.onEntryEdit = [self](const TimeEntryPtr &row) {
        // The row is tested too because it is dereferenced here; the entry is copied, so the
        // dialog works on its own value.
        if (self && row)
            fireAndForget(self->openEntryDialog(*row), self->_log, kBookingsGuard);
    };
    inputs.onEntryTimeChanged = [self](const TimeEntryPtr &row) {
        if (self)
            fireAndForget(self->_model.persistEntryTimeChange(row), self->_log, kBookingsGuard);
    };
    inputs.onEntryDuplicate = [self](const TimeEntryPtr &row) {
        if (self)
            fireAndForget(self->_model.duplicateEntry(row), self->_log, kBookingsGuard);
    };
    inputs.onEntryDelete = [self](const TimeEntryPtr &row) {
        if (self)
            fireAndForget(self->_model.deleteEntryNow(row), self->_log, kBookingsGuard);
    };
    inputs.canCreate = true;
    inputs.canEditEntries = true;
    inputs.highlightBookedFromAppointment = true;
    // Inputs are set before the page is switched, so the calendar does not come to the front with
    // the previous range.
    _week->setInputs(std::move(inputs));
    _calendars->setCurrentWidget(_week);
}

void TimetrackingBookingsTab::applyTheme()
{
    const ThemeColors c = themeColorsOf(this);
    _newEntry->setIcon(lineIcon(LineIcon::add, c.onPrimary));
    _listFailure->setStyleSheet(QStringLiteral("QLabel { color: %1; padding: 4px 4px 8px 4px; }").arg(c.error.name()));
    // The same test punch() uses, so the icon matches what a click will do.
    const bool running = _model.punch().runningEntry().has_value();
    _punch->setIcon(lineIcon(running ? LineIcon::stop : LineIcon::play, c.onPrimary));
}

// Decides by the running entry at the moment of the click, not by the button's label.
void TimetrackingBookingsTab::punch()
{
    if (_model.punch().runningEntry())
        fireAndForget(clockOut(), _log, kBookingsGuard);
    else
        fireAndForget(openClockInDialog(), _log, kBookingsGuard);
}

QCoro::Task<> TimetrackingBookingsTab::openEntryDialog(std::optional<TimeEntry> existing,
                                                       std::optional<QDateTime> initialStart,
                                                       std::optional<QDateTime> initialEnd)
{
    QCoro::Task<> dialog = TimetrackingEntryDialog::open(this, _model, _log, std::move(existing), initialStart, initialEnd);
    co_await std::move(dialog);
}

// The dialog's outcome is not reported back, so the reload follows a cancelled dialog as well as a
// saved one.
QCoro::Task<> TimetrackingBookingsTab::newEntryFromToolbar()
{
    Mounted self(this);
    co_await openEntryDialog();
    if (!self)
        co_return;
    co_await _model.reloadEntries(true);
}

QCoro::Task<> TimetrackingBookingsTab::createEntryOnDay(QDate day)
{
    // 09:00 on the wall clock, also on a day whose clock changes.
    co_await createEntryAt(QDateTime(day, QTime(9, 0)));
}

// Takes its times by value, because the coroutine outlives the calendar callback that supplied
// them. Without an end, the dialog is opened with a start only.
QCoro::Task<> TimetrackingBookingsTab::createEntryAt(QDateTime start, std::optional<QDateTime> end)
{
    Mounted self(this);
    co_await openEntryDialog(std::nullopt, start, end);
    if (!self)
        co_return;
    co_await _model.reloadEntries(false);
}

QCoro::Task<> TimetrackingBookingsTab::openClockInDialog()
{
    Mounted self(this);
    const std::optional<QString> company = _model.companyId();
    const QString user = _model.viewedUserId();
    // Without a company or a user there is nothing to clock in for, so no dialog opens.
    if (!company || user.isEmpty())
        co_return;
    QPointer dialog(new TimetrackingClockInDialog(_model, _log, *company, user));
    QCoro::Task<int> answering = DialogHost::openAndWait(this, dialog, true);
    const int result = co_await std::move(answering);
    // The host deletes the dialog later, so its choices are still readable here.
    if (!self || result != QDialog::Accepted || !dialog)
        co_return;
    // Started separately instead of awaited, so this coroutine completes with the dialog. The
    // draft is read out now and passed by value, as the dialog may be gone while the clock-in is
    // still running.
    fireAndForget(runClockIn(dialog->draft()), _log, kBookingsGuard);
}

QCoro::Task<> TimetrackingBookingsTab::runClockIn(TimetrackingClockInDraft draft)
{
    Mounted self(this);
    try {
        // The model call stands inside the try, so an exception is caught whether it is thrown by
        // the call itself or while awaiting it.
        QCoro::Task<> clocking = runWithLoadingDialog(QPointer<QWidget>(this), _model.clockIn(std::move(draft)),
                                                      QStringLiteral("Einstempeln"));
        co_await std::move(clocking);
    } catch (const std::exception &error) {
        // The model is reached through the tab, so after the tab's destruction the message is
        // dropped.
        if (self)
            _model.showSyncError(QString::fromUtf8(error.what()));
    }
}

// Needs no dialog for input, so it checks company and user itself and goes straight to the waiting
// dialog. Failures are handled as in runClockIn().
QCoro::Task<> TimetrackingBookingsTab::clockOut()
{
    Mounted self(this);
    if (!_model.companyId() || _model.viewedUserId().isEmpty())
        co_return;
    try {
        QCoro::Task<> clocking =
            runWithLoadingDialog(QPointer<QWidget>(this), _model.clockOut(), QStringLiteral("Ausstempeln"));
        co_await std::move(clocking);
    } catch (const std::exception &error) {
        if (self)
            _model.showSyncError(QString::fromUtf8(error.what()));
    }
}

} // namespace palvero
