#pragma once

// The credential-store plug-in: the operating system's protected store for secrets (the
// remembered bearer token). Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::CredentialStore) and register under
// `CredentialStore::pluginName()`.

#include <QCoro/QCoroTask>

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace palvero::engine {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    static QString pluginName() { return QStringLiteral("credential_store"); }

    /// The secret stored under `entry`; none when there is none or the store cannot be read.
    virtual QCoro::Task<std::optional<QString>> readSecret(QString entry) = 0;
    /// True when the secret was stored under `entry`, replacing an earlier one.
    virtual QCoro::Task<bool> writeSecret(QString entry, QString secret) = 0;
    /// True when no secret is stored under `entry` afterwards (also when there was none).
    virtual QCoro::Task<bool> deleteSecret(QString entry) = 0;
    /// Why the last call that failed failed, for the log; never holds the secret. Empty when
    /// the store gives no reason.
    virtual QString lastError() const { return {}; }
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::CredentialStore, "org.palvero.engine.CredentialStore/1")
