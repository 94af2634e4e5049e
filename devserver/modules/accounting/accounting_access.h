#pragma once

#include "devserver/json.h"

#include <QtCore/QString>

#include <initializer_list>
#include <string>
#include <vector>

namespace devserver {
class Store;
struct ApiCall;
}

namespace devserver::accounting {

/// The caller must be a member of the company (else 403) and, unless owner or admin, hold one of
/// the accounting permission keys (else 403 {"error"}).
void requireAnyAccountingKey(Store &store, const QString &callerId, const QString &companyId,
                             std::initializer_list<const char *> keys);
/// As above; an empty list asks for membership only.
void requireAnyAccountingKey(Store &store, const QString &callerId, const QString &companyId,
                             const std::vector<const char *> &keys);

/// The query's "company_id"; the caller must be a member of that company (else 403).
QString memberCompanyOfQuery(const ApiCall &call);
/// The query's "company_id"; the caller must be a member, and the rights table holds the key
/// of the write (accounting_rights.cpp).
QString managedCompanyOfQuery(const ApiCall &call);
/// The body's "company_id", as managedCompanyOfQuery.
QString managedCompanyOfBody(const ApiCall &call);

/// The object under `key`; 400 when it is missing or no object.
Json bodyObject(const Json &body, const char *key);
/// Now, in UTC, as an ISO text with milliseconds.
std::string utcNowText();

} // namespace devserver::accounting
