#pragma once

#include "engine/credential_store.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

namespace palvero::test {

/// An in-memory credential store. Tests read and set `secrets` directly and can make reads or
/// writes fail to stand for a locked or missing protected store.
class FakeCredentialStore final : public QObject, public engine::CredentialStore {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::CredentialStore)
public:
    explicit FakeCredentialStore(QObject *parent = nullptr) : QObject(parent) {}

    QCoro::Task<std::optional<QString>> readSecret(QString entry) override;
    QCoro::Task<bool> writeSecret(QString entry, QString secret) override;
    QCoro::Task<bool> deleteSecret(QString entry) override;
    QString lastError() const override { return failWrites ? writeError : QString(); }

    QHash<QString, QString> secrets;
    bool failReads = false;
    int reads = 0;
    bool failWrites = false;
    QString writeError = QStringLiteral("The collection is locked");
};

} // namespace palvero::test
