#pragma once

#include "devserver/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrlQuery>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace devserver {

class Store;

/// One request below "/api/", as the HTTP layer hands it over.
struct ApiRequest {
    QByteArray method;
    /// The path below "/api/", without the query.
    QString path;
    QUrlQuery query;
    /// The value of the "Authorization" header.
    QByteArray authorization;
    QByteArray body;
    /// The "Host" header as sent, for links the server writes.
    QByteArray host = {};
    /// The "Idempotency-Key" header as sent; empty when there is none.
    QByteArray idempotencyKey = {};
};

struct ApiAnswer {
    int status = 200;
    Json body;
    /// When set, sent as it stands with `headers` instead of the JSON body (downloads).
    std::optional<QByteArray> raw = std::nullopt;
    QList<std::pair<QByteArray, QByteArray>> headers = {};
};

class EventHub;

/// Ends a request with an error status and {"error": message}, with "detail" when one is given.
class ApiFailure : public std::runtime_error {
public:
    ApiFailure(int status, const std::string &message, std::string detail = {})
        : std::runtime_error(message), status(status), detail(std::move(detail))
    {
    }
    int status;
    std::string detail;
};

/// What a route's handler gets: the request, the signed-in caller, the parsed body (an object
/// for every method but GET) and the store.
struct ApiCall {
    const ApiRequest &request;
    QString callerId;
    Json body;
    Store &store;
    /// The open event sockets; none outside a running server.
    EventHub *events = nullptr;
    /// The segment a route's "*" matched ("" for routes without one).
    QString pathParam = {};

    /// The decoded query value; empty when it is missing.
    QString query(const char *key) const;
    /// The decoded query value; 400 when it is missing or empty.
    QString requiredQuery(const char *key) const;
};

/// The event sockets of the running server, for the modules' pushes and presence.
class EventHub {
public:
    virtual ~EventHub() = default;
    /// Sends the event as one text frame to every open socket of the user.
    virtual void push(const QString &userId, const Json &event) = 0;
    /// Users with at least one open socket.
    virtual QStringList onlineUsers() const = 0;
    /// The "client_id" of each open socket of the user.
    virtual QStringList clientIdsOf(const QString &userId) const = 0;
    /// Pushes the user's "chat.presence.update" to everybody who shares a company with him.
    virtual void pushPresenceOf(const QString &userId) = 0;
};

[[noreturn]] void badRequest(const char *key, const char *what);
Json errorBody(const std::string &message);

std::string str(const QString &text);
Json textOrNull(const std::optional<QString> &text);

/// Body readers; a value of the wrong type answers 400 naming the key.
QString requiredText(const Json &body, const char *key);
/// Missing and null are none.
std::optional<QString> optionalText(const Json &body, const char *key);
/// Missing and null are false.
bool flag(const Json &body, const char *key);
/// A required ISO-8601 timestamp text.
QString timestamp(const Json &body, const char *key);
/// True when the text is a MIME type by its grammar: type "/" subtype, each a token, then
/// optional "; name=value" parameters; nothing that could end or add a header line.
bool isMimeType(const QString &text);
/// The body's MIME type; missing, null or empty gives `fallback`; anything but a MIME type answers 400.
QString mimeType(const Json &body, const char *key, const QString &fallback);
/// A stored MIME type for a "Content-Type" header: as stored when it is one, else `fallback`.
QByteArray contentTypeHeader(const QString &stored, const QByteArray &fallback = "application/octet-stream");

/// The type rules of the fields every path shares by name: flags ("active", "is_default", ...)
/// are booleans and never null, ids, names, notes and the like texts, "..._date" fields ISO dates,
/// amounts, prices, quantities, rates and hours finite numbers below 10^12 in size, day counts
/// whole numbers from 0 to 36500; null stands for none. True when `value` keeps the rule of
/// `key`, or no rule names the key.
bool fitsFieldType(const std::string &key, const Json &value);
/// 400 naming the first field of the body, at any depth, that breaks its type rule or its range:
/// prices, costs and hours from 0, quantities other than 0, rates and percentages from 0 to 100.
void requireFieldTypes(const Json &body);
/// Removes what breaks a rule from a stored record, so that one bad record cannot fail a list.
void dropMistypedFields(Json &record);

/// 400 unless the number under `key`, when there is one, is at least `min` (`above`: more than it).
void requireAtLeast(const Json &record, const char *key, double min, bool above = false);

/// True when the body holds the key, null included.
bool has(const Json &body, const char *key);

/// A stored JSON text as an object; anything else is an empty object.
Json parseStoredObject(const QByteArray &text);

/// The caller's role in the company; 403 when he is no member.
QString requireMembership(Store &store, const QString &callerId, const QString &companyId);
/// True for the roles that may change the company's settings and other members' data.
bool isManagerRole(const QString &role);
/// The caller's role, which must be owner or admin (else 403).
QString requireManager(Store &store, const QString &callerId, const QString &companyId);
/// The caller may act for `userId` in the company: himself, or any member as owner or admin.
void requireRightOver(Store &store, const QString &callerId, const QString &companyId, const QString &userId);

} // namespace devserver
