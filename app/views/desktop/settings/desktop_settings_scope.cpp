#include "views/desktop/settings/desktop_settings_scope.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

DesktopSettingsScope::DesktopSettingsScope(QWidget * child, QWidget *parent)
    : QWidget(parent), _label(new QLabel(this))
{
    setObjectName(QStringLiteral("DesktopSettingsScope"));
    _label->setObjectName(QStringLiteral("DesktopSettingsScopeLabel"));
    _label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    if (child) {
        child->setParent(this);
        layout->addWidget(child, 1);
    }
    sync();
}

void DesktopSettingsScope::sync()
{
    const QString details = QString();
    _label->setText(details.isEmpty() ? QStringLiteral("DesktopSettingsScope") : QStringLiteral("DesktopSettingsScope ") + details);
}

} // namespace palvero
