/*
 * Builds the scrollable security page: a two-factor switch that stays off, a password policy panel
 * with a nested lockout panel, and a card for the last logins. The switches and rule chips write
 * their flags to CompanySettingsViewModel and then call sync(), which sets checks and visibility
 * from it, while the number fields are handed the view model's TextField objects directly. Labels,
 * buttons and placeholders are registered in _texts for retranslate(), which finishes with sync().
 * Saving shows a message computed from the view model.
 */
#include "views/desktop/company_settings/security_logs_section.h"

#include "global/engine_context.h"
#include "toolkit/flow_layout.h"
#include "toolkit/toast.h"
#include "toolkit/toggle_switch.h"
#include "viewmodels/company_settings/company_settings_forms.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "views/desktop/company_settings/company_settings_widgets.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

} // namespace

// Local lambdas create the repeated rows and register their texts. The shared switches are
// connected near the end, and retranslate() comes last because its sync() needs the panels,
// switches and chips to exist.
SecurityLogsSection::SecurityLogsSection(EngineContext &context, CompanySettingsViewModel &vm, QWidget *parent)
    : QScrollArea(parent), _context(context), _vm(vm)
{
    setObjectName(QStringLiteral("securityLogsSection"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    QLabel *heading = company_widgets::heading(content, QStringLiteral("securityHeading"));
    _texts.append({heading, "category.security"});
    layout->addWidget(heading);

    QVBoxLayout *card = nullptr;
    layout->addWidget(company_widgets::card(content, &card));
    QWidget *cardWidget = card->parentWidget();

    // Adds a titled switch to the given layout and returns it unconnected, leaving the behaviour
    // to the caller. Both widgets start as children of the card, but addLayout() reparents them to
    // the widget that owns the target layout; this is why the lockout row, added to the policy
    // layout, disappears together with _policyArea.
    const auto switchRow = [this, cardWidget](QVBoxLayout *into, const QString &name, const char *key) {
        auto *title = new QLabel(cardWidget);
        title->setProperty("styleRole", QStringLiteral("listTileTitle"));
        _texts.append({title, key});
        auto *toggle = new ToggleSwitch(cardWidget);
        toggle->setObjectName(name);
        auto *row = new QHBoxLayout;
        row->addWidget(title, 1);
        row->addWidget(toggle);
        into->addLayout(row);
        return toggle;
    };
    // No backend can enforce two-factor sign-in yet: a switch has no effect, it stays off.
    _twoFactor = switchRow(card, QStringLiteral("twoFactorSwitch"), "security.twoFactor");
    // The click has already switched it on when this runs, so it is set back. setChecked() does
    // not emit clicked, and the handler is therefore not entered again.
    connect(_twoFactor, &QAbstractButton::clicked, _twoFactor, [toggle = _twoFactor] { toggle->setChecked(false); });
    _policy = switchRow(card, QStringLiteral("passwordPolicySwitch"), "security.policy");

    _policyArea = new QWidget(cardWidget);
    _policyArea->setObjectName(QStringLiteral("passwordPolicyArea"));
    auto *policy = new QVBoxLayout(_policyArea);
    policy->setContentsMargins(0, 0, 0, 0);
    policy->setSpacing(12);
    policy->addWidget(divider(_policyArea));
    // The label's parent is taken from the layout, so the layout must already be installed on a
    // widget when this is called.
    const auto subheading = [this](QVBoxLayout *into, const char *key) {
        QLabel *label = company_widgets::subheading(into->parentWidget());
        _texts.append({label, key});
        into->addWidget(label);
    };
    // Creates a labelled number field tied to a TextField of the view model. hintKey may be null,
    // as for expiryWarnDays and the lockout fields; then no placeholder is registered.
    const auto numberTile = [this](QWidget *parent, const QString &name, TextField &field, const char *key,
                                   const char *hintKey) {
        auto *tile = new company_widgets::LabeledField(parent, name, field);
        _texts.append({tile->label(), key});
        if (hintKey)
            _texts.append({tile->edit(), hintKey});
        // This only advises input methods such as on-screen keyboards. It does not filter typed or
        // pasted text, so code that reads the field must expect more than digits.
        tile->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
        tile->edit()->setMaximumWidth(220);
        return tile;
    };
    const auto tileRow = [](QVBoxLayout *into, std::initializer_list<QWidget *> tiles) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        for (QWidget *tile : tiles)
            row->addWidget(tile);
        // The trailing stretch takes the spare width and keeps the tiles at the left, each at most
        // as wide as its field allows.
        row->addStretch();
        into->addLayout(row);
    };
    subheading(policy, "security.rules");
    tileRow(policy, {numberTile(_policyArea, QStringLiteral("minLength"), vm.minLengthCtrl, "security.minLength",
                                "security.minLengthHint"),
                     numberTile(_policyArea, QStringLiteral("preventReuseCount"), vm.preventReuseCountCtrl,
                                "security.reuse", "security.reuseHint")});
    auto *chipRow = new QWidget(_policyArea);
    chipRow->setObjectName(QStringLiteral("passwordRuleChips"));
    auto *chips = new FlowLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    // Each row ties an object name and a text key to a flag of the view model through a pointer to
    // member, so one handler serves all chips. A further rule needs a bool in the view model and a
    // row here.
    const std::tuple<const char *, const char *, bool CompanySettingsViewModel::*> chipRows[] = {
        {"requireUppercase", "security.uppercase", &CompanySettingsViewModel::requireUppercase},
        {"requireLowercase", "security.lowercase", &CompanySettingsViewModel::requireLowercase},
        {"requireNumber", "security.number", &CompanySettingsViewModel::requireNumber},
        {"requireSpecial", "security.special", &CompanySettingsViewModel::requireSpecial},
        {"disallowCommon", "security.common", &CompanySettingsViewModel::disallowCommon},
    };
    for (const auto &[name, key, flag] : chipRows) {
        auto *chip = new QPushButton(chipRow);
        chip->setObjectName(QString::fromLatin1(name));
        chip->setProperty("styleRole", QStringLiteral("chip"));
        // Being checkable makes clicked carry the new state, which the handler below stores.
        chip->setCheckable(true);
        // Inside a dialog push buttons are auto-default, and Enter could then toggle a chip.
        chip->setAutoDefault(false);
        _texts.append({chip, key});
        // The pair is kept so that sync() can set the chip from the same flag that its click
        // writes.
        _chips.append({chip, flag});
        chips->addWidget(chip);
        // The member pointer is copied into the lambda because the loop variable does not outlive
        // the loop. Clicking requireNumber while it is off passes true, sets _vm.requireNumber,
        // and sync() then confirms the check from the view model.
        connect(chip, &QPushButton::clicked, this, [this, flag = flag](bool on) {
            _vm.*flag = on;
            sync();
        });
    }
    policy->addWidget(chipRow);
    subheading(policy, "security.expiry");
    tileRow(policy, {numberTile(_policyArea, QStringLiteral("maxAgeDays"), vm.maxAgeDaysCtrl, "security.maxAge",
                                "security.maxAgeHint"),
                     numberTile(_policyArea, QStringLiteral("expiryWarnDays"), vm.expiryWarnDaysCtrl,
                                "security.warnDays", nullptr)});
    subheading(policy, "security.lockoutHeading");
    _lockout = switchRow(policy, QStringLiteral("lockoutSwitch"), "security.lockout");
    // A child of _policyArea, so hiding the policy panel hides the lockout fields too, whatever
    // the lockout flag says.
    _lockoutArea = new QWidget(_policyArea);
    _lockoutArea->setObjectName(QStringLiteral("lockoutArea"));
    auto *lockout = new QVBoxLayout(_lockoutArea);
    lockout->setContentsMargins(0, 0, 0, 0);
    tileRow(lockout, {numberTile(_lockoutArea, QStringLiteral("lockoutAttempts"), vm.lockoutAttemptsCtrl,
                                 "security.attempts", nullptr),
                      numberTile(_lockoutArea, QStringLiteral("lockoutDuration"), vm.lockoutDurationCtrl,
                                 "security.duration", nullptr),
                      numberTile(_lockoutArea, QStringLiteral("lockoutWindow"), vm.lockoutWindowCtrl,
                                 "security.window", nullptr)});
    policy->addWidget(_lockoutArea);
    QPushButton *save =
        company_widgets::filledButton(_policyArea, QStringLiteral("savePolicyButton"), LineIcon::save);
    _texts.append({save, "security.save"});
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(save);
    policy->addLayout(saveRow);
    card->addWidget(_policyArea);

    // No login history exists on the backend.
    QVBoxLayout *logins = nullptr;
    layout->addWidget(company_widgets::card(content, &logins));
    QLabel *loginsTitle = company_widgets::subheading(logins->parentWidget());
    _texts.append({loginsTitle, "security.lastLogins"});
    auto *loginsText = new QLabel(logins->parentWidget());
    loginsText->setObjectName(QStringLiteral("lastLoginsText"));
    _texts.append({loginsText, "security.noLogins"});
    logins->addWidget(loginsTitle);
    logins->addWidget(loginsText);
    layout->addStretch();
    // Called once the content is filled; the scroll area takes ownership of it and of the widgets
    // inside.
    setWidget(content);

    // Listens to clicked rather than toggled: sync() calls setChecked(), which can emit toggled
    // but not clicked, so refreshing the page does not feed back into the view model.
    connect(_policy, &QAbstractButton::clicked, this, [this](bool on) {
        _vm.passwordPolicyEnabled = on;
        sync();
    });
    connect(_lockout, &QAbstractButton::clicked, this, [this](bool on) {
        _vm.lockoutEnabled = on;
        sync();
    });
    connect(save, &QPushButton::clicked, this, &SecurityLogsSection::savePasswordPolicy);
    retranslate();
}

// Chooses the setter by widget type. For the minimum length tile, security.minLength goes to the
// label and security.minLengthHint becomes the placeholder of its line edit, leaving the entered
// number untouched. as_const keeps the loop from detaching the list.
void SecurityLogsSection::retranslate()
{
    for (const auto &[widget, key] : std::as_const(_texts)) {
        const QString text = company_widgets::text(_context, key);
        if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setText(text);
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->setPlaceholderText(text);
    }
    sync();
}

// Brings checks and visibility in line with the view model and changes nothing in it, so repeated
// calls are harmless.
void SecurityLogsSection::sync()
{
    _twoFactor->setChecked(false);
    _policy->setChecked(_vm.passwordPolicyEnabled);
    _policyArea->setVisible(_vm.passwordPolicyEnabled);
    for (const auto &[chip, flag] : std::as_const(_chips))
        chip->setChecked(_vm.*flag);
    _lockout->setChecked(_vm.lockoutEnabled);
    // With the policy off and lockout on, this marks the area visible but its hidden parent keeps
    // it off the screen; switching the policy on brings it back with the lockout state preserved.
    _lockoutArea->setVisible(_vm.lockoutEnabled);
    company_widgets::paintButtonIcons(this);
}

// Passes the view model to passwordPolicyMessage() and shows the result. It does not call sync(),
// so a change to the switch flags made in that helper would appear only at the next refresh.
void SecurityLogsSection::savePasswordPolicy()
{
    showSnack(this, company_forms::passwordPolicyMessage(_vm));
}

} // namespace palvero
