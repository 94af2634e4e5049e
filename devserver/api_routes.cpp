/*
 * Turns an API request into its answer. The path and method pick a route from the core's table or
 * the registered modules, then come the token check, the body check and the handler. Handlers
 * mostly return the JSON of a 200 and throw for everything else; one wrapper maps exceptions to
 * status codes. Core and module handlers run inside a store transaction, except the sign-in, which
 * keeps the reply and answers when its password check is done.
 */
#include "devserver/api_routes.h"

#include "devserver/dev_module.h"
#include "devserver/store.h"

#include <QtCore/QDateTime>

#include <cstdio>
#include <stdexcept>

namespace devserver {

namespace {

// The scheme is compared on a lowercased copy but the token is cut from the original, so "BEARER
// aBc " yields "aBc". Another scheme or no header yields a null string, which the store then looks
// up like any other token.
QString bearerToken(const QByteArray &authorization)
{
    const QByteArray scheme = "bearer ";
    if (!authorization.toLower().startsWith(scheme))
        return {};
    return QString::fromLatin1(authorization.mid(scheme.size()).trimmed());
}

// Counted without recursion and before any parser sees the text: the parser, the merge and the
// writer of nlohmann all recurse once per level.
bool nestsWithin(const QByteArray &text, int maxDepth)
{
    // Brackets inside strings must not count, hence the tracking of quotes: {"a":"[["} reaches
    // depth 1, not 3.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, "[[" passes and the third "[" of "[[[" fails at once, without
            // reading on.
            if (++depth > maxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Bracket kinds are not paired, as bad syntax is the parser's to report. A stray
            // closer at depth 0 is ignored; counting it would go negative and let later openers
            // exceed the limit.
            --depth;
        }
    }
    return true;
}

// Runs the work of a route; its failures become their answers.
template <typename Work>
ApiAnswer answerOf(const QByteArray &method, const QString &path, Work &&work)
{
    try {
        return work();
    } catch (const ApiFailure &failure) {
        Json body = errorBody(failure.what());
        if (!failure.detail.empty())
            body["detail"] = failure.detail;
        return {failure.status, std::move(body)};
    } catch (const SqlError &error) {
        // The cause goes to stderr only; the client gets a general text.
        std::fprintf(stderr, "palvero-devserver: %s %s failed: %s\n", method.constData(), qPrintable(path), error.what());
        // The one failure of the store that the client can do something about: tell it why.
        if (error.diskFull())
            return {507, errorBody("Insufficient storage: database or disk is full")};
        return {500, errorBody("Internal server error")};
    } catch (const std::exception &error) {
        std::fprintf(stderr, "palvero-devserver: %s %s failed: %s\n", method.constData(), qPrintable(path), error.what());
        return {500, errorBody("Internal server error")};
    }
}

// A pattern's "*" segment matches any one non-empty segment, which lands in `param`.
bool routeMatches(const QString &path, const char *pattern, QString &param)
{
    const QLatin1String text(pattern);
    if (!text.contains(QLatin1Char('*')))
        return path == text;
    const QStringList want = QString(text).split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    if (want.size() != have.size())
        return false;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i] == QLatin1String("*")) {
            if (have[i].isEmpty())
                return false;
            // With several stars the last one wins. This may also be written before a later
            // segment fails, so the caller must ignore it unless the result is true.
            param = have[i];
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

// Rows that stop after the handler keep the defaults: a token is needed and there is no async
// handler. The sign-in row has a null handler, so its async one must be tested first.
const ApiRoutes::Route ApiRoutes::kRoutes[] = {
    {"POST", "auth/login", nullptr, false, &ApiRoutes::login},
    {"GET", "auth/me", &ApiRoutes::me},
    {"PUT", "user/onboarding/complete", &ApiRoutes::completeOnboarding},
    {"GET", "user/preferences/get", &ApiRoutes::getPreferences},
    {"PUT", "user/preferences/update", &ApiRoutes::updatePreferences},
    {"GET", "company/list", &ApiRoutes::listCompanies},
    {"GET", "company/users", &ApiRoutes::listCompanyUsers},
    {"PUT", "company/default", &ApiRoutes::setDefaultCompany},
};

// The first check that fails decides the answer: a bad token gives 401 even if the body is
// malformed too.
void ApiRoutes::handle(const ApiRequest &request, Reply reply)
{
    const Route *route = nullptr;
    const DevRoute *moduleRoute = nullptr;
    QString pathParam;
    bool knownPath = false;
    for (const Route &candidate : kRoutes) {
        if (request.path != QLatin1String(candidate.path))
            continue;
        // Remembered apart from the route, so a known path with the wrong method answers 405
        // instead of 404.
        knownPath = true;
        if (request.method == candidate.method)
            route = &candidate;
    }
    for (const DevModule &module : devModules()) {
        for (const DevRoute &candidate : module.routes) {
            QString param;
            if (!routeMatches(request.path, candidate.path, param))
                continue;
            knownPath = true;
            if (request.method == candidate.method) {
                // The search goes on after a match, so the last matching module route wins, and it
                // also takes precedence over a core route of the same method and path.
                moduleRoute = &candidate;
                pathParam = param;
            }
        }
    }
    if (!route && !moduleRoute) {
        reply(knownPath ? ApiAnswer{405, errorBody("Method not allowed")} : ApiAnswer{404, errorBody("Unknown path")});
        return;
    }

    bool replyLater = false;
    ApiAnswer answer = answerOf(request.method, request.path, [&]() -> ApiAnswer {
        Call call{request, {}, nullptr, _store, _events, pathParam};
        if (moduleRoute ? moduleRoute->needsToken : route->needsToken) {
            const auto caller = _store.userForToken(bearerToken(request.authorization));
            if (!caller)
                return {401, errorBody("Missing or invalid token")};
            call.callerId = *caller;
        }
        if (request.method != "GET") {
            if (!nestsWithin(request.body, kMaxBodyDepth))
                return {400, errorBody("Request body nests deeper than " + std::to_string(kMaxBodyDepth) + " levels")};
            // The final false makes the parser return a discarded value instead of throwing. That
            // is no object either, so malformed, empty and non-object bodies share the 400 below.
            call.body = Json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
            if (!call.body.is_object())
                return {400, errorBody("Request body must be a JSON object")};
        }
        if (!moduleRoute && route->asyncHandler) {
            (this->*(route->asyncHandler))(call, reply);
            // Reached only if the handler did not throw. If it did, the flag stays false and the
            // failure is sent through `reply` at the end of this method; the handler got its own
            // copy.
            replyLater = true;
            return {};
        }
        // One transaction per request: a handler that fails leaves the store as it was.
        return _store.db().transaction([&]() -> ApiAnswer {
            if (!moduleRoute)
                return {200, (this->*(route->handler))(call)};
            // Guards run before the field types are checked, so a caller without the right gets
            // the guard's refusal and not a hint about his body.
            for (const DevGuard &guard : devGuards())
                guard(call, *moduleRoute);
            // Every field's type before anything is stored.
            if (call.request.method != "GET")
                requireFieldTypes(call.body);
            if (moduleRoute->answer)
                return moduleRoute->answer(call);
            return {200, moduleRoute->handler(call)};
        });
    });
    // Sent after the transaction has ended, so a success is not announced before its changes are
    // stored.
    if (!replyLater)
        reply(std::move(answer));
}

Json ApiRoutes::preferencesJson(const QString &userId)
{
    const auto [prefs, lastState] = _store.preferences(userId);
    return {{"user_id", str(userId)}, {"prefs", parseStoredObject(prefs)}, {"last_state", parseStoredObject(lastState)}};
}

Json ApiRoutes::userJson(const QString &userId, const QString &token)
{
    const auto user = _store.user(userId);
    // The id may come from a token whose user is gone; that answers like a bad token.
    if (!user)
        throw ApiFailure(401, "Missing or invalid token");
    Json json = {{"id", str(user->id)}, {"email", str(user->email)}, {"firstname", str(user->firstname)},
                 {"lastname", str(user->lastname)}};
    if (!token.isEmpty())
        json["token"] = str(token);
    json["verified"] = true;
    json["active"] = true;
    json["onboarding_completed"] = user->onboardingCompletedAt.has_value();
    if (user->onboardingCompletedAt)
        json["onboarding_completed_at"] = str(*user->onboardingCompletedAt);
    json["preferences"] = preferencesJson(user->id);
    // Modules come last, so they find the core's fields filled in, and could overwrite them.
    for (const DevModule &module : devModules())
        if (module.extendUser)
            module.extendUser(_store, user->id, json);
    return json;
}

// Works in two halves: this one opens an attempt and starts the password check, the callback
// closes the attempt and replies. Once begin() has returned true, each way out has to call end()
// for the email.
void ApiRoutes::login(const Call &call, Reply reply)
{
    const QString email = requiredText(call.body, "email");
    const QString password = requiredText(call.body, "password");
    if (!_signIn.begin(email))
        throw ApiFailure(429, "Too many failed sign-ins; try again later");
    std::optional<Store::Credentials> account;
    try {
        account = _store.credentialsOf(email);
    } catch (...) {
        // A store failure says nothing about the password, so the attempt does not end as a failed
        // one.
        _signIn.end(email, SignIn::Outcome::Abandoned);
        throw;
    }
    const QString userId = account ? account->userId : QString();
    // An unknown email goes through the check with an empty hash and gets the same 401 as a wrong
    // password. The callback copies method and path because `call` lives in handle(), which may
    // have returned by then.
    _signIn.verify(account ? account->passwordHash : QByteArray(), password,
                   [this, email, userId, reply = std::move(reply), method = call.request.method,
                    path = call.request.path](bool matches) {
                       // An unknown email has no user id and so fails whatever the check reports.
                       const bool signedIn = matches && !userId.isEmpty();
                       const bool told =
                           _signIn.end(email, signedIn ? SignIn::Outcome::Succeeded : SignIn::Outcome::Failed);
                       // The wrapper in handle() no longer covers this callback, so it needs its
                       // own. A false from end() gives 429 even for a matching password.
                       reply(answerOf(method, path, [&]() -> ApiAnswer {
                           if (!told)
                               throw ApiFailure(429, "Too many failed sign-ins; try again later");
                           if (!signedIn)
                               throw ApiFailure(401, "Invalid email or password");
                           return {200, userJson(userId, _store.issueToken(userId))};
                       }));
                   });
}

Json ApiRoutes::me(const Call &call)
{
    return userJson(call.callerId);
}

Json ApiRoutes::completeOnboarding(const Call &call)
{
    _store.completeOnboarding(call.callerId);
    return userJson(call.callerId);
}

Json ApiRoutes::getPreferences(const Call &call)
{
    return {{"preferences", preferencesJson(call.callerId)}};
}

Json ApiRoutes::updatePreferences(const Call &call)
{
    const auto changes = call.body.find("prefs");
    // The loop below relies on badRequest() not returning, since `changes` may be the end iterator
    // here.
    if (changes == call.body.end() || !changes->is_object())
        badRequest("prefs", "must be an object");
    // Top-level entries replace their stored value; the others stay.
    Json prefs = parseStoredObject(_store.preferences(call.callerId).first);
    // The merge is shallow: stored {"a":{"x":1},"b":2} with {"a":{"y":3}} becomes
    // {"a":{"y":3},"b":2}. A null is stored as null and does not remove the key.
    for (const auto &[key, value] : changes->items())
        prefs[key] = value;
    _store.setPrefs(call.callerId, QByteArray::fromStdString(prefs.dump()));
    return {{"preferences", preferencesJson(call.callerId)}};
}

Json ApiRoutes::listCompanies(const Call &call)
{
    Json companies = Json::array();
    for (const CompanyRow &company : _store.companiesOf(call.callerId)) {
        Json json = {{"company_id", str(company.id)}, {"company_name", str(company.name)},
                     {"is_default", company.isDefault}};
        // The pairs hold references into `company`, so they must not outlive this round of the
        // loop. Absent values leave their key out instead of sending null.
        const std::pair<const char *, const std::optional<QString> &> optional[] = {
            {"company_address", company.address}, {"company_email", company.email},
            {"company_phone", company.phone},     {"tax_id", company.taxId},
            {"vat_id", company.vatId},
        };
        for (const auto &[key, value] : optional)
            if (value)
                json[key] = str(*value);
        if (company.countryId)
            json["country_id"] = *company.countryId;
        json["company_role"] = str(company.role);
        companies.push_back(std::move(json));
    }
    return {{"companies", std::move(companies)}};
}

Json ApiRoutes::listCompanyUsers(const Call &call)
{
    const QString companyId = call.requiredQuery("company_id");
    // The company id comes from the client, so membership is checked before anything about the
    // company is read.
    requireMembership(_store, call.callerId, companyId);
    Json users = Json::array();
    for (const MemberRow &member : _store.membersOf(companyId)) {
        Json json = {{"id", str(member.user.id)}, {"email", str(member.user.email)},
                     {"firstname", str(member.user.firstname)}, {"lastname", str(member.user.lastname)}};
        if (member.user.note)
            json["note"] = str(*member.user.note);
        json["company_role"] = str(member.role);
        users.push_back(std::move(json));
    }
    return {{"users", std::move(users)}};
}

Json ApiRoutes::setDefaultCompany(const Call &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireMembership(_store, call.callerId, companyId);
    _store.setDefaultCompany(call.callerId, companyId);
    // The double braces matter: the outer list holds one key-value pair and becomes an object,
    // while {"ok", true} alone would become an array.
    return {{"ok", true}};
}

} // namespace devserver
