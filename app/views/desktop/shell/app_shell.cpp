/*
 * Builds the frame shown around a page: a two-row top bar with the page beneath it. The outer
 * shell creates a scope that supplies a view model, then hands that scope a body, which holds the
 * state and does the work; the shell's public methods only forward to it. Changes in the view
 * model lead to one refresh that recomputes texts, visibility and pending messages, while language
 * and theme changes have their own passes. Navigation runs on two levels: a widget navigator
 * stacks shells for home and modules, and the app router handles locations such as settings, so
 * each action has to pick the right one.
 */
#include "views/desktop/shell/app_shell.h"

#include "engine/clipboard.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "global/module_registry.h"
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "routes/app_router.h"
#include "toolkit/elided_label.h"
#include "toolkit/line_icon.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/mounted.h"
#include "toolkit/navigator.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/shell/app_shell_rules.h"
#include "viewmodels/shell/app_shell_view_model.h"
#include "views/common/placeholder_panel.h"
#include "views/desktop/home/home_desktop.h"
#include "views/desktop/shared/share_to_chat_dialog.h"
#include "views/desktop/shell/app_shell_scope.h"
#include "views/desktop/shell/company_selector.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::Company;
using mervane_shared::User;

namespace {

// Starts at the parent, so a navigator passed in is never its own answer. The result is null while
// the widget is not yet placed in a navigator, and also on router pages that have none; callers
// must handle both.
Navigator *navigatorOf(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    }
    return nullptr;
}

/// The page of `navigator` that holds `widget`.
QWidget *pageOf(const Navigator *navigator, QWidget *widget)
{
    // Climbs until the parent is the navigator itself, so a widget that is a direct child is its
    // own page. If the navigator is not an ancestor, the climb runs off the top and the result is
    // null.
    QWidget *page = widget;
    while (page && page->parentWidget() != navigator)
        page = page->parentWidget();
    return page;
}

/// The product mark: the logo and the product's name, which gives way with an ellipsis when
/// the row is too narrow for it.
class ProductMark final : public QToolButton {
public:
    static constexpr int kLogoSize = 28;

    explicit ProductMark(QWidget *parent) : QToolButton(parent), _logo(new QLabel(this)), _name(new ElidedLabel(this))
    {
        setObjectName(QStringLiteral("shellProductMark"));
        setAutoRaise(true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The button has no text of its own, because the name is drawn by a child label; without
        // this, assistive tools would have nothing to read out.
        setAccessibleName(name());
        _logo->setFixedSize(kLogoSize, kLogoSize);
        _name->setObjectName(QStringLiteral("shellProductName"));
        _name->setFullText(name());
        // The labels cover the button, so they must let the mouse through; otherwise clicks on the
        // logo or the name would not reach the button and it would not fire.
        for (QWidget *part : {static_cast<QWidget *>(_logo), static_cast<QWidget *>(_name)})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 2, 8, 2);
        row->setSpacing(8);
        row->addWidget(_logo);
        row->addWidget(_name, 1);
    }

    static QString name() { return QStringLiteral("Palvero Hub"); }
    void setLogo(const QIcon &logo) { _logo->setPixmap(logo.pixmap(kLogoSize, kLogoSize)); }
    // The name as wide as it is in full; the row may give it less.
    QSize sizeHint() const override
    {
        // A tool button works out its size from its own text and icon, which are unset here, so
        // the size is added up from the row. With a name 90 pixels wide the width is 6 + 28 + 8 +
        // 92 + 8 = 142. The numbers come from the layout's margins and spacing, so changing those
        // needs no change here.
        const QMargins margins = layout()->contentsMargins();
        const int nameWidth = _name->fontMetrics().horizontalAdvance(name()) + 2;
        return {margins.left() + kLogoSize + layout()->spacing() + nameWidth + margins.right(),
                margins.top() + std::max(kLogoSize, _name->sizeHint().height()) + margins.bottom()};
    }
    // Lets the row shrink the button below its size hint, down to what the layout needs, which is
    // what makes the name shorten instead of pushing the other controls out.
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

private:
    QLabel *_logo;
    ElidedLabel *_name;
};

/// The logo drawn in the theme's colours: a rounded square holding the initial.
QIcon drawnLogo(const ThemeColors &colors)
{
    constexpr int kSize = ProductMark::kLogoSize;
    // Painted at twice the logical size for sharp output on dense screens: 56 by 56 pixels here,
    // shown as 28 by 28 once the ratio is set below. Sizes while painting are therefore in doubled
    // pixels, so the corner radius of 12 appears as 6 and the 34 pixel letter as 17.
    QPixmap pixmap(kSize * 2, kSize * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primary);
    painter.drawRoundedRect(QRectF(pixmap.rect()), 12, 12);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(kSize + 6);
    painter.setFont(font);
    painter.setPen(colors.onPrimary);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("P"));
    // Painting has to end before the pixmap is changed and copied into the icon. The ratio is set
    // only afterwards, so that the painter works in plain pixels and not in scaled coordinates.
    painter.end();
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

/// The logo file, with its corners rounded; none when the build carries no such file.
QIcon fileLogo()
{
    // A missing resource gives a null pixmap, not an error. The empty icon returned then is the
    // signal on which applyTheme falls back to drawnLogo.
    const QPixmap file(QStringLiteral(":/resources/Palvero_Hub_Favicon_simple.png"));
    if (file.isNull())
        return {};
    constexpr int kSize = ProductMark::kLogoSize * 2;
    QPixmap rounded(kSize, kSize);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rounded.rect()), 12, 12);
    // The clip must be set before the picture is drawn, as it only affects later drawing; the
    // corners outside it stay transparent from the fill. Size and radius match drawnLogo, so
    // either logo fits the mark in the same way.
    painter.setClipPath(clip);
    painter.drawPixmap(rounded.rect(), file.scaled(kSize, kSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    painter.end();
    rounded.setDevicePixelRatio(2);
    return QIcon(rounded);
}

// The top bar rounds its buttons by half their height; a rounding wider than half a button's
// height is not drawn at all.
constexpr int kRoundedButtonHeight = 36;
// The module and share buttons are lower, so that the module row's scroll bar fits beneath them.
constexpr int kRowButtonHeight = 30;

QToolButton *iconButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    // A fixed square of 36 pixels, which together with the 18 pixel radius in applyTheme gives a
    // round button. Change the height and the radius in the style sheet has to follow.
    button->setFixedSize(kRoundedButtonHeight, kRoundedButtonHeight);
    return button;
}

} // namespace

/// The shell's body: the top bar and the page below it.
class ShellBody final : public QWidget {
    Q_OBJECT
public:
    ShellBody(EngineContext &context, AppShellViewModel &viewModel, QWidget *child, std::optional<User> user,
              QList<Company> companies, bool isHome, std::optional<QString> moduleId, AppShell::LeaveCheck leaveCheck,
              QWidget *parent)
        : QWidget(parent), _context(context), _viewModel(viewModel), _child(child), _user(std::move(user)),
          _companies(std::move(companies)), _isHome(isHome), _moduleId(std::move(moduleId)),
          _leaveCheck(std::move(leaveCheck)), _modules(context.moduleRegistry().shellEntries())
    {
        // The order matters: buildTopBar creates the layout and the controls that the later steps
        // write to, so the three passes at the end must come after it. The body has no parent yet
        // when AppShell constructs it, so the first sync finds no navigator; showEvent repeats it
        // once the body is in place.
        setObjectName(QStringLiteral("AppShellBody"));
        buildTopBar();
        // The cast relies on buildTopBar having installed a vertical layout on this widget. The
        // page is added after the bar and the divider, with the only stretch, so it takes all the
        // height that is left.
        auto *layout = static_cast<QVBoxLayout *>(this->layout());
        if (_child) {
            _child->setParent(this);
            layout->addWidget(_child, 1);
        }
        connect(&_viewModel, &ChangeNotifier::changed, this, &ShellBody::sync);
        // Both passes are needed on a language change: applyTexts covers the fixed controls, while
        // the module labels are composed in sync because they also depend on the user and the
        // company.
        connect(&context.localizationScope(), &ChangeNotifier::changed, this, [this] {
            applyTexts();
            sync();
        });
        if (ThemeRoles *roles = ThemeRoles::find(this))
            connect(roles, &ChangeNotifier::changed, this, &ShellBody::applyTheme);
        applyTexts();
        applyTheme();
        sync();
    }

    EngineContext &_context;
    // A reference into the scope that AppShell creates before this body; the body must not be used
    // after that view model is gone.
    AppShellViewModel &_viewModel;
    QWidget *_child;
    std::optional<User> _user;
    // The list as given at construction, used to rebuild the home page in requestBack. The
    // selector and newly opened modules take the view model's list instead.
    QList<Company> _companies;
    bool _isHome;
    std::optional<QString> _moduleId;
    // Asked by requestBack before the page is left; an empty one means that leaving needs no
    // question.
    AppShell::LeaveCheck _leaveCheck;
    // Id of the last message already scheduled, so that repeated syncs do not show it twice.
    std::optional<int> _lastSnackId;
    /// The module row, in its order.
    QList<ShellEntry> _modules;

    QToolButton *_backControl = nullptr;
    QToolButton *_backArrow = nullptr;
    ProductMark *_productMark = nullptr;
    CompanySelector *_selector = nullptr;
    QToolButton *_star = nullptr;
    Spinner *_starBusy = nullptr;
    QToolButton *_profile = nullptr;
    QToolButton *_companySettings = nullptr;
    QToolButton *_settings = nullptr;
    // Runs parallel to _modules: button i belongs to entry i. The loops in applyTheme and sync
    // index both lists with the same number, so neither may be reordered or filtered alone.
    QList<QToolButton *> _moduleButtons;
    QToolButton *_share = nullptr;
    QAction *_copyAction = nullptr;
    QAction *_shareAction = nullptr;
    QWidget *_topBar = nullptr;

    AppShell *shell() const { return qobject_cast<AppShell *>(parentWidget() ? parentWidget()->parentWidget() : nullptr); }

    void buildTopBar()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        _topBar = new QWidget(this);
        _topBar->setObjectName(QStringLiteral("shellTopBar"));
        _topBar->setAttribute(Qt::WA_StyledBackground);
        auto *bar = new QVBoxLayout(_topBar);
        bar->setContentsMargins(12, 8, 12, 8);
        bar->setSpacing(8);

        auto *first = new QHBoxLayout;
        first->setSpacing(6);
        // There are two back buttons with different reach. This one asks the leave check and then
        // replaces the navigator's stack with a fresh home page; the arrow beside it steps back in
        // the router's history. sync decides separately which of them is visible, so both can show
        // at once.
        _backControl = iconButton(QStringLiteral("shellBackControl"), _topBar);
        connect(_backControl, &QToolButton::clicked, this, [this] { runBack(); });
        _backArrow = iconButton(QStringLiteral("shellBackArrow"), _topBar);
        connect(_backArrow, &QToolButton::clicked, this, &ShellBody::backArrowPressed);
        _productMark = new ProductMark(_topBar);
        connect(_productMark, &QToolButton::clicked, this, &ShellBody::goHome);
        first->addWidget(_backControl);
        first->addWidget(_backArrow);
        first->addWidget(_productMark);
        first->addStretch(1);
        _selector = new CompanySelector(
            _context.localizationScope(), [this](const Company &company) { _viewModel.setSelectedCompany(company); },
            _topBar);
        first->addWidget(_selector);
        _star = iconButton(QStringLiteral("defaultCompanyStar"), _topBar);
        connect(_star, &QToolButton::clicked, this, &ShellBody::starPressed);
        _starBusy = new Spinner(_topBar, 18);
        _starBusy->setObjectName(QStringLiteral("defaultCompanyBusy"));
        first->addWidget(_star);
        first->addWidget(_starBusy);
        first->addStretch(1);
        _profile = iconButton(QStringLiteral("profileButton"), _topBar);
        _companySettings = iconButton(QStringLiteral("companySettingsButton"), _topBar);
        _settings = iconButton(QStringLiteral("settingsButton"), _topBar);
        connect(_profile, &QToolButton::clicked, this, [this] { pushOnRouter(QStringLiteral("/profile/account")); });
        connect(_companySettings, &QToolButton::clicked, this,
                [this] { pushOnRouter(QStringLiteral("/companySettings/company")); });
        connect(_settings, &QToolButton::clicked, this, [this] { pushOnRouter(QStringLiteral("/settings/appearance")); });
        first->addWidget(_profile);
        first->addWidget(_companySettings);
        first->addWidget(_settings);
        bar->addLayout(first);

        auto *divider = new QFrame(_topBar);
        divider->setFrameShape(QFrame::HLine);
        bar->addWidget(divider);

        auto *second = new QHBoxLayout;
        auto *scroll = new QScrollArea(_topBar);
        scroll->setObjectName(QStringLiteral("moduleButtonRow"));
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the row widen to fill the scroll area, so that the trailing stretch keeps the
        // buttons to the left; when they need more room than there is, the horizontal scroll bar
        // appears.
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        auto *row = new QWidget(scroll);
        row->setObjectName(QStringLiteral("moduleButtons"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        for (const ShellEntry &module : std::as_const(_modules)) {
            // Copied because the click handler outlives the loop's reference to the entry.
            const QString id = module.moduleId;
            auto *button = new QToolButton(row);
            button->setObjectName(QStringLiteral("moduleButton:") + id);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setIconSize(QSize(18, 18));
            button->setFixedHeight(kRowButtonHeight);
            // The style sheet picks out the current module through this property. It is set before
            // applyTheme installs the sheet; a change made later would not show until the button's
            // style is polished again.
            button->setProperty("active", _moduleId == id);
            connect(button, &QToolButton::clicked, this, [this, id] { openModule(id); });
            rowLayout->addWidget(button);
            _moduleButtons.append(button);
        }
        rowLayout->addStretch(1);
        scroll->setWidget(row);
        // Room for the 30 pixel buttons and 14 more for the scroll bar below them, fixed so that
        // the bar keeps its height whether or not the scroll bar shows.
        scroll->setFixedHeight(44);
        second->addWidget(scroll, 1);
        _share = new QToolButton(_topBar);
        _share->setObjectName(QStringLiteral("shareButton"));
        _share->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        _share->setPopupMode(QToolButton::InstantPopup);
        _share->setFixedHeight(kRowButtonHeight);
        // The share button is the parent because setMenu does not take ownership. The actions
        // start without text, which applyTexts fills in.
        auto *menu = new QMenu(_share);
        menu->setObjectName(QStringLiteral("shareMenu"));
        _copyAction = menu->addAction(QString());
        _copyAction->setObjectName(QStringLiteral("shareCopyUrl"));
        _shareAction = menu->addAction(QString());
        _shareAction->setObjectName(QStringLiteral("shareToChat"));
        connect(_copyAction, &QAction::triggered, this, &ShellBody::copyShareUrl);
        connect(_shareAction, &QAction::triggered, this, [this] {
            fireAndForget(shareToChat(), _context.log(), QStringLiteral("Share to chat"));
        });
        _share->setMenu(menu);
        second->addWidget(_share);
        bar->addLayout(second);
        layout->addWidget(_topBar);
        auto *below = new QFrame(this);
        below->setFrameShape(QFrame::HLine);
        layout->addWidget(below);
    }

    void applyTexts()
    {
        const AppLocalizations &texts = _context.localizations();
        _backControl->setToolTip(texts.shellBack());
        _backArrow->setToolTip(texts.shellBack());
        _star->setToolTip(texts.shellSetDefaultCompany());
        _profile->setToolTip(texts.shellProfile());
        _companySettings->setToolTip(texts.shellCompanySettings());
        _settings->setToolTip(texts.shellSettings());
        _share->setText(texts.shellShare());
        _share->setToolTip(texts.shellShare());
        // Areas not built yet say so in the user's language.
        if (_child) {
            // findChildren looks only at descendants, so a page that is itself a placeholder has
            // to be added separately.
            QList<PlaceholderPanel *> panels = _child->findChildren<PlaceholderPanel *>();
            if (auto *own = qobject_cast<PlaceholderPanel *>(_child))
                panels.prepend(own);
            for (PlaceholderPanel *panel : std::as_const(panels))
                panel->setNotice(texts.shellAreaNotAvailable());
        }
        _copyAction->setText(texts.shellCopyUrl());
        _shareAction->setText(texts.shellShare());
    }

    void applyTheme()
    {
        const ThemeColors c = themeColorsOf(this);
        const auto css = [](const QColor &color) { return color.name(QColor::HexArgb); };
        // The first arg call fills markers 1 to 6 in one pass and the second fills 7 with the row
        // buttons' radius, 30 / 2 = 15. That rule has to override the general 18 pixels, which
        // exceeds half of a 30 pixel button and would leave it without rounding. Colours are
        // written with their alpha, so translucent theme colours survive.
        _topBar->setStyleSheet(
            QStringLiteral("#shellTopBar { background: %1; }"
                           "QToolButton { color: %2; border: none; border-radius: 18px; padding: 4px 8px; }"
                           "QToolButton:hover { background: %3; }"
                           "QLabel#shellProductName { color: %2; font-weight: 700; font-size: 16px; }"
                           "QToolButton#companySelectorButton { border: 1px solid %4; border-radius: 8px; text-align: left; }"
                           "QLabel#companySelectorText { color: %2; padding: 0 8px; }"
                           "QToolButton[active=\"true\"] { background: %5; border: 1px solid %6; font-weight: 700; }"
                           "QToolButton#shareButton { border: 1px solid %4; }"
                           "QToolButton#shareButton, #moduleButtons QToolButton { border-radius: %7px; }"
                           "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }")
                .arg(css(c.surfaceContainerLow), css(c.onSurface), css(c.surfaceContainerHighest), css(c.outlineVariant),
                     css(c.primaryContainer), css(c.primary))
                .arg(kRowButtonHeight / 2));
        _backControl->setIcon(lineIcon(LineIcon::arrowBack, c.onSurface));
        _backArrow->setIcon(lineIcon(LineIcon::arrowBack, c.onSurface));
        _star->setIcon(lineIcon(LineIcon::starOutline, c.primary));
        _profile->setIcon(lineIcon(LineIcon::accountCircle, c.onSurface));
        _companySettings->setIcon(lineIcon(LineIcon::apartment, c.onSurface));
        _settings->setIcon(lineIcon(LineIcon::settings, c.onSurface));
        _share->setIcon(lineIcon(LineIcon::share, c.onSurface));
        for (int i = 0; i < _moduleButtons.size(); ++i)
            _moduleButtons[i]->setIcon(lineIcon(_modules[i].icon, c.onSurface));
        const QIcon logo = fileLogo();
        _productMark->setLogo(logo.isNull() ? drawnLogo(c) : logo);
    }

    // The company can be changed only on the home page itself; module pages and shells around
    // router pages show it read-only.
    bool selectorEditable() const { return _isHome && !_moduleId; }

    // Recomputes everything that depends on the view model, the navigator or the router, and sets
    // each control outright, so it can run any number of times in any state. Code that changes one
    // of these sources without a view model signal has to call it itself.
    void sync()
    {
        const std::optional<Company> selected = _viewModel.selectedCompany();
        _selector->setState(selectorEditable(), _viewModel.companies(), selected);
        Navigator *navigator = navigatorOf(this);
        const bool navigatorCanPop = navigator && navigator->canPop();
        // The star is offered only where nothing can be popped, no module is open and the selected
        // company is not already the default. While the default is being saved the spinner takes
        // its place, so the two are never visible together.
        const bool starShown = !navigatorCanPop && !_moduleId && selected && selected->isDefault != true;
        _star->setVisible(starShown && !_viewModel.isSettingDefault());
        _starBusy->setVisible(starShown && _viewModel.isSettingDefault());
        _companySettings->setVisible(selected && _viewModel.canEditSelectedCompany());
        const std::optional<User> &labelUser = _viewModel.user() ? _viewModel.user() : _user;
        for (int i = 0; i < _moduleButtons.size(); ++i) {
            const ShellEntry &module = _modules[i];
            // A tool button treats an ampersand as the mark of a shortcut key, so a label such as
            // R&D would lose it; hence the detour through withoutMnemonic.
            _moduleButtons[i]->setText(withoutMnemonic(
                shell::moduleLabel(module.moduleId, _context.moduleText(module.labelKey), labelUser, selected)));
        }
        const QWidget *page = navigator ? pageOf(navigator, const_cast<ShellBody *>(this)) : nullptr;
        // Index 0 is the bottom page, which has nothing beneath it, so the control shows from
        // index 1 upwards. A body outside any navigator has no page and hides it too.
        _backControl->setVisible(navigator && page && navigator->indexOf(const_cast<QWidget *>(page)) > 0);
        _backArrow->setVisible(routerCanPop() || routerPath() != QLatin1String("/"));
        showPendingSnack();
    }

    void showPendingSnack()
    {
        const std::optional<SnackEvent> &snack = _viewModel.snack();
        if (!snack || snack->id == _lastSnackId)
            return;
        // Recorded before the timer fires, not after: if sync runs twice with message 7 pending,
        // the first run stores 7 and schedules it, and the second returns above.
        _lastSnackId = snack->id;
        QPointer<ShellBody> self(this);
        const QString message = snack->message;
        // Shown from the event loop because sync can run in the constructor or inside a change
        // signal, where the body may not be on screen yet and consuming the message would alter
        // the view model midway. The text is copied, as the view model's message may have changed
        // by then.
        QTimer::singleShot(0, this, [self, message] {
            if (!self)
                return;
            showSnack(self, message);
            self->_viewModel.consumeSnack();
        });
    }

    AppRouter *router() const { return _context.router(); }
    bool routerCanPop() const
    {
        const AppRouter *appRouter = router();
        return appRouter && appRouter->canPop();
    }
    // Without a router, or with an empty path, the answer is the home path, so callers need only
    // compare with that one value.
    QString routerPath() const
    {
        const AppRouter *appRouter = router();
        const QString path = appRouter ? const_cast<AppRouter *>(appRouter)->router().state().path : QString();
        return path.isEmpty() ? QStringLiteral("/") : path;
    }

    /// A location the router refuses leaves the page as it is; the log keeps the reason.
    void logNavigationFailure(const std::exception &error) const
    {
        _context.log().warn(QStringLiteral("Shell navigation failed: ") + QString::fromUtf8(error.what()));
    }

    void pushOnRouter(const QString &location)
    {
        if (AppRouter *appRouter = router()) {
            // The router reports a refused location by throwing. The exception is caught here
            // because it must not escape into Qt's signal handling.
            try {
                appRouter->push(location);
            } catch (const std::exception &error) {
                logNavigationFailure(error);
            }
        }
    }

    void backArrowPressed()
    {
        AppRouter *appRouter = router();
        if (!appRouter || !appRouter->canPop()) {
            goHome();
            return;
        }
        // Later: the pressed button lies on the page that the pop removes.
        QPointer<AppRouter> guard(appRouter);
        QTimer::singleShot(0, appRouter, [guard] {
            if (guard && guard->canPop())
                guard->pop();
        });
    }

    // Works on both levels: first the navigator drops the pages above its first, then the router
    // goes to the home path if it is elsewhere. The second step waits for the event loop, since it
    // may remove the page whose button is still handling its click, and it is dropped if this body
    // is gone by then.
    void goHome()
    {
        if (Navigator *navigator = navigatorOf(this); navigator && navigator->canPop())
            navigator->popUntilFirst();
        QPointer<ShellBody> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            AppRouter *appRouter = self->router();
            if (!appRouter || self->routerPath() == QLatin1String("/"))
                return;
            try {
                appRouter->go(QStringLiteral("/"));
            } catch (const std::exception &error) {
                self->logNavigationFailure(error);
            }
        });
    }

    void starPressed()
    {
        if (const std::optional<Company> selected = _viewModel.selectedCompany())
            fireAndForget(_viewModel.setDefaultCompany(*selected), _context.log(),
                          QStringLiteral("Set default company"));
    }

    void openModule(const QString &moduleId)
    {
        const ShellEntry *module = _context.moduleRegistry().shellEntry(moduleId);
        // Unknown modules and entries without an open function are ignored. Pressing the button of
        // the module already shown does nothing if its entry says so; otherwise the module is
        // opened afresh in place of the old page.
        if (!module || !module->open)
            return;
        if (_moduleId == moduleId && module->whenShown == ShellEntry::WhenShown::Nothing)
            return;
        ModulePage opened = module->open(_context);
        QWidget *body = opened.body;
        AppShell::LeaveCheck leaveCheck = std::move(opened.leaveCheck);
        // The new shell takes companies and selection from the view model, not from this body's
        // constructor copies, so a company picked here carries over to the module page.
        auto *page = new AppShell(_context, body, _user, _viewModel.companies(), _viewModel.selectedCompany(), false,
                                  moduleId, std::move(leaveCheck));
        Navigator *navigator = navigatorOf(this);
        if (!navigator) {
            // A router page (the activity page) has no navigator of its own: open from home.
            goHomeAndPush(page);
            return;
        }
        // Modules do not pile up: from home the page is pushed, from another module it takes that
        // one's place. Opening A and then B from home leaves home and B on the stack, so going
        // back from B does not lead through A.
        if (!_moduleId)
            navigator->push(page);
        else
            navigator->replaceTop(page);
    }

    void goHomeAndPush(QWidget *page)
    {
        AppRouter *appRouter = router();
        try {
            if (appRouter)
                appRouter->go(QStringLiteral("/"));
        } catch (const std::exception &error) {
            logNavigationFailure(error);
        }
        Navigator *navigator = appRouter ? appRouter->appNavigator() : nullptr;
        if (!navigator) {
            // The page has no parent yet, so without a navigator to take it over it must be
            // deleted here or it would leak.
            delete page;
            return;
        }
        // Pages left above the first are dropped before the push, so the module ends up directly
        // above the bottom page. This also happens when the router refused the location, since
        // that failure is only logged.
        navigator->popUntilFirst();
        navigator->push(page);
    }

    QCoro::Task<> requestBack()
    {
        // The question can stay open for long, and the body may be destroyed meanwhile. self
        // notices this, so it has to be tested after the await before any member is touched.
        Mounted self(this);
        bool mayLeave = true;
        if (_leaveCheck) {
            // The check is copied into the coroutine, so the function and whatever it captured
            // stay alive while its answer is awaited, even if the body and its own copy are gone.
            AppShell::LeaveCheck check = _leaveCheck;
            auto asking = check();
            mayLeave = co_await asking;
        }
        if (!mayLeave || !self)
            co_return;
        Navigator *navigator = navigatorOf(this);
        if (!navigator)
            co_return;
        // Replaces the whole stack with a new home page instead of popping. The selected company
        // is read from the session at this moment, so a change made since this page was built is
        // kept.
        navigator->pushAndRemoveAll(new HomeDesktop(_context, _user, _companies, _context.session().selectedCompany()));
    }

    void runBack() { fireAndForget(requestBack(), _context.log(), QStringLiteral("Back request")); }

    QUrl effectiveShareUri() const
    {
        // A module page can publish its own address through the view model, and that wins while a
        // module is open. Otherwise the router's current location is shared, or the home path
        // without a router.
        if (_moduleId && _viewModel.shareUri())
            return *_viewModel.shareUri();
        AppRouter *appRouter = router();
        return QUrl(appRouter ? appRouter->router().location() : QStringLiteral("/"));
    }

    QUrl shareUrl() const { return shell::buildShareUrl(shell::shareBaseUri(), effectiveShareUri()); }

    void copyShareUrl()
    {
        // Every engine registers a clipboard; without one there is nowhere to copy to.
        auto *clipboard = enginePlugin<engine::Clipboard>(_context);
        if (!clipboard)
            return;
        // Fully encoded, so that the copied link survives being pasted as plain text; a space, for
        // instance, is written as %20.
        clipboard->setText(shareUrl().toString(QUrl::FullyEncoded));
        showSnack(this, _context.localizations().shellUrlCopied());
    }

    QCoro::Task<> shareToChat()
    {
        Mounted self(this);
        // The dialog receives both forms of the address, the full link and the in-app one, as they
        // are when it opens; later navigation does not change what is shared.
        auto dialog = showShareToChatDialog(_context, this, shareUrl(), effectiveShareUri(), _user, _context.session().selectedCompany());
        co_await dialog;
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // Needed on each show because being placed in a navigator, or having pages pushed and
        // popped around this one, does not by itself trigger a sync, yet the back controls and the
        // star depend on it.
        sync();
        // A "remember me" that could not keep the token is told where the user now is.
        if (_context.settings().takeRememberFailure())
            showSnack(this, _context.localizations().shellRememberMeFailed());
    }
};

AppShell::AppShell(EngineContext &context, QWidget *child, std::optional<User> user, QList<Company> companies,
                   std::optional<Company> selectedCompany, bool isHome, std::optional<QString> moduleId,
                   LeaveCheck leaveCheck, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AppShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The scope comes first: it supplies the view model that the body refers to, and it needs the
    // company list before that is moved into the body below. The body is created without a parent
    // and then handed to the scope.
    auto *scope = new AppShellScope(context, companies, selectedCompany, this);
    layout->addWidget(scope);
    _body = new ShellBody(context, scope->viewModel(), child, std::move(user), std::move(companies), isHome,
                          std::move(moduleId), std::move(leaveCheck), nullptr);
    scope->setBody(_body);
}

AppShell::~AppShell() = default;

// Wraps a page that the router shows itself. It takes the session's values as they are now, with
// an empty list when no companies are loaded, and is not marked as home, so its company selector
// is read-only.
AppShell *AppShell::aroundRouterPage(EngineContext &context, QWidget *body, std::optional<QString> moduleId)
{
    const SessionState &session = context.session();
    return new AppShell(context, body, session.user(), session.companies().value_or(QList<Company>{}),
                        session.selectedCompany(), false, std::move(moduleId));
}

AppShellViewModel &AppShell::viewModel() const { return _body->_viewModel; }
const std::optional<QString> &AppShell::moduleId() const { return _body->_moduleId; }
bool AppShell::isHome() const { return _body->_isHome; }
QWidget *AppShell::child() const { return _body->_child; }
void AppShell::openModule(const QString &moduleId) { _body->openModule(moduleId); }
// The task belongs to the body's coroutine; a caller awaiting it resumes when the question is
// answered and any navigation has been started.
QCoro::Task<> AppShell::requestBack() { return _body->requestBack(); }
void AppShell::goHome() { _body->goHome(); }
QUrl AppShell::shareUrl() const { return _body->shareUrl(); }
QUrl AppShell::effectiveShareUri() const { return _body->effectiveShareUri(); }
void AppShell::copyShareUrl() { _body->copyShareUrl(); }
QCoro::Task<> AppShell::shareToChat() { return _body->shareToChat(); }

} // namespace palvero

#include "app_shell.moc"
