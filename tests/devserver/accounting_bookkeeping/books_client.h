#pragma once

// What the bookkeeping tests ask of one demo company on a running development backend: its
// documents, the balance of a ledger account on a day, and the open-item reports.

#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <optional>

namespace books_client {

inline QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

/// Whole cents of a JSON money number (0 for anything else).
inline qint64 cents(const Json &value)
{
    return value.is_number() ? qint64(std::llround(value.get<double>() * 100)) : 0;
}

inline std::string day(const QDate &date)
{
    return date.toString(Qt::ISODate).toStdString();
}

/// Runs `sql` on the store of the data folder, read-only, and hands each row's columns as texts.
inline bool readStore(const QString &dataDir, const char *sql, const std::function<void(const QStringList &)> &row)
{
    sqlite3 *db = nullptr;
    const QByteArray file = QDir(dataDir).filePath(QStringLiteral("devserver.sqlite")).toUtf8();
    bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt *stmt = nullptr;
    ok = ok && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK;
    while (ok && sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            columns.append(value ? QString::fromUtf8(value) : QString());
        }
        row(columns);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok;
}

/// The accounting part of the store as text: documents, journal and number ranges.
inline QString booksDump(const QString &dataDir)
{
    QString dump;
    const auto add = [&dump](const QStringList &columns) { dump += columns.join(u'|') + u'\n'; };
    for (const char *sql : {"SELECT collection, company_id, id, body FROM accounting_json_documents ORDER BY 1, 2, 3",
                            "SELECT * FROM ledger_entries ORDER BY id", "SELECT * FROM ledger_lines ORDER BY id",
                            "SELECT * FROM accounting_document_ranges ORDER BY 1, 2, 3"}) {
        if (!readStore(dataDir, sql, add))
            dump += QStringLiteral("<unreadable>");
    }
    return dump;
}

class BooksClient final {
public:
    explicit BooksClient(DevServerProcess &server) : _server(server) {}

    /// Signs in (as the demo owner unless told) and picks his first company; false when that fails.
    bool open(const QString &email = QStringLiteral("inhaber@demo.palvero.example"))
    {
        _token = _server.login(email, QStringLiteral("demo-werkstatt"));
        _companyId = text(get(QStringLiteral("company/list")).body["companies"][0], "company_id");
        return !_token.isEmpty() && !_companyId.isEmpty();
    }

    const QString &companyId() const { return _companyId; }
    std::string company() const { return _companyId.toStdString(); }

    DevReply get(const QString &path) { return _server.call("GET", path, QByteArray(), _token); }
    /// A path below "accounting/" with "company_id" and `query` appended.
    DevReply query(const QString &path, const QString &query = {})
    {
        return get(QStringLiteral("accounting/%1?company_id=%2%3")
                       .arg(path, _companyId, query.isEmpty() ? QString() : QLatin1Char('&') + query));
    }
    /// A request below "accounting/" whose body gains "company_id".
    DevReply send(const QByteArray &method, const QString &path, Json body = Json::object())
    {
        body["company_id"] = company();
        return _server.call(method, QStringLiteral("accounting/") + path, body, _token);
    }
    DevReply remove(const QString &path, const QString &query)
    {
        return _server.call("DELETE", QStringLiteral("accounting/%1?company_id=%2&%3").arg(path, _companyId, query),
                            Json::object(), _token);
    }

    /// The company's record of `collection` ("invoices/get", "invoice_id") by id.
    Json invoice(const QString &id) { return query(QStringLiteral("invoices/get"), QStringLiteral("invoice_id=") + id).body; }
    Json invoices() { return query(QStringLiteral("invoices/list"), QStringLiteral("limit=500")).body["invoices"]; }
    Json customers() { return query(QStringLiteral("customers/list")).body["customers"]; }
    /// The id of the first record of `list` whose `key` is `value`.
    static QString idWhere(const Json &list, const char *key, const QString &value)
    {
        for (const Json &entry : list) {
            if (text(entry, key) == value)
                return text(entry, "id");
        }
        return {};
    }

    /// A draft invoice of the customer with the given lines ({name, quantity, price, vat}).
    QString draft(const QString &customerId, const Json &items, const QDate &issued = QDate::currentDate())
    {
        const DevReply made = send("POST", QStringLiteral("invoices/create"),
                                   {{"invoice",
                                     {{"customer_id", customerId.toStdString()},
                                      {"currency", "EUR"},
                                      {"issued_date", day(issued)},
                                      {"due_date", day(issued.addDays(14))},
                                      {"items", items}}}});
        return made.status == 200 ? text(made.body, "id") : QString();
    }
    static Json line(double quantity, double price, double vat)
    {
        return {{"name", "Leistung"}, {"quantity", quantity}, {"unit", "Stk"}, {"unit_price_net", price}, {"vat_rate", vat}};
    }
    DevReply finalize(const QString &invoiceId)
    {
        return send("POST", QStringLiteral("invoices/finalize"), {{"invoice_id", invoiceId.toStdString()}});
    }
    DevReply sendMail(const QString &invoiceId)
    {
        return send("POST", QStringLiteral("invoices/send-email"), {{"invoice_id", invoiceId.toStdString()}});
    }
    DevReply markPaid(const QString &invoiceId)
    {
        return send("POST", QStringLiteral("invoices/mark-paid"), {{"invoice_id", invoiceId.toStdString()}});
    }
    /// A storno document of the invoice (the client's builder, in short).
    DevReply storno(const QString &invoiceId)
    {
        const Json source = invoice(invoiceId);
        return send("POST", QStringLiteral("documents/create"),
                    {{"document",
                      {{"doc_type", "storno"},
                       {"customer_id", source.value("customer_id", Json())},
                       {"related_document_id", invoiceId.toStdString()},
                       {"title", "Storno"},
                       {"issued_date", day(QDate::currentDate())},
                       {"items", Json::array()}}}});
    }
    DevReply finalizeDocument(const QString &documentId)
    {
        return send("POST", QStringLiteral("documents/finalize"), {{"document_id", documentId.toStdString()}});
    }

    /// Debits less credits of the account up to and including `date`.
    qint64 balance(const char *accountNo, const QDate &date = QDate::currentDate())
    {
        const Json rows = query(QStringLiteral("reporting/trial-balance"), QStringLiteral("to=") + date.toString(Qt::ISODate))
                              .body["trial_balance"];
        for (const Json &row : rows) {
            if (text(row, "account_no") == QLatin1String(accountNo))
                return cents(row["debit_sum"]) - cents(row["credit_sum"]);
        }
        return 0;
    }
    /// The "total" of an aged report ("aged-receivables", "aged_receivables") on the day.
    Json aged(const char *path, const char *key, const QDate &date = QDate::currentDate())
    {
        return query(QStringLiteral("reporting/") + QLatin1String(path), QStringLiteral("as_of=") + date.toString(Qt::ISODate))
            .body[key];
    }
    qint64 agedTotal(const char *path, const char *key, const QDate &date = QDate::currentDate())
    {
        return cents(aged(path, key, date)["totals"]["total"]);
    }

private:
    DevServerProcess &_server;
    QString _token;
    QString _companyId;
};

} // namespace books_client
