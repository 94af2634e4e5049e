/*
 * Builds the time-tracking tab pages, the bar that controls the visible range, and the
 * toolbar-over-body scaffold. Three of the page factories wrap a tab in a stack that shows a
 * notice until the context is complete. From then on syncFrom() hands the context to a per-tab
 * function, which copies it into the tab's Inputs. State flows in a circle: values come from the
 * screen view model, and callbacks in the Inputs write the user's changes back to it. The range
 * bar works the same way, sending clicks to the view model and reading the range back in sync().
 */
#include "views/desktop/timetracking/timetracking_tab_pages.h"

#include "api/timetracking_admin/geocoder_client.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "views/desktop/appointments/timetracking_appointments_tab.h"
#include "views/desktop/timetracking/timetracking_scope.h"
#include "views/desktop/timetracking/timetracking_shift_planning_tab.h"
#include "views/desktop/timetracking_admin/timetracking_administration_tab.h"
#include "views/desktop/vacation/timetracking_vacation_tab.h"

#include <QtCore/QEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

// The button belongs to `parent`. It starts without an icon because the icon depends on the
// theme's colours, which TimetrackingRangeBar::sync() applies.
QToolButton *rangeButton(const QString &objectName, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(32, 32);
    button->setIconSize(QSize(20, 20));
    return button;
}

/// A tab that needs a selected company: "Bitte eine Firma auswählen" without one.
class CompanyTabPage final : public TimetrackingTabPage {
public:
    using Sync = std::function<void(QWidget *tab, const TimetrackingTabContext &)>;

    // Takes over `tab`: adding it to the stack reparents it, so it is deleted with the page and
    // callers can create it without a parent. `sync` must fit the tab it is paired with, since the
    // functions passed in this file cast the plain widget back to its concrete type.
    CompanyTabPage(const QString &name, QWidget *tab, Sync sync, QWidget *parent)
        : TimetrackingTabPage(parent), _stack(new QStackedWidget(this)), _tab(tab), _sync(std::move(sync))
    {
        // The page's name is derived from the tab's: "timetrackingVacation" gives
        // "timetrackingVacationPage".
        setObjectName(name + QStringLiteral("Page"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *none = new QLabel(QStringLiteral("Bitte eine Firma auswählen"));
        none->setObjectName(QStringLiteral("timetrackingNoCompany"));
        none->setAlignment(Qt::AlignCenter);
        // The order matters: the notice becomes index 0 and the tab index 1, the two numbers
        // syncFrom() switches between.
        _stack->addWidget(none);
        _stack->addWidget(tab);
        layout->addWidget(_stack);
    }

    // `_sync` runs only while the tab is shown, so it may dereference `companyId` without a check
    // of its own. While the notice is up, the tab behind it keeps the inputs of its last sync.
    void syncFrom(const TimetrackingTabContext &context) override
    {
        // With a company but an empty own user id, a page that needs the user stays on the notice,
        // while one that does not shows its tab.
        const bool shown = context.companyId && (!_needsUser || !context.ownUserId.isEmpty());
        _stack->setCurrentIndex(shown ? 1 : 0);
        if (shown)
            _sync(_tab, context);
    }

    // Takes effect with the next syncFrom(); it does not switch the stack by itself.
    void setNeedsUser(bool needs) { _needsUser = needs; }

private:
    QStackedWidget *_stack;
    // The same widget that sits at index 1 of the stack, kept here to be handed to `_sync`.
    QWidget *_tab;
    Sync _sync;
    bool _needsUser = false;
};

} // namespace

// The label and the button group exist before the body runs, and the closing sync() needs them
// together with the three arrow and today buttons, so it has to stay last. `screen` is kept by
// reference and must outlive the bar.
TimetrackingRangeBar::TimetrackingRangeBar(TimetrackingScreenViewModel &screen, QWidget *parent)
    : QWidget(parent), _screen(screen), _label(new QLabel(this)), _modes(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("timetrackingRangeBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *prev = _prev = rangeButton(QStringLiteral("rangePrev"), QStringLiteral("Zurück"), this);
    auto *today = _today = rangeButton(QStringLiteral("rangeToday"), QStringLiteral("Heute"), this);
    auto *next = _next = rangeButton(QStringLiteral("rangeNext"), QStringLiteral("Weiter"), this);
    // The three buttons only tell the view model to move. The label beside them is rewritten in
    // sync(), not here.
    connect(prev, &QToolButton::clicked, this, [this] { _screen.navigatePrev(); });
    connect(today, &QToolButton::clicked, this, [this] { _screen.today(); });
    connect(next, &QToolButton::clicked, this, [this] { _screen.navigateNext(); });
    layout->addWidget(prev);
    layout->addWidget(today);
    layout->addWidget(next);
    _label->setObjectName(QStringLiteral("rangeLabel"));
    QFont bold = _label->font();
    bold.setBold(true);
    _label->setFont(bold);
    layout->addSpacing(8);
    layout->addWidget(_label);
    layout->addSpacing(12);
    auto *switcher = new QWidget(this);
    switcher->setObjectName(QStringLiteral("viewModeSwitcher"));
    auto *switchLayout = new QHBoxLayout(switcher);
    switchLayout->setContentsMargins(0, 0, 0, 0);
    switchLayout->setSpacing(0);
    const QString texts[] = {QStringLiteral("Tag"), QStringLiteral("Woche"), QStringLiteral("Monat")};
    // The loop index is both the position in `texts` and the button's id in the group. sync()
    // looks a button up by the numeric value of the range's view mode, and a click passes the id
    // to selectViewMode(), so the order Tag, Woche, Monat has to match those values 0, 1 and 2.
    for (int i = 0; i < 3; ++i) {
        auto *button = new QToolButton(switcher);
        button->setObjectName(QStringLiteral("viewMode:%1").arg(i));
        button->setText(texts[i]);
        button->setCheckable(true);
        button->setMinimumWidth(64);
        _modes->addButton(button, i);
        switchLayout->addWidget(button);
    }
    // Pressing the shown mode reloads as well: clicks, not toggles.
    connect(_modes, &QButtonGroup::idClicked, this, [this](int id) { _screen.selectViewMode(id); });
    layout->addWidget(switcher);
    sync();
}

// Brings the bar in line with the view model's range and the current theme. It can be called
// repeatedly: it sends nothing to the view model, and the costly styling is skipped while the
// colours are unchanged.
void TimetrackingRangeBar::sync()
{
    const ThemeColors colors = themeColorsOf(this);
    // Both remembered colours start out invalid, so the first call with valid theme colours draws
    // the icons and styles the switch. Later calls, such as those for a new range or locale, skip
    // this block until one of the two differs.
    if (colors.onSurfaceVariant != _iconColor || colors.secondaryContainer != _selectedModeColor) {
        _iconColor = colors.onSurfaceVariant;
        _selectedModeColor = colors.secondaryContainer;
        _prev->setIcon(lineIcon(LineIcon::chevronLeft, _iconColor, 20));
        _today->setIcon(lineIcon(LineIcon::calendarToday, _iconColor, 20));
        _next->setIcon(lineIcon(LineIcon::chevronRight, _iconColor, 20));
        styleViewModes(colors);
    }
    // The labels are fixed German texts, but dates follow the application's locale.
    _label->setText(_screen.range().label(locale()));
    // An id without a button yields null and leaves the switch as it is. setChecked() does not
    // emit the group's idClicked, so following the view model here cannot trigger another
    // selectViewMode() and its reload.
    if (QAbstractButton *button = _modes->button(static_cast<int>(_screen.range().viewMode)); button && !button->isChecked())
        button->setChecked(true);
}

void TimetrackingRangeBar::styleViewModes(const ThemeColors &colors)
{
    // Joined segments: one outline, the selected one filled like a selected chip.
    const QList<QAbstractButton *> buttons = _modes->buttons();
    // Id 0 gets the left corners and keeps its left border, id 1 gets square corners, and id 2
    // gets the right corners. Ids 1 and 2 drop their left border, as two neighbouring 1 px borders
    // would otherwise show as a 2 px line.
    for (QAbstractButton *button : buttons) {
        const int id = _modes->id(button);
        const QString corners = id == 0   ? QStringLiteral("border-top-left-radius: 8px; border-bottom-left-radius: 8px;")
                                : id == 2 ? QStringLiteral("border-top-right-radius: 8px; border-bottom-right-radius: 8px;")
                                          : QString();
        // `border-left: none` has to follow the `border` shorthand, which would otherwise set the
        // left side again. The hover rule excludes the checked button, so the selected segment
        // keeps its fill under the pointer.
        button->setStyleSheet(
            QStringLiteral("QToolButton { border: 1px solid %1; %2 %3 padding: 4px 8px; background: transparent; color: %4; }"
                           "QToolButton:checked { background: %5; color: %6; }"
                           "QToolButton:hover:!checked { background: %7; }")
                .arg(colors.outline.name(), id == 0 ? QString() : QStringLiteral("border-left: none;"), corners,
                     colors.onSurface.name(), colors.secondaryContainer.name(), colors.onSecondaryContainer.name(),
                     colors.surfaceContainerHighest.name()));
    }
}

void TimetrackingRangeBar::changeEvent(QEvent *event)
{
    // The base class handles the event first, so sync() runs after QWidget's own reaction to the
    // change.
    QWidget::changeEvent(event);
    // A new locale relabels the range; a new theme recolours the icons.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        sync();
}

// The layout reparents both widgets to the scaffold, which deletes them with itself.
TimetrackingTabScaffold::TimetrackingTabScaffold(QWidget *toolbar, QWidget *body, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(toolbar);
    // Stretch 1 against the toolbar's 0 gives the body the extra height when the window grows.
    layout->addWidget(body, 1);
}

namespace timetracking_tabs {

// This tab is a TimetrackingTabPage itself, so it goes without the CompanyTabPage wrapper and its
// notice. It gets the view model and scope at construction instead of through an Inputs struct.
TimetrackingTabPage *makeAppointmentsPage(EngineContext &context, TimetrackingScreenViewModel &screen,
                                          TimetrackingScope &scope, QWidget *parent)
{
    return new TimetrackingAppointmentsTab(context, screen, scope, parent);
}

// The page owns the tab, so the pointer written to `tab` is valid only as long as the page lives.
TimetrackingTabPage *makeShiftPlanningPage(QWidget *parent, TimetrackingShiftPlanningTab **tab)
{
    auto *shiftTab = new TimetrackingShiftPlanningTab;
    if (tab)
        *tab = shiftTab;
    auto *page = new CompanyTabPage(
        QStringLiteral("timetrackingShiftPlanning"), shiftTab,
        [](QWidget *tab, const TimetrackingTabContext &context) {
            // The callbacks below outlive this call, so they capture a pointer to the view model
            // and not `context`, which is only borrowed for the sync. The view model must
            // therefore outlive the tab's use of them.
            TimetrackingScreenViewModel *screen = &context.screen;
            TimetrackingShiftPlanningTab::Inputs inputs;
            // syncFrom() calls this function only with a company id present, so the optional holds
            // a value here.
            inputs.companyId = *context.companyId;
            inputs.ownUserId = context.ownUserId;
            inputs.manager = context.manager;
            inputs.members = context.members;
            inputs.viewModel = &context.scope.shiftPlanningViewModel();
            inputs.onSelectedUsersChanged = [screen](const QSet<QString> &ids) { screen->setShiftUserIds(ids); };
            inputs.clock = &context.scope.context().clock();
            inputs.log = &context.scope.context().log();
            // The tab reports a plain date and the view model is given a date-time: the first
            // moment of that day in local time.
            inputs.onFocusedDayChanged = [screen](const QDate &day) { screen->setShiftFocusedDay(day.startOfDay()); };
            inputs.onDepartmentFilterChanged = [screen](const QString &filter, const QSet<QString> &ids) {
                screen->setShiftDepartmentFilter(filter, ids);
            };
            static_cast<TimetrackingShiftPlanningTab *>(tab)->setInputs(std::move(inputs));
        },
        parent);
    // The inputs carry the own user's id, so the tab also waits until that id is known, not just
    // for a company.
    page->setNeedsUser(true);
    return page;
}

// The tab needs no user id, so a selected company alone is enough to show it.
TimetrackingTabPage *makeVacationPage(QWidget *parent)
{
    return new CompanyTabPage(
        QStringLiteral("timetrackingVacation"), new TimetrackingVacationTab,
        [](QWidget *tab, const TimetrackingTabContext &context) {
            TimetrackingScreenViewModel *screen = &context.screen;
            TimetrackingVacationTab::Inputs inputs;
            inputs.companyId = *context.companyId;
            inputs.manager = context.manager;
            inputs.viewModel = &context.scope.vacationViewModel();
            inputs.reload = [screen] { screen->startVacationReload(); };
            // The inner sub-tab and the search text are read from the view model at each sync and
            // reported back through the callbacks. A change therefore has to reach the view model,
            // or the next sync hands the tab the old value again.
            inputs.sub = screen->vacationSub();
            inputs.onSubChanged = [screen](const QString &sub) { screen->syncUrlToInnerSub(sub); };
            inputs.manageSearch = screen->vacationManageSearch();
            inputs.onManageSearchChanged = [screen](const QString &text) { screen->setVacationManageSearch(text); };
            inputs.clock = &context.scope.context().clock();
            inputs.log = &context.scope.context().log();
            static_cast<TimetrackingVacationTab *>(tab)->setInputs(std::move(inputs));
        },
        parent);
}

// Works like the vacation page, but its Inputs take three view models from the scope, for
// vacation, closing and GPS locations.
TimetrackingTabPage *makeAdministrationPage(QWidget *parent)
{
    return new CompanyTabPage(
        QStringLiteral("timetrackingAdministration"), new TimetrackingAdministrationTab,
        [](QWidget *tab, const TimetrackingTabContext &context) {
            TimetrackingScreenViewModel *screen = &context.screen;
            TimetrackingAdministrationTab::Inputs inputs;
            inputs.companyId = *context.companyId;
            inputs.manager = context.manager;
            inputs.vacation = &context.scope.vacationViewModel();
            inputs.closing = &context.scope.closingViewModel();
            inputs.gpsLocations = &context.scope.gpsLocationsViewModel();
            inputs.sub = screen->administrationSub();
            inputs.onSubChanged = [screen](const QString &sub) { screen->syncUrlToInnerSub(sub); };
            inputs.membersSearch = screen->membersSearch();
            inputs.onMembersSearchChanged = [screen](const QString &text) { screen->setMembersSearch(text); };
            inputs.departmentsSearch = screen->departmentsSearch();
            inputs.onDepartmentsSearchChanged = [screen](const QString &text) { screen->setDepartmentsSearch(text); };
            inputs.onLocationsSearchChanged = [screen](const QString &text) { screen->setLocationsSearch(text); };
            EngineContext &engine = context.scope.context();
            inputs.clock = &engine.clock();
            inputs.log = &engine.log();
            // Both base addresses are derived from the same production flag and endpoints, so
            // geocoding and map tiles follow the same environment.
            inputs.geocoderBase = GeocoderClient::baseFor(engine.settings().isProd(), engine.backendEndpoints());
            inputs.tileBase = GeocoderClient::tileBaseFor(engine.settings().isProd(), engine.backendEndpoints());
            static_cast<TimetrackingAdministrationTab *>(tab)->setInputs(std::move(inputs));
        },
        parent);
}

} // namespace timetracking_tabs

} // namespace palvero
