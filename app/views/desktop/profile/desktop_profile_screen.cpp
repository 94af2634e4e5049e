#include "views/desktop/profile/desktop_profile_screen.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

DesktopProfileScreen::DesktopProfileScreen(QString category, QWidget *parent)
    : QWidget(parent), _label(new QLabel(this)), _category(std::move(category))
{
    setObjectName(QStringLiteral("DesktopProfileScreen"));
    _label->setObjectName(QStringLiteral("DesktopProfileScreenLabel"));
    _label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    sync();
}

void DesktopProfileScreen::sync()
{
    const QString details = QStringLiteral("category=") + _category;
    _label->setText(details.isEmpty() ? QStringLiteral("DesktopProfileScreen") : QStringLiteral("DesktopProfileScreen ") + details);
}

} // namespace palvero
