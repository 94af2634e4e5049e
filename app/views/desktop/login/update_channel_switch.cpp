#include "views/desktop/login/update_channel_switch.h"

#include "global/app_settings.h"
#include "toolkit/toggle_switch.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace palvero {

UpdateChannelSwitch::UpdateChannelSwitch(AppSettings &settings, QWidget *parent)
    : QFrame(parent), _settings(settings), _label(new QLabel(this)), _switch(new ToggleSwitch(this))
{
    setObjectName(QStringLiteral("updateChannelSwitch"));
    setProperty("styleRole", QStringLiteral("loginPill"));
    setToolTip(QStringLiteral("On = BETA (main branch)\nOff = STABLE (release)"));
    _label->setObjectName(QStringLiteral("updateChannelSwitchLabel"));
    _switch->setObjectName(QStringLiteral("updateChannelSwitchToggle"));
    QFont bold = _label->font();
    bold.setBold(true);
    _label->setFont(bold);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 8, 4);
    layout->setSpacing(8);
    layout->addWidget(_label);
    layout->addWidget(_switch);
    connect(&settings.updateChannelNotifier, &ChangeNotifier::changed, this, &UpdateChannelSwitch::sync);
    connect(_switch, &QAbstractButton::clicked, this, [this](bool on) {
        _settings.saveUpdateChannel(on ? QStringLiteral("beta") : QStringLiteral("stable"));
    });
    sync();
}

void UpdateChannelSwitch::sync()
{
    const QString channel = _settings.updateChannel().trimmed();
    const bool beta = channel.toLower() == u"beta";
    _label->setText(beta ? QStringLiteral("BETA") : QStringLiteral("STABLE"));
    _switch->setChecked(beta);
}

} // namespace palvero
