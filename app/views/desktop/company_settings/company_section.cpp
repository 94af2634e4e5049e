/*
 * Builds the scrollable company page, with the company data card, the organisation card and the
 * SMTP card, over one shared view model. The constructor creates the widgets once and binds the
 * text fields to the view model's own fields; retranslate() then sets the labels and sync() copies
 * the view model's state into the enabled, visible and checked states. The SMTP switch, checkbox
 * and security list write to the view model and call sync() at once. Saving, loading and testing
 * run as coroutines that await the view model, check that the page still exists and report through
 * a snack bar.
 */
#include "views/desktop/company_settings/company_section.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/mounted.h"
#include "toolkit/toast.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "views/desktop/company_settings/company_settings_widgets.h"
#include "views/desktop/company_settings/organization_card.h"

#include <QtCore/QEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using company_widgets::LabeledField;
using mervane_shared::CompanyRole;

namespace {

// Matched by index with _companyFields, which the constructor fills from its fields and names
// arrays: index 3 is the e-mail in all of them. retranslate() indexes this array by the size of
// _companyFields, so an eighth field without an eighth key would read past the end.
const char *const kCompanyFieldKeys[] = {"field.name", "field.address", "field.phone", "field.email",
                                         "field.taxId", "field.vatId", "field.country"};

// Returns a layout without a parent; the caller's addLayout() takes it over. The stretch factors
// share out the width left after the spacing: for host and port, 3 and 1, a row of 412 pixels
// leaves 400, so about 300 and 100 as long as the widgets' size limits allow it.
QHBoxLayout *pair(QWidget *left, int leftStretch, QWidget *right, int rightStretch)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // Top-aligned: a help text under one field must not push its neighbour down.
    row->addWidget(left, leftStretch, Qt::AlignTop);
    row->addWidget(right, rightStretch, Qt::AlignTop);
    return row;
}

} // namespace

// companyRole is taken once here and also passed to the organisation card; nothing in this file
// updates it later, so the rights shown are those at construction. It may be empty, which counts
// as neither owner nor admin.
CompanySection::CompanySection(EngineContext &context, CompanySettingsViewModel &vm,
                               CompanyOrganizationViewModel &orgVm, std::optional<CompanyRole> companyRole, QWidget *parent)
    : QScrollArea(parent), _context(context), _vm(vm), _companyRole(companyRole)
{
    setObjectName(QStringLiteral("companySection"));
    // Lets the content follow the width of the viewport; otherwise it would keep its own size and
    // the cards would not stretch with the window.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("companySectionContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    _heading = company_widgets::heading(content, QStringLiteral("companySectionHeading"));
    layout->addWidget(_heading);

    // Company data.
    QVBoxLayout *dataLayout = nullptr;
    // card() returns the frame and hands out its inner layout through the pointer, so the fields
    // below land inside the card and not in the page layout.
    _dataCard = company_widgets::card(content, &dataLayout);
    _dataCard->setObjectName(QStringLiteral("companyDataCard"));
    // The order here fixes the order on screen and the meaning of each index. A new field needs an
    // entry here, in names and in kCompanyFieldKeys, and a higher bound in the loop below.
    TextField *const fields[] = {&vm.textControllerCompanyName,  &vm.textControllerCompanyAddress,
                                 &vm.textControllerCompanyPhone, &vm.textControllerCompanyEmail,
                                 &vm.textControllerCompanyTaxId, &vm.textControllerCompanyVatId,
                                 &vm.textControllerCompanyCountry};
    const char *const names[] = {"companyName", "companyAddress", "companyPhone", "companyEmail",
                                 "companyTaxId", "companyVatId", "companyCountry"};
    for (int i = 0; i < 7; ++i) {
        auto *field = new LabeledField(_dataCard, QString::fromLatin1(names[i]), *fields[i]);
        _companyFields.append(field);
        dataLayout->addWidget(field);
    }
    // Index 3 is textControllerCompanyEmail in the array above, so reordering the fields moves
    // this hint to the wrong one. The hint steers on-screen keyboards and does not check what is
    // typed.
    _companyFields[3]->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Child of the data card and created after the fields, so that it can lie over them; sync()
    // shows it only while no company is selected.
    _noCompanyVeil = new company_widgets::ScrimOverlay(_dataCard, QStringLiteral("companyDataVeil"), 16, 20);
    layout->addWidget(_dataCard);

    _cancel = company_widgets::outlinedButton(content, QStringLiteral("companyCancelButton"));
    _editOrSave = company_widgets::filledButton(content, QStringLiteral("companyEditSaveButton"));
    auto *companyButtons = new QHBoxLayout;
    companyButtons->addStretch();
    companyButtons->addWidget(_cancel);
    companyButtons->addWidget(_editOrSave);
    layout->addLayout(companyButtons);

    _organizationHeading = company_widgets::heading(content, QStringLiteral("organizationHeading"));
    layout->addWidget(_organizationHeading);
    _organizationCard = new OrganizationCard(context, orgVm, vm, companyRole, content);
    layout->addWidget(_organizationCard);

    // SMTP.
    _smtpHeading = company_widgets::heading(content, QStringLiteral("smtpHeading"));
    layout->addWidget(_smtpHeading);
    QVBoxLayout *smtp = nullptr;
    QFrame *smtpCard = company_widgets::card(content, &smtp);
    smtpCard->setObjectName(QStringLiteral("smtpCard"));

    _smtpEnabled = new ToggleSwitch(smtpCard);
    _smtpEnabled->setObjectName(QStringLiteral("smtpEnabledSwitch"));
    _smtpEnabledTitle = new QLabel(smtpCard);
    _smtpEnabledTitle->setProperty("styleRole", QStringLiteral("listTileTitle"));
    _smtpEnabledHint = new QLabel(smtpCard);
    _smtpEnabledHint->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    auto *switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(2);
    switchTexts->addWidget(_smtpEnabledTitle);
    switchTexts->addWidget(_smtpEnabledHint);
    auto *switchRow = new QHBoxLayout;
    switchRow->addLayout(switchTexts, 1);
    switchRow->addWidget(_smtpEnabled, 0, Qt::AlignVCenter);
    smtp->addLayout(switchRow);

    _fromEmail = new LabeledField(smtpCard, QStringLiteral("smtpFromEmail"), vm.smtpFromEmailCtrl);
    _fromEmail->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _fromName = new LabeledField(smtpCard, QStringLiteral("smtpFromName"), vm.smtpFromNameCtrl);
    smtp->addLayout(pair(_fromEmail, 1, _fromName, 1));
    _host = new LabeledField(smtpCard, QStringLiteral("smtpHost"), vm.smtpHostCtrl);
    _port = new LabeledField(smtpCard, QStringLiteral("smtpPort"), vm.smtpPortCtrl);
    _port->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    smtp->addLayout(pair(_host, 3, _port, 1));
    _username = new LabeledField(smtpCard, QStringLiteral("smtpUsername"), vm.smtpUsernameCtrl);
    _password = new LabeledField(smtpCard, QStringLiteral("smtpPassword"), vm.smtpPasswordCtrl);
    _password->edit()->setEchoMode(QLineEdit::Password);
    // setInputMethodHints() replaces the whole set, so the flags have to be given together. They
    // keep the password out of word prediction and automatic capitals.
    _password->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                           Qt::ImhSensitiveData);
    // 8226 is the decimal code point of the bullet, U+2022; it fixes the mask character whatever
    // the current style would choose.
    _password->edit()->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    _passwordHelp = new QLabel(_password);
    _passwordHelp->setObjectName(QStringLiteral("smtpPasswordHelp"));
    _passwordHelp->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    _passwordHelp->setWordWrap(true);
    // Goes into the field's own layout, so the help stays under the password and does not span the
    // row. With the top alignment in pair(), a wrapped second line leaves the username where it
    // is.
    _password->layout()->addWidget(_passwordHelp);
    smtp->addLayout(pair(_username, 1, _password, 1));

    _clearPassword = new QCheckBox(smtpCard);
    _clearPassword->setObjectName(QStringLiteral("smtpClearPassword"));
    smtp->addWidget(_clearPassword);

    _testTo = new LabeledField(smtpCard, QStringLiteral("smtpTestTo"), vm.smtpTestToEmailCtrl);
    _testTo->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _sendTest = company_widgets::outlinedButton(smtpCard, QStringLiteral("smtpSendTestButton"), LineIcon::mail);
    auto *testRow = new QHBoxLayout;
    testRow->setSpacing(12);
    testRow->addWidget(_testTo, 1);
    testRow->addWidget(_sendTest, 0, Qt::AlignBottom);
    smtp->addLayout(testRow);

    _securityLabel = new QLabel(smtpCard);
    _securityLabel->setProperty("styleRole", QStringLiteral("inputLabel"));
    _security = new QComboBox(smtpCard);
    _security->setObjectName(QStringLiteral("smtpSecurity"));
    // These item texts are also the values: the activated handler passes the chosen text to the
    // view model, and sync() looks the stored value up by text. Translating them would break both
    // directions, which is why retranslate() leaves them alone.
    _security->addItems({QStringLiteral("starttls"), QStringLiteral("ssl"), QStringLiteral("none")});
    _securityLabel->setBuddy(_security);
    _securityHelp = new QLabel(smtpCard);
    _securityHelp->setObjectName(QStringLiteral("smtpSecurityHelp"));
    _securityHelp->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    smtp->addWidget(_securityLabel);
    smtp->addWidget(_security);
    smtp->addWidget(_securityHelp);

    _reload = company_widgets::outlinedButton(smtpCard, QStringLiteral("smtpReloadButton"), LineIcon::refresh);
    _save = company_widgets::filledButton(smtpCard, QStringLiteral("smtpSaveButton"), LineIcon::save);
    auto *smtpButtons = new QHBoxLayout;
    smtpButtons->addStretch();
    smtpButtons->addWidget(_reload);
    smtpButtons->addWidget(_save);
    smtp->addLayout(smtpButtons);
    _progress = new QProgressBar(smtpCard);
    _progress->setObjectName(QStringLiteral("smtpProgress"));
    // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setMaximumHeight(4);
    smtp->addWidget(_progress);
    layout->addWidget(smtpCard);
    layout->addStretch();
    // Comes after the layout is set on the content, as QScrollArea requires. The scroll area owns
    // the content from here on.
    setWidget(content);

    connect(_cancel, &QPushButton::clicked, this, [this] { _vm.cancelCompanyEditMode(); });
    connect(_editOrSave, &QPushButton::clicked, this, &CompanySection::companyButtonPressed);
    // clicked comes from the user and not from setChecked(), so the sync() in this handler can set
    // the switch without calling the handler again; toggled would fire for both.
    connect(_smtpEnabled, &QAbstractButton::clicked, this, [this](bool on) {
        _vm.setSmtpEnabled(on);
        sync();
    });
    connect(_clearPassword, &QAbstractButton::clicked, this, [this](bool on) {
        _vm.setSmtpClearPassword(on);
        sync();
    });
    // activated, unlike currentIndexChanged, stays silent when sync() sets the index, so only a
    // choice by the user is written back.
    connect(_security, &QComboBox::activated, this, [this](int index) {
        _vm.setSmtpSecurity(_security->itemText(index));
        sync();
    });
    // The company id is read at the click and passed by value, here as in the save and test
    // handlers, so a company selected later does not change which one a started request is for.
    connect(_reload, &QPushButton::clicked, this, [this] {
        fireAndForget(loadEmailSettings(companyId()), _context.log(), QStringLiteral("Reload SMTP settings"));
    });
    connect(_save, &QPushButton::clicked, this, [this] {
        fireAndForget(saveEmailSettings(companyId()), _context.log(), QStringLiteral("Save SMTP settings"));
    });
    connect(_sendTest, &QPushButton::clicked, this, [this] {
        fireAndForget(testEmailSettings(companyId()), _context.log(), QStringLiteral("Send SMTP test mail"));
    });

    // Has to follow the creation of the widgets above: both calls use the member pointers without
    // checking them for null.
    retranslate();
    sync();
}

// An empty result covers three cases: no company selected, a company without an id and an id of
// blanks only. The veil in sync() asks only for the first, so a company with a blank id shows its
// data card uncovered while the SMTP controls are locked.
QString CompanySection::companyId() const
{
    const std::optional<mervane_shared::Company> company = _vm.session().selectedCompany();
    return company ? company->companyId.value_or(QString()).trimmed() : QString();
}

// Sets the texts that depend on the language alone. A new label belongs here if its text is fixed,
// and in sync() if it also follows the state.
void CompanySection::retranslate()
{
    _heading->setText(company_widgets::text(_context, "category.company"));
    for (int i = 0; i < _companyFields.size(); ++i)
        _companyFields[i]->label()->setText(company_widgets::text(_context, kCompanyFieldKeys[i]));
    _cancel->setText(company_widgets::text(_context, "company.cancel"));
    _organizationHeading->setText(company_widgets::text(_context, "organization.heading"));
    _smtpHeading->setText(company_widgets::text(_context, "smtp.heading"));
    _smtpEnabledTitle->setText(company_widgets::text(_context, "smtp.enable"));
    _smtpEnabledHint->setText(company_widgets::text(_context, "smtp.enableHint"));
    _fromEmail->label()->setText(company_widgets::text(_context, "smtp.fromEmail"));
    _fromName->label()->setText(company_widgets::text(_context, "smtp.fromName"));
    _host->label()->setText(company_widgets::text(_context, "smtp.host"));
    _port->label()->setText(company_widgets::text(_context, "smtp.port"));
    _username->label()->setText(company_widgets::text(_context, "smtp.username"));
    _password->label()->setText(company_widgets::text(_context, "smtp.password"));
    _clearPassword->setText(company_widgets::text(_context, "smtp.clearPassword"));
    _testTo->label()->setText(company_widgets::text(_context, "smtp.testTo"));
    _sendTest->setText(company_widgets::text(_context, "smtp.sendTest"));
    _securityLabel->setText(company_widgets::text(_context, "smtp.security"));
    _reload->setText(company_widgets::text(_context, "smtp.reload"));
    _save->setText(company_widgets::text(_context, "smtp.save"));
    // The edit button, the password help and the security help depend on language and state
    // together, so sync() has to set them again after a language change.
    sync();
}

// Reads the view model and writes to the widgets, starting no request, so it can be called after
// any change.
void CompanySection::sync()
{
    _vm.ensureSmtpTestEmailInitialized();
    const bool noCompany = !_vm.session().selectedCompany();
    const QString id = companyId();
    const bool editing = _vm.isEditableCompanySection();
    for (LabeledField *field : std::as_const(_companyFields))
        field->edit()->setEnabled(editing);
    _noCompanyVeil->setVisible(noCompany);
    if (noCompany)
        _noCompanyVeil->raise();
    _cancel->setVisible(editing);
    _editOrSave->setText(company_widgets::text(_context, editing ? "company.save" : "company.edit"));

    // An empty optional compares unequal to both roles, so a missing role locks the SMTP fields.
    // Company data is stricter: companyButtonPressed() lets in the owner alone.
    const bool mayEditSmtp = _companyRole == CompanyRole::owner || _companyRole == CompanyRole::admin;
    const bool smtpEditable = mayEditSmtp && !id.isEmpty();
    // Asks for no role. With role user, a company id and nothing running, reload and test are
    // enabled while the fields and save are locked. For an admin during a running action it is the
    // other way round for the fields: they stay open, and save, reload and test are locked.
    const bool smtpIdle = !id.isEmpty() && !_vm.emailSettingsLoading();
    _smtpEnabled->setChecked(_vm.smtpEnabled());
    for (QWidget *control : std::initializer_list<QWidget *>{_smtpEnabled, _fromEmail->edit(), _fromName->edit(),
                                                             _host->edit(), _port->edit(), _username->edit(),
                                                             _password->edit(), _clearPassword, _security})
        control->setEnabled(smtpEditable);
    _save->setEnabled(smtpEditable && !_vm.emailSettingsLoading());
    _testTo->edit()->setEnabled(smtpIdle);
    _sendTest->setEnabled(smtpIdle);
    _reload->setEnabled(smtpIdle);
    _passwordHelp->setText(
        company_widgets::text(_context, _vm.smtpHasPassword() ? "smtp.passwordStored" : "smtp.passwordNone"));
    _clearPassword->setVisible(_vm.smtpHasPassword());
    _clearPassword->setChecked(_vm.smtpClearPassword());
    const QString security = _vm.smtpSecurity();
    // findText() gives -1 for a value that is not in the list, which leaves the box without a
    // selection; the help below then shows the starttls text, its default case.
    _security->setCurrentIndex(_security->findText(security));
    _securityHelp->setText(company_widgets::text(
        _context, security == QLatin1String("ssl")    ? "smtp.security.ssl"
                  : security == QLatin1String("none") ? "smtp.security.none"
                                                      : "smtp.security.starttls"));
    _progress->setVisible(_vm.emailSettingsLoading());
    _organizationCard->sync();
    company_widgets::paintButtonIcons(this);
}

// A palette or style change alters nothing in the view model, so repainting the icons is enough
// and sync() is not needed.
void CompanySection::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        company_widgets::paintButtonIcons(this);
}

// One button with two steps: the first press opens the fields, the next one saves. Edit mode stays
// on during the save and ends in sendCompanySectionUpdate() once it has succeeded.
void CompanySection::companyButtonPressed()
{
    // Everyone may press it; only the owner gets the edit mode.
    if (_companyRole != CompanyRole::owner)
        return;
    if (!_vm.isEditableCompanySection()) {
        _vm.enterCompanyEditMode();
        return;
    }
    fireAndForget(sendCompanySectionUpdate(), _context.log(), QStringLiteral("Save company data"));
}

void CompanySection::snack(const QString &message)
{
    showSnack(this, message);
}

// The page can be destroyed while the save is awaited, so no member may be touched before self is
// checked. On failure the edit mode is kept, and the user can correct the input and save again.
QCoro::Task<> CompanySection::sendCompanySectionUpdate()
{
    Mounted self(this);
    const std::optional<QString> failure = co_await _vm.saveCompanySectionUpdate();
    if (!self)
        co_return;
    if (failure) {
        snack(*failure);
        co_return;
    }
    _vm.exitCompanyEditModeAfterSave();
    snack(company_widgets::text(_context, "company.saved"));
}

// The id is taken by value because the coroutine outlives the call; a reference could dangle after
// the first suspension. Success stays silent and only a failure is shown.
QCoro::Task<> CompanySection::loadEmailSettings(QString companyId)
{
    Mounted self(this);
    const std::optional<QString> failure = co_await _vm.loadCompanyEmailSettings(companyId);
    if (self && failure)
        snack(*failure);
}

QCoro::Task<> CompanySection::saveEmailSettings(QString companyId)
{
    Mounted self(this);
    // A call dropped while another SMTP action runs answers none without having saved anything.
    const bool wasBusy = _vm.emailSettingsLoading();
    const std::optional<QString> failure = co_await _vm.saveCompanyEmailSettings(companyId);
    if (!self || wasBusy)
        co_return;
    snack(failure.value_or(company_widgets::text(_context, "smtp.saved")));
}

QCoro::Task<> CompanySection::testEmailSettings(QString companyId)
{
    Mounted self(this);
    // Read before the call, as in saveEmailSettings(): afterwards the flag could no longer tell
    // whether another action was already running when this one began.
    const bool wasBusy = _vm.emailSettingsLoading();
    // The address shown is the one sent, whatever the field holds by the time the answer comes.
    const QString recipient = _vm.smtpTestToEmailCtrl.value().trimmed();
    const std::optional<QString> failure = co_await _vm.testCompanyEmailSettings(companyId);
    if (!self || wasBusy)
        co_return;
    // arg() applies to the success text only; a failure message is shown unchanged, even if it
    // contains a %1.
    snack(failure.value_or(company_widgets::text(_context, "smtp.testSent").arg(recipient)));
}

} // namespace palvero
