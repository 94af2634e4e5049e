#include "views/desktop/shared/global_chat_launcher.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

GlobalChatLauncher::GlobalChatLauncher(QWidget *parent)
    : QWidget(parent), _label(new QLabel(this))
{
    setObjectName(QStringLiteral("GlobalChatLauncher"));
    _label->setObjectName(QStringLiteral("GlobalChatLauncherLabel"));
    _label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    sync();
}

void GlobalChatLauncher::sync()
{
    const QString details = QString();
    _label->setText(details.isEmpty() ? QStringLiteral("GlobalChatLauncher") : QStringLiteral("GlobalChatLauncher ") + details);
}

} // namespace palvero
