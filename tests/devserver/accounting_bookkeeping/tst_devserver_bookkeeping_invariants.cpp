// Random sequences of the work a company does with its books, each from a fixed seed on a
// fresh server, checked after every operation against what a real backend's books must hold.
// A failure names the sequence of operations that led to it.
#include "tests/devserver/accounting_bookkeeping/books_client.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>
#include <random>

namespace tst_devserver_bookkeeping_invariants {

using books_client::BooksClient;
using books_client::cents;
using books_client::day;
using books_client::text;

constexpr int kOperationsPerSequence = 200;

/// One sequence: the server, the ids it handed out, and the operations so far.
class Sequence final {
public:
    Sequence(const QString &dataDir, DevServerProcess &server, unsigned seed)
        : _dataDir(dataDir), _books(server), _random(seed)
    {
    }

    bool open()
    {
        if (!_books.open())
            return false;
        const Json customers = _books.customers();
        for (const char *name : {"Bäckerei Schulze GmbH", "Praxis Dr. Weber", "Alpenland Gastrotechnik GmbH"})
            _customers.append(BooksClient::idWhere(customers, "company_name", QString::fromUtf8(name)));
        _steel = BooksClient::idWhere(_books.query(QStringLiteral("suppliers/list")).body["suppliers"], "company_name",
                                      QStringLiteral("Stahlhandel Nord GmbH"));
        const Json accounts = _books.query(QStringLiteral("payment-accounts/list")).body["payment_accounts"];
        for (const Json &account : accounts)
            _accounts.append(text(account, "id"));
        const Json purchases = _books.query(QStringLiteral("purchase-documents/list"), QStringLiteral("limit=200")).body["documents"];
        for (const Json &document : purchases) {
            if (text(document, "status") == QLatin1String("final") && text(document, "supplier_id") == _steel)
                _purchases.append(text(document, "id"));
        }
        return !_customers.contains(QString()) && !_steel.isEmpty() && _accounts.size() >= 2 && !_purchases.isEmpty();
    }

    /// Runs one random operation; false with `error` when the server failed it (5xx, no reply).
    bool step(QString &error)
    {
        const int kind = pick(16);
        DevReply reply;
        switch (kind) {
        case 0:
        case 1: reply = createDraft(); break;
        case 2:
        case 3: reply = onInvoice("draft", "finalize", [&](const QString &id) { return _books.finalize(id); }); break;
        case 4: reply = onInvoice("final", "send", [&](const QString &id) { return _books.sendMail(id); }); break;
        case 5: reply = onInvoice("sent", "mark paid", [&](const QString &id) { return _books.markPaid(id); }); break;
        case 6: reply = storno(); break;
        case 7: reply = duplicateOrDelete(); break;
        case 8: reply = payment(); break;
        case 9: reply = allocation(); break;
        case 10: reply = transfer(); break;
        case 11:
        case 12: reply = bankLine(); break;
        case 13: reply = recurring(); break;
        case 14: reply = creditNote(); break;
        default: reply = onInvoice(nullptr, "mark paid (any)", [&](const QString &id) { return _books.markPaid(id); }); break;
        }
        if (reply.status == 0 || reply.status >= 500) {
            error = QStringLiteral("HTTP %1: %2").arg(reply.status).arg(QString::fromUtf8(reply.raw));
            return false;
        }
        _log.last() += QStringLiteral(" -> %1").arg(reply.status);
        return true;
    }

    /// What the books must hold after any operation; empty when they do.
    QString violation()
    {
        const Json trial = _books.query(QStringLiteral("reporting/trial-balance")).body["trial_balance"];
        qint64 debit = 0, credit = 0;
        for (const Json &row : trial) {
            debit += cents(row["debit_sum"]);
            credit += cents(row["credit_sum"]);
        }
        if (debit != credit)
            return QStringLiteral("trial balance: debits %1 against credits %2").arg(debit).arg(credit);
        const QDate today = QDate::currentDate();
        for (const QDate &date : {today, today.addDays(-7), today.addDays(-30), today.addDays(-61)}) {
            const Json sheet = _books.query(QStringLiteral("reporting/balance-sheet"), QStringLiteral("as_of=") + date.toString(Qt::ISODate))
                                   .body["balance_sheet"];
            if (cents(sheet["totals"]["assets"]) != cents(sheet["totals"]["liabilities_plus_equity"]))
                return QStringLiteral("balance sheet of %1 does not balance: %2").arg(date.toString(Qt::ISODate), QString::fromStdString(sheet["totals"].dump()));
            qint64 receivables = 0, payables = 0;
            for (const Json &row : sheet["rows"]) {
                if (text(row, "account_no") == QLatin1String("1400"))
                    receivables = cents(row["balance"]);
                if (text(row, "account_no") == QLatin1String("1600"))
                    payables = cents(row["balance"]);
            }
            const qint64 aged = _books.agedTotal("aged-receivables", "aged_receivables", date);
            if (aged != receivables)
                return QStringLiteral("aged receivables of %1 total %2, account 1400 holds %3").arg(date.toString(Qt::ISODate)).arg(aged).arg(receivables);
            const qint64 agedPayables = _books.agedTotal("aged-payables", "aged_payables", date);
            if (agedPayables != payables)
                return QStringLiteral("aged payables of %1 total %2, account 1600 holds %3").arg(date.toString(Qt::ISODate)).arg(agedPayables).arg(payables);
        }
        return storeViolation();
    }

    QString log() const { return _log.join(u'\n'); }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_random); }
    template <typename T>
    const T &any(const QList<T> &list) { return list.at(pick(int(list.size()))); }
    double money(int maxCents) { return std::uniform_int_distribution<int>(1, maxCents)(_random) / 100.0; }

    void note(const QString &what) { _log.append(QStringLiteral("%1. %2").arg(_log.size() + 1).arg(what)); }

    /// The company's invoices in the store, by id.
    QHash<QString, Json> stored(const char *collection)
    {
        QHash<QString, Json> documents;
        books_client::readStore(_dataDir,
                                (std::string("SELECT id, body FROM accounting_json_documents WHERE collection = '") + collection +
                                 "' AND company_id = '" + _books.company() + "'")
                                    .c_str(),
                                [&](const QStringList &row) { documents.insert(row[0], Json::parse(row[1].toStdString())); });
        return documents;
    }

    DevReply none(const QString &what)
    {
        note(what + QStringLiteral(" (nothing to do)"));
        return {200, Json::object()};
    }

    DevReply createDraft()
    {
        Json items = Json::array();
        const int lines = 1 + pick(3);
        for (int i = 0; i < lines; ++i) {
            static const double rates[] = {19, 7, 0};
            items.push_back(BooksClient::line(1 + pick(4) + pick(1000) / 1000.0, money(20000) + pick(10) / 1000.0, rates[pick(3)]));
        }
        const QString customer = any(_customers);
        const QDate issued = QDate::currentDate().addDays(-pick(70));
        note(QStringLiteral("create draft for %1 issued %2: %3").arg(customer, issued.toString(Qt::ISODate), QString::fromStdString(items.dump())));
        const QString id = _books.draft(customer, items, issued);
        return {id.isEmpty() ? 500 : 200, Json::object()};
    }

    /// `action` on a random invoice of `status` (any invoice when none).
    template <typename Action>
    DevReply onInvoice(const char *status, const char *what, Action action)
    {
        QList<QString> ids;
        for (const Json &invoice : stored("invoices")) {
            if (!status || text(invoice, "status") == QLatin1String(status))
                ids.append(text(invoice, "id"));
        }
        if (ids.isEmpty())
            return none(QString::fromLatin1(what));
        const QString id = any(ids);
        note(QStringLiteral("%1 %2").arg(QLatin1String(what), id));
        return action(id);
    }

    DevReply storno()
    {
        // Create, finalize or delete a storno draft.
        QList<QString> drafts;
        for (const Json &document : stored("documents")) {
            if (text(document, "doc_type") == QLatin1String("storno") && text(document, "status") == QLatin1String("draft"))
                drafts.append(text(document, "id"));
        }
        if (!drafts.isEmpty() && pick(3) == 0) {
            const QString id = any(drafts);
            note(QStringLiteral("finalize storno %1").arg(id));
            return _books.finalizeDocument(id);
        }
        if (!drafts.isEmpty() && pick(4) == 0) {
            const QString id = any(drafts);
            note(QStringLiteral("delete storno %1").arg(id));
            return _books.remove(QStringLiteral("documents/delete"), QStringLiteral("doc_type=storno&document_id=") + id);
        }
        return onInvoice(nullptr, "storno", [&](const QString &id) { return _books.storno(id); });
    }

    DevReply duplicateOrDelete()
    {
        if (pick(2) == 0) {
            return onInvoice("draft", "delete", [&](const QString &id) {
                return _books.remove(QStringLiteral("invoices/delete"), QStringLiteral("invoice_id=") + id);
            });
        }
        return onInvoice(nullptr, "duplicate", [&](const QString &id) {
            const Json source = _books.invoice(id);
            Json copy = {{"customer_id", source["customer_id"]}, {"currency", "EUR"}, {"items", source["items"]},
                         {"issued_date", source["issued_date"]}, {"due_date", source.value("due_date", Json())}};
            for (Json &item : copy["items"])
                item.erase("id");
            return _books.send("POST", QStringLiteral("invoices/create"), {{"invoice", copy}});
        });
    }

    Json paymentBody(double amount, const QDate &paid)
    {
        return {{"direction", "out"},
                {"amount", amount},
                {"currency", "EUR"},
                {"supplier_id", _steel.toStdString()},
                {"payment_account_id", any(_accounts).toStdString()},
                {"paid_at", day(paid) + "T00:00:00.000"}};
    }

    DevReply payment()
    {
        const QHash<QString, Json> payments = stored("payments");
        const double amount = money(150000);
        const QDate paid = QDate::currentDate().addDays(-pick(70));
        if (payments.isEmpty() || pick(3) == 0) {
            note(QStringLiteral("create payment %1 on %2").arg(amount).arg(paid.toString(Qt::ISODate)));
            return _books.send("POST", QStringLiteral("payments/create"), {{"payment", paymentBody(amount, paid)}});
        }
        const QString id = any(payments.keys());
        if (pick(3) == 0) {
            note(QStringLiteral("delete payment %1").arg(id));
            return _books.remove(QStringLiteral("payments/delete"), QStringLiteral("payment_id=") + id);
        }
        note(QStringLiteral("edit payment %1 to %2 on %3").arg(id).arg(amount).arg(paid.toString(Qt::ISODate)));
        return _books.send("PUT", QStringLiteral("payments/update"),
                           {{"payment_id", id.toStdString()}, {"payment", paymentBody(amount, paid)}});
    }

    DevReply allocation()
    {
        QList<QString> payments;
        for (const Json &payment : stored("payments")) {
            if (text(payment, "supplier_id") == _steel)
                payments.append(text(payment, "id"));
        }
        if (payments.isEmpty())
            return none(QStringLiteral("allocate"));
        const QString payment = any(payments), document = any(_purchases);
        if (pick(4) == 0) {
            note(QStringLiteral("delete allocation %1 / %2").arg(payment, document));
            return _books.send("DELETE", QStringLiteral("supplier-payment-allocations/delete"),
                               {{"payment_id", payment.toStdString()}, {"purchase_document_id", document.toStdString()}});
        }
        const double amount = pick(5) == 0 ? -money(10000) : money(150000);
        note(QStringLiteral("allocate %1 of %2 to %3").arg(amount).arg(payment, document));
        return _books.send("POST", QStringLiteral("supplier-payment-allocations/upsert"),
                           {{"allocation",
                             {{"payment_id", payment.toStdString()}, {"purchase_document_id", document.toStdString()}, {"amount", amount}}}});
    }

    DevReply transfer()
    {
        const double amount = pick(4) == 0 ? -money(1000) : money(100000);
        const QString from = any(_accounts), to = any(_accounts);
        note(QStringLiteral("transfer %1 from %2 to %3").arg(amount).arg(from, to));
        return _books.send("POST", QStringLiteral("transfers/create"),
                           {{"transfer",
                             {{"from_payment_account_id", from.toStdString()},
                              {"to_payment_account_id", to.toStdString()},
                              {"currency", "EUR"},
                              {"amount", amount},
                              {"value_date", day(QDate::currentDate().addDays(-pick(30)))}}}});
    }

    DevReply bankLine()
    {
        if (!_lines.isEmpty() && pick(4) == 0) {
            const QString id = any(_lines);
            _lines.removeOne(id);
            note(QStringLiteral("delete bank line %1").arg(id));
            return _books.remove(QStringLiteral("bank-transactions/delete"), QStringLiteral("bank_transaction_id=") + id);
        }
        // Mostly a receipt naming an issued invoice with its gross, sometimes a cent off.
        double amount = pick(2) == 0 ? -money(50000) : money(50000);
        QString reference = QStringLiteral("Umsatz");
        QList<Json> issued;
        for (const Json &invoice : stored("invoices")) {
            if (!text(invoice, "number").isEmpty())
                issued.append(invoice);
        }
        if (!issued.isEmpty() && pick(3) != 0) {
            const Json &invoice = any(issued);
            reference = QStringLiteral("Zahlung ") + text(invoice, "number");
            amount = (cents(invoice["total_gross"]) + (pick(5) == 0 ? 1 : 0)) / 100.0;
        }
        const QDate booked = QDate::currentDate().addDays(-pick(40));
        note(QStringLiteral("bank line %1 \"%2\" on %3").arg(amount).arg(reference, booked.toString(Qt::ISODate)));
        const DevReply reply = _books.send("POST", QStringLiteral("bank-transactions/create"),
                                           {{"bank_transaction",
                                             {{"payment_account_id", any(_accounts).toStdString()},
                                              {"booking_date", day(booked)},
                                              {"amount", amount},
                                              {"currency", "EUR"},
                                              {"reference", reference.toStdString()},
                                              {"source", "manual"},
                                              {"raw_payload", Json::object()}}}});
        if (reply.status == 200)
            _lines.append(text(reply.body, "id"));
        return reply;
    }

    DevReply recurring()
    {
        return onInvoice("draft", "recurring from", [&](const QString &id) {
            const int count = 1 + pick(3);
            const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-pick(5)).addSecs(-60);
            _log.last() += QStringLiteral(" COUNT=%1 from %2").arg(count).arg(start.toString(Qt::ISODate));
            const DevReply made = _books.send(
                "POST", QStringLiteral("recurring-invoices/create"),
                {{"recurring_invoice",
                  {{"template_document_id", id.toStdString()},
                   {"rrule", "FREQ=DAILY;COUNT=" + std::to_string(count)},
                   {"timezone", "Europe/Berlin"},
                   {"next_run_at", start.toString(Qt::ISODateWithMs).toStdString()}}}});
            // Listing runs what is due.
            _books.query(QStringLiteral("recurring-invoices/list"));
            return made;
        });
    }

    DevReply creditNote()
    {
        const QString customer = any(_customers);
        const double price = money(30000);
        note(QStringLiteral("credit note %1 for %2").arg(price).arg(customer));
        const DevReply made = _books.send("POST", QStringLiteral("documents/create"),
                                          {{"document",
                                            {{"doc_type", "credit_note"},
                                             {"customer_id", customer.toStdString()},
                                             {"issued_date", day(QDate::currentDate().addDays(-pick(30)))},
                                             {"items", Json::array({BooksClient::line(1, price, 19)})}}}});
        if (made.status != 200)
            return made;
        return _books.finalizeDocument(text(made.body, "id"));
    }

    /// Allocations, statuses against postings and stornos, and numbers, from the store.
    QString storeViolation()
    {
        const QHash<QString, Json> payments = stored("payments"), purchases = stored("purchase-documents");
        QHash<QString, qint64> byPayment, byDocument;
        for (const Json &allocation : stored("supplier-payment-allocations")) {
            byPayment[text(allocation, "payment_id")] += std::llabs(cents(allocation["amount"]));
            byDocument[text(allocation, "purchase_document_id")] += cents(allocation["amount"]);
        }
        for (auto it = byPayment.begin(); it != byPayment.end(); ++it) {
            if (it.value() > cents(payments.value(it.key())["amount"]))
                return QStringLiteral("payment %1 carries %2 of allocations").arg(it.key()).arg(it.value());
        }
        for (auto it = byDocument.begin(); it != byDocument.end(); ++it) {
            if (std::llabs(it.value()) > std::llabs(cents(purchases.value(it.key())["total_gross"])))
                return QStringLiteral("document %1 is allocated %2").arg(it.key()).arg(it.value());
        }

        // Postings per invoice: (source type) -> entries, and the receivable its own entry booked.
        QHash<QString, QHash<QString, int>> postings;
        QHash<QString, qint64> receivable;
        books_client::readStore(
            _dataDir,
            ("SELECT e.source_type, COALESCE(l.document_id, ''), e.id, SUM(CASE WHEN l.account_no = '1400' THEN l.debit_cents - "
             "l.credit_cents ELSE 0 END) FROM ledger_entries e JOIN ledger_lines l ON l.entry_id = e.id WHERE e.company_id = '" +
             _books.company() + "' GROUP BY e.id, l.document_id")
                .c_str(),
            [&](const QStringList &row) {
                postings[row[1]][row[0]] += 1;
                if (row[0] == QLatin1String("invoice"))
                    receivable[row[1]] += row[3].toLongLong();
            });
        QHash<QString, Json> finalStornos;
        QSet<QString> documentNumbers;
        for (const Json &document : stored("documents")) {
            if (text(document, "doc_type") == QLatin1String("storno") && text(document, "status") == QLatin1String("final"))
                finalStornos.insert(text(document, "related_document_id"), document);
            const QString key = text(document, "doc_type") + u'/' + text(document, "number");
            if (!text(document, "number").isEmpty() && documentNumbers.contains(key))
                return QStringLiteral("number %1 is used twice").arg(key);
            documentNumbers.insert(key);
        }
        QSet<QString> invoiceNumbers;
        for (const Json &invoice : stored("invoices")) {
            const QString id = text(invoice, "id"), status = text(invoice, "status"), number = text(invoice, "number");
            const QHash<QString, int> own = postings.value(id);
            const int receipts = own.value(QStringLiteral("invoice_payment")) + own.value(QStringLiteral("bank_transaction"));
            const auto wrong = [&](const char *what) {
                return QStringLiteral("invoice %1 (%2, %3): %4; postings %5")
                    .arg(id, status, number, QLatin1String(what), QStringList(own.keys()).join(u','));
            };
            if (status == QLatin1String("draft")) {
                if (!number.isEmpty() || !own.isEmpty() || invoice.value("has_storno", false))
                    return wrong("a draft with a number, postings or a storno");
                continue;
            }
            if (number.isEmpty() || invoiceNumbers.contains(number))
                return wrong("an issued invoice without a number of its own");
            invoiceNumbers.insert(number);
            if (own.value(QStringLiteral("invoice")) != 1 || receivable.value(id) != cents(invoice["total_gross"]))
                return wrong("not posted once with its gross");
            const bool cancelled = finalStornos.contains(id);
            if ((status == QLatin1String("canceled")) != cancelled ||
                own.value(QStringLiteral("storno")) != (cancelled ? 1 : 0))
                return wrong("cancelled and stornos disagree");
            if (receipts > 1)
                return wrong("a receipt banked more than once");
            if (status == QLatin1String("paid") && receipts != 1)
                return wrong("paid without a receipt");
            if ((status == QLatin1String("final") || status == QLatin1String("sent")) && receipts != 0)
                return wrong("open with a receipt");
        }
        return {};
    }

    QString _dataDir;
    BooksClient _books;
    std::mt19937 _random;
    QList<QString> _customers, _accounts, _purchases, _lines;
    QString _steel;
    QStringList _log;
};

class TestDevServerBookkeepingInvariants final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void booksHoldOverRandomWork_data()
    {
        QTest::addColumn<unsigned>("seed");
        for (const unsigned seed : {20261217u, 77u, 4242u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void booksHoldOverRandomWork()
    {
        QFETCH(unsigned, seed);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        DevServerProcess server(data.path());
        QVERIFY2(server.start(), server.output().constData());
        Sequence sequence(data.path(), server, seed);
        QVERIFY(sequence.open());
        QString failure = sequence.violation();
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("the seed: ") + failure));
        for (int i = 0; i < kOperationsPerSequence; ++i) {
            if (!sequence.step(failure) || !(failure = sequence.violation()).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1\nafter:\n%2").arg(failure, sequence.log())));
        }
    }
};

} // namespace tst_devserver_bookkeeping_invariants

QTEST_GUILESS_MAIN(tst_devserver_bookkeeping_invariants::TestDevServerBookkeepingInvariants)
#include "tst_devserver_bookkeeping_invariants.moc"
