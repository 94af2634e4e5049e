/*
 * Shows the navigation entries for the dashboard and the spaces with the tree of spaces below, and
 * lets the user hide entries in a customize mode. Clicks leave through the callbacks, and session
 * changes come in through `onSessionChanged`. Handlers change the state fields (`_customizing`,
 * `_pendingHidden`, `_saving`, `_selected`) and then call `sync`, which brings the widgets in line
 * with them. Choices made while customizing stay in `_pendingHidden` until the save coroutine
 * hands them to the view model, and the mode ends only if that succeeds or nothing has changed.
 */
#include "views/desktop/plantrail/plantrail_sidebar.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_spaces_tree.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace sidebar_parts {

// The common look of the customize button and the navigation entries: icon beside text, as wide as
// the layout allows and at least 40 pixels high. `name` becomes the object name and is not shown.
QToolButton *tileButton(QWidget *parent, const plantrail_icons::Shape &icon, const QString &title,
                        const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    plantrail_icons::setIcon(button, icon, plantrail_icons::Ink::muted, 20);
    button->setText(title);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(40);
    return button;
}

} // namespace sidebar_parts

using namespace sidebar_parts;

PlantrailSidebar::PlantrailSidebar(EngineContext &context, PlantrailViewModel &viewModel,
                                   Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _context(context), _session(context.session()), _viewModel(viewModel),
      _callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("plantrailSidebar"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The content follows the width of the sidebar, so only vertical scrolling is needed and the
    // horizontal bar can stay off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    auto *customizeRow = new QWidget(content);
    auto *customizeLayout = new QHBoxLayout(customizeRow);
    customizeLayout->setContentsMargins(0, 0, 0, 0);
    auto *customizeTexts = new QVBoxLayout;
    customizeTexts->setSpacing(0);
    _customize = tileButton(customizeRow, PlantrailScreenIcon::tune,
                            plantrail_ui::text(_context, "plantrail.screen.customize"),
                            QStringLiteral("plantrailCustomize"));
    connect(_customize, &QToolButton::clicked, this, &PlantrailSidebar::tapCustomize);
    customizeTexts->addWidget(_customize);
    _customizeSubtitle =
        new QLabel(plantrail_ui::text(_context, "plantrail.screen.customizeHint"), customizeRow);
    _customizeSubtitle->setObjectName(QStringLiteral("plantrailCustomizeSubtitle"));
    _customizeSubtitle->setContentsMargins(36, 0, 0, 4);
    customizeTexts->addWidget(_customizeSubtitle);
    customizeLayout->addLayout(customizeTexts, 1);
    _savingSpinner = new Spinner(customizeRow, 18);
    customizeLayout->addWidget(_savingSpinner);
    layout->addWidget(customizeRow);

    QFrame *card = plantrail_ui::card(content);
    card->setObjectName(QStringLiteral("plantrailNavCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(6, 6, 6, 6);
    cardLayout->setSpacing(2);
    // Builds one entry: the button and, beside it, the switch for its visibility. The references
    // captured here are used only during the constructor; the click handler inside outlives it and
    // therefore copies `item`.
    const auto makeTile = [&](NavItem item, PlantrailScreenIcon icon, const QString &title,
                              const QString &name) {
        NavTile tile;
        tile.icon = icon;
        tile.tile = new QWidget(card);
        tile.tile->setObjectName(name + QStringLiteral("Tile"));
        auto *row = new QHBoxLayout(tile.tile);
        row->setContentsMargins(0, 0, 0, 0);
        tile.button = tileButton(tile.tile, icon, title, name);
        row->addWidget(tile.button, 1);
        tile.visibility = new QToolButton(tile.tile);
        tile.visibility->setObjectName(name + QStringLiteral("Visibility"));
        tile.visibility->setAutoRaise(true);
        connect(tile.visibility, &QToolButton::clicked, this, [this, item] { toggle(item); });
        row->addWidget(tile.visibility);
        cardLayout->addWidget(tile.tile);
        return tile;
    };
    _dashboardTile = makeTile(NavItem::dashboard, PlantrailScreenIcon::dashboard,
                              plantrail_ui::text(context, "plantrail.screen.dashboard"),
                              QStringLiteral("plantrailNavDashboard"));
    _spacesTile = makeTile(NavItem::spaces, PlantrailScreenIcon::workspaces,
                           plantrail_ui::text(context, "plantrail.spaces"),
                           QStringLiteral("plantrailNavSpaces"));
    // A click does not change `_selected`; that is left to `setSelected`. The tile is brought in
    // line with the current state after the callback, whether or not the callback selected
    // anything.
    connect(_dashboardTile.button, &QToolButton::clicked, this, [this] {
        if (!_customizing && _callbacks.onShowDashboard)
            _callbacks.onShowDashboard();
        syncTile(NavItem::dashboard);
    });
    connect(_spacesTile.button, &QToolButton::clicked, this, [this] {
        if (!_customizing && _callbacks.onShowSpaces)
            _callbacks.onShowSpaces();
        syncTile(NavItem::spaces);
    });
    _tree = new PlantrailSpacesTree(context, viewModel,
                                    {_callbacks.onSelectSpace, _callbacks.onOpenProject}, card);
    cardLayout->addWidget(_tree);
    layout->addWidget(card);
    layout->addStretch();

    connect(&_session, &ChangeNotifier::changed, this, &PlantrailSidebar::onSessionChanged);
    // Comes last, because it runs `sync`, which touches the buttons, the spinner and the tree
    // created above.
    onSessionChanged();
}

// Without a user, the helper gets no preferences at all and decides what counts as hidden then.
PlantrailSidebar::NavItems PlantrailSidebar::preferenceHidden() const
{
    const auto &user = _session.user();
    return plantrail_screen::hiddenItemsFromPreferences(user ? user->preferences : std::nullopt);
}

// An id made of blanks counts as no user.
bool PlantrailSidebar::hasUser() const
{
    const auto &user = _session.user();
    return user && user->id && !user->id->trimmed().isEmpty();
}

// The unsaved choice goes before the stored one, so the sidebar shows a click on a visibility
// button at once.
PlantrailSidebar::NavItems PlantrailSidebar::shownHidden() const
{
    return _pendingHidden.value_or(preferenceHidden());
}

void PlantrailSidebar::onSessionChanged()
{
    // While the user is customizing, a session change must not discard unsaved choices: if the
    // dashboard has just been hidden and the session reports a change, it stays hidden here.
    // Outside that mode the stored preferences are taken over.
    if (!_customizing || !_pendingHidden)
        _pendingHidden = preferenceHidden();
    sync();
}

void PlantrailSidebar::setSelected(NavItem item)
{
    if (_selected == item)
        return;
    _selected = item;
    sync();
}

// One button serves both steps: the first tap enters customize mode, the next saves and leaves it.
// Without a user neither happens. The save runs on its own after this method returns.
void PlantrailSidebar::tapCustomize()
{
    if (!hasUser())
        return;
    if (_customizing)
        fireAndForget(saveAndExitCustomizeMode(), _context.log(),
                      QStringLiteral("Plantrail sidebar not saved"));
    else
        enterCustomizeMode();
}

void PlantrailSidebar::toggle(NavItem item)
{
    // A running save works on its own copy of the choices, so a change made now would not be part
    // of it.
    if (_saving)
        return;
    NavItems copy = _pendingHidden.value_or(NavItems());
    if (copy.contains(item))
        copy.remove(item);
    else
        copy.insert(item);
    _pendingHidden = copy;
    sync();
}

void PlantrailSidebar::enterCustomizeMode()
{
    _customizing = true;
    // Each round of customizing starts from the stored preferences, not from what an earlier one
    // left behind.
    _pendingHidden = preferenceHidden();
    sync();
    // Called after `sync`, so the listener finds the sidebar already in its new state.
    if (_callbacks.onCustomizeModeChanged)
        _callbacks.onCustomizeModeChanged(true);
}

QCoro::Task<> PlantrailSidebar::saveAndExitCustomizeMode()
{
    // A second tap during a save returns here and does not start another one.
    if (_saving)
        co_return;
    const NavItems wanted = _pendingHidden.value_or(NavItems());
    // Unchanged choices need no write, so hiding an entry and showing it again leaves the mode at
    // once and without a message.
    if (wanted != preferenceHidden()) {
        Mounted mounted(this);
        auto saving = persistHidden(wanted);
        const bool saved = co_await saving;
        // After the wait the sidebar may be gone, so `mounted` is tested before a member is
        // touched. A failed save also ends here: the mode stays on and `_pendingHidden` is kept,
        // so the user can tap again to retry.
        if (!saved || !mounted)
            co_return;
    }
    _customizing = false;
    // Read from the session again instead of keeping `wanted`, so the sidebar shows what the
    // session holds.
    _pendingHidden = preferenceHidden();
    sync();
    if (_callbacks.onCustomizeModeChanged)
        _callbacks.onCustomizeModeChanged(false);
}

// Takes `items` by value: the coroutine keeps its own copy, which stays valid across the wait
// whatever the caller does. Returns true only if the save succeeded and the sidebar still exists.
QCoro::Task<bool> PlantrailSidebar::persistHidden(NavItems items)
{
    Mounted mounted(this);
    _saving = true;
    sync();
    std::optional<QString> failure;
    try {
        auto saving = _viewModel.updatePlantrailSidebarHiddenItems(
            plantrail_screen::hiddenItemNames(items));
        co_await saving;
    } catch (...) {
        // Only the reason is kept here; showing it needs the sidebar, whose existence is tested
        // first.
        failure = exceptionReason(std::current_exception());
    }
    if (!mounted)
        co_return false;
    // Reset after success and failure alike, since `toggle` and further saves are refused as long
    // as it is set.
    _saving = false;
    if (failure) {
        showSnack(this,
                  plantrail_ui::text(_context, "plantrail.screen.preferencesFailed") + *failure);
        sync();
        co_return false;
    }
    showSnack(this, plantrail_ui::text(_context, "plantrail.screen.saved"));
    sync();
    co_return true;
}

void PlantrailSidebar::syncTile(NavItem item)
{
    NavTile &tile = item == NavItem::dashboard ? _dashboardTile : _spacesTile;
    const bool hidden = shownHidden().contains(item);
    // In customize mode hidden entries stay on screen, as they could not be switched back on
    // otherwise.
    tile.tile->setVisible(_customizing || !hidden);
    const bool selected = _selected == item;
    // In the tile's own sheet, so that the application's sheet, polished again on a theme
    // switch, keeps it.
    const QString sheet = selected ? QStringLiteral("QToolButton { font-weight: 800; }") : QString();
    // Compared first, because this runs on each `sync` and setting a sheet polishes the button
    // again. An empty sheet takes the bold weight away.
    if (tile.button->styleSheet() != sheet)
        tile.button->setStyleSheet(sheet);
    plantrail_icons::setIcon(tile.button, tile.icon,
                             selected ? plantrail_icons::Ink::primary : plantrail_icons::Ink::muted, 20);
    // While customizing, the entry does not navigate and only its visibility button reacts.
    tile.button->setEnabled(!_customizing);
    tile.visibility->setVisible(_customizing);
    // The icon shows the present state and the tooltip names what a click will do: a hidden entry
    // has the crossed-out symbol and the text for showing it.
    plantrail_icons::setIcon(tile.visibility, hidden ? LineIcon::visibilityOff : LineIcon::visibility);
    tile.visibility->setToolTip(hidden ? plantrail_ui::text(_context, "plantrail.screen.show")
                                       : plantrail_ui::text(_context, "plantrail.screen.hide"));
}

// Derives the look from the state fields alone, so it can be called at any time after construction
// and repeated without harm. It does not change the state or call the callbacks.
void PlantrailSidebar::sync()
{
    _customize->setEnabled(hasUser());
    _customize->setText(_customizing ? plantrail_ui::text(_context, "plantrail.screen.saveSidebar")
                                     : plantrail_ui::text(_context, "plantrail.screen.customize"));
    // The second call on the same button replaces the shape, so one button can switch between the
    // two icons.
    if (_customizing)
        plantrail_icons::setIcon(_customize, LineIcon::save, plantrail_icons::Ink::muted, 20);
    else
        plantrail_icons::setIcon(_customize, PlantrailScreenIcon::tune, plantrail_icons::Ink::muted, 20);
    _customizeSubtitle->setVisible(_customizing);
    plantrail_ui::setMuted(_customizeSubtitle);
    _savingSpinner->setVisible(_customizing && _saving);
    syncTile(NavItem::dashboard);
    syncTile(NavItem::spaces);
    // The tree belongs to the spaces entry and is hidden along with it. In customize mode it stays
    // visible but takes no interaction, so the user sees what the choice affects.
    _tree->setVisible(_customizing || !shownHidden().contains(NavItem::spaces));
    _tree->setInteractive(!_customizing);
    _tree->sync();
}

} // namespace palvero
