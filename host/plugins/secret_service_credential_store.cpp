/*
 * Reads, writes and deletes secrets through QtKeychain jobs awaited as coroutines. Each operation
 * builds a job with makeJob, then awaits finish, which starts it through run and turns its outcome
 * into a bool. Failures leave their text in `_lastError`, which a later success does not clear, so
 * it means something only after a failed call.
 */
#include "host/plugins/secret_service_credential_store.h"

#include "host/plugins/later_deleter.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

namespace palvero::host {

namespace {

template <typename JobT>
std::unique_ptr<JobT, LaterDeleter> makeJob(const QString &entry)
{
    std::unique_ptr<JobT, LaterDeleter> job(new JobT(QLatin1String(SecretServiceCredentialStore::kServiceName)));
    // QtKeychain jobs delete themselves after finishing by default; here the unique_ptr owns the
    // job, whose error and text are read after the wait.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(entry);
    return job;
}

// A store that does not answer (a hung session bus) must not hold a sign-in forever.
constexpr std::chrono::seconds kJobTimeout{30};

// The library starts jobs from the event loop, so `finished` cannot come before the wait.
QCoro::Task<bool> run(QKeychain::Job *job)
{
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, kJobTimeout);
    // True means only that the job ended in time; whether it succeeded is for finish to judge.
    co_return finished.has_value();
}

} // namespace

QCoro::Task<bool> SecretServiceCredentialStore::finish(QKeychain::Job *job, bool acceptNotFound)
{
    if (!co_await run(job)) {
        _lastError = QStringLiteral("the credential store did not answer");
        co_return false;
    }
    const QKeychain::Error error = job->error();
    // A missing entry passes only where the caller allows it.
    if (error == QKeychain::NoError || (acceptNotFound && error == QKeychain::EntryNotFound))
        co_return true;
    _lastError = job->errorString();
    co_return false;
}

QCoro::Task<std::optional<QString>> SecretServiceCredentialStore::readSecret(QString entry)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(entry);
    // An entry that does not exist also ends here, as nullopt with the reason in `_lastError`.
    if (!co_await finish(job.get()))
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<bool> SecretServiceCredentialStore::writeSecret(QString entry, QString secret)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(entry);
    job->setTextData(secret);
    co_return co_await finish(job.get());
}

QCoro::Task<bool> SecretServiceCredentialStore::deleteSecret(QString entry)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(entry);
    // Deleting an entry that is already gone counts as success, so a delete can be repeated.
    co_return co_await finish(job.get(), /*acceptNotFound=*/true);
}

} // namespace palvero::host
