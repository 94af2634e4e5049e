#include "utils/keychain_credential_store.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

namespace palvero {

namespace {

struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template <typename JobT>
std::unique_ptr<JobT, LaterDeleter> makeJob(const QString &entry)
{
    std::unique_ptr<JobT, LaterDeleter> job(new JobT(QLatin1String(KeychainCredentialStore::kServiceName)));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(entry);
    return job;
}

// A protected store that does not answer (a hung session bus) must not hold a sign-in forever.
constexpr std::chrono::seconds kJobTimeout{30};

// Starts the job and waits for it; false when it did not finish in time. The job reports its
// outcome through error(). QtKeychain starts jobs from the event loop, so the finished signal
// cannot come before the wait below is connected.
QCoro::Task<bool> run(QKeychain::Job *job)
{
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, kJobTimeout);
    co_return finished.has_value();
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QObject *parent) : QObject(parent) {}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::readSecret(QString entry)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(entry);
    if (!co_await run(job.get()) || job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<bool> KeychainCredentialStore::writeSecret(QString entry, QString secret)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(entry);
    job->setTextData(secret);
    co_return co_await run(job.get()) && job->error() == QKeychain::NoError;
}

QCoro::Task<bool> KeychainCredentialStore::deleteSecret(QString entry)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(entry);
    if (!co_await run(job.get()))
        co_return false;
    const QKeychain::Error error = job->error();
    co_return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

} // namespace palvero
