/*
 * Builds the widget tree of the profile page once, in the constructor, and from then on only
 * rewrites its state. Changes come in as signals from the view model and the session, and both run
 * sync(), which picks the visible page, fills the header, marks the selected section and ends in
 * syncLayout() and paintIcons(). A click goes the other way: chooseSection() sets the index in the
 * view model first and then brings the route in line. The selected index lives in the view model
 * alone; rail, drawer and section stack are copies of it.
 */
#include "views/desktop/profile/desktop_profile_screen.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "routes/app_router.h"
#include "toolkit/line_icon.h"
#include "toolkit/dialog_host.h"
#include "toolkit/input_barrier.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/profile/profile_view_model.h"
#include "views/desktop/profile/profile_sections.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

// The position in these arrays is the section number used throughout: by indexForCategory(), by
// the view model's selected index and by the order in which ProfileSections adds its pages. A
// section that is added or moved has to change in all of these places together, or a button opens
// the wrong page.
constexpr int profScreenKSectionCount = 5;
const char *const profScreenKRouteNames[profScreenKSectionCount] = {"account", "notifications", "security", "privacy", "about"};
const char *const profScreenKNavKeys[profScreenKSectionCount] = {"nav.account", "nav.notifications", "nav.security", "nav.privacy",
                                            "nav.about"};
const LineIcon profScreenKIcons[profScreenKSectionCount] = {LineIcon::badge, LineIcon::notifications, LineIcon::shield,
                                                            LineIcon::privacyTip, LineIcon::info};
constexpr int profScreenKDrawerWidth = 280;

// Shared by rail and drawer, so both lists look alike. The checked state is written by sync() from
// the selected index, and text, icon and button style are set by the callers.
QToolButton *profScreenNavButton(QWidget *parent, const QString &objectName)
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

/// Asks before signing out; accepted with the box's state in `clearSaved`.
class profScreenLogoutDialog final : public QDialog {
public:
    profScreenLogoutDialog(const QString &title, const QString &question, const QString &box, const QString &cancel,
                 const QString &confirm)
    {
        setObjectName(QStringLiteral("logoutDialog"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(14);
        auto *heading = new QLabel(title, this);
        heading->setProperty("styleRole", QStringLiteral("titleLarge"));
        auto *text = new QLabel(question, this);
        _clear = new QCheckBox(box, this);
        _clear->setObjectName(QStringLiteral("logoutClearSaved"));
        auto *no = new QPushButton(cancel, this);
        no->setObjectName(QStringLiteral("logoutCancel"));
        no->setProperty("styleRole", QStringLiteral("outlined"));
        auto *yes = new QPushButton(confirm, this);
        yes->setObjectName(QStringLiteral("logoutConfirm"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(no);
        buttons->addWidget(yes);
        layout->addWidget(heading);
        layout->addWidget(text);
        layout->addWidget(_clear);
        layout->addLayout(buttons);
        // accept() also emits accepted(), which is where logout() picks up the state of the box;
        // reject() leaves it unread.
        connect(no, &QPushButton::clicked, this, &QDialog::reject);
        connect(yes, &QPushButton::clicked, this, &QDialog::accept);
        // Its one input comes first for the keyboard, not "Abmelden".
        _clear->setFocus();
    }
    bool clearSaved() const { return _clear->isChecked(); }

private:
    QCheckBox *_clear;
};

} // namespace

// A layer over the whole screen with the section list in a panel at its left edge. It belongs to
// no layout, so the screen has to give it its geometry, in openDrawer() and resizeEvent(). The
// entries stand in section order, because sync() and paintIcons() address them by index.
class DesktopProfileScreen::SectionDrawer final : public InputBarrier {
public:
    explicit SectionDrawer(DesktopProfileScreen *screen) : InputBarrier(screen), _panel(new QFrame(this))
    {
        setObjectName(QStringLiteral("profileDrawer"));
        // The panel needs its own opaque background; without it the dimmed screen would show
        // through between the entries.
        _panel->setAutoFillBackground(true);
        _panel->setBackgroundRole(QPalette::Base);
        auto *layout = new QVBoxLayout(_panel);
        layout->setContentsMargins(12, 8, 12, 12);
        layout->setSpacing(4);
        for (int index = 0; index < profScreenKSectionCount; ++index) {
            QToolButton *entry = profScreenNavButton(_panel, QStringLiteral("profileDrawerEntry:") + QLatin1String(profScreenKRouteNames[index]));
            entry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            connect(entry, &QToolButton::clicked, this, [screen, index] { screen->chooseSection(index); });
            entries.append(entry);
            layout->addWidget(entry);
        }
        layout->addStretch();
        hide();
    }
    QList<QToolButton *> entries;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        InputBarrier::resizeEvent(event);
        // The panel never gets wider than the layer: on a screen of 240 px it takes 240, on one of
        // 600 px it takes 280 and leaves 320 px to press for closing.
        _panel->setGeometry(0, 0, qMin(profScreenKDrawerWidth, width()), height());
    }
    // Black at 82 of 255, about a third opaque, so the screen stays visible underneath.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 82)); }
    void barrierPressed(const QPoint &pos) override
    {
        // A press inside the panel but beside an entry leaves the drawer open. A click on an entry
        // closes it through chooseSection().
        if (!_panel->geometry().contains(pos))
            hide();
    }

private:
    QFrame *_panel;
};

// The order at the end matters: sections, drawer and button lists must all exist before the first
// sync(), which touches every one of them. The category is applied last, and its effect comes only
// once the event loop runs again, so the view model's current index is what shows first.
DesktopProfileScreen::DesktopProfileScreen(EngineContext &context, ProfileViewModel &vm, QString category,
                                           QWidget *parent)
    : QWidget(parent), _context(context), _vm(vm), _category(std::move(category))
{
    setObjectName(QStringLiteral("DesktopProfileScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _appBar = new QWidget(this);
    _appBar->setObjectName(QStringLiteral("profileAppBar"));
    _appBar->setProperty("styleRole", QStringLiteral("appBar"));
    // Has Qt draw the style sheet's background on this plain QWidget.
    _appBar->setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QHBoxLayout(_appBar);
    bar->setContentsMargins(12, 8, 12, 8);
    _drawerButton = new QToolButton(_appBar);
    _drawerButton->setObjectName(QStringLiteral("profileDrawerButton"));
    _drawerButton->setAutoRaise(true);
    auto *title = new QLabel(text("title"), _appBar);
    title->setObjectName(QStringLiteral("profileTitle"));
    title->setProperty("styleRole", QStringLiteral("appBarTitle"));
    _closeButton = new QToolButton(_appBar);
    _closeButton->setObjectName(QStringLiteral("profileCloseButton"));
    _closeButton->setAutoRaise(true);
    _closeButton->setToolTip(text("close"));
    bar->addWidget(_drawerButton);
    bar->addWidget(title, 1);
    bar->addWidget(_closeButton);
    layout->addWidget(_appBar);

    _pages = new QStackedWidget(this);
    auto *noUser = new QLabel(text("noUser"), _pages);
    noUser->setObjectName(QStringLiteral("profileNoUser"));
    noUser->setAlignment(Qt::AlignCenter);
    // Becomes page 0 of _pages; the body added further down becomes page 1. sync() selects by
    // these numbers, so the order of the two addWidget() calls counts.
    _pages->addWidget(noUser);

    auto *body = new QWidget(_pages);
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    _rail = new QWidget(body);
    _rail->setObjectName(QStringLiteral("profileRail"));
    auto *railLayout = new QVBoxLayout(_rail);
    railLayout->setContentsMargins(8, 12, 8, 12);
    railLayout->setSpacing(4);
    for (int index = 0; index < profScreenKSectionCount; ++index) {
        QToolButton *button = profScreenNavButton(_rail, QStringLiteral("profileRail:") + QLatin1String(profScreenKRouteNames[index]));
        button->setText(text(profScreenKNavKeys[index]));
        button->setToolTip(text(profScreenKNavKeys[index]));
        connect(button, &QToolButton::clicked, this, [this, index] { chooseSection(index); });
        _railButtons.append(button);
        railLayout->addWidget(button);
    }
    railLayout->addStretch();
    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::VLine);
    _railDivider = divider;

    // The inner stack, with the spinner as page 0 and the scrolling content as page 1. The rail
    // lies outside it and so stays usable while the profile loads.
    auto *content = new QStackedWidget(body);
    content->setObjectName(QStringLiteral("profileContent"));
    auto *loadingPage = new QWidget(content);
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    auto *spinner = new Spinner(loadingPage);
    spinner->setObjectName(QStringLiteral("profileLoading"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    content->addWidget(loadingPage);
    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it. Being resizable, it follows the viewport's width, which lets the wrapped labels
    // break their lines.
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(24, 24, 24, 24);
    listLayout->setSpacing(0);

    auto *header = new QFrame(list);
    header->setObjectName(QStringLiteral("profileHeader"));
    header->setProperty("styleRole", QStringLiteral("card"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 16, 20, 16);
    headerLayout->setSpacing(16);
    _avatar = new QLabel(header);
    _avatar->setObjectName(QStringLiteral("profileAvatar"));
    _avatar->setFixedSize(48, 48);
    _avatar->setAlignment(Qt::AlignCenter);
    QFont bold = _avatar->font();
    bold.setBold(true);
    _avatar->setFont(bold);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _headerName = new QLabel(header);
    _headerName->setObjectName(QStringLiteral("profileHeaderName"));
    _headerName->setProperty("styleRole", QStringLiteral("listTileTitle"));
    _headerEmail = new QLabel(header);
    _headerEmail->setObjectName(QStringLiteral("profileHeaderEmail"));
    _headerEmail->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    _headerCompany = new QLabel(header);
    _headerCompany->setObjectName(QStringLiteral("profileHeaderCompany"));
    _headerCompany->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    texts->addWidget(_headerName);
    texts->addWidget(_headerEmail);
    texts->addWidget(_headerCompany);
    _headerLogout = new QPushButton(text("logout"), header);
    _headerLogout->setObjectName(QStringLiteral("profileHeaderLogout"));
    _headerLogout->setProperty("styleRole", QStringLiteral("tonal"));
    _headerLogout->setAutoDefault(false);
    headerLayout->addWidget(_avatar);
    headerLayout->addLayout(texts, 1);
    headerLayout->addWidget(_headerLogout, 0, Qt::AlignVCenter);
    listLayout->addWidget(header);

    _banner = new QFrame(list);
    _banner->setObjectName(QStringLiteral("profileErrorBanner"));
    _banner->setProperty("styleRole", QStringLiteral("card"));
    auto *bannerLayout = new QHBoxLayout(_banner);
    bannerLayout->setContentsMargins(16, 10, 16, 10);
    _bannerText = new QLabel(_banner);
    _bannerText->setObjectName(QStringLiteral("profileErrorText"));
    _bannerText->setWordWrap(true);
    auto *retry = new QPushButton(text("retry"), _banner);
    retry->setObjectName(QStringLiteral("profileRetry"));
    retry->setAutoDefault(false);
    bannerLayout->addWidget(_bannerText, 1);
    bannerLayout->addWidget(retry);
    listLayout->addSpacing(8);
    listLayout->addWidget(_banner);
    listLayout->addSpacing(16);
    _sections = new ProfileSections(context, vm, list);
    listLayout->addWidget(_sections);
    listLayout->addSpacing(24);
    _savingIndicator = new Spinner(list, 18);
    _savingIndicator->setObjectName(QStringLiteral("profileSaving"));
    listLayout->addWidget(_savingIndicator, 0, Qt::AlignRight);
    listLayout->addStretch();
    scroll->setWidget(list);
    content->addWidget(scroll);
    bodyLayout->addWidget(_rail);
    bodyLayout->addWidget(_railDivider);
    bodyLayout->addWidget(content, 1);
    _pages->addWidget(body);
    layout->addWidget(_pages, 1);
    _drawer = new SectionDrawer(this);
    // The drawer creates its entries without text; the labels are set here from the same keys as
    // the rail's, so the two can't differ.
    for (int index = 0; index < profScreenKSectionCount; ++index)
        _drawer->entries[index]->setText(text(profScreenKNavKeys[index]));

    connect(_drawerButton, &QToolButton::clicked, this, &DesktopProfileScreen::openDrawer);
    connect(_closeButton, &QToolButton::clicked, this, &DesktopProfileScreen::closeScreen);
    connect(retry, &QPushButton::clicked, this,
            [this] { fireAndForget(_vm.loadPreferences(), _context.log(), QStringLiteral("Load preferences")); });
    connect(_headerLogout, &QPushButton::clicked, this,
            [this] { fireAndForget(logout(), _context.log(), QStringLiteral("Logout")); });
    connect(_sections, &ProfileSections::logoutRequested, this,
            [this] { fireAndForget(logout(), _context.log(), QStringLiteral("Logout")); });
    // The view model reports loading, saving, errors and the selected section, while user and
    // company are read from the session, so both have to be watched. ProfileSections listens to
    // neither and is refreshed through this sync().
    connect(&_vm, &ChangeNotifier::changed, this, &DesktopProfileScreen::sync);
    connect(&_vm.session(), &ChangeNotifier::changed, this, &DesktopProfileScreen::sync);
    // The inner stack has no field of its own; sync() gets it back from this property, which
    // therefore has to be set before the first call.
    _pages->setProperty("content", QVariant::fromValue<QObject *>(content));
    sync();
    applyCategory(_category);
}

DesktopProfileScreen::~DesktopProfileScreen() = default;

QString DesktopProfileScreen::text(const char *key) const
{
    // Keys are given without the module's prefix: "nav.about" is looked up as "profile.nav.about".
    return _context.moduleText(QStringLiteral("profile.") + QLatin1String(key));
}

// Takes English and German names, ignoring case and outer spaces: " Sicherheit " becomes
// "sicherheit" and gives 2. Anything unknown, and the empty string too, falls through to 0, the
// account section.
int DesktopProfileScreen::indexForCategory(const QString &category)
{
    const QString name = category.trimmed().toLower();
    if (name == QLatin1String("notifications") || name == QLatin1String("notification") ||
        name == QLatin1String("benachr") || name == QLatin1String("benachrichtigungen"))
        return 1;
    if (name == QLatin1String("security") || name == QLatin1String("sicherheit"))
        return 2;
    if (name == QLatin1String("privacy") || name == QLatin1String("datenschutz"))
        return 3;
    if (name == QLatin1String("about") || name == QLatin1String("info"))
        return 4;
    return 0;
}

QString DesktopProfileScreen::routeName(int index)
{
    // Clamped so that the array is never read out of range: -1 gives "account" and 7 gives
    // "about".
    return QLatin1String(profScreenKRouteNames[qBound(0, index, profScreenKSectionCount - 1)]);
}

void DesktopProfileScreen::setCategory(const QString &category)
{
    // Kept as it came, so category() returns the caller's spelling; only applyCategory() works on
    // the normalised form.
    _category = category;
    applyCategory(category);
}

// Turns a category from the route into a selected section. An empty one leaves the selection
// alone, and so does the one applied last, so a route that is delivered twice doesn't pull the
// user back from a section chosen in between. The remembered name starts as an empty optional,
// which equals no string, so the first real category is always applied.
void DesktopProfileScreen::applyCategory(const QString &category)
{
    const QString name = category.trimmed().toLower();
    if (name.isEmpty() || name == _lastAppliedCategory)
        return;
    _lastAppliedCategory = name;
    const int index = indexForCategory(name);
    QPointer<DesktopProfileScreen> self(this);
    // Deferred to the next turn of the event loop, so the view model isn't changed from within the
    // constructor or the router's page call. With the screen as the timer's context, the call is
    // dropped if the screen is destroyed first. The index is compared only when the timer fires:
    // after chooseSection() has replaced the route, the section is already selected and nothing
    // happens.
    QTimer::singleShot(0, this, [self, index] {
        if (self && self->_vm.selectedIndex() != index)
            self->_vm.setSelectedIndex(index);
    });
}

// The selection changes before the route does, so the page switches even when there is no router
// or the navigation fails. The route is rewritten only while the category pattern is the current
// one; elsewhere a click must not navigate away. Choosing section 2 there leads to
// "/profile/security".
void DesktopProfileScreen::chooseSection(int index)
{
    _vm.setSelectedIndex(index);
    _drawer->hide();
    AppRouter *router = _context.router();
    if (!router || router->router().state().pattern != QLatin1String("/profile/:category"))
        return;
    try {
        router->replace(QStringLiteral("/profile/") + routeName(index));
    } catch (const std::exception &error) {
        // The section is already selected at this point, so a failed replace is only logged and
        // the old route stays.
        _context.log().warn(QStringLiteral("Profile navigation failed: ") + QString::fromUtf8(error.what()));
    }
}

void DesktopProfileScreen::closeScreen()
{
    // Without a router there is nowhere to go, and the click does nothing.
    if (AppRouter *router = _context.router())
        router->popOrGoHomeLater();
}

void DesktopProfileScreen::openDrawer()
{
    // Size first, then show, then raise: the drawer has to cover the screen as it is now and lie
    // above its siblings to catch their presses.
    _drawer->setGeometry(rect());
    _drawer->show();
    _drawer->raise();
}

// Runs from the header's button and from the one in the security section. Each co_await can
// outlast the screen, so `self` is checked after both before any member is used again. Cancelling
// the dialog ends the coroutine with the session untouched.
QCoro::Task<> DesktopProfileScreen::logout()
{
    Mounted self(this);
    auto *dialog = new profScreenLogoutDialog(text("logout.title"), text("logout.question"), text("logout.clear"),
                                    text("logout.cancel"), text("logout.confirm"));
    QPointer<profScreenLogoutDialog> asked(dialog);
    // Read before the dialog goes: the host deletes it once it finished.
    bool clearSaved = false;
    // `clearSaved` lives in the coroutine's frame, which persists while the coroutine is
    // suspended, so the slot can write to it by reference. The dialog is the connection's context,
    // so the connection ends with it. If the dialog is already gone, the answer stays false and
    // the saved data is kept.
    connect(dialog, &QDialog::accepted, dialog, [asked, &clearSaved] { clearSaved = asked && asked->clearSaved(); });
    auto answering = DialogHost::openAndWait(this, dialog, true);
    const int result = co_await answering;
    if (!self || result != QDialog::Accepted)
        co_return;
    // Held weakly across the logout, since the router may be destroyed while the coroutine waits.
    QPointer<AppRouter> router(_context.router());
    co_await _vm.performLogout(clearSaved);
    if (!self || !router)
        co_return;
    try {
        router->go(QStringLiteral("/login"));
    } catch (const std::exception &error) {
        _context.log().warn(QStringLiteral("Navigation to the login failed: ") + QString::fromUtf8(error.what()));
    }
}

// Copies the whole state into the widgets, whichever signal came, so it may run at any time and as
// often as needed. Setting a button's checked state here doesn't emit clicked(), so no section is
// chosen by it.
void DesktopProfileScreen::sync()
{
    const std::optional<mervane_shared::User> &user = _vm.session().user();
    _pages->setCurrentIndex(user ? 1 : 0);
    auto *content = qobject_cast<QStackedWidget *>(_pages->property("content").value<QObject *>());
    content->setCurrentIndex(_vm.loading() ? 0 : 1);
    // Clamped before use, so an index outside the range still marks a button and shows a page: 9
    // becomes 4.
    const int selected = qBound(0, _vm.selectedIndex(), profScreenKSectionCount - 1);
    for (int index = 0; index < profScreenKSectionCount; ++index) {
        _railButtons[index]->setChecked(index == selected);
        _drawer->entries[index]->setChecked(index == selected);
    }
    _sections->setCurrentIndex(selected);
    _sections->sync();
    // The header's label is the first of these that isn't empty: display name, server name,
    // e-mail. With no display name, first name "Ada" and no last name, the joined "Ada " is
    // trimmed to "Ada"; with both names missing only the space is left, trimming empties it and
    // the e-mail is used. The avatar's initials come from the same label. Without a user the old
    // texts stay, out of sight behind page 0.
    if (user) {
        const QString names =
            (user->firstname.value_or(QString()) + QLatin1Char(' ') + user->lastname.value_or(QString())).trimmed();
        const QString email = user->email.value_or(QString());
        QString label = _vm.displayName();
        if (label.isEmpty())
            label = names;
        if (label.isEmpty())
            label = email;
        _headerName->setText(label);
        _avatar->setText(profileInitials(label));
        _headerEmail->setText(email);
        _headerEmail->setVisible(_vm.prefBool(QStringLiteral("profile.show_email"), true) && !email.isEmpty());
        const std::optional<mervane_shared::Company> company = _vm.session().selectedCompany();
        _headerCompany->setVisible(company.has_value());
        // Both values go into one arg() call, which fills the places in a single pass. With two
        // chained calls, a company name containing "%2" would have the role inserted into it.
        if (company)
            _headerCompany->setText(text("company").arg(
                company->companyName.value_or(QString()),
                company->companyRole ? mervane_shared::valueName(*company->companyRole) : QStringLiteral("—")));
    }
    _headerLogout->setEnabled(!_vm.saving());
    _banner->setVisible(_vm.error().has_value());
    _bannerText->setText(_vm.error().value_or(QString()));
    _savingIndicator->setVisible(_vm.saving());
    syncLayout();
}

// Depends on the width alone, so resizeEvent() can call it without a full sync(). At 600 px the
// menu button shows and the rail is hidden; at 850 px the rail is 80 px wide with icons only,
// where the tooltips name the sections; at 1200 px it is 200 px wide with text.
void DesktopProfileScreen::syncLayout()
{
    const bool wide = width() >= kRailMinWidth;
    const bool extended = width() >= kExtendedRailMinWidth;
    _rail->setVisible(wide);
    _railDivider->setVisible(wide);
    _rail->setFixedWidth(extended ? 200 : 80);
    for (QToolButton *button : std::as_const(_railButtons))
        button->setToolButtonStyle(extended ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    _drawerButton->setVisible(!wide);
    // An open drawer would otherwise stay above the rail after the window was widened, with its
    // button already hidden.
    if (wide)
        _drawer->hide();
    paintIcons();
}

// The icons are drawn in fixed colours taken from the theme, so they have to be made anew when it
// changes. The style sheets go to the two labels and not to the screen: set on the screen, they
// would send it a StyleChange, and changeEvent() would call this method again.
void DesktopProfileScreen::paintIcons()
{
    const ThemeColors colors = themeColorsOf(this);
    for (int index = 0; index < profScreenKSectionCount; ++index) {
        const QIcon icon = lineIcon(profScreenKIcons[index], colors.onSurfaceVariant, 22);
        _railButtons[index]->setIcon(icon);
        _drawer->entries[index]->setIcon(icon);
    }
    _drawerButton->setIcon(lineIcon(LineIcon::menu, colors.onSurface));
    _closeButton->setIcon(lineIcon(LineIcon::close, colors.onSurface));
    _headerLogout->setIcon(lineIcon(LineIcon::logout, colors.onSecondaryContainer));
    // A radius of 24 px on the label's fixed 48 px makes it a circle.
    _avatar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 24px; }")
                               .arg(colors.primaryContainer.name(), colors.onPrimaryContainer.name()));
    _bannerText->setStyleSheet(QStringLiteral("color: %1;").arg(colors.error.name()));
}

void DesktopProfileScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the drawer, so it is resized by hand, even while hidden.
    _drawer->setGeometry(rect());
    syncLayout();
}

void DesktopProfileScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintIcons();
}

} // namespace palvero
