// Random sequences of the work a company does with its books, each from a fixed seed on a
// fresh server, checked after every operation against what a real backend's books must hold.
// A failure names the sequence of operations that led to it.
#include "tests/devserver/accounting_bookkeeping/books_client.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace tst_devserver_bookkeeping_invariants {

using books_client::BooksClient;
using books_client::cents;
using books_client::day;
using books_client::text;

// Puts a development server through 200 random bookkeeping operations per seed and recomputes
// after each one what its books must show. Sequence::open collects the seeded ids, step draws an
// operation and logs it, and violation compares the reports with each other, with the ledger and
// with the stored documents. Operations find their targets in the store itself or in the lists the
// sequence keeps, and a refusal by the server is a valid outcome. The first broken rule ends the
// run and is printed together with the log.
constexpr int kOperationsPerSequence = 200;

/// One sequence: the server, the ids it handed out, and the operations so far.
class Sequence final {
public:
    // The data directory has to be the one the server works on, because the checks read the store
    // there directly. The lists of ids remain empty until open() has run.
    Sequence(const QString &dataDir, DevServerProcess &server, unsigned seed)
        : _dataDir(dataDir), _books(server), _random(seed)
    {
    }

    bool open()
    {
        if (!_books.open())
            return false;
        const Json customers = _books.customers();
        // A name that is not found adds an empty id here; the check at the end of open() catches
        // it.
        for (const char *name : {"Bäckerei Schulze GmbH", "Praxis Dr. Weber", "Alpenland Gastrotechnik GmbH"})
            _customers.append(BooksClient::idWhere(customers, "company_name", QString::fromUtf8(name)));
        _steel = BooksClient::idWhere(_books.query(QStringLiteral("suppliers/list")).body["suppliers"], "company_name",
                                      QStringLiteral("Stahlhandel Nord GmbH"));
        const Json accounts = _books.query(QStringLiteral("payment-accounts/list")).body["payment_accounts"];
        for (const Json &account : accounts) {
            _accounts.append(text(account, "id"));
            // A payment account counts as cash by its method or by its ledger number; every other
            // one is expected to post to 1200. bankViolation relies on this mapping to know which
            // ledger account a movement belongs to.
            const bool cash = text(account, "method") == QLatin1String("cash") ||
                              text(account, "ledger_account_no") == QLatin1String("1000");
            _ledgerOf.insert(text(account, "id"), cash ? QStringLiteral("1000") : QStringLiteral("1200"));
        }
        const Json purchases = _books.query(QStringLiteral("purchase-documents/list"), QStringLiteral("limit=200")).body["documents"];
        // Only final documents of the one supplier whose payments the sequence makes are kept,
        // since allocation() pairs these two.
        for (const Json &document : purchases) {
            if (text(document, "status") == QLatin1String("final") && text(document, "supplier_id") == _steel)
                _purchases.append(text(document, "id"));
        }
        // Closed months of their own beside the seeded ones, whose last one is submitted: the
        // work reaches back into all three.
        const QDate thisMonth = QDate::currentDate().addDays(1 - QDate::currentDate().day());
        // In March this makes the whole months of February, January and December. The last day is
        // found by going a month ahead and one day back, which works for any length of month. The
        // numbers are 100 plus the month, so 102, 101 and 112.
        for (int back = 1; back <= 3; ++back) {
            const QDate from = thisMonth.addMonths(-back);
            const DevReply made = _books.send("POST", QStringLiteral("tax-periods/create"),
                                              {{"tax_period",
                                                {{"period_type", "monthly"},
                                                 {"period_year", from.year()},
                                                 {"period_no", 100 + from.month()},
                                                 {"date_from", day(from)},
                                                 {"date_to", day(from.addMonths(1).addDays(-1))},
                                                 {"status", "closed"}}}});
            if (made.status != 200)
                return false;
        }
        // The lists must have entries because any() draws an index from them, and an empty list
        // has none to draw. Two accounts are needed for a transfer between different ones.
        return !_customers.contains(QString()) && !_steel.isEmpty() && _accounts.size() >= 2 && !_purchases.isEmpty();
    }

    /// Runs one random operation; false with `error` when the server failed it (5xx, no reply).
    bool step(QString &error)
    {
        // Numbers that share a result make it more frequent: drafts, finalizing, bank lines and
        // incoming payments have two of the 22 each. A new operation needs a higher bound here as
        // well as its own case.
        const int kind = pick(22);
        DevReply reply;
        switch (kind) {
        case 16:
        case 17: reply = incomingPayment(); break;
        case 18: reply = match(); break;
        case 19: reply = purchaseInvoice(); break;
        case 20: reply = taxEntry(); break;
        case 21: reply = transferChange(); break;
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
        // Reached by 15 alone. It marks any invoice paid whatever its status, so the refusals are
        // exercised too.
        default: reply = onInvoice(nullptr, "mark paid (any)", [&](const QString &id) { return _books.markPaid(id); }); break;
        }
        // Status 0 means that no reply came. A 4xx passes, because many random requests ask for
        // something the books must refuse; violation() then shows whether the refusal left them
        // intact.
        if (reply.status == 0 || reply.status >= 500) {
            error = QStringLiteral("HTTP %1: %2").arg(reply.status).arg(QString::fromUtf8(reply.raw));
            return false;
        }
        // Adds the outcome to the newest entry, so the log reads like "12. delete payment ... ->
        // 200". The entry of a request that failed in the lines above stays without a status.
        _log.last() += QStringLiteral(" -> %1").arg(reply.status);
        return true;
    }

    /// What the books must hold after any operation; empty when they do.
    QString violation()
    {
        // The first rule of double entry: over all accounts, debits equal credits. Adding in cents
        // keeps the comparison exact.
        const Json trial = _books.query(QStringLiteral("reporting/trial-balance")).body["trial_balance"];
        qint64 debit = 0, credit = 0;
        for (const Json &row : trial) {
            debit += cents(row["debit_sum"]);
            credit += cents(row["credit_sum"]);
        }
        if (debit != credit)
            return QStringLiteral("trial balance: debits %1 against credits %2").arg(debit).arg(credit);
        const QDate today = QDate::currentDate();
        // The operations are dated up to 69 days back, so the past days are checked too: an entry
        // made now with an old date must change the reports of that time consistently.
        for (const QDate &date : {today, today.addDays(-7), today.addDays(-30), today.addDays(-61)}) {
            const Json sheet = _books.query(QStringLiteral("reporting/balance-sheet"), QStringLiteral("as_of=") + date.toString(Qt::ISODate))
                                   .body["balance_sheet"];
            if (cents(sheet["totals"]["assets"]) != cents(sheet["totals"]["liabilities_plus_equity"]))
                return QStringLiteral("balance sheet of %1 does not balance: %2").arg(date.toString(Qt::ISODate), QString::fromStdString(sheet["totals"].dump()));
            // An account that is missing from the sheet counts as zero, so the aged report must
            // then be empty as well.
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
            // The balance sheet gives 1600 as a positive figure, so it is compared without a
            // change of sign.
            if (agedPayables != payables)
                return QStringLiteral("aged payables of %1 total %2, account 1600 holds %3").arg(date.toString(Qt::ISODate)).arg(agedPayables).arg(payables);
        }
        // The ledger's money accounts come after the reports. The first rule that fails is the one
        // returned, so a single message describes each failure.
        if (const QString bank = bankViolation(); !bank.isEmpty())
            return bank;
        // Runs on every tenth operation, and also on the empty log of the check made before the
        // first one.
        if (_log.size() % 10 == 0)
            if (const QString vat = vatViolation(); !vat.isEmpty())
                return vat;
        return storeViolation();
    }

    /// The VAT return of every closed period with a return still open to change.
    QString vatViolation()
    {
        const Json periods = _books.query(QStringLiteral("tax-periods/list"), QStringLiteral("include_closed=true")).body["tax_periods"];
        // Periods whose return was submitted are collected first, so that the loop can pass over
        // them.
        QSet<QString> submitted;
        const Json returns = _books.query(QStringLiteral("vat-returns/list")).body["vat_returns"];
        for (const Json &vatReturn : returns) {
            if (text(vatReturn, "status") == QLatin1String("submitted"))
                submitted.insert(text(vatReturn, "tax_period_id"));
        }
        for (const Json &period : periods) {
            // A submitted return keeps the figures it was submitted with.
            if (text(period, "status") != QLatin1String("closed") || submitted.contains(text(period, "id")))
                continue;
            // Not const, so looking up a key that an error reply does not have gives null. The
            // next check then reports the HTTP status instead of comparing nothing.
            DevReply generated = _books.send("POST", QStringLiteral("vat-returns/generate"),
                                                   {{"tax_period_id", period["id"]}, {"currency", "EUR"}, {"include_oss", false}});
            const Json totals = generated.body["vat_return"]["totals"];
            if (!totals.is_object())
                return QStringLiteral("no VAT return of %1: HTTP %2").arg(text(period, "date_from")).arg(generated.status);
            qint64 output = 0, input = 0;
            // Sums credits less debits on the tax accounts within the days of the period. The
            // dates are cut to their first ten characters, the plain YYYY-MM-DD, so that a bound
            // written with a time still compares correctly as text.
            books_client::readStore(
                _dataDir,
                ("SELECT account_no, SUM(credit_cents - debit_cents) FROM ledger_lines WHERE company_id = '" + _books.company() +
                 "' AND entry_date >= '" + text(period, "date_from").left(10).toStdString() + "' AND entry_date <= '" +
                 text(period, "date_to").left(10).toStdString() +
                 "' AND account_no IN ('1776', '1771', '1779', '1576', '1571', '1570') GROUP BY account_no")
                    .c_str(),
                [&](const QStringList &row) {
                    (row[0].startsWith(QLatin1String("177")) ? output : input) += row[0].startsWith(QLatin1String("177"))
                                                                                      ? row[1].toLongLong()
                                                                                      : -row[1].toLongLong();
                });
            // The lines of the return must add up to the same output tax as its header, so they
            // are summed separately.
            qint64 lines = 0;
            for (const Json &line : totals["breakdown"])
                lines += cents(line["tax"]);
            // The return has to agree with the ledger on output tax, on input tax and on the
            // difference of the two. With 50.00 output and 19.00 input the net tax must be 31.00.
            if (generated.status != 200 || cents(totals["total_tax"]) != output || cents(totals["input_tax"]) != input ||
                cents(totals["net_tax"]) != output - input || lines != output)
                return QStringLiteral("VAT return of %1..%2 (HTTP %3) is %4; the tax accounts moved output %5, input %6")
                    .arg(text(period, "date_from"), text(period, "date_to"))
                    .arg(generated.status)
                    .arg(QString::fromStdString(totals.dump()))
                    .arg(output)
                    .arg(input);
        }
        return {};
    }

    /// Each money ledger account holds the movements recorded on its payment accounts.
    QString bankViolation()
    {
        // Collects, per ledger account, what the recorded movements should add up to. Statement
        // lines come first with their full signed amount; payments then add only what no line has
        // moved, followed by transfers, other entries and opening balances.
        QHash<QString, qint64> expected;
        const QHash<QString, Json> lines = stored("bank-transactions"), payments = stored("payments");
        for (const Json &line : lines)
            expected[_ledgerOf.value(text(line, "payment_account_id"), QStringLiteral("1200"))] += cents(line["amount"]);
        // How much of each payment is matched with statement lines. The amounts are taken without
        // sign, since the payment's direction decides the sign below.
        QHash<QString, qint64> matched;
        for (const Json &match : stored("bank-reconciliation-matches"))
            matched[text(match, "payment_id")] += std::llabs(cents(match["matched_amount"]));
        for (const Json &payment : payments) {
            // What a statement line moved already counts with the line.
            const qint64 amount = cents(payment["amount"]);
            // A payment of 100.00 with 40.00 matched adds 60.00 of its own, because the line
            // already brought the 40.00. The minimum stops at zero should more be matched than was
            // paid, and a payment tied to a bank transaction adds nothing.
            const qint64 own = text(payment, "bank_transaction_id").isEmpty() ? amount - std::min(amount, matched.value(text(payment, "id"))) : 0;
            expected[_ledgerOf.value(text(payment, "payment_account_id"), QStringLiteral("1200"))] +=
                text(payment, "direction") == QLatin1String("in") ? own : -own;
        }
        for (const Json &transfer : stored("transfers")) {
            // Both sides are booked, so a transfer between two accounts that share ledger account
            // 1200 cancels out, while one from bank to cash moves both.
            expected[_ledgerOf.value(text(transfer, "to_payment_account_id"))] += cents(transfer["amount"]);
            expected[_ledgerOf.value(text(transfer, "from_payment_account_id"))] -= cents(transfer["amount"]);
        }
        // Receipts marked by hand and entries booked by hand move the accounts too.
        books_client::readStore(
            _dataDir,
            ("SELECT l.account_no, SUM(l.debit_cents - l.credit_cents) FROM ledger_lines l JOIN ledger_entries e ON e.id = l.entry_id "
             "WHERE l.company_id = '" + _books.company() +
             "' AND l.account_no IN ('1000', '1200') AND COALESCE(e.source_type, '') NOT IN ('bank_transaction', "
             "'supplier_payment', 'customer_payment', 'payment', 'transfer') GROUP BY l.account_no")
                .c_str(),
            [&](const QStringList &row) { expected[row[0]] += row[1].toLongLong(); });
        // Opening balances are kept in a table of their own, which the query on the ledger lines
        // does not see.
        books_client::readStore(
            _dataDir,
            ("SELECT account_no, SUM(debit_cents - credit_cents) FROM ledger_opening_balance_lines WHERE company_id = '" +
             _books.company() + "' AND account_no IN ('1000', '1200') GROUP BY account_no")
                .c_str(),
            [&](const QStringList &row) { expected[row[0]] += row[1].toLongLong(); });
        // The movements above are added up without regard to their dates, so the balance is asked
        // for a day far enough ahead to include entries dated after today.
        const QDate last = QDate::currentDate().addYears(1);
        for (const char *account : {"1000", "1200"}) {
            const qint64 held = _books.balance(account, last);
            // An account with no recorded movement is expected to hold zero.
            if (held != expected.value(QLatin1String(account)))
                return QStringLiteral("account %1 holds %2, its recorded movements come to %3")
                    .arg(QLatin1String(account))
                    .arg(held)
                    .arg(expected.value(QLatin1String(account)));
        }
        return {};
    }

    QString log() const { return _log.join(u'\n'); }

private:
    // The distribution includes both ends, so the result lies between 0 and n - 1; n must be at
    // least 1. A call such as pick(3) == 0 is true about once in three.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_random); }
    // Returns a reference into the list, which must not be empty. Callers that pass a temporary
    // list, or change the list afterwards, take a copy of the element.
    template <typename T>
    const T &any(const QList<T> &list) { return list.at(pick(int(list.size()))); }
    // An amount between 0.01 and maxCents / 100, so never zero. It is drawn in cents, which keeps
    // it to two decimals.
    double money(int maxCents) { return std::uniform_int_distribution<int>(1, maxCents)(_random) / 100.0; }

    // Numbers the entries from 1, so the count in a failure's log tells how far the sequence got.
    void note(const QString &what) { _log.append(QStringLiteral("%1. %2").arg(_log.size() + 1).arg(what)); }

    /// The company's invoices in the store, by id.
    QHash<QString, Json> stored(const char *collection)
    {
        QHash<QString, Json> documents;
        // Works for every collection, from payments to transfers. It reads the store directly and
        // not through the API, which lets the checks see what was really written, and it is read
        // again on every call, so the result reflects the latest operation.
        books_client::readStore(_dataDir,
                                (std::string("SELECT id, body FROM accounting_json_documents WHERE collection = '") + collection +
                                 "' AND company_id = '" + _books.company() + "'")
                                    .c_str(),
                                [&](const QStringList &row) { documents.insert(row[0], Json::parse(row[1].toStdString())); });
        return documents;
    }

    // Counts as a successful step when an operation finds nothing to work on. It is still logged,
    // so the entries and the rhythm of the VAT check go on.
    DevReply none(const QString &what)
    {
        note(what + QStringLiteral(" (nothing to do)"));
        return {200, Json::object()};
    }

    // Creates the invoices that the other operations work on, with one to three lines each.
    DevReply createDraft()
    {
        Json items = Json::array();
        const int lines = 1 + pick(3);
        for (int i = 0; i < lines; ++i) {
            static const double rates[] = {19, 7, 0};
            // Quantities run from 1.000 to 4.999 and prices go down to a tenth of a cent, so line
            // sums rarely fall on whole cents and the rounding per rate is put to work. Mixing 19,
            // 7 and 0 % in one invoice gives it several rates.
            items.push_back(BooksClient::line(1 + pick(4) + pick(1000) / 1000.0, money(20000) + pick(10) / 1000.0, rates[pick(3)]));
        }
        const QString customer = any(_customers);
        // Between today and 69 days ago, which spreads the invoices over the open month and the
        // closed periods.
        const QDate issued = QDate::currentDate().addDays(-pick(70));
        note(QStringLiteral("create draft for %1 issued %2: %3").arg(customer, issued.toString(Qt::ISODate), QString::fromStdString(items.dump())));
        const QString id = _books.draft(customer, items, issued);
        // The client hands back only an id, so an empty one is turned into status 500. Unlike a
        // refusal elsewhere, a draft that cannot be created thus ends the run.
        return {id.isEmpty() ? 500 : 200, Json::object()};
    }

    /// `action` on a random invoice of `status` (any invoice when none).
    template <typename Action>
    DevReply onInvoice(const char *status, const char *what, Action action)
    {
        // The statuses are taken from the store at this moment, because earlier steps, a statement
        // line for example, may have changed them without the sequence being told.
        QList<QString> ids;
        for (const Json &invoice : stored("invoices")) {
            if (!status || text(invoice, "status") == QLatin1String(status))
                ids.append(text(invoice, "id"));
        }
        if (ids.isEmpty())
            return none(QString::fromLatin1(what));
        const QString id = any(ids);
        // Logged before the action runs, so that an action can add details to the entry, as
        // recurring() does.
        note(QStringLiteral("%1 %2").arg(QLatin1String(what), id));
        return action(id);
    }

    DevReply storno()
    {
        // Create, finalize or delete a storno draft.
        QList<QString> drafts;
        // Storno documents do not share a collection with the invoices, so the drafts are looked
        // up among the documents.
        for (const Json &document : stored("documents")) {
            if (text(document, "doc_type") == QLatin1String("storno") && text(document, "status") == QLatin1String("draft"))
                drafts.append(text(document, "id"));
        }
        // With drafts at hand, a third of the calls finalize one. A quarter of the rest, a sixth
        // of all, delete one, and the remaining half create another storno. Leaving drafts lying
        // about lets payments and statement lines arrive between the two steps.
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
        // Any invoice may be chosen, including drafts and cancelled ones, so that stornos which
        // must be refused are tried as well.
        return onInvoice(nullptr, "storno", [&](const QString &id) { return _books.storno(id); });
    }

    DevReply duplicateOrDelete()
    {
        // Half of the calls delete a draft, the others copy an invoice of any status into a new
        // draft.
        if (pick(2) == 0) {
            return onInvoice("draft", "delete", [&](const QString &id) {
                return _books.remove(QStringLiteral("invoices/delete"), QStringLiteral("invoice_id=") + id);
            });
        }
        return onInvoice(nullptr, "duplicate", [&](const QString &id) {
            const Json source = _books.invoice(id);
            // Takes over only what a new invoice is given: customer, items and dates. Number,
            // status and payments stay behind, so the copy must begin as a plain draft.
            Json copy = {{"customer_id", source["customer_id"]}, {"currency", "EUR"}, {"items", source["items"]},
                         {"issued_date", source["issued_date"]}, {"due_date", source.value("due_date", Json())}};
            // The items lose their ids, as those belong to the source invoice.
            for (Json &item : copy["items"])
                item.erase("id");
            return _books.send("POST", QStringLiteral("invoices/create"), {{"invoice", copy}});
        });
    }

    // An outgoing payment to the steel supplier from a random account. Creating and editing share
    // it, so an edit can also move the payment to another account.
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
        // Holds payments of both directions, so an edit may hit an incoming one and try to turn it
        // into a supplier payment.
        const QHash<QString, Json> payments = stored("payments");
        const double amount = money(150000);
        const QDate paid = QDate::currentDate().addDays(-pick(70));
        // A new payment when there is none or once in three; otherwise one of the existing
        // payments is deleted or, twice as often, edited. Edits draw a new amount and date without
        // looking at allocations or matches, which the server has to weigh up.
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
            // Incoming payments have no supplier and are left out; the documents in _purchases all
            // belong to this supplier.
            if (text(payment, "supplier_id") == _steel)
                payments.append(text(payment, "id"));
        }
        if (payments.isEmpty())
            return none(QStringLiteral("allocate"));
        const QString payment = any(payments), document = any(_purchases);
        // The pair is drawn at random, so it often names an allocation that does not exist. This
        // DELETE names it in a body, which is why it uses send() and not remove().
        if (pick(4) == 0) {
            note(QStringLiteral("delete allocation %1 / %2").arg(payment, document));
            return _books.send("DELETE", QStringLiteral("supplier-payment-allocations/delete"),
                               {{"payment_id", payment.toStdString()}, {"purchase_document_id", document.toStdString()}});
        }
        // One amount in five is negative, and the others run up to 1500.00 and often exceed the
        // payment or the document. storeViolation checks that no such excess was let through.
        const double amount = pick(5) == 0 ? -money(10000) : money(150000);
        note(QStringLiteral("allocate %1 of %2 to %3").arg(amount).arg(payment, document));
        return _books.send("POST", QStringLiteral("supplier-payment-allocations/upsert"),
                           {{"allocation",
                             {{"payment_id", payment.toStdString()}, {"purchase_document_id", document.toStdString()}, {"amount", amount}}}});
    }

    DevReply transfer()
    {
        // A quarter of the amounts are negative, and both accounts come from the same list and can
        // be equal. Both are cases that the server refuses when a transfer is created.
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
        // Deletes only lines this sequence created itself, and never those of the seed.
        if (!_lines.isEmpty() && pick(4) == 0) {
            // A copy is needed here: any() refers to the element inside _lines, which the next
            // line removes.
            const QString id = any(_lines);
            _lines.removeOne(id);
            note(QStringLiteral("delete bank line %1").arg(id));
            return _books.remove(QStringLiteral("bank-transactions/delete"), QStringLiteral("bank_transaction_id=") + id);
        }
        // Mostly a receipt naming an issued invoice with its gross, sometimes a cent off.
        double amount = pick(2) == 0 ? -money(50000) : money(50000);
        QString reference = QStringLiteral("Umsatz");
        QList<Json> issued;
        // An invoice has a number once it is issued. Paid and cancelled ones are included, so a
        // line may also name an invoice that has nothing left to pay.
        for (const Json &invoice : stored("invoices")) {
            if (!text(invoice, "number").isEmpty())
                issued.append(invoice);
        }
        if (!issued.isEmpty() && pick(3) != 0) {
            const Json &invoice = any(issued);
            reference = QStringLiteral("Zahlung ") + text(invoice, "number");
            // One in five is a cent too much: a gross of 119.00 arrives as 119.01. Such a line
            // must not settle the invoice as if it were exact, and the checks on bank and
            // receivables would show it.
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
        // Only accepted lines are remembered, so a later deletion has a real id to name.
        if (reply.status == 200)
            _lines.append(text(reply.body, "id"));
        return reply;
    }

    DevReply recurring()
    {
        return onInvoice("draft", "recurring from", [&](const QString &id) {
            const int count = 1 + pick(3);
            // The start lies up to four days back and a further minute, so that the first run is
            // already due. With COUNT=3 and a start one day ago, two runs are due now and the
            // third is due tomorrow.
            const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-pick(5)).addSecs(-60);
            // Adds to the entry that onInvoice has just written, because count and start are drawn
            // only here.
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
        // One step with two requests, created and then finalized, so that the credit note reaches
        // the ledger at once. It is dated up to 29 days back and goes to one customer with a
        // single line at 19 %.
        const DevReply made = _books.send("POST", QStringLiteral("documents/create"),
                                          {{"document",
                                            {{"doc_type", "credit_note"},
                                             {"customer_id", customer.toStdString()},
                                             {"issued_date", day(QDate::currentDate().addDays(-pick(30)))},
                                             {"items", Json::array({BooksClient::line(1, price, 19)})}}}});
        if (made.status != 200)
            return made;
        // The step is judged by the finalizing. If creating was refused there is no id to go on
        // with, and that reply was returned above.
        return _books.finalizeDocument(text(made.body, "id"));
    }

    DevReply incomingPayment()
    {
        const QHash<QString, Json> payments = stored("payments");
        QList<QString> incoming;
        // Only payments of this direction are edited or deleted here, so that body, customer and
        // target belong to the same kind of payment.
        for (const Json &payment : payments) {
            if (text(payment, "direction") == QLatin1String("in"))
                incoming.append(text(payment, "id"));
        }
        // Mostly an invoice's gross naming its number, else a sum naming none.
        const QString customer = any(_customers);
        double amount = money(80000);
        QString reference = QStringLiteral("Überweisung");
        QList<Json> open;
        for (const Json &invoice : stored("invoices")) {
            // Issued invoices of the chosen customer, whether or not they are still open; a second
            // payment for a paid invoice is one of the cases wanted.
            if (text(invoice, "customer_id") == customer && !text(invoice, "number").isEmpty())
                open.append(invoice);
        }
        if (!open.isEmpty() && pick(3) != 0) {
            const Json &invoice = any(open);
            reference = QStringLiteral("Rechnung ") + text(invoice, "number");
            // A quarter of these payments are 10.00 short, so the invoice is paid in part and must
            // remain open with the rest.
            amount = (cents(invoice["total_gross"]) - (pick(4) == 0 ? 1000 : 0)) / 100.0;
        }
        const QDate paid = QDate::currentDate().addDays(-pick(60));
        Json body = {{"direction", "in"},
                     {"amount", std::max(amount, 0.01)},
                     {"currency", "EUR"},
                     {"customer_id", customer.toStdString()},
                     {"reference", reference.toStdString()},
                     {"payment_account_id", any(_accounts).toStdString()},
                     {"paid_at", day(paid) + "T00:00:00.000"}};
        // Two thirds of the calls create a payment; the rest are shared equally between deleting
        // and editing, about a sixth each. An edit can change customer, amount and reference at
        // once, which forces the server to undo the old effect on invoices before applying the new
        // one.
        if (incoming.isEmpty() || pick(3) != 0) {
            note(QStringLiteral("incoming payment %1 from %2 \"%3\" on %4").arg(amount).arg(customer, reference, paid.toString(Qt::ISODate)));
            return _books.send("POST", QStringLiteral("payments/create"), {{"payment", body}});
        }
        const QString id = any(incoming);
        if (pick(2) == 0) {
            note(QStringLiteral("delete incoming payment %1").arg(id));
            return _books.remove(QStringLiteral("payments/delete"), QStringLiteral("payment_id=") + id);
        }
        note(QStringLiteral("edit incoming payment %1 to %2 from %3").arg(id).arg(amount).arg(customer));
        return _books.send("PUT", QStringLiteral("payments/update"), {{"payment_id", id.toStdString()}, {"payment", body}});
    }

    DevReply match()
    {
        const QHash<QString, Json> matches = stored("bank-reconciliation-matches");
        // Deleting comes first, so that a third of the calls give matched amounts back to the
        // payments; bankViolation then expects them on the money account again.
        if (!matches.isEmpty() && pick(3) == 0) {
            const QString id = any(matches.keys());
            note(QStringLiteral("delete match %1").arg(id));
            return _books.remove(QStringLiteral("bank-reconciliations/matches/delete"), QStringLiteral("match_id=") + id);
        }
        const QHash<QString, Json> lines = stored("bank-transactions"), payments = stored("payments");
        if (lines.isEmpty() || payments.isEmpty())
            return none(QStringLiteral("match"));
        // Copied, because the list made by values() is gone at the end of the statement and any()
        // only refers into it.
        const Json line = any(lines.values());
        const QString account = text(line, "payment_account_id");
        // A match needs a reconciliation of the line's own account. It is created when first
        // needed and then reused for that account. If creating it is refused, nothing is
        // remembered and the next match tries again.
        if (!_reconciliations.contains(account)) {
            const DevReply made = _books.send("POST", QStringLiteral("bank-reconciliations/create"),
                                              {{"reconciliation",
                                                {{"payment_account_id", account.toStdString()},
                                                 {"period_from", day(QDate::currentDate().addDays(-120))},
                                                 {"period_to", day(QDate::currentDate())},
                                                 {"status", "open"}}}});
            if (made.status != 200)
                return made;
            _reconciliations.insert(account, text(made.body, "id"));
        }
        // Mostly a payment of the line's direction and at most both amounts, sometimes any.
        const bool in = cents(line["amount"]) > 0;
        // Payments that run the same way as the line: a positive line goes with incoming payments,
        // a negative one with outgoing ones.
        QList<Json> fitting;
        for (const Json &payment : payments) {
            if ((text(payment, "direction") == QLatin1String("in")) == in)
                fitting.append(payment);
        }
        // One payment in five is drawn from all of them, as is any when none fits, so matches in
        // the wrong direction are attempted too.
        const Json payment = fitting.isEmpty() || pick(5) == 0 ? any(payments.values()) : any(fitting);
        // The largest amount both sides can carry. A line of -80.00 and an outgoing payment of
        // 50.00 give 5000 cents.
        const qint64 most = std::min(std::llabs(cents(line["amount"])), cents(payment["amount"]));
        // A fifth of the amounts ignore that limit, two fifths use it in full and two fifths take
        // a part of it, from one cent up. The inner maximum keeps the argument of pick() at 1 or
        // more even when the limit is zero.
        const double amount = pick(5) == 0 ? money(50000) : (pick(2) == 0 ? most : 1 + pick(int(std::max<qint64>(most, 1)))) / 100.0;
        note(QStringLiteral("match %1 of line %2 (%3) with payment %4 (%5 %6)")
                 .arg(amount)
                 .arg(text(line, "id"))
                 .arg(cents(line["amount"]))
                 .arg(text(payment, "id"), text(payment, "direction"))
                 .arg(cents(payment["amount"])));
        return _books.send("POST", QStringLiteral("bank-reconciliations/matches/create"),
                           {{"match",
                             {{"reconciliation_id", _reconciliations.value(account).toStdString()},
                              {"bank_transaction_id", line["id"]},
                              {"payment_id", payment["id"]},
                              {"matched_amount", amount}}}});
    }

    DevReply purchaseInvoice()
    {
        const qint64 net = 100 + pick(300000);
        const int rate = pick(3) == 0 ? 7 : 19;
        // Whole cents, with half a cent rounded up: 10.50 net at 7 % is (1050 x 7 + 50) / 100 =
        // 74, so 0.74. Line, breakdown and header are all filled from these two integers and
        // cannot differ by a cent.
        const qint64 tax = (net * rate + 50) / 100;
        const QDate issued = QDate::currentDate().addDays(-pick(70));
        note(QStringLiteral("purchase invoice %1 net at %2 %% on %3").arg(net).arg(rate).arg(issued.toString(Qt::ISODate)));
        const Json document = {{"doc_type", "supplier_invoice"},
                               {"supplier_id", _steel.toStdString()},
                               {"currency", "EUR"},
                               {"title", "Material"},
                               {"items", Json::array({{{"name", "Stahl"}, {"quantity", 1}, {"unit_price_net", net / 100.0},
                                                       {"vat_rate", rate}, {"line_net", net / 100.0}, {"line_tax", tax / 100.0},
                                                       {"line_gross", (net + tax) / 100.0}}})},
                               {"tax_breakdown", {{std::to_string(rate), {{"net", net / 100.0}, {"tax", tax / 100.0}}}}},
                               {"total_net", net / 100.0},
                               {"total_tax", tax / 100.0},
                               {"total_gross", (net + tax) / 100.0}};
        const DevReply made = _books.send("POST", QStringLiteral("purchase-documents/create"), {{"document", document}});
        if (made.status != 200)
            return made;
        // The document date is given here, on finalizing, and lies up to 69 days back, so input
        // tax also falls into the closed periods.
        const DevReply finalized = _books.send("POST", QStringLiteral("purchase-documents/finalize"),
                                               {{"document_id", made.body["id"]}, {"issue_date", day(issued)}});
        // Only finalized documents join the list from which allocation() draws.
        if (finalized.status == 200)
            _purchases.append(text(finalized.body, "id"));
        return finalized;
    }

    DevReply taxEntry()
    {
        // A correction booked by hand on a tax account.
        const qint64 amount = 1 + pick(50000);
        // Output tax is credited to 1776 and input tax debited to 1576, so either entry raises its
        // side of the VAT return. The other half goes to 1800, which leaves the money accounts,
        // receivables and payables untouched.
        const bool output = pick(2) == 0;
        const QDate booked = QDate::currentDate().addDays(-pick(70));
        note(QStringLiteral("manual entry %1 on %2 on %3").arg(amount).arg(output ? "1776" : "1576").arg(booked.toString(Qt::ISODate)));
        const Json lines = output ? Json::array({{{"account_no", "1800"}, {"debit", amount / 100.0}, {"credit", 0}},
                                                 {{"account_no", "1776"}, {"debit", 0}, {"credit", amount / 100.0}}})
                                  : Json::array({{{"account_no", "1576"}, {"debit", amount / 100.0}, {"credit", 0}},
                                                 {{"account_no", "1800"}, {"debit", 0}, {"credit", amount / 100.0}}});
        // Each entry balances by itself, with the same amount in debit and credit, so the trial
        // balance must hold afterwards. The VAT return has to pick up the tax although no invoice
        // stands behind it.
        return _books.send("POST", QStringLiteral("journal-entries/upsert"),
                           {{"entry", {{"id", nullptr}, {"entry_date", day(booked)}, {"description", "Korrektur USt"}}},
                            {"lines", lines}});
    }

    DevReply transferChange()
    {
        const QHash<QString, Json> transfers = stored("transfers");
        if (transfers.isEmpty())
            return none(QStringLiteral("change transfer"));
        // Drawn from the store, so transfers of the seed may be changed as well as those made by
        // transfer().
        const QString id = any(transfers.keys());
        if (pick(2) == 0) {
            note(QStringLiteral("delete transfer %1").arg(id));
            return _books.remove(QStringLiteral("transfers/delete"), QStringLiteral("transfer_id=") + id);
        }
        // Starts from the stored transfer, so an edit sends back the fields it does not mean to
        // change. The new target is any account and may be the one the money comes from.
        Json transfer = transfers.value(id);
        transfer["amount"] = money(100000);
        transfer["to_payment_account_id"] = any(_accounts).toStdString();
        note(QStringLiteral("edit transfer %1 to %2").arg(id).arg(transfer["amount"].get<double>()));
        return _books.send("PUT", QStringLiteral("transfers/update"), {{"transfer_id", id.toStdString()}, {"transfer", transfer}});
    }

    /// Allocations, statuses against postings and stornos, and numbers, from the store.
    QString storeViolation()
    {
        const QHash<QString, Json> payments = stored("payments"), purchases = stored("purchase-documents");
        QHash<QString, qint64> byPayment, byDocument;
        for (const Json &allocation : stored("supplier-payment-allocations")) {
            // Amounts count without their sign for the payment, so that a negative allocation
            // cannot make room for a larger one. For the document they are added with their sign.
            byPayment[text(allocation, "payment_id")] += std::llabs(cents(allocation["amount"]));
            byDocument[text(allocation, "purchase_document_id")] += cents(allocation["amount"]);
        }
        for (auto it = byPayment.begin(); it != byPayment.end(); ++it) {
            if (it.value() > cents(payments.value(it.key())["amount"]))
                return QStringLiteral("payment %1 carries %2 of allocations").arg(it.key()).arg(it.value());
        }
        for (auto it = byDocument.begin(); it != byDocument.end(); ++it) {
            // Both sides are compared without sign, so the limit also works for a document whose
            // gross is negative.
            if (std::llabs(it.value()) > std::llabs(cents(purchases.value(it.key())["total_gross"])))
                return QStringLiteral("document %1 is allocated %2").arg(it.key()).arg(it.value());
        }

        // Postings per invoice: (source type) -> entries, and the receivable its own entry booked.
        QHash<QString, QHash<QString, int>> postings;
        QHash<QString, qint64> receivable;
        // The rows are grouped by entry and document, so an entry with several lines for one
        // invoice is counted once. COALESCE files lines without a document under the empty id. The
        // sum picks out the 1400 lines: an invoice of 119.00 gives 11900.
        books_client::readStore(
            _dataDir,
            ("SELECT e.source_type, COALESCE(l.document_id, ''), e.id, SUM(CASE WHEN l.account_no = '1400' THEN l.debit_cents - "
             "l.credit_cents ELSE 0 END) FROM ledger_entries e JOIN ledger_lines l ON l.entry_id = e.id WHERE e.company_id = '" +
             _books.company() + "' GROUP BY e.id, l.document_id")
                .c_str(),
            [&](const QStringList &row) {
                postings[row[1]][row[0]] += 1;
                // Only the entry that issued the invoice is summed here; receipts and stornos also
                // move 1400 and are covered by the next query.
                if (row[0] == QLatin1String("invoice"))
                    receivable[row[1]] += row[3].toLongLong();
            });
        // What is still owed per document, taken over every entry on the receivables account
        // whatever its source.
        QHash<QString, qint64> owedOf;
        books_client::readStore(_dataDir,
                                ("SELECT document_id, SUM(debit_cents - credit_cents) FROM ledger_lines WHERE company_id = '" +
                                 _books.company() + "' AND account_no = '1400' GROUP BY document_id")
                                    .c_str(),
                                [&](const QStringList &row) { owedOf.insert(row[0], row[1].toLongLong()); });
        QHash<QString, Json> finalStornos;
        QSet<QString> documentNumbers;
        for (const Json &document : stored("documents")) {
            // Keyed by the invoice that was cancelled, so the loop below can ask for it by the
            // invoice's id.
            if (text(document, "doc_type") == QLatin1String("storno") && text(document, "status") == QLatin1String("final"))
                finalStornos.insert(text(document, "related_document_id"), document);
            // Numbers must be unique within a document type; the type is part of the key, so a
            // storno and a credit note may share one. Documents without a number are drafts or the
            // like and are not compared.
            const QString key = text(document, "doc_type") + u'/' + text(document, "number");
            if (!text(document, "number").isEmpty() && documentNumbers.contains(key))
                return QStringLiteral("number %1 is used twice").arg(key);
            documentNumbers.insert(key);
        }
        QSet<QString> invoiceNumbers;
        for (const Json &invoice : stored("invoices")) {
            const QString id = text(invoice, "id"), status = text(invoice, "status"), number = text(invoice, "number");
            const QHash<QString, int> own = postings.value(id);
            // A receipt is booked either by marking the invoice paid or by its statement line, so
            // the two sources are counted together and may come to one at most. Shares of customer
            // payments are counted apart, since an invoice may be paid in several of them.
            const int receipts = own.value(QStringLiteral("invoice_payment")) + own.value(QStringLiteral("bank_transaction"));
            const int shares = own.value(QStringLiteral("customer_payment"));
            // Puts the invoice, the broken rule and the kinds of its postings into one message.
            // Sources that are not in the list have no posting.
            const auto wrong = [&](const char *what) {
                return QStringLiteral("invoice %1 (%2, %3): %4; postings %5")
                    .arg(id, status, number, QLatin1String(what), QStringList(own.keys()).join(u','));
            };
            // A draft is no part of the books yet, so the remaining rules do not apply to it.
            if (status == QLatin1String("draft")) {
                if (!number.isEmpty() || !own.isEmpty() || invoice.value("has_storno", false))
                    return wrong("a draft with a number, postings or a storno");
                continue;
            }
            if (number.isEmpty() || invoiceNumbers.contains(number))
                return wrong("an issued invoice without a number of its own");
            invoiceNumbers.insert(number);
            // Posted exactly once, and with the same gross that the invoice stores.
            if (own.value(QStringLiteral("invoice")) != 1 || receivable.value(id) != cents(invoice["total_gross"]))
                return wrong("not posted once with its gross");
            // The status, the final storno document and the storno posting must come and go
            // together: a cancelled invoice has both, any other has neither. A storno that is
            // still a draft does not count.
            const bool cancelled = finalStornos.contains(id);
            if ((status == QLatin1String("canceled")) != cancelled ||
                own.value(QStringLiteral("storno")) != (cancelled ? 1 : 0))
                return wrong("cancelled and stornos disagree");
            if (receipts > 1)
                return wrong("a receipt banked more than once");
            // Either one receipt or at least one share of a customer payment has to explain the
            // status.
            if (status == QLatin1String("paid") && receipts != 1 && shares == 0)
                return wrong("paid without a receipt");
            if ((status == QLatin1String("final") || status == QLatin1String("sent")) && receipts != 0)
                return wrong("open with a receipt");
            // What the receivables hold for the invoice is its gross less what was paid of it.
            const qint64 owed = owedOf.value(id);
            // The receivable of a paid invoice has to be used up exactly; a cent left over or paid
            // in excess is reported.
            if (status == QLatin1String("paid") && owed != 0)
                return wrong("paid with an amount still owed");
            // With 119.00 gross and 40.00 paid by a share, 79.00 must be owed. An invoice owing
            // nothing must not be open any longer, which is why zero is refused too. Without a
            // paid amount the whole gross counts.
            if ((status == QLatin1String("final") || status == QLatin1String("sent")) &&
                (owed <= 0 || owed != cents(invoice["total_gross"]) - cents(invoice.value("paid_amount", Json(0)))))
                return wrong("open, but owing other than its gross less its paid amount");
        }
        return {};
    }

    QString _dataDir;
    BooksClient _books;
    // Every draw of the sequence comes from this one generator, so adding or dropping a pick()
    // changes all the work that follows it. The standard fixes the generator's numbers but not
    // those of the distributions, so another standard library may do different work for the same
    // seed.
    std::mt19937 _random;
    // _purchases and _lines grow as the sequence works, and _lines shrinks again when a line is
    // deleted; _customers and _accounts are filled once by open().
    QList<QString> _customers, _accounts, _purchases, _lines;
    // Both are keyed by payment account: _ledgerOf gives the ledger account, 1000 or 1200, and
    // _reconciliations the reconciliation that match() created for it.
    QHash<QString, QString> _ledgerOf, _reconciliations;
    QString _steel;
    QStringList _log;
};

// Runs a complete Sequence for each seed; the fixture itself keeps no state, so one seed cannot
// influence another.
class TestDevServerBookkeepingInvariants final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void booksHoldOverRandomWork_data()
    {
        QTest::addColumn<unsigned>("seed");
        // Another seed is another data row, and the row's name carries the seed, so that a single
        // sequence can be run by itself.
        for (const unsigned seed : {20261217u, 77u, 4242u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void booksHoldOverRandomWork()
    {
        QFETCH(unsigned, seed);
        // Declared before the server, so that the server is destroyed first and the directory is
        // removed last.
        QTemporaryDir data;
        QVERIFY(data.isValid());
        DevServerProcess server(data.path());
        QVERIFY2(server.start(), server.output().constData());
        Sequence sequence(data.path(), server, seed);
        QVERIFY(sequence.open());
        // The seeded books are checked before any work is done, so a mistake in the seed is not
        // blamed on the first operation.
        QString failure = sequence.violation();
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("the seed: ") + failure));
        for (int i = 0; i < kOperationsPerSequence; ++i) {
            // The check runs only if the step succeeded. A failed step has put its HTTP error into
            // `failure`; otherwise the result of the check goes there, and being empty lets the
            // loop go on.
            if (!sequence.step(failure) || !(failure = sequence.violation()).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1\nafter:\n%2").arg(failure, sequence.log())));
        }
    }
};

} // namespace tst_devserver_bookkeeping_invariants

// Only the core event loop is started, as nothing here needs a display. The .moc file is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_devserver_bookkeeping_invariants::TestDevServerBookkeepingInvariants)
#include "tst_devserver_bookkeeping_invariants.moc"
