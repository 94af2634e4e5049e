#pragma once

#include "api/api.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace palvero {

/// The sign-in calls of the backend. A handle on the engine's `Api`, cheap to copy; each call
/// answers the reply as it came, for the caller to read, and raises what `Api` raises.
class AuthApi final {
public:
    explicit AuthApi(Api &api) : _api(&api) {}

    /// POST "auth/login" with {"email": email, "password": password}.
    QCoro::Task<std::optional<ApiReply>> signIn(const QString &email, const QString &password,
                                                Api::TimeLimit limit = std::nullopt) const;
    /// GET "auth/me": the user of the token in memory.
    QCoro::Task<std::optional<ApiReply>> me(Api::TimeLimit limit = std::nullopt) const;
    /// PUT "user/onboarding/complete" with {}.
    QCoro::Task<std::optional<ApiReply>> completeOnboarding(Api::TimeLimit limit = std::nullopt) const;

    /// The API base the calls go to now.
    QUrl apiUri() const { return _api->apiUri(); }

private:
    Api *_api;
};

} // namespace palvero
