#pragma once

#include "devserver/api_kit.h"

#include <QtCore/QCommandLineOption>

#include <functional>
#include <vector>

class QCommandLineParser;

namespace devserver {

class Database;

/// The seeded demo company, as the modules' seeds build on it.
struct DemoCompany {
    QString companyId;       ///< "Hoffmann Werkstatt GmbH"
    QString secondCompanyId; ///< "Keller Montage", owned by the second member
    QString ownerId;         ///< owner of the first company
    QString firstMemberId;   ///< admin of the first company
    QString secondMemberId;  ///< user of the first company
};

struct DevRoute {
    const char *method;
    /// Below "/api/", without the query; a segment "*" matches any one segment (`ApiCall::pathParam`).
    const char *path;
    /// Answers 200 with the returned body; ApiFailure answers its status.
    std::function<Json(const ApiCall &)> handler;
    /// Instead of `handler`: the whole answer, e.g. raw bytes with their headers.
    std::function<ApiAnswer(const ApiCall &)> answer = nullptr;
    /// False for a path that a link opens without signing in; its query then carries the secret.
    bool needsToken = true;
};

/// A module's presence payload of "chat.presence.update" for a user (online: he has a socket open).
using PresencePayload = std::function<Json(Store &, EventHub &, const QString &userId, bool online)>;

/// A module's share of the server: its tables, its demo data and its paths. Each module
/// registers itself from its own folder (devserver/modules/<module>/), so the core names none.
struct DevModule {
    const char *name;
    /// Runs on every start inside the schema transaction; statements must be idempotent
    /// (CREATE TABLE IF NOT EXISTS).
    std::function<void(Database &)> createSchema;
    /// Runs once, in the transaction that seeds the demo company.
    std::function<void(Store &, const DemoCompany &)> seed;
    std::vector<DevRoute> routes;
    /// The module that keeps presence settings fills the presence pushes.
    PresencePayload presencePayload = nullptr;
    /// Adds the module's fields to the user record of "auth/login" and "auth/me"; may be empty.
    std::function<void(Store &, const QString &userId, Json &user)> extendUser = {};
    /// Runs once a minute while the server runs (due work such as scheduled runs); may be empty.
    std::function<void(Store &)> everyMinute = {};
};

/// Adds a module; call it from a namespace-scope initialiser of the module's file.
bool registerDevModule(DevModule module);
/// Every registered module, in name order.
const std::vector<DevModule> &devModules();

/// Runs before the handler of every module route, with the route the call matched; refuses the
/// call by throwing ApiFailure (a module's rights on its paths, kept beside its routes).
using DevGuard = std::function<void(const ApiCall &, const DevRoute &)>;
bool registerDevGuard(DevGuard guard);
const std::vector<DevGuard> &devGuards();

/// A request outside "/api/": no token, no JSON.
struct RawRequest {
    QByteArray method;
    /// The whole path, without the query.
    QString path;
    /// The "Host" header as sent.
    QByteArray host;
    QUrlQuery query = {};
};

struct RawAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

/// A path outside "/api/" that a module serves itself, matched by its beginning.
struct DevRawRoute {
    const char *method;
    const char *pathPrefix;
    std::function<RawAnswer(const RawRequest &)> handler;
};

bool registerDevRawRoute(DevRawRoute route);
/// The first route of the method whose prefix starts the path; none otherwise.
const DevRawRoute *findDevRawRoute(const QByteArray &method, const QString &path);

/// Command-line options of a module; `configure` reads them once the command line is parsed and
/// throws std::invalid_argument for a bad value.
struct DevOptions {
    std::vector<QCommandLineOption> options;
    std::function<void(const QCommandLineParser &)> configure;
};

bool registerDevOptions(DevOptions options);
const std::vector<DevOptions> &devOptions();

} // namespace devserver
