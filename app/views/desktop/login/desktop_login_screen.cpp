#include "views/desktop/login/desktop_login_screen.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

DesktopLoginScreen::DesktopLoginScreen(QWidget *parent)
    : QWidget(parent), _label(new QLabel(this))
{
    setObjectName(QStringLiteral("DesktopLoginScreen"));
    _label->setObjectName(QStringLiteral("DesktopLoginScreenLabel"));
    _label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    sync();
}

void DesktopLoginScreen::sync()
{
    const QString details = QString();
    _label->setText(details.isEmpty() ? QStringLiteral("DesktopLoginScreen") : QStringLiteral("DesktopLoginScreen ") + details);
}

} // namespace palvero
