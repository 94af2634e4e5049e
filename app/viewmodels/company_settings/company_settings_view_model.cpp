/*
 * Holds the state behind the company settings screen: the company form, the SMTP form, the member
 * lists and the selected user. Session changes reach the form through syncFromSelectedCompany(),
 * which resets it for another company id and leaves edits alone while the id stays the same. The
 * requests to CompanyApi share one pattern: set a busy flag, notify, await, check the Mounted
 * guard, then clear the flag. Most answer with an optional message, where none means success or
 * that such an operation was already running. Member lists are cached by company id, and callers
 * that ask at the same time share one MemberLoad.
 */
#include "viewmodels/company_settings/company_settings_view_model.h"

#include "api/api.h"
#include "api/company/company_api.h"
#include "global/session_state.h"
#include "toolkit/mounted.h"
#include "toolkit/next_signal.h"


#include <stdexcept>

namespace palvero {

using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;

namespace {

QString trimmedId(const std::optional<Company> &company)
{
    return company ? company->companyId.value_or(QString()).trimmed() : QString();
}

/// A reply value as text: a text as it is, anything else in its JSON form.
QString textOf(const Json &value)
{
    // dump() would put quotes around a string, so strings are taken directly. A number such as 587
    // becomes "587".
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

/// A form value from a reply: missing or null give "", a number its decimal text.
QString fieldText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    return textOf(*it);
}

bool isTrue(const Json &object, const char *key)
{
    // Only the JSON boolean true counts: a missing key, 1 or "true" give false instead of raising.
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

/// "smtp_security" when present and not blank, else "starttls".
QString securityOf(const Json &object)
{
    const auto it = object.find("smtp_security");
    if (it != object.end() && !it->is_null()) {
        const QString text = textOf(*it);
        if (!text.trimmed().isEmpty())
            return text;
    }
    return QStringLiteral("starttls");
}

// An empty form field is sent as JSON null. Nothing is trimmed here, so callers pass trimmed text.
Json textOrNull(const QString &text)
{
    return text.isEmpty() ? Json(nullptr) : Json(text.toStdString());
}

/// The trimmed port text as an integer; empty or no number gives null.
Json portJson(const QString &text)
{
    bool ok = false;
    const qint64 port = text.trimmed().toLongLong(&ok);
    // " 587 " gives 587, while "" and "abc" give null.
    return ok ? Json(port) : Json(nullptr);
}

/// The reply as a JSON object; anything else counts as an empty one.
Json objectOf(const ApiReply &reply)
{
    Json json = reply.json();
    return json.is_object() ? json : Json::object();
}

/// The text of a non-null "error" of a JSON object reply.
std::optional<QString> errorOf(const ApiReply &reply)
{
    const Json &json = reply.json();
    if (!json.is_object())
        return std::nullopt;
    const auto it = json.find("error");
    if (it == json.end() || it->is_null())
        return std::nullopt;
    return textOf(*it);
}

std::optional<QString> optionalText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return textOf(*it);
}

/// The members of a list reply; none when the body is no JSON object or its "users" is no list,
/// so that an unreadable reply fails the load instead of standing as an empty company.
std::optional<QList<User>> membersOf(const Json &reply)
{
    if (!reply.is_object())
        return std::nullopt;
    QList<User> members;
    const auto users = reply.find("users");
    // A missing or null "users" stands for a company without members, unlike a value of another
    // type, which fails the load.
    if (users == reply.end() || users->is_null())
        return members;
    if (!users->is_array())
        return std::nullopt;
    for (const Json &entry : *users) {
        // An entry that is no object or has no usable id is left out; it does not fail the whole
        // list.
        if (!entry.is_object())
            continue;
        std::optional<QString> id = optionalText(entry, "id");
        // "user_id" is read only when the key "id" is missing. An "id" that is present but null
        // leaves id unset, and the entry is skipped.
        if (!entry.contains("id"))
            id = optionalText(entry, "user_id");
        if (!id || id->isEmpty())
            continue;
        User user;
        user.id = id;
        user.email = optionalText(entry, "email");
        user.firstname = optionalText(entry, "firstname");
        user.lastname = optionalText(entry, "lastname");
        user.note = optionalText(entry, "note");
        // Trimmed and lowercased first, so " Admin" is looked up as "admin". Without a role in the
        // entry companyRole keeps its default.
        if (const std::optional<QString> role = optionalText(entry, "company_role"))
            user.companyRole = mervane_shared::companyRoleFromString(role->trimmed().toLower());
        members.append(std::move(user));
    }
    return members;
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

/// One member load under way; its waiters resume on `changed()`.
class CompanySettingsViewModel::MemberLoad final : public ChangeNotifier {
public:
    // Set before `changed()` is sent. A caller that arrives after the end tests it instead of
    // waiting for a signal that has already passed.
    bool done = false;
    // Holds the list on success. While it is none after the end, `error` holds the reason.
    std::optional<QList<User>> users;
    QString error;
};

CompanySettingsViewModel::CompanySettingsViewModel(Api &api, SessionState &session, QString companyId,
                                                   QObject *parent)
    : ChangeNotifier(parent), _api(api), _session(session), _companyId(std::move(companyId))
{
    // Connected before the selection below, so setSelectedCompany() can already lead to a sync
    // from within this constructor. The forced sync at the end then repeats it, and
    // _emailSettingsLoading keeps it from starting a second load while one runs.
    connect(&_session, &ChangeNotifier::changed, this, &CompanySettingsViewModel::onSessionChanged);
    const QString wanted = _companyId.trimmed();
    const std::optional<Company> selected = _session.selectedCompany();
    if (!wanted.isEmpty() && wanted != trimmedId(selected)) {
        std::optional<Company> taken;
        for (const Company &company : _session.companies().value_or(QList<Company>{})) {
            if (company.companyId.value_or(QString()).trimmed() == wanted) {
                taken = company;
                break;
            }
        }
        // An id that is not in the session's list falls back to the company already selected.
        if (!taken)
            taken = selected;
        if (!trimmedId(taken).isEmpty())
            _session.setSelectedCompany(taken);
    }
    // Forced, so the form is filled even when the id equals the last synced one.
    syncFromSelectedCompany(true);
}

CompanySettingsViewModel::~CompanySettingsViewModel() = default;

void CompanySettingsViewModel::setSelectedIndex(int position)
{
    if (position == _selectedIndex)
        return;
    _selectedIndex = position;
    notifyListeners();
}

void CompanySettingsViewModel::onSessionChanged()
{
    syncFromSelectedCompany(false);
    // Sent even when the sync changed nothing here, so listeners also hear of session changes that
    // leave the company id alone.
    notifyListeners();
}

void CompanySettingsViewModel::syncFromSelectedCompany(bool force)
{
    const std::optional<Company> company = _session.selectedCompany();
    const QString id = trimmedId(company);
    // With the same id the form is left alone, so a session update after a save does not overwrite
    // it. The one exception is a form not filled yet: no company and a company without an id both
    // give "", so the company may appear without a change of id.
    if (!force && _lastSyncedCompanyId == id) {
        if (!_companyFieldsSynced && company)
            syncCompanyFieldsFromSession(*company);
        return;
    }
    // What belongs to the former company goes first. Edit mode in particular must end before the
    // fields are filled, because syncCompanyFieldsFromSession() does nothing while it is on.
    _lastSyncedCompanyId = id;
    _companyFieldsSynced = false;
    _isEditableCompanySection = false;
    _companyFormSnapshot.reset();
    _selectedUser.reset();
    if (!company)
        return;
    syncCompanyFieldsFromSession(*company);
    // The SMTP fields and the member cache stay until the new company's settings arrive.
    if (!id.isEmpty() && !_emailSettingsLoading)
        startLoadingSettingsOf(id);
    ensureSmtpTestEmailInitialized();
}

void CompanySettingsViewModel::startLoadingSettingsOf(const QString &companyId)
{
    // Nobody waits for it; its message has no place to go and it raises nothing.
    loadCompanyEmailSettings(companyId);
}

void CompanySettingsViewModel::syncCompanyFieldsFromSession(const Company &company)
{
    // In edit mode the fields hold the user's typing, which a session change must not replace.
    if (_isEditableCompanySection)
        return;
    textControllerCompanyName.setValue(company.companyName.value_or(QString()));
    textControllerCompanyAddress.setValue(company.companyAddress.value_or(QString()));
    textControllerCompanyEmail.setValue(company.companyEmail.value_or(QString()));
    textControllerCompanyPhone.setValue(company.companyPhone.value_or(QString()));
    textControllerCompanyTaxId.setValue(company.taxId.value_or(QString()));
    textControllerCompanyVatId.setValue(company.vatId.value_or(QString()));
    textControllerCompanyCountry.setValue(company.countryId ? QString::number(*company.countryId) : QString());
    _companyFieldsSynced = true;
}

void CompanySettingsViewModel::enterCompanyEditMode()
{
    if (_isEditableCompanySection)
        return;
    // The initializers are positional and must follow the member order of CompanyFormSnapshot,
    // where phone comes before email. Since these are all texts, two swapped lines would compile
    // and cancelling would put them in the wrong fields.
    _companyFormSnapshot = CompanyFormSnapshot{
        textControllerCompanyName.value(),  textControllerCompanyAddress.value(),
        textControllerCompanyPhone.value(), textControllerCompanyEmail.value(),
        textControllerCompanyTaxId.value(), textControllerCompanyVatId.value(),
        textControllerCompanyCountry.value(),
    };
    _isEditableCompanySection = true;
    notifyListeners();
}

void CompanySettingsViewModel::cancelCompanyEditMode()
{
    if (!_isEditableCompanySection)
        return;
    // Puts back the texts from the moment edit mode began, not the session's present values.
    if (_companyFormSnapshot) {
        const CompanyFormSnapshot &snapshot = *_companyFormSnapshot;
        textControllerCompanyName.setValue(snapshot.name);
        textControllerCompanyAddress.setValue(snapshot.address);
        textControllerCompanyPhone.setValue(snapshot.phone);
        textControllerCompanyEmail.setValue(snapshot.email);
        textControllerCompanyTaxId.setValue(snapshot.taxId);
        textControllerCompanyVatId.setValue(snapshot.vatId);
        textControllerCompanyCountry.setValue(snapshot.country);
    }
    _companyFormSnapshot.reset();
    _isEditableCompanySection = false;
    notifyListeners();
}

// Keeps the texts as typed and drops the snapshot, so a later cancel cannot bring the old ones
// back. saveCompanySectionUpdate() does not end edit mode itself; its caller does that here after
// a success.
void CompanySettingsViewModel::exitCompanyEditModeAfterSave()
{
    if (!_isEditableCompanySection && !_companyFormSnapshot)
        return;
    _companyFormSnapshot.reset();
    _isEditableCompanySection = false;
    notifyListeners();
}

QCoro::Task<std::optional<QString>> CompanySettingsViewModel::saveCompanySectionUpdate()
{
    const std::optional<Company> company = _session.selectedCompany();
    const QString companyId = trimmedId(company);
    if (companyId.isEmpty())
        co_return QStringLiteral("Keine Firma ausgewählt.");
    // The fields are read before the await, so typing that goes on during the request does not
    // change what is sent.
    const QString name = textControllerCompanyName.value().trimmed();
    const QString email = textControllerCompanyEmail.value().trimmed();
    const QString address = textControllerCompanyAddress.value().trimmed();
    const QString phone = textControllerCompanyPhone.value().trimmed();
    const QString country = textControllerCompanyCountry.value().trimmed();
    // Tax id and VAT id are not required and may be sent empty.
    if (name.isEmpty() || email.isEmpty() || address.isEmpty() || phone.isEmpty() || country.isEmpty())
        co_return QStringLiteral("Bitte alle Pflichtfelder ausfüllen.");

    _isAwaitingResponse = true;
    notifyListeners();
    const CompanyApi::FormFields fields{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("company_name"), name},
        {QStringLiteral("company_email"), email},
        {QStringLiteral("company_address"), address},
        {QStringLiteral("company_phone"), phone},
        {QStringLiteral("tax_id"), textControllerCompanyTaxId.value().trimmed()},
        {QStringLiteral("vat_id"), textControllerCompanyVatId.value().trimmed()},
        {QStringLiteral("country_id"), country},
    };
    Mounted self(this);
    std::optional<QString> message;
    std::optional<ApiReply> reply;
    try {
        reply = co_await CompanyApi(_api).update(fields);
    } catch (const std::exception &error) {
        message = QStringLiteral("Fehler beim Aktualisieren: ") + errorText(error);
    }
    // The view model may be gone after the await, so only locals are used from here on when the
    // guard fails.
    if (!self)
        co_return message;
    // The order matters: a message from the catch comes first, then the missing reply, then the
    // status, then the body. `reply` is dereferenced only after it is known to hold a value.
    if (!message && !reply) {
        message = QStringLiteral("Keine Antwort vom Server.");
    } else if (!message && reply->statusCode != 200) {
        message = QStringLiteral("Fehler beim Speichern (%1).").arg(reply->statusCode);
    } else if (!message) {
        const Json &json = reply->json();
        std::optional<Company> saved = json.is_object() ? Company::fromJson(json) : std::optional<Company>();
        if (!saved) {
            message = QStringLiteral("Fehler beim Aktualisieren: the reply holds no readable company");
        } else {
            // Works on a copy of the session's list and hands it back whole. If no entry has the
            // saved id, the session stays unchanged and the save still counts as a success.
            QList<Company> companies = _session.companies().value_or(QList<Company>{});
            for (qsizetype i = 0; i < companies.size(); ++i) {
                const Company &old = companies[i];
                if (old.companyId != saved->companyId)
                    continue;
                // The reply may lack these four values. They are taken over from the old entry, so
                // that saving a name does not lose the user's role, membership or plugins from the
                // list.
                if (!saved->isDefault)
                    saved->isDefault = old.isDefault;
                if (!saved->companyRole)
                    saved->companyRole = old.companyRole;
                if (!saved->member)
                    saved->member = old.member;
                if (!saved->plugins)
                    saved->plugins = old.plugins;
                companies[i] = *saved;
                // The list is moved away here, so the loop has to end with the break.
                _session.setCompanies(std::move(companies));
                break;
            }
        }
    }
    // Checked again because setCompanies() can run listeners of the session, and one of them may
    // destroy this view model.
    if (!self)
        co_return message;
    _isAwaitingResponse = false;
    notifyListeners();
    co_return message;
}

void CompanySettingsViewModel::setSmtpEnabled(bool enabled)
{
    if (enabled == _smtpEnabled)
        return;
    _smtpEnabled = enabled;
    notifyListeners();
}

void CompanySettingsViewModel::setSmtpClearPassword(bool clear)
{
    if (clear == _smtpClearPassword)
        return;
    _smtpClearPassword = clear;
    notifyListeners();
}

void CompanySettingsViewModel::setSmtpSecurity(const QString &security)
{
    // An empty choice becomes the same default that securityOf() uses for replies.
    const QString value = security.isEmpty() ? QStringLiteral("starttls") : security;
    if (value == _smtpSecurity)
        return;
    _smtpSecurity = value;
    notifyListeners();
}

// Has three outcomes. With the clear flag set it gives an empty text, even if something was typed.
// A typed password is given untrimmed, as blanks can belong to it. Otherwise it gives none, and
// the callers leave "smtp_password" out of the body.
std::optional<QString> CompanySettingsViewModel::passwordToSend() const
{
    if (_smtpClearPassword)
        return QString();
    const QString typed = smtpPasswordCtrl.value();
    if (!typed.trimmed().isEmpty())
        return typed;
    return std::nullopt;
}

// Takes over what a load and a save have in common. Missing keys read as off, no password and
// "starttls". The typed password and the clear flag are dropped, so the next save sends a password
// only if one is entered again. Host, port, user name and sender are not touched: after a save
// they stay as typed, and a load sets them itself.
void CompanySettingsViewModel::applySmtpReply(const Json &reply)
{
    _smtpEnabled = isTrue(reply, "enabled");
    _smtpSecurity = securityOf(reply);
    _smtpHasPassword = isTrue(reply, "has_password");
    _smtpClearPassword = false;
    smtpPasswordCtrl.setValue(QString());
}

QCoro::Task<std::optional<QString>> CompanySettingsViewModel::loadCompanyEmailSettings(QString companyId)
{
    // Load, save and test share this one flag, so they exclude each other. A call that comes while
    // another runs returns at once without a message, which the caller cannot tell from success.
    if (_emailSettingsLoading)
        co_return std::nullopt;
    _emailSettingsLoading = true;
    notifyListeners();
    Mounted self(this);
    std::optional<QString> message;
    std::optional<ApiReply> reply;
    try {
        reply = co_await CompanyApi(_api).emailSettings(companyId);
    } catch (const std::exception &error) {
        message = QStringLiteral("Fehler beim Laden: ") + errorText(error);
    }
    if (!self)
        co_return message;
    if (!message && !reply) {
        message = QStringLiteral("Keine Antwort vom Server.");
    } else if (!message && reply->statusCode != 200) {
        message = QStringLiteral("Fehler beim Laden (%1).").arg(reply->statusCode);
    } else if (!message && reply->json().is_discarded()) {
        // No settings came: the form keeps what it shows rather than reading them as all off.
        message = QStringLiteral("Fehler beim Laden: ") + QString::fromUtf8(ReplyDecodeError().what());
    } else if (!message) {
        // Reached only with a parsed body. JSON that is no object counts as empty settings, which
        // clears the form.
        const Json settings = objectOf(*reply);
        applySmtpReply(settings);
        smtpFromEmailCtrl.setValue(fieldText(settings, "from_email"));
        smtpFromNameCtrl.setValue(fieldText(settings, "from_name"));
        smtpHostCtrl.setValue(fieldText(settings, "smtp_host"));
        smtpPortCtrl.setValue(fieldText(settings, "smtp_port"));
        smtpUsernameCtrl.setValue(fieldText(settings, "smtp_username"));
    }
    // Cleared after failures too; a flag left set would block every further load, save and test.
    _emailSettingsLoading = false;
    notifyListeners();
    co_return message;
}

QCoro::Task<std::optional<QString>> CompanySettingsViewModel::saveCompanyEmailSettings(QString companyId)
{
    if (_emailSettingsLoading)
        co_return std::nullopt;
    const QString fromEmail = smtpFromEmailCtrl.value().trimmed();
    const QString host = smtpHostCtrl.value().trimmed();
    const QString username = smtpUsernameCtrl.value().trimmed();
    // A typed password or one the backend already has will do, unless it is marked for clearing.
    // With a stored password and an empty field this is true; with the clear flag set it is false
    // whatever was typed.
    const bool usablePassword =
        !_smtpClearPassword && (!smtpPasswordCtrl.value().trimmed().isEmpty() || _smtpHasPassword);
    // Only enabled settings must be complete, so disabled ones can be saved half filled. The port
    // is not required and goes out as null when it is no number.
    if (_smtpEnabled && (fromEmail.isEmpty() || host.isEmpty() || username.isEmpty() || !usablePassword))
        co_return QStringLiteral("Bitte SMTP Host, Benutzername, Absender und Passwort konfigurieren.");

    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["enabled"] = _smtpEnabled;
    body["from_email"] = textOrNull(fromEmail);
    body["from_name"] = textOrNull(smtpFromNameCtrl.value().trimmed());
    body["smtp_host"] = textOrNull(host);
    body["smtp_port"] = portJson(smtpPortCtrl.value());
    body["smtp_username"] = textOrNull(username);
    body["smtp_security"] = _smtpSecurity.toStdString();
    if (const std::optional<QString> password = passwordToSend())
        body["smtp_password"] = password->toStdString();

    // Set after the checks above, so their early returns leave no flag behind.
    _emailSettingsLoading = true;
    notifyListeners();
    Mounted self(this);
    std::optional<QString> message;
    std::optional<ApiReply> reply;
    try {
        reply = co_await CompanyApi(_api).saveEmailSettings(std::move(body));
    } catch (const std::exception &error) {
        message = QStringLiteral("Fehler beim Speichern: ") + errorText(error);
    }
    if (!self)
        co_return message;
    // Same order of tests as in loadCompanyEmailSettings(). An unreadable body gives an error
    // message although the status is 200, and the form keeps its state, the typed password
    // included.
    if (!message && !reply)
        message = QStringLiteral("Keine Antwort vom Server.");
    else if (!message && reply->statusCode != 200)
        message = QStringLiteral("Fehler beim Speichern (%1).").arg(reply->statusCode);
    else if (!message && reply->json().is_discarded())
        message = QStringLiteral("Fehler beim Speichern: ") + QString::fromUtf8(ReplyDecodeError().what());
    else if (!message)
        applySmtpReply(objectOf(*reply));
    _emailSettingsLoading = false;
    notifyListeners();
    co_return message;
}

QCoro::Task<std::optional<QString>> CompanySettingsViewModel::testCompanyEmailSettings(QString companyId)
{
    if (_emailSettingsLoading)
        co_return std::nullopt;
    // The recipient is the one field a test needs, and it is trimmed before the test for empty.
    const QString recipient = smtpTestToEmailCtrl.value().trimmed();
    if (recipient.isEmpty())
        co_return QStringLiteral("Bitte eine Empfänger E-Mail angeben.");

    // No "enabled" and nothing required: the backend tries exactly what the form holds.
    Json body = Json::object();
    body["company_id"] = companyId.toStdString();
    body["to_email"] = recipient.toStdString();
    body["from_email"] = textOrNull(smtpFromEmailCtrl.value().trimmed());
    body["from_name"] = textOrNull(smtpFromNameCtrl.value().trimmed());
    body["smtp_host"] = textOrNull(smtpHostCtrl.value().trimmed());
    body["smtp_port"] = portJson(smtpPortCtrl.value());
    body["smtp_username"] = textOrNull(smtpUsernameCtrl.value().trimmed());
    body["smtp_security"] = _smtpSecurity.toStdString();
    if (const std::optional<QString> password = passwordToSend())
        body["smtp_password"] = password->toStdString();

    _emailSettingsLoading = true;
    notifyListeners();
    Mounted self(this);
    std::optional<QString> message;
    std::optional<ApiReply> reply;
    try {
        reply = co_await CompanyApi(_api).testEmailSettings(std::move(body));
    } catch (const std::exception &error) {
        message = QStringLiteral("SMTP Test fehlgeschlagen: ") + errorText(error);
    }
    if (!self)
        co_return message;
    if (!message && !reply) {
        message = QStringLiteral("Keine Antwort vom Server.");
    } else if (!message && reply->statusCode != 200) {
        // The status text is the fallback for a body without details. With "error" E and "detail"
        // D the message becomes "E: D"; with D alone it is "SMTP Test fehlgeschlagen: D", and with
        // E alone just E.
        message = QStringLiteral("SMTP Test fehlgeschlagen (%1).").arg(reply->statusCode);
        const Json &json = reply->json();
        if (json.is_object()) {
            const auto detail = json.find("detail");
            const auto error = json.find("error");
            const bool hasError = error != json.end() && !error->is_null();
            if (detail != json.end() && !detail->is_null())
                message = (hasError ? textOf(*error) : QStringLiteral("SMTP Test fehlgeschlagen")) +
                          QStringLiteral(": ") + textOf(*detail);
            else if (hasError)
                message = textOf(*error);
        }
    }
    _emailSettingsLoading = false;
    notifyListeners();
    co_return message;
}

void CompanySettingsViewModel::ensureSmtpTestEmailInitialized()
{
    // Fills an empty field only, so a recipient the user typed survives a change of company.
    if (!smtpTestToEmailCtrl.value().trimmed().isEmpty())
        return;
    const QString email = _session.user() ? _session.user()->email.value_or(QString()).trimmed() : QString();
    if (email.isEmpty())
        return;
    smtpTestToEmailCtrl.setValue(email);
    notifyListeners();
}

// Answers from the cache, else joins the running load for this id or starts one. Unlike the save
// methods it reports a failure by raising, so callers must catch. Failed loads are not cached, and
// the next call tries again.
QCoro::Task<QList<User>> CompanySettingsViewModel::loadMembersFor(QString companyId)
{
    if (const auto cached = _membersByCompany.constFind(companyId); cached != _membersByCompany.constEnd())
        co_return *cached;
    std::shared_ptr<MemberLoad> load = _inflight.value(companyId);
    if (!load) {
        load = std::make_shared<MemberLoad>();
        // Must come before runMemberLoad(), which runs at once up to its first suspension and
        // removes the entry when it ends. It also lets a listener that asks for the same company
        // during the notification find this load instead of starting another.
        _inflight.insert(companyId, load);
        notifyListeners();
        // Runs on by itself; every caller, this one included, waits on the shared load.
        runMemberLoad(companyId, load);
    }
    // The load may have ended inside the call above. After the await only the shared load is read,
    // no member, so this coroutine needs no guard; its own pointer keeps the load alive.
    if (!load->done)
        co_await NextSignal(static_cast<ChangeNotifier *>(load.get()), &ChangeNotifier::changed);
    if (!load->users)
        throw std::runtime_error(load->error.toStdString());
    // A copy: QCoro moves from a co_returned lvalue, and the other waiters read the same list.
    co_return QList<User>(*load->users);
}

// Runs the request for one MemberLoad and settles it in each case: reply, error status, unreadable
// body, exception or destroyed view model. It turns exceptions into `error`, because nobody awaits
// this task and a waiter would otherwise not be woken.
QCoro::Task<> CompanySettingsViewModel::runMemberLoad(QString companyId, std::shared_ptr<MemberLoad> load)
{
    Mounted self(this);
    try {
        const std::optional<ApiReply> reply = co_await CompanyApi(_api).users(companyId);
        if (!reply)
            load->error = QStringLiteral("Fehler beim Laden der Benutzer (keine Antwort)");
        else if (reply->statusCode != 200)
            load->error = QStringLiteral("Fehler beim Laden der Benutzer (%1)").arg(reply->statusCode);
        else if (!(load->users = membersOf(reply->json())))
            load->error = QStringLiteral("Fehler beim Laden der Benutzer (ungültige Antwort)");
    } catch (const std::exception &error) {
        load->error = errorText(error);
    }
    if (self) {
        // The list enters the cache before the running load is removed, so a caller finds one or
        // the other and sends no second request.
        if (load->users)
            _membersByCompany.insert(companyId, *load->users);
        _inflight.remove(companyId);
        notifyListeners();
    } else if (load->users) {
        // With the view model gone the list is discarded, and the waiters get an exception instead
        // of members for a closed screen.
        load->users.reset();
        load->error = QStringLiteral("Fehler beim Laden der Benutzer (abgebrochen)");
    }
    // Both steps use only the shared load, so they work without the view model. `done` has to be
    // set before the waiters resume.
    load->done = true;
    load->notifyListeners();
}

QCoro::Task<std::optional<QString>> CompanySettingsViewModel::setCompanyUserRole(QString companyId, CompanyRole role,
                                                                                 QString targetUserId)
{
    if (companyId.trimmed().isEmpty() || targetUserId.trimmed().isEmpty())
        co_return QStringLiteral("Ungültige Daten.");
    if (role == CompanyRole::owner)
        co_return QStringLiteral("Owner kann hier nicht gesetzt werden.");
    // One role change per user at a time, whatever the company. A second call returns without a
    // message and sends nothing.
    if (_roleOpsInFlight.contains(targetUserId))
        co_return std::nullopt;
    _roleOpsInFlight.insert(targetUserId);
    notifyListeners();
    Mounted self(this);
    std::optional<QString> message;
    std::optional<ApiReply> reply;
    try {
        reply = co_await CompanyApi(_api).setUserRole(companyId, targetUserId, mervane_shared::valueName(role));
    } catch (const std::exception &error) {
        message = QStringLiteral("Rang konnte nicht gesetzt werden: ") + errorText(error);
    }
    if (!self)
        co_return message;
    if (!message && !reply) {
        message = QStringLiteral("Keine Antwort vom Server.");
    } else if (!message && reply->statusCode == 200) {
        // The cached list is changed in place, so no reload is needed. _selectedUser is a separate
        // copy and has to be updated on its own; a company that is not cached skips the first
        // step.
        if (auto members = _membersByCompany.find(companyId); members != _membersByCompany.end())
            for (User &member : *members)
                if (member.id == targetUserId)
                    member.companyRole = role;
        if (_selectedUser && _selectedUser->id == targetUserId)
            _selectedUser->companyRole = role;
        notifyListeners();
    } else if (!message) {
        // The backend's own "error" text goes before the general message with the status code.
        message = errorOf(*reply).value_or(
            QStringLiteral("Rang konnte nicht gesetzt werden (%1).").arg(reply->statusCode));
    }
    // Removed after failures as well, or this user's role could not be changed again here.
    _roleOpsInFlight.remove(targetUserId);
    notifyListeners();
    co_return message;
}

// Follows the path of setCompanyUserRole() with a set of its own, so a role and a note of the same
// user can be saved at the same time. Only the ids are checked: an empty note is sent like any
// other.
QCoro::Task<std::optional<QString>> CompanySettingsViewModel::setCompanyUserNote(QString companyId, QString note,
                                                                                 QString targetUserId)
{
    if (companyId.trimmed().isEmpty() || targetUserId.trimmed().isEmpty())
        co_return QStringLiteral("Ungültige Daten.");
    if (_noteOpsInFlight.contains(targetUserId))
        co_return std::nullopt;
    _noteOpsInFlight.insert(targetUserId);
    notifyListeners();
    Mounted self(this);
    std::optional<QString> message;
    std::optional<ApiReply> reply;
    try {
        reply = co_await CompanyApi(_api).setUserNote(companyId, targetUserId, note);
    } catch (const std::exception &error) {
        message = QStringLiteral("Notiz konnte nicht gespeichert werden: ") + errorText(error);
    }
    if (!self)
        co_return message;
    if (!message && !reply) {
        message = QStringLiteral("Keine Antwort vom Server.");
    } else if (!message && reply->statusCode == 200) {
        if (auto members = _membersByCompany.find(companyId); members != _membersByCompany.end())
            for (User &member : *members)
                if (member.id == targetUserId)
                    member.note = note;
        // The selected user is a copy and needs the new note as well as the cache entry.
        if (_selectedUser && _selectedUser->id == targetUserId)
            _selectedUser->note = note;
        notifyListeners();
    } else if (!message) {
        message = errorOf(*reply).value_or(
            QStringLiteral("Notiz konnte nicht gespeichert werden (%1).").arg(reply->statusCode));
    }
    _noteOpsInFlight.remove(targetUserId);
    notifyListeners();
    co_return message;
}

void CompanySettingsViewModel::setSelectedUser(std::optional<User> user)
{
    _selectedUser = std::move(user);
    notifyListeners();
}

// Changes local state only: the user leaves the cached list and, if selected, the selection. No
// request is sent, and a company without a cached list is no error.
void CompanySettingsViewModel::forgetMember(const QString &companyId, const QString &userId)
{
    if (auto members = _membersByCompany.find(companyId); members != _membersByCompany.end())
        members->removeIf([&userId](const User &member) { return member.id == userId; });
    if (_selectedUser && _selectedUser->id == userId)
        _selectedUser.reset();
    notifyListeners();
}

// _selectedUser is a copy that can fall behind the cache, so this looks up the present entry by
// id. If the company is not cached or the user is not in its list, the stored copy is returned.
// Without a selection or a company id the answer is none. The selection itself is not changed.
std::optional<User> CompanySettingsViewModel::rebindSelectedUser(const std::optional<QString> &companyId) const
{
    if (!_selectedUser || !companyId || companyId->isEmpty())
        return std::nullopt;
    const auto members = _membersByCompany.constFind(*companyId);
    if (members == _membersByCompany.constEnd())
        return _selectedUser;
    for (const User &member : *members)
        if (member.id == _selectedUser->id)
            return member;
    return _selectedUser;
}

} // namespace palvero
