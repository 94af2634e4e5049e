/*
 * Shows the saved release channel as a caption beside a toggle and writes the user's choice back
 * to the settings. The widget stores no channel of its own: a click starts a save, and sync()
 * redraws from the setting when the settings notifier or the localization scope reports a change.
 */
#include "views/desktop/login/update_channel_switch.h"

#include "global/app_settings.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/login_localizations.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace palvero {

UpdateChannelSwitch::UpdateChannelSwitch(AppSettings &settings, const LocalizationScope &texts, SessionLog &log,
                                         QWidget *parent)
    : QFrame(parent), _settings(settings), _texts(texts), _log(log), _label(new QLabel(this)),
      _switch(new ToggleSwitch(this))
{
    setObjectName(QStringLiteral("updateChannelSwitch"));
    setProperty("styleRole", QStringLiteral("loginPill"));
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
    connect(&texts, &ChangeNotifier::changed, this, &UpdateChannelSwitch::sync);
    // clicked comes from user action and not from setChecked(), so the setChecked() in sync()
    // cannot start another save.
    connect(_switch, &QAbstractButton::clicked, this, [this](bool on) {
        fireAndForget(_settings.saveUpdateChannel(on ? QStringLiteral("beta") : QStringLiteral("stable")), _log,
                      QStringLiteral("Saving the update channel"));
    });
    // Neither notifier has fired yet, so the first caption and toggle state are filled in here.
    sync();
}

void UpdateChannelSwitch::sync()
{
    const QString channel = _settings.updateChannel().trimmed();
    // Case and outer blanks do not matter: " Beta " counts as beta, while an empty or unknown
    // value shows as stable.
    const bool beta = channel.toLower() == u"beta";
    const LoginLocalizations &texts = _texts.localizations().login();
    _label->setText(beta ? texts.updateChannelBeta() : texts.updateChannelStable());
    setToolTip(texts.updateChannelTooltip());
    _switch->setChecked(beta);
}

} // namespace palvero
