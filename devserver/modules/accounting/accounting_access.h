#pragma once

#include <QtCore/QString>

#include <initializer_list>

namespace devserver {
class Store;
}

namespace devserver::accounting {

/// The caller must be a member of the company (else 403) and, unless owner or admin, hold one of
/// the accounting permission keys (else 403 {"error"}).
void requireAnyAccountingKey(Store &store, const QString &callerId, const QString &companyId,
                             std::initializer_list<const char *> keys);

} // namespace devserver::accounting
