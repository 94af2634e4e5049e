/*
 * Shows the app settings one section at a time, with a rail of section buttons on wide windows and
 * a drawer over the page on narrow ones. The controls write through `SettingsViewModel`, whose
 * change signal runs `sync()`, and that copies the model's state back into the widgets. The
 * selected section lives in the model too: a click sets it at once and then moves the route, while
 * a category from the route is applied from a zero-delay timer. Resizing works out the layout
 * again.
 */
#include "views/desktop/settings/desktop_settings_screen.h"

#include "global/app_settings.h"
#include "global/engine_context.h"
#include "routes/app_router.h"
#include "toolkit/line_icon.h"
#include "toolkit/dialog_host.h"
#include "toolkit/input_barrier.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/settings/settings_view_model.h"
#include "views/desktop/settings/controls_section.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

constexpr int kDrawerWidth = 280;
constexpr int kRailCompactWidth = 80;
constexpr int kRailExtendedWidth = 240;
constexpr int kRowGap = 12;

// Indexed by section, like `kSectionIcons`, `_railButtons`, the drawer's entries and `_sections`.
// The order must match `kAppearance`, `kLanguage` and `kControls` of the view model, as
// `routeNameForIndex` names the sections by those constants.
const char *const kSectionKeys[DesktopSettingsScreen::kSectionCount] = {
    "settings.section.appearance", "settings.section.language", "settings.section.controls"};
const LineIcon kSectionIcons[DesktopSettingsScreen::kSectionCount] = {LineIcon::palette, LineIcon::language,
                                                                     LineIcon::keyboard};

// Shared by the rail and the drawer, so both lists look alike. Callers set the text, `syncLayout`
// or the drawer the button style, `paintIcons` the icon and `sync()` the checked state.
QToolButton *sectionButton(QWidget *parent, const QString &objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(48);
    return button;
}

// The frame comes with a `QVBoxLayout`, and callers cast `layout()` to that type, so a different
// layout here would break them.
QFrame *card(QWidget *parent, const QString &objectName)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setProperty("styleRole", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(kRowGap);
    return frame;
}

/// A switch with its label (and subtitle) on the left.
ToggleSwitch *switchRow(QWidget *parent, QVBoxLayout *into, const QString &objectName, const QString &title,
                        const QString &subtitle = {})
{
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = new QLabel(title, parent);
    label->setObjectName(objectName + QStringLiteral("Label"));
    label->setProperty("styleRole", QStringLiteral("listTileTitle"));
    label->setWordWrap(true);
    texts->addWidget(label);
    // An empty subtitle makes no label, so the row keeps no gap for it.
    if (!subtitle.isEmpty()) {
        auto *sub = new QLabel(subtitle, parent);
        sub->setObjectName(objectName + QStringLiteral("Subtitle"));
        sub->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    auto *toggle = new ToggleSwitch(parent);
    toggle->setObjectName(objectName);
    // The visible title is a separate label, so the switch needs a name of its own for screen
    // readers.
    toggle->setAccessibleName(title);
    row->addLayout(texts, 1);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    into->addLayout(row);
    return toggle;
}

/// An outlined field with its label and a drop-down that fills the width.
QComboBox *dropDown(QWidget *parent, QVBoxLayout *into, const QString &objectName, const QString &label,
                    const QList<std::pair<QString, QString>> &choices)
{
    auto *field = new QFrame(parent);
    field->setObjectName(objectName + QStringLiteral("Field"));
    field->setProperty("styleRole", QStringLiteral("outlined"));
    auto *layout = new QVBoxLayout(field);
    layout->setContentsMargins(12, 6, 12, 8);
    layout->setSpacing(2);
    auto *caption = new QLabel(label, field);
    caption->setProperty("styleRole", QStringLiteral("inputLabel"));
    auto *combo = new QComboBox(field);
    combo->setObjectName(objectName);
    combo->setAccessibleName(label);
    // Each choice pairs the shown text with the stored value: `United Kingdom (EN-GB)` is what the
    // user reads, `EN-GB` is the item data that is handed on for saving and that `selectStored`
    // looks up.
    for (const auto &[shown, stored] : choices)
        combo->addItem(shown, stored);
    layout->addWidget(caption);
    layout->addWidget(combo);
    into->addWidget(field);
    return combo;
}

/// A section: its title, an 8-pixel gap, the content and 16 pixels below.
QWidget *section(QWidget *parent, const QString &objectName, const QString &title, QWidget *content)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(objectName);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto *heading = new QLabel(title, widget);
    heading->setObjectName(objectName + QStringLiteral("Title"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    layout->addWidget(heading);
    // The content can arrive without a parent, as the builders make it before the section exists;
    // from here on the section owns it.
    content->setParent(widget);
    layout->addWidget(content);
    // Takes up the spare height, so short content stays at the top.
    layout->addStretch();
    return widget;
}

// Looks the value up in the item data, not in the shown text. A stored value outside the choices
// gives index -1, which leaves the box without a selection rather than showing a wrong one.
void selectStored(QComboBox *combo, const QString &stored)
{
    const int index = combo->findData(stored);
    combo->setCurrentIndex(index);
}

} // namespace

/// The narrow layout's sections: a panel at the left over a scrim; a click beside it closes.
class DesktopSettingsScreen::SectionDrawer final : public InputBarrier {
public:
    // The entries follow the same index order as the rail. The drawer is made once and starts
    // hidden; opening and closing only show and hide it, so `sync()` can rely on its entries.
    explicit SectionDrawer(DesktopSettingsScreen *screen) : InputBarrier(screen), _panel(new QFrame(this))
    {
        setObjectName(QStringLiteral("settingsDrawer"));
        _panel->setObjectName(QStringLiteral("settingsDrawerPanel"));
        _panel->setAutoFillBackground(true);
        _panel->setBackgroundRole(QPalette::Base);
        auto *layout = new QVBoxLayout(_panel);
        layout->setContentsMargins(12, 8, 12, 12);
        layout->setSpacing(4);
        for (int index = 0; index < kSectionCount; ++index) {
            QToolButton *entry = sectionButton(_panel, QStringLiteral("settingsDrawerEntry:") + routeNameForIndex(index));
            entry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            entry->setText(withoutMnemonic(screen->text(kSectionKeys[index])));
            connect(entry, &QToolButton::clicked, this, [screen, index] { screen->chooseFromDrawer(index); });
            _entries.append(entry);
            layout->addWidget(entry);
        }
        layout->addStretch();
        hide();
    }

    const QList<QToolButton *> &entries() const { return _entries; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        InputBarrier::resizeEvent(event);
        // The panel is 280 wide but never wider than the drawer: at a width of 240 it gets 240,
        // and no scrim is left beside it.
        _panel->setGeometry(0, 0, qMin(kDrawerWidth, width()), height());
    }
    // Black at alpha 82 of 255, about a third opaque, so the page stays visible beneath.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 82)); }
    void barrierPressed(const QPoint &pos) override
    {
        // A press that lands on the panel, such as in the gap between two entries, leaves the
        // drawer open.
        if (!_panel->geometry().contains(pos))
            hide();
    }

private:
    QFrame *_panel;
    QList<QToolButton *> _entries;
};

// Builds the whole page once: app bar, then rail and scrolled content, then the drawer. Later
// changes only show, hide, fill or restyle these widgets.
DesktopSettingsScreen::DesktopSettingsScreen(EngineContext &context, SettingsViewModel &vm,
                                             ControlsSettingsViewModel &controls, QString category, QWidget *parent)
    : QWidget(parent), _context(context), _vm(vm), _controls(controls), _category(std::move(category))
{
    setObjectName(QStringLiteral("DesktopSettingsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *appBar = new QWidget(this);
    appBar->setObjectName(QStringLiteral("settingsAppBar"));
    appBar->setProperty("styleRole", QStringLiteral("appBar"));
    appBar->setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(12, 8, 12, 8);
    _drawerButton = new QToolButton(appBar);
    _drawerButton->setObjectName(QStringLiteral("settingsDrawerButton"));
    _drawerButton->setAutoRaise(true);
    _drawerButton->setToolTip(text("settings.menu"));
    auto *title = new QLabel(text("settings.title"), appBar);
    title->setObjectName(QStringLiteral("settingsTitle"));
    title->setProperty("styleRole", QStringLiteral("appBarTitle"));
    _closeButton = new QToolButton(appBar);
    _closeButton->setObjectName(QStringLiteral("settingsCloseButton"));
    _closeButton->setAutoRaise(true);
    _closeButton->setToolTip(text("settings.close"));
    bar->addWidget(_drawerButton);
    bar->addWidget(title, 1);
    bar->addWidget(_closeButton);
    layout->addWidget(appBar);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("settingsBody"));
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    _rail = new QWidget(body);
    _rail->setObjectName(QStringLiteral("settingsRail"));
    auto *railLayout = new QVBoxLayout(_rail);
    railLayout->setContentsMargins(8, 12, 8, 12);
    railLayout->setSpacing(4);
    for (int index = 0; index < kSectionCount; ++index) {
        QToolButton *button = sectionButton(_rail, QStringLiteral("settingsRailDestination:") + routeNameForIndex(index));
        button->setText(withoutMnemonic(text(kSectionKeys[index])));
        // The compact rail shows icons only, so there the tool tip is what names the section.
        button->setToolTip(text(kSectionKeys[index]));
        connect(button, &QToolButton::clicked, this, [this, index] { chooseFromRail(index); });
        _railButtons.append(button);
        railLayout->addWidget(button);
    }
    railLayout->addStretch();
    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    _railDivider = divider;

    _scroll = new QScrollArea(body);
    _scroll->setObjectName(QStringLiteral("settingsContent"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContentBody"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // Sections are appended in index order, since `sync()` shows the one at the selected index.
    // The builders run as arguments here, so their switches and drop-downs exist from this point
    // on.
    _sections.append(section(content, QStringLiteral("settingsSectionAppearance"),
                             text("settings.section.appearance"), buildAppearance()));
    _sections.append(section(content, QStringLiteral("settingsSectionLanguage"), text("settings.section.language"),
                             buildLanguage()));
    // This section listens to its own view model, so the screen's `sync()` only has to show or
    // hide it.
    _controlsSection = new ControlsSection(context, controls);
    _sections.append(section(content, QStringLiteral("settingsSectionControls"), text("settings.section.controls"),
                             _controlsSection));
    for (QWidget *widget : std::as_const(_sections))
        contentLayout->addWidget(widget);
    // The scroll area takes ownership of the content, which was made without a parent.
    _scroll->setWidget(content);

    bodyLayout->addWidget(_rail);
    bodyLayout->addWidget(_railDivider);
    bodyLayout->addWidget(_scroll, 1);
    layout->addWidget(body, 1);
    // The drawer is in no layout, so `openDrawer` and `resizeEvent` size it by hand. It must exist
    // before `sync()`, which checks its entries.
    _drawer = new SectionDrawer(this);

    connect(_drawerButton, &QToolButton::clicked, this, &DesktopSettingsScreen::openDrawer);
    connect(_closeButton, &QToolButton::clicked, this, &DesktopSettingsScreen::closeScreen);
    connect(&_vm, &ChangeNotifier::changed, this, &DesktopSettingsScreen::sync);

    // Comes last because it touches the rail, the drawer, the sections and the setting controls.
    // The category below is read from the member, as the parameter has been moved into it.
    sync();
    applyCategoryFromRoute(_category);
}

DesktopSettingsScreen::~DesktopSettingsScreen() = default;

QString DesktopSettingsScreen::text(const char *key) const
{
    return _context.moduleText(QString::fromLatin1(key));
}

QWidget *DesktopSettingsScreen::buildAppearance()
{
    QFrame *box = card(nullptr, QStringLiteral("settingsAppearanceCard"));
    // Relies on `card` having installed a `QVBoxLayout`.
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    _darkMode = switchRow(box, layout, QStringLiteral("darkModeSwitch"), text("settings.darkMode"));
    connect(_darkMode, &ToggleSwitch::clicked, this, [this](bool on) {
        fireAndForget(_vm.setDarkMode(on), _context.log(), QStringLiteral("Saving the theme failed"));
    });
    return box;
}

// Makes three cards in one column: language and formats with remember-me, close-to-tray, and
// autostart. The handlers are connected at the end, once the controls they use exist.
QWidget *DesktopSettingsScreen::buildLanguage()
{
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(kRowGap);

    QFrame *main = card(column, QStringLiteral("settingsLanguageCard"));
    auto *layout = static_cast<QVBoxLayout *>(main->layout());
    _language = dropDown(main, layout, QStringLiteral("languageDropDown"), text("settings.language"),
                         {{QStringLiteral("Deutsch"), QStringLiteral("de")}, {QStringLiteral("English"), QStringLiteral("en")}});
    _region = dropDown(main, layout, QStringLiteral("regionDropDown"), text("settings.region"),
                       {{QStringLiteral("Deutschland (DE)"), QStringLiteral("DE")},
                        {QStringLiteral("United Kingdom (EN-GB)"), QStringLiteral("EN-GB")},
                        {QStringLiteral("United States (EN-US)"), QStringLiteral("EN-US")}});
    _dateFormat = dropDown(main, layout, QStringLiteral("dateFormatDropDown"), text("settings.dateFormat"),
                           {{QStringLiteral("YYYY-MM-DD"), QStringLiteral("YYYY-MM-DD")},
                            {QStringLiteral("DD.MM.YYYY"), QStringLiteral("DD.MM.YYYY")},
                            {QStringLiteral("MM/DD/YYYY"), QStringLiteral("MM/DD/YYYY")}});
    _startView = dropDown(main, layout, QStringLiteral("startViewDropDown"), text("settings.startView"),
                          {{QStringLiteral("Dashboard"), QStringLiteral("Dashboard")},
                           {QStringLiteral("Accounting"), QStringLiteral("Accounting")},
                           {QStringLiteral("Timetracker"), QStringLiteral("Timetracker")}});
    _rememberMe = switchRow(main, layout, QStringLiteral("rememberMeSwitch"), text("settings.rememberMe"),
                            text("settings.rememberMe.subtitle"));
    columnLayout->addWidget(main);

    QFrame *tray = card(column, QStringLiteral("settingsCloseToTrayCard"));
    _closeToTray = switchRow(tray, static_cast<QVBoxLayout *>(tray->layout()), QStringLiteral("closeToTraySwitch"),
                             text("settings.closeToTray"), text("settings.closeToTray.subtitle"));
    columnLayout->addWidget(tray);

    QFrame *autostart = card(column, QStringLiteral("settingsAutoStartCard"));
    auto *autostartLayout = static_cast<QVBoxLayout *>(autostart->layout());
    _autoStart = switchRow(autostart, autostartLayout, QStringLiteral("autoStartSwitch"), text("settings.autoStart"),
                           text("settings.autoStart.subtitle"));
    // Only visible while autostart is stored as on; `sync()` decides that.
    _autoStartNote = new QLabel(text("settings.autoStart.note"), autostart);
    _autoStartNote->setObjectName(QStringLiteral("autoStartNote"));
    _autoStartNote->setWordWrap(true);
    _autoStartNote->setAlignment(Qt::AlignLeft);
    autostartLayout->addWidget(_autoStartNote);
    columnLayout->addWidget(autostart);

    // A drop-down that reports no selection changes nothing.
    auto onChoice = [this](QComboBox *combo, auto save) {
        // `activated` comes from a user's pick and not from `setCurrentIndex`, so the updates in
        // `sync()` save nothing; `_syncing` holds the same rule a second time. Picking the entry
        // that is already selected does fire and calls the setter again.
        connect(combo, &QComboBox::activated, this, [this, combo, save](int index) {
            if (_syncing || index < 0)
                return;
            // Passes the item data, so picking `English` hands `en` to the model.
            fireAndForget(save(combo->itemData(index).toString()), _context.log(),
                          QStringLiteral("Saving a setting failed"));
        });
    };
    onChoice(_language, [this](const QString &value) { return _vm.setLocaleCode(value); });
    onChoice(_region, [this](const QString &value) { return _vm.setRegionFormat(value); });
    onChoice(_dateFormat, [this](const QString &value) { return _vm.setDateFormat(value); });
    onChoice(_startView, [this](const QString &value) { return _vm.setStartView(value); });
    connect(_rememberMe, &ToggleSwitch::clicked, this, [this](bool on) {
        fireAndForget(_vm.setRememberMe(on), _context.log(), QStringLiteral("Saving remember-me failed"));
    });
    connect(_closeToTray, &ToggleSwitch::clicked, this, [this](bool on) {
        fireAndForget(_vm.setCloseToTray(on), _context.log(), QStringLiteral("Saving close-to-tray failed"));
    });
    // The click has flipped the switch before this runs, so it has to be put back at once; after a
    // failed change it then needs no further correction.
    connect(_autoStart, &ToggleSwitch::clicked, this, [this](bool on) {
        // The switch keeps the stored value until the entry and the setting have changed.
        sync();
        fireAndForget(switchAutoStart(on), _context.log(), QStringLiteral("Changing autostart failed"));
    });
    return column;
}

// Changes autostart through the model and shows a dialog if that returns a text. No text means
// success and ends quietly. A screen that went away during the wait ends it too, because the
// dialog takes its texts from `this` and opens over it.
QCoro::Task<> DesktopSettingsScreen::switchAutoStart(bool value)
{
    Mounted self(this);
    auto changing = _vm.setAutoStart(value);
    const std::optional<QString> failure = co_await changing;
    if (!self || !failure)
        co_return;
    auto *dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("autoStartFailureDialog"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(text("settings.autoStart.dialogTitle"), dialog);
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    auto *message = new QLabel(*failure, dialog);
    message->setObjectName(QStringLiteral("autoStartFailureText"));
    message->setWordWrap(true);
    // Together with the word wrap, this keeps a long failure text from stretching the dialog.
    message->setMaximumWidth(420);
    auto *ok = new QPushButton(text("settings.ok"), dialog);
    ok->setObjectName(QStringLiteral("autoStartFailureOk"));
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addLayout(buttons);
    auto showing = DialogHost::openAndWait(this, dialog);
    co_await showing;
}

// Maps a route's category to a section index, ignoring case and outer spaces: " Sprache " becomes
// `sprache` and gives the language section. Unknown or empty text gives appearance.
int DesktopSettingsScreen::_indexForCategory(const QString &category)
{
    const QString text = category.trimmed().toLower();
    if (text == QLatin1String("language") || text == QLatin1String("behavior") || text == QLatin1String("sprache"))
        return SettingsViewModel::kLanguage;
    if (text == QLatin1String("controls"))
        return SettingsViewModel::kControls;
    return SettingsViewModel::kAppearance;
}

// Gives one name per section, so aliases don't survive a round trip: `behavior` leads to the
// language index, and that index leads to `language`. An index outside the known ones is named
// `appearance`.
QString DesktopSettingsScreen::routeNameForIndex(int index)
{
    if (index == SettingsViewModel::kControls)
        return QStringLiteral("controls");
    if (index == SettingsViewModel::kLanguage)
        return QStringLiteral("language");
    return QStringLiteral("appearance");
}

// For a category that changes while the screen stays alive; the constructor applies the first one
// itself.
void DesktopSettingsScreen::setCategory(const QString &category)
{
    _category = category;
    applyCategoryFromRoute(category);
}

// Empty text keeps the current section. The same category twice in a row is dropped, so applying
// an unchanged route again doesn't undo a section picked since; " Language" after `language`
// counts as the same.
void DesktopSettingsScreen::applyCategoryFromRoute(const QString &category)
{
    const QString text = category.trimmed().toLower();
    if (text.isEmpty() || text == _lastAppliedCategory)
        return;
    // Remembered as text, not as an index, so `sprache` after `language` passes the check above;
    // the comparison in the timer then finds nothing to change if that section is still selected.
    _lastAppliedCategory = text;
    const int index = _indexForCategory(text);
    // After the frame, as a route change lands while the page is being built.
    QPointer<DesktopSettingsScreen> self(this);
    // With `this` as context, the call is dropped if the screen is destroyed first. The index is
    // compared when the timer fires, so a click that has already chosen the section causes no
    // second change.
    QTimer::singleShot(0, this, [self, index] {
        if (self && self->_vm.selectedIndex() != index)
            self->_vm.setSelectedIndex(index);
    });
}

// Does nothing without a router. Exceptions derived from `std::exception` are logged and stopped
// here, so after a failed navigation the section that the callers selected beforehand stays
// selected.
void DesktopSettingsScreen::replaceLocation(const QString &location)
{
    AppRouter *router = _context.router();
    if (!router)
        return;
    try {
        router->replace(location);
    } catch (const std::exception &error) {
        _context.log().warn(QStringLiteral("Settings navigation failed: ") + QString::fromUtf8(error.what()));
    }
}

// The model is set first, so the section changes without waiting for the route, and a category
// that comes back from the route finds its index already selected.
void DesktopSettingsScreen::chooseFromRail(int index)
{
    _vm.setSelectedIndex(index);
    const QString location = QStringLiteral("/settings/") + routeNameForIndex(index);
    AppRouter *router = _context.router();
    // Compares the path alone: at `/settings/language?x=1`, a click on the language button leaves
    // the location as it is, query included.
    if (router && QUrl(router->router().location()).path() != location)
        replaceLocation(location);
}

// Unlike the rail, this replaces the location even when the section is already open. The drawer
// also closes after a navigation failure that `replaceLocation` has caught.
void DesktopSettingsScreen::chooseFromDrawer(int index)
{
    _vm.setSelectedIndex(index);
    replaceLocation(QStringLiteral("/settings/") + routeNameForIndex(index));
    _drawer->hide();
}

// There is nothing to save on closing, as each control hands its change to the model at once.
void DesktopSettingsScreen::closeScreen()
{
    if (AppRouter *router = _context.router())
        router->popOrGoHomeLater();
}

// The drawer is a sibling of the app bar and the body, so it is raised to lie over both.
void DesktopSettingsScreen::openDrawer()
{
    _drawer->setGeometry(rect());
    _drawer->show();
    _drawer->raise();
}

// Copies the model's state into the widgets and never writes to the model, so it can be repeated
// freely once the widgets exist: after each change signal, and to take back the click on the
// autostart switch.
void DesktopSettingsScreen::sync()
{
    _syncing = true;
    const AppSettings &settings = _vm.settings();
    // Keeps the index inside the lists: with three sections, -1 becomes 0 and 7 becomes 2. Exactly
    // one section is therefore shown, and the rail and the drawer mark the same one.
    const int selected = qBound(0, _vm.selectedIndex(), kSectionCount - 1);
    for (int index = 0; index < kSectionCount; ++index) {
        _railButtons[index]->setChecked(index == selected);
        _drawer->entries()[index]->setChecked(index == selected);
        _sections[index]->setVisible(index == selected);
    }
    _darkMode->setChecked(settings.isDarkMode());
    // Any locale code but `de` is shown as English, so this box always has a selection; the three
    // below go empty for a value that isn't among their choices.
    selectStored(_language, _vm.localeCode() == QLatin1String("de") ? QStringLiteral("de") : QStringLiteral("en"));
    selectStored(_region, settings.regionFormat());
    selectStored(_dateFormat, settings.dateFormat());
    selectStored(_startView, settings.startView());
    _rememberMe->setChecked(settings.saveCredentials());
    _closeToTray->setChecked(settings.closeToTray());
    _autoStart->setChecked(settings.autoStart());
    _autoStartNote->setVisible(settings.autoStart());
    _syncing = false;
    // Can run after the flag is cleared, since it changes only visibility, widths, button styles
    // and icons, which save no setting.
    syncLayout();
}

// Picks the shape by the screen's width: below `kRailMinWidth` a drawer button and no rail, from
// there on an icon rail 80 wide, and from `kExtendedRailMinWidth` a rail 240 wide with text beside
// the icons.
void DesktopSettingsScreen::syncLayout()
{
    const bool wide = width() >= kRailMinWidth;
    const bool extended = width() >= kExtendedRailMinWidth;
    _rail->setVisible(wide);
    _railDivider->setVisible(wide);
    _rail->setFixedWidth(extended ? kRailExtendedWidth : kRailCompactWidth);
    for (QToolButton *button : std::as_const(_railButtons))
        button->setToolButtonStyle(extended ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    _drawerButton->setVisible(!wide);
    // An open drawer goes away when the window widens, as the rail now offers the same choices;
    // narrowing again doesn't reopen it.
    if (wide)
        _drawer->hide();
    paintIcons();
}

// The icons are made with colours read from the theme at this moment, so they have to be made
// again when the theme changes. Each section's icon serves both its rail button and its drawer
// entry.
void DesktopSettingsScreen::paintIcons()
{
    const ThemeColors colors = themeColorsOf(this);
    for (int index = 0; index < kSectionCount; ++index) {
        // The 22 matches the icon size set in `sectionButton`; change both together.
        const QIcon icon = lineIcon(kSectionIcons[index], colors.onSurfaceVariant, 22);
        _railButtons[index]->setIcon(icon);
        _drawer->entries()[index]->setIcon(icon);
    }
    _drawerButton->setIcon(lineIcon(LineIcon::menu, colors.onSurface));
    _closeButton->setIcon(lineIcon(LineIcon::close, colors.onSurface));
}

// The drawer is sized even while hidden. The new width can also cross one of the limits in
// `syncLayout`, so the layout is chosen again each time.
void DesktopSettingsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _drawer->setGeometry(rect());
    syncLayout();
}

// Covers a theme switch while the screen is open, which need not bring a resize or a model change
// with it.
void DesktopSettingsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintIcons();
}

} // namespace palvero
