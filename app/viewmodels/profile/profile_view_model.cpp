/*
 * Feeds a profile screen from the HTTP API, the chat API and the local settings, and writes its
 * changes back to them. init() starts the loads; they and patchPrefs() set a busy flag, notify,
 * wait, store the result and notify again. Preference failures end as text in _error, which
 * loading and saving share, while failures of the sign-in and presence calls are thrown to the
 * caller. A wait can outlast the view model, so methods that touch members afterwards test a
 * Mounted first. Server preferences pass through applyPreferences(), which keeps the session user
 * and the local map in step.
 */
#include "viewmodels/profile/profile_view_model.h"

#include "api/api.h"
#include "global/app_settings.h"
#include "global/session_state.h"
#include "global/session_token.h"
#include "mervane_shared/models/user_preferences.h"
#include "services/timetracking/quick_punch_window_manager.h"
#include "toolkit/mounted.h"
#include "websockets/ws_handler.h"

#include <QtCore/QRegularExpression>

#include <stdexcept>

namespace palvero {

namespace {

// A non-string error is shown as its JSON text, so {"error": 42} gives "42". A null or missing
// entry, or a body that is no object, gives the fallback.
QString errorOf(const ApiReply &reply, const QString &fallback)
{
    const Json &body = reply.json();
    if (body.is_object()) {
        const auto it = body.find("error");
        if (it != body.end() && !it->is_null())
            return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
    }
    return fallback;
}

// The throw lands in the caller's catch block and becomes part of _error. Valid JSON of another
// type, such as an array, turns into an empty object, because value() on a non-object would throw.
Json objectBodyOf(const ApiReply &reply)
{
    const Json &body = reply.json();
    if (body.is_discarded())
        throw std::runtime_error("the reply is not JSON");
    return body.is_object() ? body : Json::object();
}

QString reasonOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

/// The saved sign-in data goes; nothing of the view model is touched, which may be gone by now.
QCoro::Task<> forgetSavedCredentials(AppSettings &settings)
{
    co_await settings.saveEmail(QString());
    co_await settings.clearAuthToken();
    co_await settings.saveSaveCredentials(false);
    co_await settings.saveAutoLogin(false);
}

} // namespace

ProfileViewModel::ProfileViewModel(Services services, QObject *parent)
    : ChangeNotifier(parent), _api(services.api), _session(services.session), _settings(services.settings),
      _token(services.token), _chat(services.chat), _socket(services.socket), _quickPunch(services.quickPunch)
{
}

QCoro::Task<> ProfileViewModel::init()
{
    Mounted self(this);
    // Tasks start at once: the three loads run side by side.
    QCoro::Task<> loads[] = {loadPreferences(), loadLocalAuthPrefs(), loadPresenceSettings()};
    // Kept in array order, not in order of time: if the presence load fails first and the sign-in
    // load later, the sign-in error is the one rethrown.
    std::exception_ptr first;
    for (QCoro::Task<> &load : loads) {
        try {
            co_await load;
        } catch (...) { // kept for the caller, once every load has ended
            if (!first)
                first = std::current_exception();
        }
    }
    // Gone with its screen: nobody is left to report to, and the engine's log may be gone too.
    if (first && self)
        std::rethrow_exception(first);
}

QCoro::Task<> ProfileViewModel::loadPreferences()
{
    _loading = true;
    _error.reset();
    notifyListeners();
    Mounted self(this);
    try {
        // An empty optional means no answer came at all; a reply with another status than 200 is a
        // refusal, whose own text is preferred.
        const std::optional<ApiReply> reply = co_await _api.get(QStringLiteral("user/preferences/get"));
        if (!self)
            co_return;
        if (!reply) {
            _error = QStringLiteral("Server not reachable");
        } else if (reply->statusCode != 200) {
            _error = errorOf(*reply, QStringLiteral("Failed to load preferences"));
        } else {
            // A reply without "preferences" passes null on, which applyPreferences() turns into
            // empty preferences for the user rather than an error.
            applyPreferences(objectBodyOf(*reply).value("preferences", Json()));
        }
    } catch (const std::exception &error) {
        // The wait can also end in an exception after the view model has gone, so the check comes
        // before _error is written.
        if (!self)
            co_return;
        _error = QStringLiteral("Failed to load preferences: ") + reasonOf(error);
    }
    _loading = false;
    notifyListeners();
}

// Replaces the whole map instead of merging into it. Input that is no object or cannot be parsed
// gives fresh preferences under the user's id, or under an empty id when nobody is signed in. It
// does not notify; both callers do so afterwards.
void ProfileViewModel::applyPreferences(const Json &preferences)
{
    const std::optional<mervane_shared::User> &user = _session.user();
    mervane_shared::UserPreferences read =
        preferences.is_object() ? mervane_shared::UserPreferences::fromJson(preferences).value_or(
                                      mervane_shared::UserPreferences(user ? user->id.value_or(QString()) : QString()))
                                : mervane_shared::UserPreferences(user ? user->id.value_or(QString()) : QString());
    if (user) {
        // The session hands out a const reference, so the change is made on a copy and set back
        // through setUser().
        mervane_shared::User updated = *user;
        updated.preferences = read;
        _session.setUser(updated);
    }
    _preferences = read.prefs.is_object() ? read.prefs : Json::object();
}

QCoro::Task<> ProfileViewModel::loadLocalAuthPrefs()
{
    _loadingSignInFlags = true;
    notifyListeners();
    Mounted self(this);
    // Clears the busy flag on each way out, including a throw. It is declared after self and
    // therefore destroyed before it, which keeps the reference valid; the fields assigned at the
    // end are already in place when it notifies.
    struct Done {
        Mounted<ProfileViewModel> &owner;
        ~Done()
        {
            if (owner) {
                owner->_loadingSignInFlags = false;
                owner->notifyListeners();
            }
        }
    } done{self};
    // Both values are read into locals first, so a failing second read leaves the two fields as
    // they were.
    bool save = false;
    bool autoLogin = false;
    try {
        save = co_await _settings.loadSaveCredentials();
        if (self)
            autoLogin = co_await _settings.loadAutoLogin();
    } catch (...) { // reported by the caller while the view model lives
        if (!self)
            co_return;
        throw;
    }
    if (!self)
        co_return;
    _saveCredentials = save;
    _autoLogin = autoLogin;
}

QCoro::Task<> ProfileViewModel::loadPresenceSettings()
{
    _presenceBusy = true;
    notifyListeners();
    Mounted self(this);
    // Same guard as in loadLocalAuthPrefs(): the flag falls and listeners hear of it after the
    // scope has been stored, or after a failure.
    struct Done {
        Mounted<ProfileViewModel> &owner;
        ~Done()
        {
            if (owner) {
                owner->_presenceBusy = false;
                owner->notifyListeners();
            }
        }
    } done{self};
    std::optional<Json> settings;
    try {
        settings = co_await _chat.fetchPresenceSettings();
    } catch (...) { // reported by the caller while the view model lives
        if (!self)
            co_return;
        throw;
    }
    if (!self)
        co_return;
    // Stands when there are no settings, they are no object, or the scope is missing or null. A
    // thrown error never gets here and leaves the previous scope.
    QString scope = QStringLiteral("global");
    if (settings && settings->is_object()) {
        const auto it = settings->find("visibility_scope");
        if (it != settings->end() && !it->is_null())
            scope = it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
    }
    _visibilityScope = scope;
}

// The key is looked up as one flat name, dots included, not as a path into nested objects. " True
// " gives true and 0 gives false, while "yes", null, arrays and objects give the fallback.
bool ProfileViewModel::prefBool(const QString &key, bool fallback) const
{
    const auto it = _preferences.find(key.toStdString());
    if (it == _preferences.end())
        return fallback;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_string()) {
        const QString text = QString::fromStdString(it->get<std::string>()).trimmed().toLower();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
        return fallback;
    }
    if (it->is_number())
        return it->get<double>() != 0;
    return fallback;
}

// Values other than strings come back as JSON text: 3 gives "3" and true gives "true". A missing
// key and a null both give an empty string.
QString ProfileViewModel::prefString(const QString &key) const
{
    const auto it = _preferences.find(key.toStdString());
    if (it == _preferences.end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

QString ProfileViewModel::displayName() const
{
    return prefString(QStringLiteral("profile.display_name")).trimmed();
}

QCoro::Task<> ProfileViewModel::patchPrefs(Json changes)
{
    // The test and the set happen before the first wait, so a second call on the same thread finds
    // the flag raised and returns without sending or reporting anything.
    if (_saving)
        co_return;
    _saving = true;
    _error.reset();
    notifyListeners();
    Mounted self(this);
    try {
        Json body = Json::object();
        body["prefs"] = std::move(changes);
        // The local map stays untouched until a 200 reply arrives, and is then taken from that
        // reply, not from the changes sent.
        const std::optional<ApiReply> reply = co_await _api.put(QStringLiteral("user/preferences/update"), std::move(body));
        if (!self)
            co_return;
        if (!reply)
            _error = QStringLiteral("Server not reachable");
        else if (reply->statusCode != 200)
            _error = errorOf(*reply, QStringLiteral("Failed to save preferences"));
        else
            applyPreferences(objectBodyOf(*reply).value("preferences", Json()));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _error = QStringLiteral("Failed to save preferences: ") + reasonOf(error);
    }
    _saving = false;
    notifyListeners();
}

// Blank input is sent as an empty string; the key is not removed. Nothing is touched after the
// wait, so no Mounted is needed here.
QCoro::Task<> ProfileViewModel::saveDisplayName(QString text)
{
    Json changes = Json::object();
    changes["profile.display_name"] = text.trimmed().toStdString();
    co_await patchPrefs(std::move(changes));
}

QCoro::Task<> ProfileViewModel::setPresenceScope(QString scope)
{
    // The chosen scope shows at once, before the server has answered.
    _visibilityScope = scope;
    _presenceBusy = true;
    notifyListeners();
    Mounted self(this);
    struct Done {
        Mounted<ProfileViewModel> &owner;
        ~Done()
        {
            if (owner) {
                owner->_presenceBusy = false;
                owner->notifyListeners();
            }
        }
    } done{self};
    const std::optional<mervane_shared::Company> company = _session.selectedCompany();
    // Stays empty when no company is selected or the selected one has no id; the update is sent
    // either way.
    std::optional<QString> companyId;
    if (company && company->companyId)
        companyId = company->companyId;
    const VisibilityScope wanted = readVisibilityScope(scope);
    try {
        co_await _chat.updatePresenceSettings(companyId, wanted);
    } catch (...) { // reported by the caller while the view model lives
        if (self)
            throw;
    }
}

QCoro::Task<> ProfileViewModel::setSaveCredentials(bool value)
{
    Mounted self(this);
    co_await _settings.saveSaveCredentials(value);
    if (!self)
        co_return;
    _saveCredentials = value;
    // The current token is stored again along with the new choice. Without a token, or with a
    // blank one, this step is skipped.
    const std::optional<QString> token = _token.value();
    if (token && !token->trimmed().isEmpty()) {
        co_await _settings.saveAuthToken(*token, value);
        if (!self)
            co_return;
    }
    // Automatic sign-in must not stay on without saved credentials, so switching saving off
    // switches it off too, in the settings and here.
    if (!value) {
        co_await _settings.saveAutoLogin(false);
        if (!self)
            co_return;
        _autoLogin = false;
    }
    notifyListeners();
}

QCoro::Task<> ProfileViewModel::setAutoLogin(bool value)
{
    Mounted self(this);
    // The other half of that rule: with both switches off, turning this one on first runs
    // setSaveCredentials(true), and both end up on. Turning it off leaves the saved credentials
    // alone.
    if (value && !_saveCredentials) {
        co_await setSaveCredentials(true);
        if (!self)
            co_return;
    }
    co_await _settings.saveAutoLogin(value);
    if (!self)
        co_return;
    _autoLogin = value;
    notifyListeners();
}

// The switches fall after the four writes have succeeded; a throw leaves them as shown. Unlike
// performLogout(), this sets neither _token nor the session user.
QCoro::Task<> ProfileViewModel::clearSavedCredentials()
{
    Mounted self(this);
    co_await forgetSavedCredentials(_settings);
    if (!self)
        co_return;
    _saveCredentials = false;
    _autoLogin = false;
    notifyListeners();
}

QCoro::Task<> ProfileViewModel::performLogout(bool clearSaved)
{
    Mounted self(this);
    // Taken as locals because the members are out of reach once the view model has gone. The
    // coroutine's frame keeps them, so the sign-out runs to its end without testing self in
    // between.
    AppSettings &settings = _settings;
    SessionState &session = _session;
    if (_socket)
        _socket->close();
    _token.set(std::nullopt);
    // The quick-punch window holds the session's token in its own engine: it goes with the session.
    if (_quickPunch)
        _quickPunch->closeWindow();
    co_await settings.clearAuthToken();
    // Signing out sends the router to the login, which may take this view model with the page.
    session.setUser(std::nullopt);
    session.setCompanies(std::nullopt);
    session.setSelectedCompany(std::nullopt);
    // Without clearSaved the stored e-mail and both switches survive the logout. The parameter
    // lives in the coroutine's frame and can still be read here.
    if (!clearSaved)
        co_return;
    co_await forgetSavedCredentials(settings);
    if (!self)
        co_return;
    _saveCredentials = false;
    _autoLogin = false;
    notifyListeners();
}

void ProfileViewModel::setSelectedIndex(int index)
{
    if (index == _selectedIndex)
        return;
    _selectedIndex = index;
    notifyListeners();
}

// "anna maria schmidt" gives "AM" and "(bob) 42nd" gives "B4".
QString profileInitials(const QString &label)
{
    const QStringList parts = label.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    // The first letter or digit of a word ("„Mimi“" gives M), else its first character; a
    // character beyond the basic plane is two UTF-16 units and is taken whole.
    const auto first = [](const QString &part) {
        const QList<uint> points = part.toUcs4();
        // If no letter or digit is found, at ends at the size and the first character is used.
        // Index 0 exists because empty parts were skipped.
        qsizetype at = 0;
        while (at < points.size() && !QChar::isLetterOrNumber(char32_t(points[at])))
            ++at;
        const char32_t point = char32_t(points[at < points.size() ? at : 0]);
        return QString::fromUcs4(&point, 1);
    };
    QString letters = first(parts[0]);
    if (parts.size() > 1)
        letters += first(parts[1]);
    // A part made of a no-break space, which \s does not split on by default, leaves a blank that
    // is trimmed here. Upper-casing can lengthen the text: "ß" becomes "SS".
    letters = letters.trimmed().toUpper();
    return letters.isEmpty() ? QStringLiteral("?") : letters;
}

} // namespace palvero
