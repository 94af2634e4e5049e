#include "views/desktop/settings/desktop_settings_screen.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

DesktopSettingsScreen::DesktopSettingsScreen(QString category, QWidget *parent)
    : QWidget(parent), _label(new QLabel(this)), _category(std::move(category))
{
    setObjectName(QStringLiteral("DesktopSettingsScreen"));
    _label->setObjectName(QStringLiteral("DesktopSettingsScreenLabel"));
    _label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    sync();
}

void DesktopSettingsScreen::sync()
{
    const QString details = QStringLiteral("category=") + _category;
    _label->setText(details.isEmpty() ? QStringLiteral("DesktopSettingsScreen") : QStringLiteral("DesktopSettingsScreen ") + details);
}

} // namespace palvero
