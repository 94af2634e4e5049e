/*
 * Builds a labelled toggle whose state is read from the settings rather than from the click
 * itself. A click passes the wanted state to the coordinator as a task nobody awaits here; once
 * the isProd setting notifies a change, `sync()` rewrites label, toggle and tooltip. A language
 * change takes the same path, so the widget needs no copy of the environment or its texts.
 */
#include "views/desktop/login/environment_switch.h"

#include "global/app_settings.h"
#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/login_localizations.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/login/desktop_login_coordinator_view_model.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace palvero {

namespace {

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == u"https" ? 443 : url.scheme() == u"http" ? 80 : -1);
}

} // namespace

EnvironmentSwitch::EnvironmentSwitch(EngineContext &context, DesktopLoginCoordinatorViewModel &coordinator,
                                     QWidget *parent)
    : QFrame(parent), _context(context), _coordinator(coordinator), _label(new QLabel(this)),
      _switch(new ToggleSwitch(this))
{
    setObjectName(QStringLiteral("environmentSwitch"));
    setProperty("styleRole", QStringLiteral("loginPill"));
    _label->setObjectName(QStringLiteral("environmentSwitchLabel"));
    _switch->setObjectName(QStringLiteral("environmentSwitchToggle"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 8, 4);
    layout->setSpacing(8);
    layout->addWidget(_label);
    layout->addWidget(_switch);
    connect(&context.settings().isProdNotifier, &ChangeNotifier::changed, this, &EnvironmentSwitch::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &EnvironmentSwitch::sync);
    // `clicked` comes from a user's action and not from `setChecked()`, so `sync()` can set the
    // toggle without starting another switch.
    connect(_switch, &QAbstractButton::clicked, this, [this](bool on) {
        fireAndForget(_coordinator.switchEnvironment(on), _context.log(), QStringLiteral("Switching the environment"));
    });
    sync();
}

QString EnvironmentSwitch::endpointLine(const LoginLocalizations &texts, const BackendEndpoints &endpoints,
                                        bool isProd)
{
    const QUrl base = endpoints.api(isProd);
    return texts.environmentEndpoint(base.host(), portOf(base));
}

void EnvironmentSwitch::sync()
{
    const LoginLocalizations &texts = _context.localizations().login();
    const bool isProd = _context.settings().isProd();
    _label->setText(isProd ? texts.environmentProduction() : texts.environmentDevelopment());
    _switch->setChecked(isProd);
    setToolTip(texts.environmentTooltip(endpointLine(texts, _context.backendEndpoints(), isProd)));
}

} // namespace palvero
