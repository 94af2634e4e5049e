#include "views/desktop/login/desktop_login_scope.h"
#include "views/desktop/login/desktop_login_screen.h"
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

DesktopLoginScope::DesktopLoginScope(DesktopLoginScreen * screen, StartupFlags startupFlags, QWidget *parent)
    : QWidget(parent), _label(new QLabel(this)), _startupFlags(std::move(startupFlags))
{
    setObjectName(QStringLiteral("DesktopLoginScope"));
    _label->setObjectName(QStringLiteral("DesktopLoginScopeLabel"));
    _label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    if (screen) {
        screen->setParent(this);
        layout->addWidget(screen, 1);
    }
    sync();
}

void DesktopLoginScope::sync()
{
    const QString details = QStringLiteral("startHiddenToTray=") + (_startupFlags.startHiddenToTray ? QStringLiteral("true") : QStringLiteral("false"));
    _label->setText(details.isEmpty() ? QStringLiteral("DesktopLoginScope") : QStringLiteral("DesktopLoginScope ") + details);
}

} // namespace palvero
