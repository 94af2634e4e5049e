/*
 * Names the launcher and lets mouse events pass through to whatever lies under it.
 */
#include "views/desktop/shared/global_chat_launcher.h"

namespace palvero {

GlobalChatLauncher::GlobalChatLauncher(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GlobalChatLauncher"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace palvero
