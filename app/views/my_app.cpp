#include "views/my_app.h"

#include "views/common/application_theme.h"

#include "routes/app_router.h"
#include "global/app_theme.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "routes/app_route_factory.h"
#include "toolkit/navigator.h"
#include "views/desktop/company_settings/company_settings_scope.h"
#include "views/desktop/company_settings/desktop_company_settings_screen.h"
#include "views/desktop/login/desktop_login_scope.h"
#include "views/desktop/login/desktop_login_screen.h"
#include "views/desktop/profile/desktop_profile_screen.h"
#include "views/desktop/profile/profile_scope.h"
#include "views/desktop/settings/desktop_settings_scope.h"
#include "views/desktop/settings/desktop_settings_screen.h"
#include "views/desktop/shared/global_chat_launcher.h"
#include "views/open_day_relay.h"
#include "views/desktop/timetracking/timetracking_route_screen.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

MyApp::MyApp(EngineContext &context, StartupFlags startupFlags, QWidget *parent,
             std::chrono::milliseconds relayTick)
    : QWidget(parent), _context(context), _startupFlags(startupFlags)
{
    setObjectName(QStringLiteral("MyApp"));
    setWindowTitle(QStringLiteral("Palvero Hub"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QStackedWidget *pages = getOrCreateRouter().router().view();
    pages->setParent(this);
    layout->addWidget(pages);
    // The launcher floats above every page; it is no route of its own.
    _launcher = new GlobalChatLauncher(this);
    _launcher->raise();
    _relay = new OpenDayRelay(
        context,
        [this](const QString &location) { getOrCreateRouter().go(location); },
        relayTick, this);
    connect(&context.theme(), &ChangeNotifier::changed, this, &MyApp::applyThemeAndLanguage);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &MyApp::applyThemeAndLanguage);
    applyThemeAndLanguage();
    getOrCreateRouter().router().start();
}

MyApp::~MyApp() = default;

AppRouter &MyApp::getOrCreateRouter()
{
    if (_router)
        return *_router;
    AppRouter::Pages pages;
    pages.login = [this] { return buildLoginScreen(); };
    pages.profile = [](const QString &category) {
        return new ProfileScope(new DesktopProfileScreen(category));
    };
    pages.settings = [](const QString &category) {
        return new DesktopSettingsScope(new DesktopSettingsScreen(category));
    };
    pages.companySettings = [this](const QString &category, QWidget *reuse) {
        return buildCompanySettingsPage(category, reuse);
    };
    pages.timetracking = [](const QString &category, const std::optional<QString> &sub) {
        return new TimetrackingRouteScreen(category, sub);
    };
    pages.authedApp = [this] { return buildAuthedAppNavigator(); };
    _router = new AppRouter(_context, std::move(pages), this);

    if (_context.session().user()) {
        if (const auto pending = takePendingAppRoute(_context)) {
            QPointer<AppRouter> router(_router);
            QTimer::singleShot(0, this, [router, location = *pending] {
                try {
                    if (router)
                        router->go(location);
                } catch (...) {
                }
            });
        }
    }
    return *_router;
}

QWidget *MyApp::buildLoginScreen()
{
    return new DesktopLoginScope(_context, _startupFlags);
}

QWidget *MyApp::buildAuthedAppNavigator()
{
    auto *navigator = new Navigator(
        [this](const RouteSettings &settings) { return AppRouteFactory::onGenerateRoute(_context, settings); });
    navigator->setObjectName(QStringLiteral("appNavigator"));
    getOrCreateRouter().setAppNavigator(navigator);
    return navigator;
}

QWidget *MyApp::buildCompanySettingsPage(const QString &category, QWidget *reuse)
{
    const std::optional<mervane_shared::Company> company = _context.session().selectedCompany();
    const QString companyId = company ? company->companyId.value_or(QString()).trimmed() : QString();
    if (companyId.isEmpty()) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("companySettingsNoCompany"));
        auto *layout = new QVBoxLayout(page);
        auto *label = new QLabel(QStringLiteral("Keine Firma ausgewählt."), page);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        return page;
    }
    if (!mayOpenCompanySettings(_context.session(), companyId))
        return companySettingsRefusedPage();
    auto *scope = reuse ? qobject_cast<CompanySettingsScope *>(reuse) : nullptr;
    if (scope && scope->companyId() == companyId && scope->companyRole() == company->companyRole) {
        if (auto *screen = scope->findChild<DesktopCompanySettingsScreen *>())
            screen->setCategory(category);
        return scope;
    }
    return new CompanySettingsScope(companyId, company->companyRole,
                                    new DesktopCompanySettingsScreen(company->companyRole, category));
}

void MyApp::applyThemeAndLanguage()
{
    // Theme and language are process-wide in Qt; only the main engine's root installs them.
    AppTheme &theme = _context.theme();
    if (!theme.isInstalledOnApplication())
        installThemeOnApplication(theme);
    setLocale(_context.localizationScope().locale());
}

void MyApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_firstFrameSeen)
        return;
    _firstFrameSeen = true;
    if (!_startupFlags.startHiddenToTray)
        return;
    QPointer<MyApp> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->window()->hide();
    });
}

void MyApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    constexpr int kMargin = 16;
    const QSize size = _launcher->sizeHint();
    _launcher->setGeometry(width() - size.width() - kMargin, height() - size.height() - kMargin,
                           size.width(), size.height());
    _launcher->raise();
}

} // namespace palvero
