/*
 * Shows and edits the accounting permissions of one company member at a time. start takes the
 * members from the session and loads the key catalogue, after which the selected member's map is
 * loaded; the questions about domains and actions are answered from these two. Edits change the
 * map at once, are sent to the server and go back when it does not confirm them. Loads and saves
 * are coroutines on shared state, so after a request they check that the object still exists, and
 * the member load and the rollback also check the selection.
 */
#include "viewmodels/accounting/accounting_permissions_view_model.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/accounting_workspace_api.h"
#include "global/session_state.h"
#include "mervane_shared/json_text.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"

namespace palvero {

using mervane_shared::User;

namespace {

QString permissionsNoReplyText()
{
    return QStringLiteral("Keine Antwort vom Server.");
}

QString permissionsLoadFailedText(int status)
{
    return QStringLiteral("Fehler beim Laden (%1).").arg(status);
}

QString permissionsFailureText(std::exception_ptr error)
{
    return isNoResponse(error) ? permissionsNoReplyText() : QStringLiteral("Fehler: ") + exceptionReason(error);
}

/// A JSON value in text form: a text as it is, anything else as JSON.
QString jsonTextForm(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

/// The permission catalogue of `pluginId` in a "plugin/details" body; none without one.
std::optional<Json> cataloguePermissions(const Json &body, const QString &pluginId)
{
    const auto plugins = body.find("plugins");
    if (plugins == body.end() || !plugins->is_array())
        return std::nullopt;
    // The first entry with the wanted id decides; when its permissions cannot be used the result
    // is none, and later entries are not tried.
    for (const Json &plugin : *plugins) {
        if (!plugin.is_object())
            continue;
        // plugin_id goes first, and id serves when it is absent or null. The comparison is made on
        // text, so a number 7 matches the id "7".
        auto id = plugin.find("plugin_id");
        if (id == plugin.end() || id->is_null())
            id = plugin.find("id");
        if (id == plugin.end() || jsonTextForm(*id) != pluginId)
            continue;
        const auto permissions = plugin.find("permissions");
        if (permissions == plugin.end())
            return std::nullopt;
        if (permissions->is_object())
            return *permissions;
        // The catalogue may also come as JSON written into a text, which is decoded here and taken
        // only if it holds an object.
        if (permissions->is_string()) {
            Json decoded = mervane_shared::parseJson(permissions->get<std::string>());
            if (decoded.is_object())
                return decoded;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

AccountingPermissionsViewModel::AccountingPermissionsViewModel(Api &api, SessionState &session, SessionLog &log,
                                                               std::optional<QString> initialUserId, QObject *parent)
    : ChangeNotifier(parent), _api(api), _session(&session), _log(log),
      _pluginId(QString::fromLatin1(kAccountingPluginId)), _selectedUserId(std::move(initialUserId))
{
    connect(_session, &ChangeNotifier::changed, this, &AccountingPermissionsViewModel::syncUsers);
}

AccountingPermissionsViewModel::~AccountingPermissionsViewModel() = default;

void AccountingPermissionsViewModel::start()
{
    // If the initial member is in the list, syncUsers keeps him and starts no load; his map then
    // comes from the load that loadPermissionKeys starts after its reply.
    syncUsers();
    fireAndForget(loadPermissionKeys(), _log, QStringLiteral("Accounting permission keys"));
}

void AccountingPermissionsViewModel::notify()
{
    if (!_disposed)
        notifyListeners();
}

// After this the object may live on while coroutines finish: notify stays silent, and a running
// member load ends at its next check without storing its reply.
void AccountingPermissionsViewModel::dispose()
{
    if (_session)
        disconnect(_session, nullptr, this, nullptr);
    _disposed = true;
}

std::optional<QString> AccountingPermissionsViewModel::companyId() const
{
    const std::optional<mervane_shared::Company> company = _session->selectedCompany();
    return company ? company->companyId : std::nullopt;
}

std::optional<QString> AccountingPermissionsViewModel::accountingDomainOf(const QString &key) const
{
    return accounting_keys::domainOf(key);
}

QStringList AccountingPermissionsViewModel::domains() const
{
    return accounting_keys::domains(_permissionKeys);
}

QStringList AccountingPermissionsViewModel::actionsForDomain(const QString &domain) const
{
    return accounting_keys::actionsForDomain(_permissionKeys, domain);
}

QString AccountingPermissionsViewModel::actionKey(const QString &domain, const QString &action) const
{
    return accounting_keys::actionKey(domain, action);
}

QString AccountingPermissionsViewModel::grantKey(const QString &domain, const QString &action) const
{
    return accounting_keys::grantKey(domain, action);
}

bool AccountingPermissionsViewModel::isGrantKey(const QString &key) const
{
    return accounting_keys::isGrantKey(key);
}

// A change of member resets _canEditGrants, so grant keys stay locked until that member's reply
// allows them.
bool AccountingPermissionsViewModel::canEditKey(const QString &key) const
{
    return _canEditGrants || !isGrantKey(key);
}

bool AccountingPermissionsViewModel::domainEnabled(const QString &domain) const
{
    const QStringList actions = actionsForDomain(domain);
    if (actions.isEmpty())
        return _effectivePermissions.value(actionKey(domain, QStringLiteral("read")), false);
    for (const QString &action : actions) {
        // One granted action is enough: read false and write true gives true. A key missing from
        // the map counts as not granted.
        if (_effectivePermissions.value(actionKey(domain, action), false))
            return true;
    }
    return false;
}

void AccountingPermissionsViewModel::syncUsers()
{
    const std::optional<mervane_shared::Company> company = _session->selectedCompany();
    _users = company && company->member ? *company->member : QList<User>{};
    if (_selectedUserId) {
        for (const User &user : std::as_const(_users)) {
            if (user.id == _selectedUserId) {
                notify();
                return;
            }
        }
    }
    // The selection is gone or was never made: the first member takes its place, and what belonged
    // to the former one is cleared before the new load starts.
    _selectedUserId = _users.isEmpty() ? std::nullopt : _users.first().id;
    _effectivePermissions.clear();
    _canEditGrants = false;
    _errorText.reset();
    if (_selectedUserId)
        startEffectiveLoad();
    notify();
}

// Starts the load without waiting. When one is already running the new call returns at once, and
// the running one notices the changed selection and asks again.
void AccountingPermissionsViewModel::startEffectiveLoad()
{
    fireAndForget(loadEffectivePermissions(), _log, QStringLiteral("Accounting member permissions"));
}

QCoro::Task<> AccountingPermissionsViewModel::loadPermissionKeys()
{
    Mounted self(this);
    if (_loadingKeys)
        co_return;
    _loadingKeys = true;
    _errorText.reset();
    notify();
    try {
        auto request = AccountingWorkspaceApi(_api).pluginDetails();
        const std::optional<ApiReply> reply = co_await request;
        if (!self)
            co_return;
        if (!reply) {
            _errorText = permissionsNoReplyText();
        } else if (reply->statusCode != 200) {
            _errorText = permissionsLoadFailedText(reply->statusCode);
        } else {
            Json body = replyJson(*reply);
            if (!body.is_object())
                body = Json::object();
            // Only a 200 reply replaces the key list; without a usable catalogue it becomes empty,
            // while a failed load leaves the former keys.
            QStringList keys;
            if (const std::optional<Json> permissions = cataloguePermissions(body, _pluginId)) {
                for (auto it = permissions->begin(); it != permissions->end(); ++it)
                    keys.append(QString::fromStdString(it.key()));
            }
            std::sort(keys.begin(), keys.end());
            _permissionKeys = std::move(keys);
            if (_selectedUserId)
                startEffectiveLoad();
        }
    } catch (...) { // shown on the page
        if (!self)
            co_return;
        _errorText = permissionsFailureText(std::current_exception());
    }
    _loadingKeys = false;
    notify();
}

QCoro::Task<> AccountingPermissionsViewModel::loadEffectivePermissions()
{
    Mounted self(this);
    // Evaluated anew at each use, so it tells what is selected now, while asked keeps what the
    // request was sent for.
    const auto pair = [this]() -> std::optional<std::pair<QString, QString>> {
        const std::optional<QString> company = companyId();
        if (!company || company->isEmpty() || !_selectedUserId || _selectedUserId->isEmpty())
            return std::nullopt;
        return std::pair{*company, *_selectedUserId};
    };
    if (!pair() || _loadingEffective)
        co_return;
    _loadingEffective = true;
    _errorText.reset();
    _effectiveLoaded = false;
    notify();
    // Ends without a result when member or company vanish; otherwise a round repeats only if the
    // selection changed during its request. Example: a is asked for, b is chosen, a's reply is
    // dropped and b is asked for.
    while (const auto asked = pair()) {
        std::optional<ApiReply> reply;
        // Kept instead of handled in the catch, so the checks below come first and an error of an
        // outdated request is not shown.
        std::exception_ptr failure;
        try {
            auto request = AccountingWorkspaceApi(_api).userPermissions(asked->first, asked->second, _pluginId);
            reply = co_await request;
        } catch (...) { // shown on the page
            failure = std::current_exception();
        }
        if (!self || _disposed)
            co_return;
        // Another member (or company) was chosen meanwhile: this reply is not his.
        if (pair() != asked)
            continue;
        if (failure) {
            _errorText = permissionsFailureText(failure);
        } else if (!reply) {
            _errorText = permissionsNoReplyText();
        } else if (reply->statusCode == 403) {
            _errorText = QStringLiteral("Keine Berechtigung.");
        } else if (reply->statusCode != 200) {
            _errorText = permissionsLoadFailedText(reply->statusCode);
        } else {
            Json body;
            try {
                body = replyJson(*reply);
            } catch (...) { // shown on the page
                _errorText = permissionsFailureText(std::current_exception());
                // Leaves the loop, so _loadingEffective is still cleared below; a decode failure
                // that escaped would leave it set and block later loads.
                break;
            }
            if (!body.is_object())
                body = Json::object();
            PermissionMap perms;
            if (const auto permissions = body.find("permissions"); permissions != body.end() && permissions->is_object()) {
                for (auto it = permissions->begin(); it != permissions->end(); ++it) {
                    // Entries that are no boolean are left out and so read as not granted: {"a":
                    // true, "b": 1} yields a alone.
                    if (it.value().is_boolean())
                        perms.insert(QString::fromStdString(it.key()), it.value().get<bool>());
                }
            }
            _effectivePermissions = std::move(perms);
            const auto grants = body.find("can_edit_grants");
            _canEditGrants = grants != body.end() && grants->is_boolean() && grants->get<bool>();
            _effectiveLoaded = true;
        }
        break;
    }
    _loadingEffective = false;
    notify();
}

QCoro::Task<> AccountingPermissionsViewModel::selectUser(QString id)
{
    if (_selectedUserId == id)
        co_return;
    _selectedUserId = id;
    _effectivePermissions.clear();
    _canEditGrants = false;
    _errorText.reset();
    notify();
    // If another load is running, this one returns at once and that one fetches the new member, so
    // the end of selectUser does not mean that his map is there.
    auto loading = loadEffectivePermissions();
    co_await loading;
}

// The new value is shown first and sent then; the result tells whether the server confirmed it.
// False also comes back when nothing was sent: no company or member, a locked key or a save of the
// same key still running.
QCoro::Task<bool> AccountingPermissionsViewModel::setPermission(QString key, bool value)
{
    Mounted self(this);
    const std::optional<QString> company = companyId();
    if (!company || company->isEmpty() || !_selectedUserId || _selectedUserId->isEmpty())
        co_return false;
    const QString member = *_selectedUserId;
    // Made of member and key, so a second change of the same key is refused while other keys can
    // be saved at the same time.
    const QString token = savingToken(member, key);
    if (_savingTokens.contains(token) || !canEditKey(key))
        co_return false;
    _savingTokens.insert(token);
    // Tells an absent key from one stored as false, so the rollback can remove the first and
    // restore the second.
    const std::optional<bool> previous =
        _effectivePermissions.contains(key) ? std::optional(_effectivePermissions.value(key)) : std::nullopt;
    _effectivePermissions.insert(key, value);
    _errorText.reset();
    notify();

    bool confirmed = false;
    try {
        auto request = AccountingWorkspaceApi(_api).setUserPermission(*company, member, _pluginId, key, value);
        const std::optional<ApiReply> reply = co_await request;
        if (!self)
            co_return false;
        if (reply && reply->statusCode == 200) {
            // A body that is no JSON at all is a failed decode, not a confirmation.
            const Json &body = replyJson(*reply);
            if (!body.is_object()) {
                confirmed = true;
            } else {
                const auto ok = body.find("ok");
                const auto error = body.find("error");
                // An object is refused only when it has a non-null error and no true ok: {"error":
                // "x"} rolls back, {"error": null} and {"ok": true} confirm.
                confirmed = (ok != body.end() && ok->is_boolean() && ok->get<bool>()) || error == body.end() ||
                            error->is_null();
            }
        }
    } catch (...) { // an unconfirmed change: rolled back below, no message
        if (!self)
            co_return false;
    }
    // Only this key goes back, and only while its member is shown: other changes may have run
    // beside it, and another member's map must not take this one's old value.
    if (!confirmed && _selectedUserId == member) {
        if (previous)
            _effectivePermissions.insert(key, *previous);
        else
            _effectivePermissions.remove(key);
    }
    _savingTokens.remove(token);
    notify();
    co_return confirmed;
}

// Turning on grants a single action, turning off goes through all of them. With read, edit and
// delete known, on sends read alone; off sends edit and delete and then read, one after the other,
// so read goes last.
QCoro::Task<bool> AccountingPermissionsViewModel::setDomainEnabled(QString domain, bool value)
{
    Mounted self(this);
    const QStringList actions = actionsForDomain(domain);
    if (actions.isEmpty())
        co_return false;
    const bool hasRead = actions.contains(QStringLiteral("read"));
    if (value) {
        const QString first = hasRead ? QStringLiteral("read") : actions.first();
        auto enabling = setPermission(actionKey(domain, first), true);
        co_return co_await enabling;
    }
    for (const QString &action : actions) {
        if (action == QLatin1String("read"))
            continue;
        auto disabling = setPermission(actionKey(domain, action), false);
        co_await disabling;
        if (!self)
            co_return false;
    }
    if (!hasRead)
        co_return true;
    auto disablingRead = setPermission(actionKey(domain, QStringLiteral("read")), false);
    co_return co_await disablingRead;
}

} // namespace palvero
