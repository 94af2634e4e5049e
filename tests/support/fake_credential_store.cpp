/*
 * Keeps secrets in a hash and answers without awaiting anything; failWrites blocks both writing
 * and deleting.
 */
#include "fake_credential_store.h"

namespace palvero::test {

QCoro::Task<std::optional<QString>> FakeCredentialStore::readSecret(QString entry)
{
    // Counts failed and missing reads too.
    ++reads;
    if (failReads || !secrets.contains(entry))
        co_return std::nullopt;
    co_return secrets.value(entry);
}

QCoro::Task<bool> FakeCredentialStore::writeSecret(QString entry, QString secret)
{
    if (failWrites)
        co_return false;
    secrets.insert(entry, secret);
    co_return true;
}

QCoro::Task<bool> FakeCredentialStore::deleteSecret(QString entry)
{
    if (failWrites)
        co_return false;
    // An absent entry still counts as deleted.
    secrets.remove(entry);
    co_return true;
}

} // namespace palvero::test
