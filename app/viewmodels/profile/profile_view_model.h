#pragma once

#include "api/messenger/chat_api.h"
#include "mervane_shared/json.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class Api;
class AppSettings;
class QuickPunchWindowManager;
class SessionState;
class SessionToken;
class WsHandler;

/// The profile screen's state: the user's server-side preferences with one change sent at a
/// time, the presence visibility, the two local sign-in switches, and the logout.
class ProfileViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    struct Services {
        Api &api;
        SessionState &session;
        AppSettings &settings;
        SessionToken &token;
        ChatApi chat;
        WsHandler *socket = nullptr;
        /// None in an engine without the quick-punch window.
        QuickPunchWindowManager *quickPunch = nullptr;
    };

    explicit ProfileViewModel(Services services, QObject *parent = nullptr);

    SessionState &session() const { return _session; }
    int selectedIndex() const { return _selectedIndex; }
    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const std::optional<QString> &error() const { return _error; }
    const Json &preferences() const { return _preferences; }
    bool loadingSignInFlags() const { return _loadingSignInFlags; }
    bool saveCredentials() const { return _saveCredentials; }
    bool autoLogin() const { return _autoLogin; }
    bool presenceBusy() const { return _presenceBusy; }
    const QString &visibilityScope() const { return _visibilityScope; }

    /// Runs the three loads side by side; a thrown error of one reaches the caller after all ended.
    QCoro::Task<> init();
    QCoro::Task<> loadPreferences();
    QCoro::Task<> loadLocalAuthPrefs();
    QCoro::Task<> loadPresenceSettings();

    /// A bool as stored, "true"/"false" in any case and blanks, a number other than 0; else `fallback`.
    bool prefBool(const QString &key, bool fallback) const;
    QString prefString(const QString &key) const;
    QString displayName() const;

    /// Sends only the given keys; dropped while another change is being sent.
    QCoro::Task<> patchPrefs(Json changes);
    QCoro::Task<> saveDisplayName(QString text);
    QCoro::Task<> setPresenceScope(QString scope);
    QCoro::Task<> setSaveCredentials(bool value);
    QCoro::Task<> setAutoLogin(bool value);
    QCoro::Task<> clearSavedCredentials();
    /// Closes the socket and the quick-punch window, forgets the token and the session; the
    /// view model may be gone when it completes.
    QCoro::Task<> performLogout(bool clearSaved);
    void setSelectedIndex(int index);

private:
    /// Takes a "preferences" object into the session user and the map.
    void applyPreferences(const Json &preferences);

    Api &_api;
    SessionState &_session;
    AppSettings &_settings;
    SessionToken &_token;
    ChatApi _chat;
    WsHandler *_socket;
    QuickPunchWindowManager *_quickPunch;

    int _selectedIndex = 0;
    bool _loading = true;
    bool _saving = false;
    std::optional<QString> _error;
    Json _preferences = Json::object();
    bool _loadingSignInFlags = true;
    bool _saveCredentials = false;
    bool _autoLogin = false;
    bool _presenceBusy = true;
    QString _visibilityScope = QStringLiteral("global");
};

/// The header avatar's letters: the first letters of the label's first two words, upper-cased;
/// "?" for none.
QString profileInitials(const QString &label);

} // namespace palvero
