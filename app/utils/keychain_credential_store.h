#pragma once

#include "engine/credential_store.h"

#include <QtCore/QObject>

namespace palvero {

/// The credential store on the operating system's protected store (the secret service on
/// Linux, the credential manager on Windows), under the service "Palvero Hub". Never falls back
/// to a plain file: when no protected store is available every call fails.
class KeychainCredentialStore final : public QObject, public engine::CredentialStore {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::CredentialStore)
public:
    static constexpr const char *kServiceName = "Palvero Hub";

    explicit KeychainCredentialStore(QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> readSecret(QString entry) override;
    QCoro::Task<bool> writeSecret(QString entry, QString secret) override;
    QCoro::Task<bool> deleteSecret(QString entry) override;
};

} // namespace palvero
