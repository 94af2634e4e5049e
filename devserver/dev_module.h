#pragma once

#include "devserver/api_kit.h"

#include <functional>
#include <vector>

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
};

/// Adds a module; call it from a namespace-scope initialiser of the module's file.
bool registerDevModule(DevModule module);
/// Every registered module, in name order.
const std::vector<DevModule> &devModules();

} // namespace devserver
