/*
 * Keeps the JSON documents of many collections in one SQLite table, keyed by collection, company
 * and id. Whole lists go through a parsed copy remembered on the Database, which is used again
 * until the table's change mark moves, while listFields lets SQLite pick out single keys. Each
 * read passes its documents through dropMistypedFields. Writes replace the whole body, so changing
 * a few keys means reading, merging and putting back.
 */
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

namespace {

// A parsed list together with the state of the table it was read from.
struct ParsedCollection {
    Database::ChangeMark mark;
    std::shared_ptr<const QList<Json>> documents;
};

} // namespace

QList<Json> DocumentStore::list(const QString &companyId) const
{
    // The copy is cheap, since QList shares its data until one side changes it; a caller can alter
    // its list without touching the remembered one.
    return *view(companyId);
}

std::shared_ptr<const QList<Json>> DocumentStore::view(const QString &companyId) const
{
    // Taken before the rows are read, so a change in between makes the remembered list count as
    // stale, not as current.
    const Database::ChangeMark mark = _db.changeMark("accounting_json_documents");
    std::shared_ptr<void> &memo = _db.memo("accounting_json_documents\n" + _collection.toStdString() + '\n' + companyId.toStdString());
    if (memo) {
        // The slot holds an untyped pointer, so this key must be used for ParsedCollection alone.
        const auto &parsed = *std::static_pointer_cast<ParsedCollection>(memo);
        if (parsed.mark == mark)
            return parsed.documents;
    }
    auto rows = _db.prepare(
        "SELECT body FROM accounting_json_documents WHERE collection = ? AND company_id = ? ORDER BY rowid");
    rows.bind(1, _collection).bind(2, companyId);
    QList<Json> documents;
    while (rows.step()) {
        documents.append(parseStoredObject(rows.text(0).toUtf8()));
        dropMistypedFields(documents.last());
    }
    auto shared = std::make_shared<const QList<Json>>(std::move(documents));
    // Replaces a stale list; callers still holding the old one keep it alive through their own
    // pointer.
    memo = std::make_shared<ParsedCollection>(ParsedCollection{mark, shared});
    return shared;
}

QList<Json> DocumentStore::listFields(const QString &companyId, const QList<const char *> &keys) const
{
    // Values come as one JSON array (with two or more paths json_extract keeps true and false),
    // types as another: a JSON null and a missing key differ only there.
    QList<const char *> paths = keys;
    // The doubled path changes no result, as the loop that reads the values runs over keys.
    if (paths.size() == 1)
        paths.append(keys.first());
    std::string values, types;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const std::string place = "?" + std::to_string(i + 1);
        values += (i == 0 ? "" : ", ") + place;
        types += std::string(i == 0 ? "" : ", ") + "json_type(body, " + place + ")";
    }
    // Numbered placeholders let a path bound once serve twice. For two keys, ?1 and ?2 stand in
    // both json_extract and json_type, the collection is ?3 and the company ?4.
    const std::string sql = "SELECT json_extract(body, " + values + "), json_array(" + types +
                            ") FROM accounting_json_documents WHERE collection = ?" + std::to_string(paths.size() + 1) +
                            " AND company_id = ?" + std::to_string(paths.size() + 2) + " ORDER BY rowid";
    auto rows = _db.prepare(sql.c_str());
    // The quotes make a key with a dot in it one key instead of a path of two.
    for (qsizetype i = 0; i < paths.size(); ++i)
        rows.bind(int(i + 1), QStringLiteral("$.\"%1\"").arg(QLatin1String(paths.at(i))));
    rows.bind(int(paths.size() + 1), _collection).bind(int(paths.size() + 2), companyId);
    QList<Json> documents;
    while (rows.step()) {
        const QByteArray valueText = rows.text(0).toUtf8(), typeText = rows.text(1).toUtf8();
        // Parsing without exceptions: unreadable text gives no array, and the document stays
        // empty.
        const Json found = Json::parse(valueText.constData(), valueText.constData() + valueText.size(), nullptr, false);
        const Json present = Json::parse(typeText.constData(), typeText.constData() + typeText.size(), nullptr, false);
        Json document = Json::object();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // A missing key has the type null and is left out; a stored JSON null has the type
            // text "null" and is kept.
            if (present.is_array() && found.is_array() && present.at(i).is_string())
                document[keys.at(i)] = found.at(i);
        }
        dropMistypedFields(document);
        documents.append(std::move(document));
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
    // An update keeps the row's rowid, so a changed document holds its place in the lists.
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
    // Only top-level keys are replaced; a null is stored as null and does not remove the key.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        (*stored)[it.key()] = it.value();
    put(companyId, id, *stored);
    return stored;
}

bool DocumentStore::remove(const QString &companyId, const QString &id)
{
    // Looked up first so that the answer can tell whether there was anything to delete.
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
