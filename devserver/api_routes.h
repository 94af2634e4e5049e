#pragma once

#include "devserver/api_kit.h"
#include "devserver/sign_in.h"

#include <chrono>
#include <functional>

namespace devserver {

class Store;

/// The JSON API of the paths the client uses: sign-in, the user and the company here, every
/// module's paths from its registration (dev_module.h). Every path but "auth/login" needs a valid
/// bearer token, and company-scoped requests need the caller's membership in that company.
class ApiRoutes final {
public:
    /// JSON bodies may nest this deep, no deeper.
    static constexpr int kMaxBodyDepth = 512;
    using Reply = std::function<void(ApiAnswer)>;

    explicit ApiRoutes(Store &store, std::chrono::milliseconds signInLockPeriod = SignIn::kDefaultLockPeriod)
        : _store(store), _signIn(signInLockPeriod)
    {
    }

    /// Answers through `reply`: at once, or for a sign-in once the password check has run.
    void handle(const ApiRequest &request, Reply reply);
    /// The event sockets the modules' routes may push to.
    void setEventHub(EventHub *events) { _events = events; }

private:
    using Call = ApiCall;
    using Handler = Json (ApiRoutes::*)(const Call &);
    using AsyncHandler = void (ApiRoutes::*)(const Call &, Reply);
    struct Route {
        const char *method;
        const char *path;
        Handler handler;
        bool needsToken = true;
        AsyncHandler asyncHandler = nullptr;
    };

    void login(const Call &call, Reply reply);
    Json me(const Call &call);
    Json completeOnboarding(const Call &call);
    Json getPreferences(const Call &call);
    Json updatePreferences(const Call &call);
    Json listCompanies(const Call &call);
    Json listCompanyUsers(const Call &call);
    Json setDefaultCompany(const Call &call);

    Json userJson(const QString &userId, const QString &token = {});
    Json preferencesJson(const QString &userId);

    static const Route kRoutes[];

    Store &_store;
    SignIn _signIn;
    EventHub *_events = nullptr;
};

} // namespace devserver
