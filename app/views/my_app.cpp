#include "views/my_app.h"

#include "views/common/application_theme.h"

#include "global/app_theme.h"
#include "global/engine_context.h"
#include "global/module_registry.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "routes/app_route_factory.h"
#include "routes/app_router.h"
#include "toolkit/after_first_paint.h"
#include "toolkit/navigator.h"
#include "toolkit/theme_fade.h"
#include "utils/session_log.h"
#include "views/desktop/login/desktop_login_scope.h"
#include "views/open_day_relay.h"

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
    // Before any child exists: installing the application's style sheet polishes every widget
    // there is again.
    installThemeIfNeeded();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QStackedWidget *pages = getOrCreateRouter().router().view();
    pages->setParent(this);
    layout->addWidget(pages);
    // Overlays float above every page; they are no routes of their own. None of them shows on
    // the login page, which is all the first frame holds: they are made once it is on screen.
    runAfterFirstPaintOnScreen(this, [this] { buildOverlays(); });
    _relay = new OpenDayRelay(
        context,
        [this](const QString &location) { getOrCreateRouter().go(location); },
        relayTick, this);
    connect(&context.theme(), &AppTheme::aboutToSwitch, this, &MyApp::fadeFromCurrentLook);
    connect(&context.theme(), &ChangeNotifier::changed, this, &MyApp::applyThemeAndLanguage);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &MyApp::applyThemeAndLanguage);
    if (!context.localizationScope().installToolkitTranslations())
        context.log().warn(QStringLiteral("Qt's own translations were not found; its dialogs stay in English"));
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
    pages.authedApp = [this] { return buildAuthedAppNavigator(); };
    _router = new AppRouter(_context, std::move(pages), this);

    if (_context.session().user()) {
        if (const auto pending = takePendingAppRoute(_context)) {
            QPointer<AppRouter> router(_router);
            SessionLog &log = _context.log();
            QTimer::singleShot(0, this, [router, &log, location = *pending] {
                try {
                    if (router)
                        router->go(location);
                } catch (const std::exception &error) {
                    log.warn(QStringLiteral("Opening the pending route failed: ") + QString::fromUtf8(error.what()));
                }
            });
        }
    }
    return *_router;
}

QWidget *MyApp::buildLoginScreen()
{
    // Built in its place in the page stack, so that it is polished once, not again when moved there.
    return new DesktopLoginScope(_context, _startupFlags, getOrCreateRouter().router().view());
}

QWidget *MyApp::buildAuthedAppNavigator()
{
    auto *navigator = new Navigator(
        [this](const RouteSettings &settings) { return AppRouteFactory::onGenerateRoute(_context, settings); });
    navigator->setObjectName(QStringLiteral("appNavigator"));
    getOrCreateRouter().setAppNavigator(navigator);
    return navigator;
}

void MyApp::installThemeIfNeeded()
{
    // Theme and language are process-wide in Qt; only the main engine's root installs them.
    AppTheme &theme = _context.theme();
    if (!theme.isInstalledOnApplication())
        installThemeOnApplication(theme);
}

void MyApp::applyThemeAndLanguage()
{
    installThemeIfNeeded();
    applyLanguageToWindow();
}

void MyApp::applyLanguageToWindow()
{
    const QLocale &locale = _context.localizationScope().locale();
    // Windows made from now on and the date patterns of screens follow the process default.
    QLocale::setDefault(locale);
    setLocale(locale);
    // The window around the application was made before, with the locale of the system, and
    // the dialogs, pickers and messages laid over it take theirs from it.
    if (QWidget *top = window(); top != this)
        top->setLocale(locale);
}

// Style sheets cannot blend two themes, so the old look is laid over the restyled window as a
// picture that fades out linearly.
void MyApp::fadeFromCurrentLook()
{
    palvero::fadeFromCurrentLook(this, kThemeFade);
}

void MyApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_firstFrameSeen)
        return;
    _firstFrameSeen = true;
    // The root may have been put into its window only after the application was made.
    applyLanguageToWindow();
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
    placeOverlays();
}

void MyApp::buildOverlays()
{
    for (const RootOverlay &overlay : _context.moduleRegistry().rootOverlays()) {
        if (QWidget *widget = overlay.build ? overlay.build(_context, this) : nullptr) {
            widget->setProperty("fillsWindow", overlay.fillsWindow);
            // Made in a parent that is on screen already: shown as it would have been with the
            // parent, unless it hid itself.
            if (!widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
                widget->show();
            _overlays.append(widget);
        }
    }
    placeOverlays();
}

void MyApp::placeOverlays()
{
    constexpr int kMargin = 16;
    for (QWidget *overlay : std::as_const(_overlays)) {
        if (overlay->property("fillsWindow").toBool()) {
            overlay->setGeometry(rect());
            overlay->raise();
            continue;
        }
        const QSize size = overlay->sizeHint();
        overlay->setGeometry(width() - size.width() - kMargin, height() - size.height() - kMargin, size.width(),
                             size.height());
        overlay->raise();
    }
}

} // namespace palvero
