#pragma once

#include "engine/credential_store.h"

#include <QtCore/QObject>

namespace QKeychain {
class Job;
}

namespace palvero::host {

/// The credential store on the desktop's secret service, under the service "Palvero Hub".
/// Never falls back to a plain file: when no protected store is available every call fails.
class SecretServiceCredentialStore final : public QObject, public engine::CredentialStore {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::CredentialStore)
public:
    static constexpr const char *kServiceName = "Palvero Hub";

    using QObject::QObject;

    QCoro::Task<std::optional<QString>> readSecret(QString entry) override;
    QCoro::Task<bool> writeSecret(QString entry, QString secret) override;
    QCoro::Task<bool> deleteSecret(QString entry) override;
    QString lastError() const override { return _lastError; }

private:
    /// False, with the reason kept, when the job did not end or ended with an error other
    /// than those in `accepted`.
    QCoro::Task<bool> finish(QKeychain::Job *job, bool acceptNotFound = false);

    QString _lastError;
};

} // namespace palvero::host
