#pragma once

// A store of JSON documents for the accounting collections (invoices, customers, units, ...):
// one SQLite table holds every collection, each document under (collection, company, id).
// Documents keep every field they were given, also those the server does not know.

#include "devserver/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace devserver {
class Database;
}

namespace devserver::accounting_store {

class DocumentStore final {
public:
    /// Idempotent; part of the module's schema.
    static void createSchema(Database &db);

    DocumentStore(Database &db, QString collection) : _db(db), _collection(std::move(collection)) {}

    /// The company's documents in the order they were first stored.
    QList<Json> list(const QString &companyId) const;
    /// The same documents, shared and not to be changed: parsed once and kept until the table
    /// changes, for readers that only look.
    std::shared_ptr<const QList<Json>> view(const QString &companyId) const;
    /// The same documents cut down to the top-level `keys` they have (without parsing the rest),
    /// each as `list` would give those fields.
    QList<Json> listFields(const QString &companyId, const QList<const char *> &keys) const;
    std::optional<Json> get(const QString &companyId, const QString &id) const;
    /// Stores `document` whole under `id` (replacing what was there; first-stored order is kept).
    void put(const QString &companyId, const QString &id, const Json &document);
    /// Sets the keys of `changes` on the stored document and keeps all others; the merged
    /// document, or none when there is no document under `id`.
    std::optional<Json> update(const QString &companyId, const QString &id, const Json &changes);
    /// False when there was nothing to delete.
    bool remove(const QString &companyId, const QString &id);

private:
    Database &_db;
    QString _collection;
};

} // namespace devserver::accounting_store
