#pragma once

#include <QCoro/QCoroTask>

namespace palvero {

class Api;
class AppSettings;
class SessionToken;

/// This installation's away-from-keyboard report. A handle, cheap to copy.
class PresenceApi final {
public:
    PresenceApi(Api &api, const SessionToken &token, AppSettings &settings)
        : _api(&api), _token(&token), _settings(&settings)
    {
    }

    /// POST "presence/afk" {"client_id", "afk"}: true on status 200. False, and nothing sent,
    /// while the bearer token or the installation id is blank. The reply body is not read.
    QCoro::Task<bool> setAfk(bool afk) const;

private:
    Api *_api;
    const SessionToken *_token;
    AppSettings *_settings;
};

} // namespace palvero
