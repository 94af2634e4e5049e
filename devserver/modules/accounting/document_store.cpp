#include "devserver/modules/accounting/document_store.h"

#include "devserver/api_kit.h"
#include "devserver/sql.h"

namespace devserver::accounting_store {

void DocumentStore::createSchema(Database &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS accounting_json_documents (
  collection TEXT NOT NULL,
  company_id TEXT NOT NULL REFERENCES companies(id),
  id TEXT NOT NULL,
  body TEXT NOT NULL,
  PRIMARY KEY (collection, company_id, id)
);
)sql");
}

QList<Json> DocumentStore::list(const QString &companyId) const
{
    auto rows = _db.prepare(
        "SELECT body FROM accounting_json_documents WHERE collection = ? AND company_id = ? ORDER BY rowid");
    rows.bind(1, _collection).bind(2, companyId);
    QList<Json> documents;
    while (rows.step()) {
        documents.append(parseStoredObject(rows.text(0).toUtf8()));
        dropMistypedFields(documents.last());
    }
    return documents;
}

std::optional<Json> DocumentStore::get(const QString &companyId, const QString &id) const
{
    auto row = _db.prepare("SELECT body FROM accounting_json_documents WHERE collection = ? AND company_id = ? AND id = ?");
    row.bind(1, _collection).bind(2, companyId).bind(3, id);
    if (!row.step())
        return std::nullopt;
    Json document = parseStoredObject(row.text(0).toUtf8());
    dropMistypedFields(document);
    return document;
}

void DocumentStore::put(const QString &companyId, const QString &id, const Json &document)
{
    _db.prepare("INSERT INTO accounting_json_documents (collection, company_id, id, body) VALUES (?, ?, ?, ?) "
                "ON CONFLICT (collection, company_id, id) DO UPDATE SET body = excluded.body")
        .bind(1, _collection)
        .bind(2, companyId)
        .bind(3, id)
        .bind(4, QString::fromStdString(document.dump()))
        .run();
}

std::optional<Json> DocumentStore::update(const QString &companyId, const QString &id, const Json &changes)
{
    std::optional<Json> stored = get(companyId, id);
    if (!stored)
        return std::nullopt;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        (*stored)[it.key()] = it.value();
    put(companyId, id, *stored);
    return stored;
}

bool DocumentStore::remove(const QString &companyId, const QString &id)
{
    if (!get(companyId, id))
        return false;
    _db.prepare("DELETE FROM accounting_json_documents WHERE collection = ? AND company_id = ? AND id = ?")
        .bind(1, _collection)
        .bind(2, companyId)
        .bind(3, id)
        .run();
    return true;
}

} // namespace devserver::accounting_store
