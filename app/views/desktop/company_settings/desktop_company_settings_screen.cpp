/*
 * Lays out the company settings as an app bar, a category rail and a stack with one section per
 * category. On narrow windows a drawer over a scrim replaces the rail. Selecting a category sets
 * the index in the settings view model, whose change signal leads to sync(), which updates
 * buttons, stack, sections and busy overlay. The route can select a category too, and a click
 * writes its choice back to the route where there is one. Buttons, icons and stacked sections
 * share one position number, so their orders must agree.
 */
#include "views/desktop/company_settings/desktop_company_settings_screen.h"

#include "global/engine_context.h"
#include "l10n/localization_scope.h"
#include "routes/app_router.h"
#include "toolkit/line_icon.h"
#include "toolkit/input_barrier.h"
#include "toolkit/mnemonic_text.h"
#include "utils/session_log.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/company_settings/company_settings_categories.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "viewmodels/company_settings/company_organization_view_model.h"
#include "views/desktop/company_settings/company_section.h"
#include "views/desktop/company_settings/company_settings_widgets.h"
#include "views/desktop/company_settings/company_users_section.h"
#include "views/desktop/company_settings/reports_support_sections.h"
#include "views/desktop/company_settings/security_logs_section.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace categories = company_categories;

namespace {

// Indexed by category position in paintIcons(), so the order has to follow that of the categories.
const LineIcon kCategoryIcons[categories::kCount] = {LineIcon::apartment, LineIcon::group, LineIcon::shield,
                                                     LineIcon::assessment, LineIcon::supportAgent};

// Widths in pixels. The drawer value is an upper limit; the rail takes one of its two values
// depending on whether its texts are shown.
constexpr int kDrawerWidth = 280;
constexpr int kRailCompactWidth = 80;
constexpr int kRailExtendedWidth = 240;

// Used for the rail and the drawer alike, so both look and behave the same. The checked state
// marks the current category and is set by sync().
QToolButton *categoryButton(QWidget *parent, const QString &objectName)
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

} // namespace

/// The narrow layout's categories: a panel at the left over a scrim; a click beside it closes.
class DesktopCompanySettingsScreen::CategoryDrawer final : public InputBarrier {
public:
    // The title is created inside the panel, so the panel must be initialised first. Members are
    // initialised in the order of their declaration below, which therefore must not be swapped.
    explicit CategoryDrawer(DesktopCompanySettingsScreen *screen)
        : InputBarrier(screen), _panel(new QFrame(this)), _title(new QLabel(_panel))
    {
        setObjectName(QStringLiteral("companySettingsDrawer"));
        _panel->setObjectName(QStringLiteral("companySettingsDrawerPanel"));
        _panel->setAutoFillBackground(true);
        _panel->setBackgroundRole(QPalette::Base);
        _title->setObjectName(QStringLiteral("companySettingsDrawerTitle"));
        _title->setProperty("styleRole", QStringLiteral("titleLarge"));
        auto *layout = new QVBoxLayout(_panel);
        layout->setContentsMargins(12, 24, 12, 12);
        layout->setSpacing(4);
        layout->addWidget(_title);
        auto *line = new QFrame(_panel);
        line->setFrameShape(QFrame::HLine);
        layout->addWidget(line);
        for (int position = 0; position < categories::kCount; ++position) {
            QToolButton *entry = categoryButton(
                _panel, QStringLiteral("drawerEntry:") + categories::categoryForIndex(position));
            entry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            // The drawer is a child of the screen and goes with it, so the captured screen pointer
            // stays valid as long as the connection exists.
            connect(entry, &QToolButton::clicked, this, [screen, position] { screen->chooseCategory(position); });
            _entries.append(entry);
            layout->addWidget(entry);
        }
        layout->addStretch();
        // Starts closed; openDrawer() gives it its size and shows it.
        hide();
    }

    QLabel *title() const { return _title; }
    const QList<QToolButton *> &entries() const { return _entries; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        InputBarrier::resizeEvent(event);
        // The panel fills the height and takes 280 pixels, or the full width if there is less: at
        // 600 it is 280 wide, at 240 it is 240.
        _panel->setGeometry(0, 0, qMin(kDrawerWidth, width()), height());
    }
    // The scrim is black at alpha 82 of 255, about 32 percent, so the screen below shows through.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 82)); }
    void barrierPressed(const QPoint &pos) override
    {
        // The panel is a direct child at the origin, so its geometry and the press position use
        // the same coordinates.
        if (!_panel->geometry().contains(pos))
            hide();
    }

private:
    QFrame *_panel;
    QLabel *_title;
    QList<QToolButton *> _entries;
};

DesktopCompanySettingsScreen::DesktopCompanySettingsScreen(EngineContext &context, CompanySettingsViewModel &vm,
                                                           CompanyOrganizationViewModel &orgVm,
                                                           CompanyMembershipRequests &requests,
                                                           std::optional<mervane_shared::CompanyRole> companyRole,
                                                           QString category, QWidget *parent)
    : QWidget(parent), _context(context), _vm(vm), _orgVm(orgVm), _companyRole(companyRole), _category(std::move(category))
{
    setObjectName(QStringLiteral("DesktopCompanySettingsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _appBar = new QWidget(this);
    _appBar->setObjectName(QStringLiteral("companySettingsAppBar"));
    _appBar->setProperty("styleRole", QStringLiteral("appBar"));
    // A plain QWidget does not paint a background from a style sheet unless this attribute is set.
    _appBar->setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QHBoxLayout(_appBar);
    bar->setContentsMargins(12, 8, 12, 8);
    _drawerButton = new QToolButton(_appBar);
    _drawerButton->setObjectName(QStringLiteral("companySettingsDrawerButton"));
    _drawerButton->setAutoRaise(true);
    _title = new QLabel(_appBar);
    _title->setObjectName(QStringLiteral("companySettingsTitle"));
    _title->setProperty("styleRole", QStringLiteral("appBarTitle"));
    _closeButton = new QToolButton(_appBar);
    _closeButton->setObjectName(QStringLiteral("companySettingsCloseButton"));
    _closeButton->setAutoRaise(true);
    bar->addWidget(_drawerButton);
    bar->addWidget(_title, 1);
    bar->addWidget(_closeButton);
    layout->addWidget(_appBar);

    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("companySettingsBody"));
    auto *bodyLayout = new QHBoxLayout(_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    _rail = new QWidget(_body);
    _rail->setObjectName(QStringLiteral("companySettingsRail"));
    auto *railLayout = new QVBoxLayout(_rail);
    railLayout->setContentsMargins(8, 12, 8, 12);
    railLayout->setSpacing(4);
    // Rail buttons are appended in position order; the other methods use the position directly as
    // an index into the list.
    for (int position = 0; position < categories::kCount; ++position) {
        QToolButton *button =
            categoryButton(_rail, QStringLiteral("railDestination:") + categories::categoryForIndex(position));
        connect(button, &QToolButton::clicked, this, [this, position] { chooseCategory(position); });
        _railButtons.append(button);
        railLayout->addWidget(button);
    }
    railLayout->addStretch();
    auto *divider = new QFrame(_body);
    divider->setFrameShape(QFrame::VLine);
    _railDivider = divider;
    _sections = new QStackedWidget(_body);
    _sections->setObjectName(QStringLiteral("companySettingsSections"));
    _companySection = new CompanySection(context, vm, orgVm, companyRole, _sections);
    _usersSection = new CompanyUsersSection(context, vm, orgVm, requests, _sections);
    _securitySection = new SecurityLogsSection(context, vm, _sections);
    _reportsSection = new ReportsAnalyticsSection(context, _sections);
    _supportSection = new SupportExternalAccessSection(context, vm, _sections);
    // The order of the pages is the order of the categories: sync() passes the selected position
    // straight to the stack. A new category needs its section at the matching place here.
    for (QWidget *section : std::initializer_list<QWidget *>{_companySection, _usersSection, _securitySection,
                                                             _reportsSection, _supportSection})
        _sections->addWidget(section);
    bodyLayout->addWidget(_rail);
    bodyLayout->addWidget(_railDivider);
    bodyLayout->addWidget(_sections, 1);
    layout->addWidget(_body, 1);

    // The overlay covers the body only, so the app bar with its close button stays reachable while
    // a request runs.
    _busyOverlay = new company_widgets::ScrimOverlay(_body, QStringLiteral("companySettingsBusyOverlay"), 0, 36);
    // Child of the whole screen and not of the body, so it also covers the app bar. It must exist
    // before retranslate(), which fills in its texts.
    _drawer = new CategoryDrawer(this);

    connect(_drawerButton, &QToolButton::clicked, this, &DesktopCompanySettingsScreen::openDrawer);
    connect(_closeButton, &QToolButton::clicked, this, &DesktopCompanySettingsScreen::closeScreen);
    // Both view models lead to the same sync(). The users section relies on this, as it listens to
    // the session only.
    connect(&_vm, &ChangeNotifier::changed, this, &DesktopCompanySettingsScreen::sync);
    connect(&_orgVm, &ChangeNotifier::changed, this, &DesktopCompanySettingsScreen::sync);
    connect(&context.localizationScope(), &LocalizationScope::changed, this,
            &DesktopCompanySettingsScreen::retranslate);

    // Needs the widgets above to exist and ends in sync(), so the screen is complete before the
    // category from the route is applied.
    retranslate();
    applyCategoryFromRoute(_category);
}

DesktopCompanySettingsScreen::~DesktopCompanySettingsScreen() = default;

QString DesktopCompanySettingsScreen::label(int position)
{
    return _context.moduleText(QStringLiteral("companySettings.category.") + categories::categoryForIndex(position));
}

// Entry point for a route change while the screen is already open; the constructor handles the
// first category in the same way.
void DesktopCompanySettingsScreen::setCategory(const QString &category)
{
    _category = category;
    applyCategoryFromRoute(category);
}

void DesktopCompanySettingsScreen::applyCategoryFromRoute(const QString &category)
{
    // Case and surrounding spaces do not matter: " Users " is treated as "users". An empty
    // category, or the one applied last, leaves the selection as it is.
    const QString text = category.trimmed().toLower();
    if (text.isEmpty() || text == _lastAppliedCategory)
        return;
    _lastAppliedCategory = text;
    const int position = categories::indexForCategory(text);
    // After the frame, as a route change lands while the page is being built.
    QPointer<DesktopCompanySettingsScreen> self(this);
    // The call waits for the next turn of the event loop and is dropped if the screen is gone by
    // then. The index is compared at that time, so a route change caused by chooseCategory()
    // itself, with the index already set, does not set it again.
    QTimer::singleShot(0, this, [self, position] {
        if (self && self->_vm.selectedIndex() != position)
            self->_vm.setSelectedIndex(position);
    });
}

// Common handler of rail and drawer. The index is set first, so the category is shown whatever
// becomes of the navigation after it; hiding a drawer that is not open has no effect.
void DesktopCompanySettingsScreen::chooseCategory(int position)
{
    _vm.setSelectedIndex(position);
    _drawer->hide();
    AppRouter *router = _context.router();
    // Only the router's own page has a location to replace; the navigator's page has none.
    if (router && router->router().state().pattern == QLatin1String("/companySettings/:category")) {
        try {
            // Replaces the location instead of adding one, so going back leaves the settings and
            // does not step through the categories visited. An exception is only logged, because
            // the selected category is already in place.
            router->replace(QStringLiteral("/companySettings/") + categories::categoryForIndex(position));
        } catch (const std::exception &error) {
            _context.log().warn(QStringLiteral("Company settings navigation failed: ") + QString::fromUtf8(error.what()));
        }
    }
}

void DesktopCompanySettingsScreen::closeScreen()
{
    if (AppRouter *router = _context.router())
        router->popOrGoHomeLater();
}

void DesktopCompanySettingsScreen::openDrawer()
{
    // The drawer is in no layout, so it is sized to the screen before it is shown, then raised
    // above the other children, including the busy overlay's parent.
    _drawer->setGeometry(rect());
    _drawer->show();
    _drawer->raise();
}

// A pending settings request or an organization save is enough to cover the body.
bool DesktopCompanySettingsScreen::busy() const
{
    return _vm.isAwaitingResponse() || _orgVm.saving();
}

void DesktopCompanySettingsScreen::retranslate()
{
    _closeButton->setToolTip(_context.moduleText(QStringLiteral("companySettings.close")));
    _drawer->title()->setText(_context.moduleText(QStringLiteral("companySettings.title")));
    for (int position = 0; position < categories::kCount; ++position) {
        // Button text treats an ampersand as a shortcut marker and needs the converted label; the
        // tooltip gets the label unchanged.
        const QString text = withoutMnemonic(label(position));
        _railButtons[position]->setText(text);
        _railButtons[position]->setToolTip(label(position));
        _drawer->entries()[position]->setText(text);
    }
    _companySection->retranslate();
    _securitySection->retranslate();
    _reportsSection->retranslate();
    _supportSection->retranslate();
    _usersSection->retranslate();
    // Comes last because the app bar title is set in syncLayout(), which sync() calls.
    sync();
}

void DesktopCompanySettingsScreen::sync()
{
    // Keeps the index within the lists: with five categories, -1 becomes 0 and 7 becomes 4. The
    // button lists and the stack can then be used without further checks.
    const int selected = qBound(0, _vm.selectedIndex(), categories::kCount - 1);
    for (int position = 0; position < categories::kCount; ++position) {
        _railButtons[position]->setChecked(position == selected);
        _drawer->entries()[position]->setChecked(position == selected);
    }
    _sections->setCurrentIndex(selected);
    // Each section reads its own state again. The reports section was given no view model and is
    // not refreshed here.
    _companySection->sync();
    _securitySection->sync();
    _supportSection->sync();
    _usersSection->sync();
    _busyOverlay->setVisible(busy());
    // isVisible() is also false while the screen itself is not shown, so the overlay is raised
    // only when it can be seen.
    if (_busyOverlay->isVisible())
        _busyOverlay->raise();
    syncLayout();
}

// Chooses among three layouts by width: drawer button without a rail, a rail of 80 pixels with
// icons only, or a rail of 240 pixels with icons and texts. Called on resize as well as from
// sync(), so it must not depend on which of them came first.
void DesktopCompanySettingsScreen::syncLayout()
{
    const bool wide = width() >= kRailMinWidth;
    const bool extended = width() >= kExtendedRailMinWidth;
    _rail->setVisible(wide);
    _railDivider->setVisible(wide);
    _rail->setFixedWidth(extended ? kRailExtendedWidth : kRailCompactWidth);
    for (QToolButton *button : std::as_const(_railButtons))
        button->setToolButtonStyle(extended ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    _drawerButton->setVisible(!wide);
    // An open drawer is closed when the window grows wide enough for the rail, which then offers
    // the same categories.
    if (wide)
        _drawer->hide();
    // Without the rail nothing else on the page marks the current category, so the narrow title
    // names it instead of the settings as a whole.
    _title->setText(wide ? _context.moduleText(QStringLiteral("companySettings.title"))
                         : label(qBound(0, _vm.selectedIndex(), categories::kCount - 1)));
    paintIcons();
}

// Makes the icons anew from the current theme colours; one icon per category serves both the rail
// and the drawer.
void DesktopCompanySettingsScreen::paintIcons()
{
    const ThemeColors colors = themeColorsOf(this);
    for (int position = 0; position < categories::kCount; ++position) {
        const QIcon icon = lineIcon(kCategoryIcons[position], colors.onSurfaceVariant, 22);
        _railButtons[position]->setIcon(icon);
        _drawer->entries()[position]->setIcon(icon);
    }
    _drawerButton->setIcon(lineIcon(LineIcon::menu, colors.onSurface));
    _closeButton->setIcon(lineIcon(LineIcon::close, colors.onSurface));
}

void DesktopCompanySettingsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Being outside any layout, the drawer has to follow the screen size here, or an open one
    // would leave part of the screen uncovered.
    _drawer->setGeometry(rect());
    syncLayout();
}

void DesktopCompanySettingsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Existing icons keep the colours they were drawn with, so a new palette or style needs new
    // ones.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintIcons();
}

} // namespace palvero
