#include "views/desktop/login/environment_switch.h"

#include "global/app_settings.h"
#include "global/engine_context.h"
#include "toolkit/toggle_switch.h"
#include "websockets/ws_handler.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace palvero {

namespace {

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == u"https" ? 443 : url.scheme() == u"http" ? 80 : -1);
}

} // namespace

EnvironmentSwitch::EnvironmentSwitch(EngineContext &context, QWidget *parent)
    : QFrame(parent), _context(context), _label(new QLabel(this)), _switch(new ToggleSwitch(this))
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
    connect(_switch, &QAbstractButton::clicked, this, [this](bool on) { switchTo(on); });
    sync();
}

QString EnvironmentSwitch::endpointLine(bool isProd) const
{
    const QUrl base = _context.backendEndpoints().api(isProd);
    return QStringLiteral("API/WS → %1:%2").arg(base.host()).arg(portOf(base));
}

void EnvironmentSwitch::sync()
{
    const bool isProd = _context.settings().isProd();
    _label->setText(isProd ? QStringLiteral("PROD") : QStringLiteral("DEV"));
    _switch->setChecked(isProd);
    setToolTip(QStringLiteral("On = PROD\nOff = DEV\n") + endpointLine(isProd));
}

QCoro::Task<> EnvironmentSwitch::switchTo(bool isProd)
{
    // The context outlives the login page; nothing below touches this widget.
    EngineContext &context = _context;
    auto saving = context.settings().saveIsProd(isProd);
    co_await saving;
    context.ws().close();
    // A token of the old environment must not travel to the new one, least of all in clear
    // text to the development server's plain port.
    context.setSessionToken(std::nullopt);
}

} // namespace palvero
