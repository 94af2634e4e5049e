#include "devserver/api_routes.h"

#include "devserver/store.h"

#include <QtCore/QDateTime>

#include <cstdio>
#include <stdexcept>

namespace devserver {

namespace {

/// Ends a request with an error status and {"error": message}.
class ApiFailure : public std::runtime_error {
public:
    ApiFailure(int status, const std::string &message) : std::runtime_error(message), status(status) {}
    int status;
};

[[noreturn]] void badRequest(const char *key, const char *what)
{
    throw ApiFailure(400, std::string("\"") + key + "\" " + what);
}

std::string str(const QString &text)
{
    return text.toStdString();
}

Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(str(*text)) : Json(nullptr);
}

QString requiredText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string() || it->get_ref<const std::string &>().empty())
        badRequest(key, "must be a non-empty text");
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> optionalText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        badRequest(key, "must be a text");
    return QString::fromStdString(it->get<std::string>());
}

bool flag(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        badRequest(key, "must be true or false");
    return it->get<bool>();
}

QString timestamp(const Json &body, const char *key)
{
    const QString text = requiredText(body, key);
    if (!QDateTime::fromString(text, Qt::ISODateWithMs).isValid())
        badRequest(key, "must be an ISO-8601 timestamp");
    return text;
}

Json parseStoredObject(const QByteArray &text)
{
    Json value = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    return value.is_object() ? value : Json::object();
}

Json timeEntryJson(const TimeEntryRow &entry)
{
    return {{"id", str(entry.id)},
            {"user_id", str(entry.userId)},
            {"company_id", str(entry.companyId)},
            {"project_id", textOrNull(entry.projectId)},
            {"task_id", textOrNull(entry.taskId)},
            {"description", textOrNull(entry.description)},
            {"billable", entry.billable},
            {"start", str(entry.start)},
            {"end", str(entry.end)}};
}

// Fills the fields of a time entry that create and update share.
void readBooking(const Json &body, TimeEntryRow &entry)
{
    entry.projectId = optionalText(body, "project_id");
    entry.taskId = optionalText(body, "task_id");
    entry.description = optionalText(body, "description");
    entry.billable = flag(body, "billable");
    entry.start = timestamp(body, "start");
    entry.end = timestamp(body, "end");
    if (QDateTime::fromString(entry.end, Qt::ISODateWithMs) < QDateTime::fromString(entry.start, Qt::ISODateWithMs))
        badRequest("end", "must not lie before \"start\"");
}

QString bearerToken(const QByteArray &authorization)
{
    const QByteArray scheme = "bearer ";
    if (!authorization.toLower().startsWith(scheme))
        return {};
    return QString::fromLatin1(authorization.mid(scheme.size()).trimmed());
}

Json errorBody(const std::string &message)
{
    return {{"error", message}};
}

// Counted without recursion and before any parser sees the text: the parser, the merge and the
// writer of nlohmann all recurse once per level.
bool nestsWithin(const QByteArray &text, int maxDepth)
{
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
            if (++depth > maxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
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
        return {failure.status, errorBody(failure.what())};
    } catch (const std::exception &error) {
        std::fprintf(stderr, "palvero-devserver: %s %s failed: %s\n", method.constData(), qPrintable(path), error.what());
        return {500, errorBody("Internal server error")};
    }
}

} // namespace

struct ApiRoutes::Call {
    const ApiRequest &request;
    QString callerId;
    Json body;
};

const ApiRoutes::Route ApiRoutes::kRoutes[] = {
    {"POST", "auth/login", nullptr, false, &ApiRoutes::login},
    {"GET", "auth/me", &ApiRoutes::me},
    {"PUT", "user/onboarding/complete", &ApiRoutes::completeOnboarding},
    {"GET", "user/preferences/get", &ApiRoutes::getPreferences},
    {"PUT", "user/preferences/update", &ApiRoutes::updatePreferences},
    {"GET", "company/list", &ApiRoutes::listCompanies},
    {"GET", "company/users", &ApiRoutes::listCompanyUsers},
    {"PUT", "company/default", &ApiRoutes::setDefaultCompany},
    {"POST", "timetracking/create", &ApiRoutes::createTimeEntry},
    {"PUT", "timetracking/update", &ApiRoutes::updateTimeEntry},
    {"DELETE", "timetracking/delete", &ApiRoutes::deleteTimeEntry},
};

void ApiRoutes::handle(const ApiRequest &request, Reply reply)
{
    const Route *route = nullptr;
    bool knownPath = false;
    for (const Route &candidate : kRoutes) {
        if (request.path != QLatin1String(candidate.path))
            continue;
        knownPath = true;
        if (request.method == candidate.method)
            route = &candidate;
    }
    if (!route) {
        reply(knownPath ? ApiAnswer{405, errorBody("Method not allowed")} : ApiAnswer{404, errorBody("Unknown path")});
        return;
    }

    bool replyLater = false;
    ApiAnswer answer = answerOf(request.method, request.path, [&]() -> ApiAnswer {
        Call call{request, {}, nullptr};
        if (route->needsToken) {
            const auto caller = _store.userForToken(bearerToken(request.authorization));
            if (!caller)
                return {401, errorBody("Missing or invalid token")};
            call.callerId = *caller;
        }
        if (request.method != "GET") {
            if (!nestsWithin(request.body, kMaxBodyDepth))
                return {400, errorBody("Request body nests deeper than " + std::to_string(kMaxBodyDepth) + " levels")};
            call.body = Json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
            if (!call.body.is_object())
                return {400, errorBody("Request body must be a JSON object")};
        }
        if (route->asyncHandler) {
            (this->*(route->asyncHandler))(call, reply);
            replyLater = true;
            return {};
        }
        return {200, (this->*(route->handler))(call)};
    });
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
    if (!user)
        throw ApiFailure(401, "Missing or invalid token");
    Json json = {{"id", str(user->id)}, {"email", str(user->email)}, {"firstname", str(user->firstname)},
                 {"lastname", str(user->lastname)}};
    if (!token.isEmpty())
        json["token"] = str(token);
    json["verified"] = true;
    json["active"] = true;
    if (user->note)
        json["note"] = str(*user->note);
    json["onboarding_completed"] = user->onboardingCompletedAt.has_value();
    if (user->onboardingCompletedAt)
        json["onboarding_completed_at"] = str(*user->onboardingCompletedAt);
    json["preferences"] = preferencesJson(user->id);
    return json;
}

QString ApiRoutes::requireMembership(const QString &callerId, const QString &companyId)
{
    const auto role = _store.roleIn(callerId, companyId);
    if (!role)
        throw ApiFailure(403, "Not a member of this company");
    return *role;
}

void ApiRoutes::requireBookingRight(const QString &callerId, const QString &companyId, const QString &userId)
{
    const QString role = requireMembership(callerId, companyId);
    if (userId == callerId)
        return;
    if (role != QLatin1String("owner") && role != QLatin1String("admin"))
        throw ApiFailure(403, "Not allowed to change the entries of other users");
    if (!_store.roleIn(userId, companyId))
        throw ApiFailure(403, "The user is not a member of this company");
}

void ApiRoutes::login(const Call &call, Reply reply)
{
    const QString email = requiredText(call.body, "email");
    const QString password = requiredText(call.body, "password");
    const auto madeAt = _signIn.begin(email);
    if (!madeAt)
        throw ApiFailure(429, "Too many failed sign-ins; try again later");
    std::optional<Store::Credentials> account;
    try {
        account = _store.credentialsOf(email);
    } catch (...) {
        _signIn.end(email, *madeAt, SignIn::Outcome::Abandoned);
        throw;
    }
    const QString userId = account ? account->userId : QString();
    _signIn.verify(account ? account->passwordHash : QByteArray(), password,
                   [this, email, madeAt = *madeAt, userId, reply = std::move(reply), method = call.request.method,
                    path = call.request.path](bool matches) {
                       const bool signedIn = matches && !userId.isEmpty();
                       _signIn.end(email, madeAt, signedIn ? SignIn::Outcome::Succeeded : SignIn::Outcome::Failed);
                       reply(answerOf(method, path, [&]() -> ApiAnswer {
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
    if (changes == call.body.end() || !changes->is_object())
        badRequest("prefs", "must be an object");
    // Top-level entries replace their stored value; the others stay.
    Json prefs = parseStoredObject(_store.preferences(call.callerId).first);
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
    const QString companyId = call.request.query.queryItemValue(QStringLiteral("company_id"), QUrl::FullyDecoded);
    if (companyId.isEmpty())
        badRequest("company_id", "must be given in the query");
    requireMembership(call.callerId, companyId);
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
    requireMembership(call.callerId, companyId);
    _store.setDefaultCompany(call.callerId, companyId);
    return {{"ok", true}};
}

Json ApiRoutes::createTimeEntry(const Call &call)
{
    TimeEntryRow entry;
    entry.userId = requiredText(call.body, "user_id");
    entry.companyId = requiredText(call.body, "company_id");
    readBooking(call.body, entry);
    requireBookingRight(call.callerId, entry.companyId, entry.userId);
    entry.id = newId();
    _store.insertTimeEntry(entry);
    return timeEntryJson(entry);
}

Json ApiRoutes::updateTimeEntry(const Call &call)
{
    const QString userId = requiredText(call.body, "user_id");
    const QString entryId = requiredText(call.body, "entry_id");
    const QString companyId = requiredText(call.body, "company_id");
    TimeEntryRow changed;
    readBooking(call.body, changed);
    requireBookingRight(call.callerId, companyId, userId);
    auto entry = _store.timeEntry(entryId);
    if (!entry || entry->companyId != companyId || entry->userId != userId)
        throw ApiFailure(404, "Time entry not found");
    changed.id = entry->id;
    changed.userId = entry->userId;
    changed.companyId = entry->companyId;
    _store.updateTimeEntry(changed);
    return timeEntryJson(changed);
}

Json ApiRoutes::deleteTimeEntry(const Call &call)
{
    const QString userId = requiredText(call.body, "user_id");
    const QString entryId = requiredText(call.body, "entry_id");
    const auto entry = _store.timeEntry(entryId);
    // An entry of a company the caller does not belong to is not shown to exist.
    if (!entry || entry->userId != userId || !_store.roleIn(call.callerId, entry->companyId))
        throw ApiFailure(404, "Time entry not found");
    requireBookingRight(call.callerId, entry->companyId, userId);
    _store.removeTimeEntry(entryId);
    return {{"ok", true}};
}

} // namespace devserver
