/*
 * Builds the pages of the profile, one card layout per section, and keeps pointers to the widgets
 * whose content changes. The builder methods run once, from the constructor, and fill _values,
 * _prefSwitches and the single control fields; sync() then writes the state of view model, session
 * and settings into them. User input goes straight to the view model as a task started with
 * fireAndForget(). Nothing here listens for changes, so the owner has to call sync() after
 * construction and on each change.
 */
#include "views/desktop/profile/profile_sections.h"

#include "api/backend_endpoints.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/toast.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/profile/profile_view_model.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

// Returns the frame and hands its layout back through `layout`, so the caller can fill the card.
// The frame owns the layout, but still has to be added to the page by the caller.
QFrame *profCard(QWidget *parent, QVBoxLayout **layout)
{
    auto *frame = new QFrame(parent);
    frame->setProperty("styleRole", QStringLiteral("card"));
    *layout = new QVBoxLayout(frame);
    (*layout)->setContentsMargins(20, 16, 20, 16);
    (*layout)->setSpacing(10);
    return frame;
}

// Gives each section the same heading and spacing. The callers finish with addStretch(), which
// keeps the cards at the top when the page is taller than its content.
QVBoxLayout *profPage(QWidget *section, const QString &title)
{
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *heading = new QLabel(title, section);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    layout->addWidget(heading);
    return layout;
}

QFrame *profDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

/// A title with an optional subtitle at the left and a control at the right.
QWidget *profTile(QWidget *parent, const QString &title, const QString &subtitle, QWidget *control)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setProperty("styleRole", QStringLiteral("listTileTitle"));
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    // Without a subtitle no label is made at all, since even an empty one would take up a line's
    // height in the row.
    if (!subtitle.isEmpty()) {
        auto *subtitleLabel = new QLabel(subtitle, row);
        subtitleLabel->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
        subtitleLabel->setWordWrap(true);
        texts->addWidget(subtitleLabel);
    }
    layout->addLayout(texts, 1);
    // The callers create the control under the card; from here on the row is its parent and
    // deletes it.
    control->setParent(row);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

// The order of these calls is the section number that the screen passes to setCurrentIndex(). All
// of the builders must have run before sync(), because it uses widgets from each of them.
ProfileSections::ProfileSections(EngineContext &context, ProfileViewModel &vm, QWidget *parent)
    : QStackedWidget(parent), _context(context), _vm(vm)
{
    setObjectName(QStringLiteral("profileSections"));
    addWidget(account());
    addWidget(notifications());
    addWidget(security());
    addWidget(privacy());
    addWidget(about());
}

QString ProfileSections::text(const char *key) const
{
    return _context.moduleText(QStringLiteral("profile.") + QLatin1String(key));
}

// Makes a switch bound to one preference. It reacts to clicked(), which setChecked() doesn't emit,
// so sync() can set the switch without saving the value again. `fallback` is what sync() hands to
// prefBool() along with the key.
ToggleSwitch *ProfileSections::prefSwitch(QWidget *parent, const char *key, bool fallback, const QString &objectName)
{
    auto *control = new ToggleSwitch(parent);
    control->setObjectName(objectName);
    const QString name = QString::fromLatin1(key);
    connect(control, &QAbstractButton::clicked, this, [this, name](bool on) {
        Json changes = Json::object();
        // The patch holds just the one changed key, with its dots as part of the name and not as a
        // path: {"profile.compact_header": true}.
        changes[name.toStdString()] = on;
        fireAndForget(_vm.patchPrefs(std::move(changes)), _context.log(), QStringLiteral("Save preference"));
        // The click has already flipped the switch, so it is set again from the view model, which
        // decides what is shown, and locked if a save is running.
        sync();
    });
    _prefSwitches.append({control, name, fallback});
    return control;
}

// Writes the current state into every page, including the hidden ones, so switching sections needs
// no refresh of its own. It only reads from the view model and starts no task. A missing user is
// allowed and shows as dashes.
void ProfileSections::sync()
{
    const std::optional<mervane_shared::User> &user = _vm.session().user();
    for (const PrefSwitch &entry : std::as_const(_prefSwitches)) {
        entry.control->setChecked(_vm.prefBool(entry.key, entry.fallback));
        entry.control->setEnabled(!_vm.saving());
    }
    // While the field has the focus, its text belongs to the user: a sync() caused by some other
    // change must not wipe out a half-typed name. Once the focus is elsewhere, the next sync()
    // puts the view model's name back, and only if it differs.
    if (!_displayName->hasFocus() && _displayName->text() != _vm.displayName())
        _displayName->setText(_vm.displayName());
    _saveDisplayName->setEnabled(!_vm.saving());
    _saveCredentials->setChecked(_vm.saveCredentials());
    // The two sign-in switches are locked by their own loading flag and not by saving(), which
    // covers the controls above.
    _saveCredentials->setEnabled(!_vm.loadingSignInFlags());
    _autoLogin->setChecked(_vm.autoLogin());
    _autoLogin->setEnabled(!_vm.loadingSignInFlags());
    _logout->setEnabled(!_vm.saving());
    // The numbers are the positions of the items added in privacy(): 1 for "selected_company", 0
    // for any other value. setCurrentIndex() doesn't emit activated(), so this doesn't send the
    // choice back.
    _visibility->setCurrentIndex(_vm.visibilityScope() == QLatin1String("selected_company") ? 1 : 0);
    _visibility->setEnabled(!_vm.presenceBusy());

    // Puts a dash in place of an empty value, so that a row never looks as if its text had failed
    // to load.
    const auto value = [](const QString &text) { return text.isEmpty() ? QStringLiteral("—") : text; };
    const QString id = user ? user->id.value_or(QString()) : QString();
    const QString names =
        user ? (user->firstname.value_or(QString()) + QLatin1Char(' ') + user->lastname.value_or(QString())).trimmed()
             : QString();
    const QString email = user ? user->email.value_or(QString()) : QString();
    const std::optional<mervane_shared::Company> company = _vm.session().selectedCompany();
    const bool prod = _context.settings().isProd();
    const QUrl apiBase = _context.backendEndpoints().api(prod);
    // Each key used from here on has to be filled by account() or about(); a misspelt one would
    // have no label behind it.
    _values[QStringLiteral("userId")]->setText(value(id));
    _values[QStringLiteral("serverName")]->setText(value(names));
    _values[QStringLiteral("email")]->setText(value(email));
    _values[QStringLiteral("aboutUser")]->setText(value(email.trimmed()));
    _values[QStringLiteral("aboutCompany")]->setText(value(company ? company->companyName.value_or(QString()).trimmed() : QString()));
    _values[QStringLiteral("apiBase")]->setText(value(apiBase.toString()));
    // Names the environment in use, not an address.
    _values[QStringLiteral("webSocket")]->setText(prod ? QStringLiteral("prod") : QStringLiteral("dev"));
}

namespace {

// Adds one row of a fixed caption and a value, and returns the value's label, still empty, for
// sync() to fill. The captions share a width of 140 px, so the values line up in a column. The
// value can be selected with the mouse, which makes an ID or address easy to copy.
QLabel *profKeyValue(QWidget *parent, QVBoxLayout *into, const QString &label, const QString &objectName)
{
    auto *row = new QHBoxLayout;
    auto *key = new QLabel(label, parent);
    key->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    key->setFixedWidth(140);
    auto *value = new QLabel(parent);
    value->setObjectName(objectName);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);
    row->addWidget(key, 0, Qt::AlignTop);
    row->addWidget(value, 1);
    into->addLayout(row);
    return value;
}

} // namespace

// The server's data on top is read-only; below the divider is what the user can change. The two
// switches save on each click, while the display name waits for its button.
QWidget *ProfileSections::account()
{
    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("profileSection:account"));
    QVBoxLayout *layout = profPage(section, text("account.title"));
    QVBoxLayout *inner = nullptr;
    QFrame *box = profCard(section, &inner);
    _values[QStringLiteral("userId")] = profKeyValue(box, inner, QStringLiteral("User ID"), QStringLiteral("kvUserId"));
    _values[QStringLiteral("serverName")] =
        profKeyValue(box, inner, QStringLiteral("Name (Server)"), QStringLiteral("kvServerName"));
    _values[QStringLiteral("email")] = profKeyValue(box, inner, QStringLiteral("E-Mail"), QStringLiteral("kvEmail"));
    inner->addWidget(profDivider(box));
    auto *label = new QLabel(text("account.displayName"), box);
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    _displayName = new QLineEdit(box);
    _displayName->setObjectName(QStringLiteral("displayNameField"));
    label->setBuddy(_displayName);
    auto *hint = new QLabel(text("account.displayNameHint"), box);
    hint->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    hint->setWordWrap(true);
    _saveDisplayName = new QPushButton(text("save"), box);
    _saveDisplayName->setObjectName(QStringLiteral("saveDisplayName"));
    _saveDisplayName->setAutoDefault(false);
    inner->addWidget(label);
    inner->addWidget(_displayName);
    inner->addWidget(hint);
    inner->addWidget(_saveDisplayName, 0, Qt::AlignRight);
    inner->addWidget(profTile(box, text("account.showEmail"), {},
                          prefSwitch(box, "profile.show_email", true, QStringLiteral("switch:profile.show_email"))));
    inner->addWidget(profTile(box, text("account.compact"), text("account.compactHint"),
                          prefSwitch(box, "profile.compact_header", false, QStringLiteral("switch:profile.compact_header"))));
    auto *note = new QLabel(text("account.note"), box);
    note->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    note->setWordWrap(true);
    inner->addWidget(note);
    layout->addWidget(box);
    layout->addStretch();
    // The field is read at the moment of the click, so the name goes out as typed, without
    // trimming here.
    connect(_saveDisplayName, &QPushButton::clicked, this, [this] {
        fireAndForget(_vm.saveDisplayName(_displayName->text()), _context.log(), QStringLiteral("Save display name"));
    });
    return section;
}

// Both preference switches pass true as their fallback.
QWidget *ProfileSections::notifications()
{
    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("profileSection:notifications"));
    QVBoxLayout *layout = profPage(section, text("notifications.title"));
    QVBoxLayout *inner = nullptr;
    QFrame *box = profCard(section, &inner);
    inner->addWidget(profTile(box, text("notifications.enabled"), {},
                          prefSwitch(box, "notifications.enabled", true, QStringLiteral("switch:notifications.enabled"))));
    inner->addWidget(profTile(box, text("notifications.sound"), {},
                          prefSwitch(box, "notifications.sound", true, QStringLiteral("switch:notifications.sound"))));
    auto *mail = new ToggleSwitch(box);
    mail->setObjectName(QStringLiteral("switch:notifications.email"));
    mail->setChecked(false);
    mail->setEnabled(false);
    inner->addWidget(profTile(box, text("notifications.email"), text("placeholder"), mail));
    layout->addWidget(box);
    layout->addStretch();
    return section;
}

// The switches for saved credentials and auto-login don't come from prefSwitch(): they have their
// own setters in the view model, and sync() reads them through their own getters.
QWidget *ProfileSections::security()
{
    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("profileSection:security"));
    QVBoxLayout *layout = profPage(section, text("security.title"));
    QVBoxLayout *inner = nullptr;
    QFrame *box = profCard(section, &inner);
    _saveCredentials = new ToggleSwitch(box);
    _saveCredentials->setObjectName(QStringLiteral("switch:saveCredentials"));
    _autoLogin = new ToggleSwitch(box);
    _autoLogin->setObjectName(QStringLiteral("switch:autoLogin"));
    auto *clear = new QPushButton(text("security.clearButton"), box);
    clear->setObjectName(QStringLiteral("clearCredentials"));
    clear->setProperty("styleRole", QStringLiteral("tonal"));
    clear->setAutoDefault(false);
    _logout = new QPushButton(QStringLiteral("Logout"), box);
    _logout->setObjectName(QStringLiteral("securityLogout"));
    _logout->setAutoDefault(false);
    auto *password = new QPushButton(text("security.passwordButton"), box);
    password->setObjectName(QStringLiteral("changePassword"));
    password->setProperty("styleRole", QStringLiteral("tonal"));
    password->setEnabled(false);
    inner->addWidget(profTile(box, text("security.saveCredentials"), text("security.saveCredentialsHint"), _saveCredentials));
    inner->addWidget(profDivider(box));
    inner->addWidget(profTile(box, QStringLiteral("Auto-Login"), text("security.autoLoginHint"), _autoLogin));
    inner->addWidget(profDivider(box));
    inner->addWidget(profTile(box, text("security.clear"), text("security.clearHint"), clear));
    inner->addWidget(profDivider(box));
    inner->addWidget(profTile(box, QStringLiteral("Logout"), text("security.logoutHint"), _logout));
    inner->addWidget(profDivider(box));
    inner->addWidget(profTile(box, text("security.password"), text("placeholder"), password));
    layout->addWidget(box);
    layout->addStretch();
    // Also bound to clicked(), so the setChecked() in sync() doesn't call the setter again.
    connect(_saveCredentials, &QAbstractButton::clicked, this, [this](bool on) {
        fireAndForget(_vm.setSaveCredentials(on), _context.log(), QStringLiteral("Save credentials switch"));
    });
    connect(_autoLogin, &QAbstractButton::clicked, this, [this](bool on) {
        fireAndForget(_vm.setAutoLogin(on), _context.log(), QStringLiteral("Auto-login switch"));
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        QPointer<ProfileSections> self(this);
        // The pointer is a parameter and not a capture, because a coroutine copies its parameters
        // into its frame, while captures stay in the lambda object, which is gone when the click
        // handler returns. The task may still be waiting then. After the wait the pointer is null
        // if the page was closed, and the message is left out.
        auto clearing = [](QPointer<ProfileSections> sections) -> QCoro::Task<> {
            co_await sections->_vm.clearSavedCredentials();
            if (sections)
                showSnack(sections, sections->text("security.cleared"));
        };
        fireAndForget(clearing(self), _context.log(), QStringLiteral("Clear saved credentials"));
    });
    // Only passes the request on. The screen answers it with the same logout() as its header
    // button, so the question about saved data is asked in both cases.
    connect(_logout, &QPushButton::clicked, this, &ProfileSections::logoutRequested);
    return section;
}

// Two cards: the visibility of the online status, which goes through setPresenceScope(), and below
// it two ordinary preference switches.
QWidget *ProfileSections::privacy()
{
    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("profileSection:privacy"));
    QVBoxLayout *layout = profPage(section, text("privacy.title"));
    QVBoxLayout *inner = nullptr;
    QFrame *presence = profCard(section, &inner);
    auto *heading = new QLabel(text("privacy.onlineStatus"), presence);
    heading->setProperty("styleRole", QStringLiteral("listTileTitle"));
    auto *label = new QLabel(text("privacy.visibility"), presence);
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    _visibility = new QComboBox(presence);
    _visibility->setObjectName(QStringLiteral("visibilityChoice"));
    // The item's data, not its translated text, is what the view model receives. The order is
    // fixed as well, since sync() selects by position.
    _visibility->addItem(text("privacy.global"), QStringLiteral("global"));
    _visibility->addItem(text("privacy.selected"), QStringLiteral("selected_company"));
    label->setBuddy(_visibility);
    inner->addWidget(heading);
    inner->addWidget(label);
    inner->addWidget(_visibility);
    layout->addWidget(presence);
    QVBoxLayout *second = nullptr;
    QFrame *box = profCard(section, &second);
    // The fallbacks differ on purpose of the call: telemetry passes false, crash reports pass
    // true.
    second->addWidget(profTile(box, text("privacy.telemetry"), {},
                           prefSwitch(box, "privacy.telemetry", false, QStringLiteral("switch:privacy.telemetry"))));
    second->addWidget(profTile(box, text("privacy.crashReports"), {},
                           prefSwitch(box, "privacy.crash_reports", true, QStringLiteral("switch:privacy.crash_reports"))));
    layout->addWidget(box);
    layout->addStretch();
    // activated() comes only from a choice by the user, so the selection made in sync() doesn't
    // end up here. An index below 0 stands for no item and would give an empty scope.
    connect(_visibility, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        fireAndForget(_vm.setPresenceScope(_visibility->itemData(index).toString()), _context.log(),
                      QStringLiteral("Presence visibility"));
    });
    return section;
}

// Shows values only and changes nothing. The four labels stay empty until the first sync(), which
// fills them from session, settings and endpoints.
QWidget *ProfileSections::about()
{
    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("profileSection:about"));
    QVBoxLayout *layout = profPage(section, QStringLiteral("Info"));
    QVBoxLayout *inner = nullptr;
    QFrame *box = profCard(section, &inner);
    auto *product = new QLabel(QStringLiteral("Palvero Hub / Mervane"), box);
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    inner->addWidget(product);
    _values[QStringLiteral("aboutUser")] = profKeyValue(box, inner, QStringLiteral("User"), QStringLiteral("kvAboutUser"));
    _values[QStringLiteral("aboutCompany")] =
        profKeyValue(box, inner, QStringLiteral("Selected company"), QStringLiteral("kvSelectedCompany"));
    _values[QStringLiteral("apiBase")] = profKeyValue(box, inner, QStringLiteral("API Base"), QStringLiteral("kvApiBase"));
    _values[QStringLiteral("webSocket")] = profKeyValue(box, inner, QStringLiteral("WebSocket"), QStringLiteral("kvWebSocket"));
    layout->addWidget(box);
    layout->addStretch();
    return section;
}

} // namespace palvero
