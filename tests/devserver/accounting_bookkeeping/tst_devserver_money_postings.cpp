// Money the client records posts once and the reports agree: incoming payments settle their
// customer's invoices, transfers and reconciliation matches move the accounts they name, the VAT
// return is what the tax accounts moved, and what a real backend refuses leaves the store as it was.
#include "tests/devserver/accounting_bookkeeping/books_client.h"

#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>
#include <QtTest/QTest>

#include <memory>

namespace tst_devserver_money_postings {

using books_client::BooksClient;
using books_client::cents;
using books_client::day;
using books_client::text;

using Cents = QList<qint64>;

// Runs a development server on a temporary data directory, sends it bookkeeping requests, and
// checks the outcome in its reports and directly in its store. initTestCase starts the server and
// looks up two payment accounts; the test slots after it share that one set of books. Because
// postings of earlier tests stay behind, a test notes account balances first and compares the
// differences, and opens customers of its own. Invoices come from issued, money from pay; the
// result is read back through account balances, owed and agedRow.
class TestDevServerMoneyPostings final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    // Declared after _data, so it is destroyed before the temporary directory it was started on is
    // removed.
    std::unique_ptr<DevServerProcess> _server;
    std::unique_ptr<BooksClient> _books;
    // Ids of two payment accounts, filled in by initTestCase. Money on _house shows up in ledger
    // account 1200, money on _till in 1000.
    QString _house, _till;
    // Counts up so that each customer gets a company name of its own.
    int _customers = 0;

    // Dereferences a pointer that stays null until initTestCase has run. Qt Test skips the test
    // slots when initTestCase fails, so they can rely on it.
    BooksClient &books() { return *_books; }

    // Sends one request that must fail and compares a dump of the books from before and after it.
    // A failing QCOMPARE leaves only this helper; the calling test carries on with its next
    // statement.
    void expectRefused(const QByteArray &method, const QString &path, const Json &body, int status, const char *error)
    {
        // Taken before the request, since it is the reference for "nothing changed".
        const QString before = books_client::booksDump(_data.path());
        // A DELETE carries its parameters in the path, so "invoices/delete?invoice_id=7" is split
        // into "invoices/delete" and "invoice_id=7"; the body is not used for it.
        const DevReply reply = method == "DELETE" ? books().remove(path.section(u'?', 0, 0), path.section(u'?', 1))
                                                  : books().send(method, path, body);
        QCOMPARE(reply.status, status);
        QCOMPARE(text(reply.body, "error"), QString::fromUtf8(error));
        // The dumps are compared whole, so a refusal that had already written part of its postings
        // would show here.
        QCOMPARE(books_client::booksDump(_data.path()), before);
    }

    /// A business customer of its own, so that no other test's invoices are open for it.
    QString newCustomer(const char *country = "DE", const char *vatId = "")
    {
        const DevReply made = books().send("POST", QStringLiteral("customers/create"),
                                           {{"customer",
                                             {{"company_name", "Kunde " + std::to_string(++_customers)},
                                              {"customer_type", "company"},
                                              {"country", country},
                                              {"vat_id", vatId}}}});
        return text(made.body, "id");
    }
    /// A finalized invoice of one line at `rate` (net in cents), issued on the day.
    QString issued(const QString &customer, qint64 net, const QDate &on, double rate = 19)
    {
        // The net arrives in cents and the line takes euros: 10000 becomes 100.0, which at 19
        // percent gives an invoice of 11900 cents gross.
        const QString id = books().draft(customer, Json::array({BooksClient::line(1, net / 100.0, rate)}), on);
        // An empty id tells the caller that finalizing failed; callers test for it before they
        // rely on the invoice.
        return books().finalize(id).status == 200 ? id : QString();
    }
    // Creates a payment from defaults overlaid with the caller's fields: incoming, in euros, on
    // _house, dated today. The amount has no default, so the caller must give it, and without a
    // customer_id the payment names no party.
    DevReply pay(const Json &fields)
    {
        Json payment = {{"direction", "in"}, {"currency", "EUR"}, {"payment_account_id", _house.toStdString()},
                        {"paid_at", day(QDate::currentDate()) + "T00:00:00.000"}};
        // Merging last lets the caller's keys win, for instance a direction of "out" over the
        // default "in".
        payment.update(fields);
        return books().send("POST", QStringLiteral("payments/create"), {{"payment", payment}});
    }
    /// What the receivables account holds for one document.
    qint64 owed(const QString &documentId)
    {
        // Positive means the customer still owes, as debits count up and credits down. SUM over no
        // lines is NULL in SQL, so COALESCE turns a document without postings into 0.
        qint64 sum = 0;
        books_client::readStore(_data.path(),
                                ("SELECT COALESCE(SUM(debit_cents - credit_cents), 0) FROM ledger_lines WHERE account_no = "
                                 "'1400' AND document_id = '" + documentId.toStdString() + "'")
                                    .c_str(),
                                [&](const QStringList &row) { sum = row[0].toLongLong(); });
        return sum;
    }
    /// The aged receivables' row of a document, and their total against the account.
    Json agedRow(const QString &documentId)
    {
        // Each lookup also checks that the report's total equals the balance of account 1400, so
        // the report and the ledger are compared every time a row is fetched.
        const Json report = books().aged("aged-receivables", "aged_receivables");
        // QCOMPARE returns without a value when it fails, which a function returning Json cannot
        // do; the lambda gives it a void function to leave. The search for the row goes on even
        // then.
        [&] { QCOMPARE(cents(report["totals"]["total"]), books().balance("1400")); }();
        for (const Json &row : report["rows"]) {
            if (text(row, "invoice_id") == documentId)
                return row;
        }
        // A null value stands for "no such row"; a caller can tell it from a row with is_object.
        return Json();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        // On failure the server's own output becomes the test message.
        QVERIFY2(_server->start(), _server->output().constData());
        _books = std::make_unique<BooksClient>(*_server);
        QVERIFY(books().open());
        const Json accounts =
            books().query(QStringLiteral("payment-accounts/list"), QStringLiteral("include_inactive=true")).body["payment_accounts"];
        _house = BooksClient::idWhere(accounts, "name", QStringLiteral("Geschäftskonto Hausbank"));
        _till = BooksClient::idWhere(accounts, "name", QStringLiteral("Barkasse Werkstatt"));
        // Both accounts have to exist in the books the server starts with, as the payments and
        // transfers below are posted to them by id.
        QVERIFY(!_house.isEmpty() && !_till.isEmpty());
    }
    // Ends the server while the data directory still exists.
    void cleanupTestCase() { _server.reset(); }

    // Invoices of 119.00 (net 100) and 59.50 (net 50) issued `days` ago, due 14 days later.
    void incomingPaymentSettlesTheCustomersInvoices_data()
    {
        // One net amount in cents per invoice; daysAgo, owedAfter and statuses run parallel to it,
        // so all four lists need the same length.
        QTest::addColumn<Cents>("nets");
        QTest::addColumn<QList<int>>("daysAgo");
        QTest::addColumn<qint64>("amount");
        // Index into nets of the invoice whose number the payment's reference quotes, or -1 for a
        // reference that names none.
        QTest::addColumn<int>("named");
        QTest::addColumn<Cents>("owedAfter");
        QTest::addColumn<QStringList>("statuses");
        // Cents left over once the invoices are settled. Given as a positive number here and
        // expected as a negative open amount in the aged receivables.
        QTest::addColumn<qint64>("credit");
        const QStringList paid{QStringLiteral("paid")}, open{QStringLiteral("final")};
        QTest::newRow("its gross, naming it") << Cents{10000} << QList<int>{30} << qint64(11900) << 0 << Cents{0} << paid << qint64(0);
        // 11900 gross less 5000 paid leaves 6900, and a partly paid invoice keeps its status.
        QTest::newRow("part of it") << Cents{10000} << QList<int>{30} << qint64(5000) << 0 << Cents{6900} << open << qint64(0);
        // The second invoice is older, so its 5950 is settled first; the remaining 2050 goes to
        // the other one, leaving 11900 - 2050 = 9850.
        QTest::newRow("no invoice named: the oldest due first")
            << Cents{10000, 5000} << QList<int>{10, 40} << qint64(8000) << -1 << Cents{9850, 0}
            << QStringList{QStringLiteral("final"), QStringLiteral("paid")} << qint64(0);
        // The 11900 covers exactly the named invoice, so the older one keeps its full 5950
        // although it was due first.
        QTest::newRow("the named one before older ones")
            << Cents{10000, 5000} << QList<int>{10, 40} << qint64(11900) << 0 << Cents{0, 5950}
            << QStringList{QStringLiteral("paid"), QStringLiteral("final")} << qint64(0);
        // 20000 paid against 11900 owed leaves a credit of 8100.
        QTest::newRow("more than owed: the rest is the customer's credit")
            << Cents{10000} << QList<int>{5} << qint64(20000) << -1 << Cents{0} << paid << qint64(8100);
        // Without invoices the per-invoice loops do nothing, and the balances and the credit row
        // are what is checked.
        QTest::newRow("nothing owed: all of it is credit") << Cents{} << QList<int>{} << qint64(4200) << -1 << Cents{} << QStringList{}
                                                          << qint64(4200);
    }
    void incomingPaymentSettlesTheCustomersInvoices()
    {
        QFETCH(Cents, nets);
        QFETCH(QList<int>, daysAgo);
        QFETCH(qint64, amount);
        QFETCH(int, named);
        QFETCH(Cents, owedAfter);
        QFETCH(QStringList, statuses);
        QFETCH(qint64, credit);
        const QString customer = newCustomer();
        QStringList invoices;
        for (int i = 0; i < nets.size(); ++i)
            invoices.append(issued(customer, nets[i], QDate::currentDate().addDays(-daysAgo[i])));
        // Catches an invoice that could not be finalized before any figure is compared.
        QVERIFY(!invoices.contains(QString()));
        // Noted after the invoices are issued, because issuing them moves account 1400 too.
        const qint64 bank = books().balance("1200"), receivables = books().balance("1400");
        // The invoice number in this text is the only thing that ties the payment to a certain
        // invoice; the request carries no invoice id.
        const QString reference =
            named >= 0 ? QStringLiteral("Zahlung ") + text(books().invoice(invoices[named]), "number") : QStringLiteral("Überweisung");
        const DevReply made = pay({{"customer_id", customer.toStdString()}, {"amount", amount / 100.0}, {"reference", reference.toStdString()}});
        QCOMPARE(made.status, 200);
        QCOMPARE(books().balance("1200"), bank + amount);
        // Receivables fall by the whole amount, even by the part beyond what was owed, since the
        // customer's credit stays on the same account.
        QCOMPARE(books().balance("1400"), receivables - amount);
        for (int i = 0; i < invoices.size(); ++i) {
            const Json invoice = books().invoice(invoices[i]);
            QCOMPARE(owed(invoices[i]), owedAfter[i]);
            QCOMPARE(text(invoice, "status"), statuses[i]);
            // The reported paid amount must be the gross less what the ledger still holds, for
            // example 11900 - 6900 = 5000. A missing field counts as 0.
            QCOMPARE(cents(invoice.value("paid_amount", Json(0))), cents(invoice["total_gross"]) - owedAfter[i]);
            // Only invoices with something left open are expected to have a row in the aged
            // receivables.
            if (owedAfter[i] != 0)
                QCOMPARE(cents(agedRow(invoices[i])["open_amount"]), owedAfter[i]);
        }
        // An unused rest is listed under the payment's own id, as a row with a negative open
        // amount. With no rest there may be no row, which counts as 0.
        const Json creditRow = agedRow(text(made.body, "id"));
        QCOMPARE(creditRow.is_object() ? cents(creditRow["open_amount"]) : 0, -credit);
    }

    // An edit settles anew from what the invoices owe without the payment; a delete gives back
    // what it settled; a receipt marked by hand takes what the payments leave.
    void editsAndDeletesRepost()
    {
        const QString customer = newCustomer();
        const QString invoice = issued(customer, 10000, QDate::currentDate().addDays(-3));
        // Mailing moves the invoice to "sent", so the edit below can show that it falls back to
        // that status and not to "final".
        QCOMPARE(books().sendMail(invoice).status, 200);
        const qint64 bank = books().balance("1200");
        const QString payment = text(pay({{"customer_id", customer.toStdString()}, {"amount", 119}}).body, "id");
        QCOMPARE(text(books().invoice(invoice), "status"), QStringLiteral("paid"));

        // The update sends the payment with all its fields again, lowered from 119 to 50 euros.
        const Json lower = {{"direction", "in"}, {"currency", "EUR"}, {"customer_id", customer.toStdString()}, {"amount", 50},
                            {"payment_account_id", _house.toStdString()}, {"paid_at", day(QDate::currentDate()) + "T00:00:00.000"}};
        QCOMPARE(books().send("PUT", QStringLiteral("payments/update"), {{"payment_id", payment.toStdString()}, {"payment", lower}}).status,
                 200);
        // With 5000 of 11900 paid the invoice is open again, 6900 is owed, and the bank stands at
        // 5000 above the start, not at 11900 + 5000.
        QCOMPARE(text(books().invoice(invoice), "status"), QStringLiteral("sent"));
        QCOMPARE(owed(invoice), qint64(6900));
        QCOMPARE(books().balance("1200"), bank + 5000);

        // Marking it paid by hand books the missing 6900, so the bank reaches 5000 + 6900 = 11900.
        QCOMPARE(books().markPaid(invoice).status, 200);
        QCOMPARE(owed(invoice), qint64(0));
        QCOMPARE(books().balance("1200"), bank + 11900);
        // With the 5000 payment gone, the receipt marked by hand covers all 11900 instead of 6900.
        // That is why the status, the debt and the bank balance all stay as they were.
        QCOMPARE(books().remove(QStringLiteral("payments/delete"), QStringLiteral("payment_id=") + payment).status, 200);
        QCOMPARE(text(books().invoice(invoice), "status"), QStringLiteral("paid"));
        QCOMPARE(owed(invoice), qint64(0));
        QCOMPARE(books().balance("1200"), bank + 11900);
    }

    // A payment naming no party waits on the clearing account like an unmatched statement line.
    void paymentWithoutPartyGoesToClearing()
    {
        const qint64 bank = books().balance("1200"), clearing = books().balance("1590");
        // No customer_id is given, and 12.5 euros are 1250 cents. Money going out lowers the bank
        // and raises the clearing account by the same amount.
        const DevReply made = pay({{"direction", "out"}, {"amount", 12.5}});
        QCOMPARE(made.status, 200);
        QCOMPARE(books().balance("1200"), bank - 1250);
        QCOMPARE(books().balance("1590"), clearing + 1250);
        // Deleting the payment must take back both sides of the posting.
        QCOMPARE(books().remove(QStringLiteral("payments/delete"), QStringLiteral("payment_id=") + text(made.body, "id")).status, 200);
        QCOMPARE(books().balance("1200"), bank);
        QCOMPARE(books().balance("1590"), clearing);
    }

    // Creates, changes and deletes one transfer, and measures each step against the balances from
    // before the first, so a posting left over from an earlier step would show.
    void transfersPostAndRepost()
    {
        const qint64 bank = books().balance("1200"), cash = books().balance("1000");
        Json transfer = {{"from_payment_account_id", _house.toStdString()}, {"to_payment_account_id", _till.toStdString()},
                         {"currency", "EUR"}, {"amount", 300}, {"value_date", day(QDate::currentDate())}};
        const DevReply made = books().send("POST", QStringLiteral("transfers/create"), {{"transfer", transfer}});
        QCOMPARE(made.status, 200);
        QCOMPARE(books().balance("1200"), bank - 30000);
        QCOMPARE(books().balance("1000"), cash + 30000);
        // The same object is sent again with a new amount. The edit replaces the posting: 12055
        // has moved in the end, not 30000 + 12055.
        transfer["amount"] = 120.55;
        QCOMPARE(books().send("PUT", QStringLiteral("transfers/update"), {{"transfer_id", made.body["id"]}, {"transfer", transfer}}).status,
                 200);
        QCOMPARE(books().balance("1200"), bank - 12055);
        QCOMPARE(books().balance("1000"), cash + 12055);
        QCOMPARE(books().remove(QStringLiteral("transfers/delete"), QStringLiteral("transfer_id=") + text(made.body, "id")).status, 200);
        QCOMPARE(books().balance("1200"), bank);
        QCOMPARE(books().balance("1000"), cash);
    }

    // The statement line moved the bank against the clearing account; matched, the payment's
    // share clears it instead of moving the bank again.
    void matchClearsTheStatementLine()
    {
        const QString customer = newCustomer();
        const qint64 bank = books().balance("1200"), clearing = books().balance("1590");
        // Recording the line already moves the bank by 8000 against clearing, before any payment
        // is known.
        const DevReply line = books().send("POST", QStringLiteral("bank-transactions/create"),
                                           {{"bank_transaction",
                                             {{"payment_account_id", _house.toStdString()},
                                              {"booking_date", day(QDate::currentDate())},
                                              {"amount", 80},
                                              {"currency", "EUR"},
                                              {"reference", "Gutschrift"},
                                              {"source", "manual"},
                                              {"raw_payload", Json::object()}}}});
        const DevReply payment = pay({{"customer_id", customer.toStdString()}, {"amount", 80}});
        // The same 80 euros are in the bank twice at this point, once from the statement line and
        // once from the payment.
        QCOMPARE(books().balance("1200"), bank + 16000);
        const DevReply reconciliation = books().send("POST", QStringLiteral("bank-reconciliations/create"),
                                                     {{"reconciliation",
                                                       {{"payment_account_id", _house.toStdString()},
                                                        {"period_from", day(QDate::currentDate().addDays(-5))},
                                                        {"period_to", day(QDate::currentDate())},
                                                        {"status", "open"}}}});
        // Builds the body of a match request. The reconciliation and the statement line are fixed,
        // while payment and amount vary, so the accepted and the refused match differ only in
        // those.
        const auto match = [&](const DevReply &of, double amount) {
            return Json{{"match",
                         {{"reconciliation_id", reconciliation.body["id"]},
                          {"bank_transaction_id", line.body["id"]},
                          {"payment_id", of.body["id"]},
                          {"matched_amount", amount}}}};
        };
        // Unassigned money received stands among the liabilities, not as a negative asset.
        const Json sheet = books().query(QStringLiteral("reporting/balance-sheet"), QStringLiteral("as_of=") + QDate::currentDate().toString(Qt::ISODate))
                               .body["balance_sheet"];
        for (const Json &row : sheet["rows"]) {
            if (text(row, "account_no") == QLatin1String("1590")) {
                QCOMPARE(text(row, "account_type"), QStringLiteral("liability"));
                // A liability is shown with its sign turned: a ledger balance of -8000 appears as
                // 8000.
                QCOMPARE(cents(row["balance"]), -books().balance("1590"));
            }
        }
        // The payment's 8000 now stands against clearing instead of the bank, so the bank drops
        // from 16000 to 8000 above the start and clearing returns to where it began.
        const DevReply made = books().send("POST", QStringLiteral("bank-reconciliations/matches/create"), match(payment, 80));
        QCOMPARE(made.status, 200);
        QCOMPARE(books().balance("1200"), bank + 8000);
        QCOMPARE(books().balance("1590"), clearing);

        // Names no party, so it takes 500 from the bank and adds 500 to clearing. It is not
        // deleted, which is why both figures appear in the last comparisons.
        const DevReply outgoing = pay({{"direction", "out"}, {"amount", 5}});
        // The statement line is money received and this payment is money paid, so the match is
        // refused with 409.
        expectRefused("POST", QStringLiteral("bank-reconciliations/matches/create"), match(outgoing, 5), 409,
                      "Banktransaktion und Zahlung gehen in verschiedene Richtungen");
        // Removing the match brings back the double booking: the bank is at 16000 again and
        // clearing at -8000, each shifted by the outgoing 500.
        QCOMPARE(books().remove(QStringLiteral("bank-reconciliations/matches/delete"), QStringLiteral("match_id=") + text(made.body, "id"))
                     .status,
                 200);
        QCOMPARE(books().balance("1200"), bank + 16000 - 500);
        QCOMPARE(books().balance("1590"), clearing - 8000 + 500);
    }

    // One month's books: output tax of invoices, of a storno of last month's invoice and of a
    // manual entry; input tax of a purchase; tax-free and intra-community sales apart.
    void vatReturnIsWhatTheTaxAccountsMoved()
    {
        const QString domestic = newCustomer(), abroad = newCustomer("AT", "ATU12345678");
        // No country on record: the VAT id's prefix names it.
        const QString french = newCustomer("", "FR40303265045");
        // The other tests date their postings around today, so a fixed month in 2031 keeps those
        // out of this return.
        const QDate march(2031, 3, 1);
        QVERIFY(!issued(domestic, 100000, march.addDays(4)).isEmpty());
        // Dated 20 February, with 9500 tax on 50000 net. It belongs to the month before, but its
        // storno falls in March.
        const QString february = issued(domestic, 50000, march.addDays(-9));
        QVERIFY(!issued(abroad, 200000, march.addDays(11), 0).isEmpty());
        QVERIFY(!issued(domestic, 30000, march.addDays(13), 0).isEmpty());
        QVERIFY(!issued(french, 50000, march.addDays(12), 0).isEmpty());
        // Sent without items: the amounts reversed come from the related February invoice, and
        // they count on 10 March.
        const DevReply storno = books().send("POST", QStringLiteral("documents/create"),
                                             {{"document",
                                               {{"doc_type", "storno"},
                                                {"customer_id", domestic.toStdString()},
                                                {"related_document_id", february.toStdString()},
                                                {"issued_date", day(march.addDays(9))},
                                                {"items", Json::array()}}}});
        QCOMPARE(books().finalizeDocument(text(storno.body, "id")).status, 200);
        const DevReply purchase = books().send(
            "POST", QStringLiteral("purchase-documents/create"),
            {{"document",
              {{"doc_type", "supplier_invoice"},
               {"supplier_id", BooksClient::idWhere(books().query(QStringLiteral("suppliers/list")).body["suppliers"], "company_name",
                                                    QStringLiteral("Stahlhandel Nord GmbH"))
                                   .toStdString()},
               {"tax_breakdown", {{"19", {{"net", 400}, {"tax", 76}}}}},
               {"total_net", 400},
               {"total_tax", 76},
               {"total_gross", 476}}}});
        // The date that puts the purchase into March is given on finalizing, not when the document
        // is created.
        QCOMPARE(books().send("POST", QStringLiteral("purchase-documents/finalize"),
                              {{"document_id", purchase.body["id"]}, {"issue_date", day(march.addDays(14))}})
                     .status,
                 200);
        // Credits 12.34 to tax account 1776 with no sale behind it, so it raises the tax but not
        // the net.
        QCOMPARE(books().send("POST", QStringLiteral("journal-entries/upsert"),
                              {{"entry", {{"id", nullptr}, {"entry_date", day(march.addDays(19))}, {"description", "Korrektur"}}},
                               {"lines", Json::array({{{"account_no", "1800"}, {"debit", 12.34}, {"credit", 0}},
                                                      {{"account_no", "1776"}, {"debit", 0}, {"credit", 12.34}}})}})
                     .status,
                 200);
        // Creates the tax period of one month and generates its return. The last day is found by
        // going one month on and one day back, so it fits months of any length.
        const auto returnOf = [&](const QDate &from) {
            const DevReply period = books().send("POST", QStringLiteral("tax-periods/create"),
                                                 {{"tax_period",
                                                   {{"period_type", "monthly"},
                                                    {"period_year", from.year()},
                                                    {"period_no", from.month()},
                                                    {"date_from", day(from)},
                                                    {"date_to", day(from.addMonths(1).addDays(-1))},
                                                    {"status", "closed"}}}});
            return books().send("POST", QStringLiteral("vat-returns/generate"), {{"tax_period_id", period.body["tax_period"]["id"]}})
                .body["vat_return"]["totals"];
        };
        const Json totals = returnOf(march);
        const Json &breakdown = totals["breakdown"];
        // 100000 from the March invoice less 50000 from the storno.
        QCOMPARE(cents(breakdown["19"]["net"]), qint64(50000));
        // Tax of 19000 on the invoice, less 9500 from the storno, plus 1234 from the manual entry
        // makes 10734.
        QCOMPARE(cents(breakdown["19"]["tax"]), qint64(19000 - 9500 + 1234));
        QCOMPARE(cents(breakdown["0"]["net"]), qint64(30000));
        // The Austrian sale and the French one, the latter recognized by its VAT id alone, stand
        // apart from the 30000 sold tax-free at home.
        QCOMPARE(cents(breakdown["0 (innergemeinschaftlich)"]["net"]), qint64(200000 + 50000));
        QCOMPARE(cents(totals["total_tax"]), qint64(10734));
        QCOMPARE(cents(totals["input_tax"]), qint64(7600));
        // Output tax less input tax: 10734 - 7600 = 3134.
        QCOMPARE(cents(totals["net_tax"]), qint64(3134));
        // February keeps its full 9500, since the storno counts in the month it was issued.
        QCOMPARE(cents(returnOf(march.addMonths(-1))["breakdown"]["19"]["tax"]), qint64(9500));

        // Asks for the same month by its dates instead of by a tax period; both ways must give
        // equal figures.
        const Json snapshot = books().send("POST", QStringLiteral("vat/snapshot"),
                                           {{"period_start", day(march)}, {"period_end", day(march.addMonths(1).addDays(-1))}})
                                  .body;
        QCOMPARE(snapshot["output_tax"], totals["total_tax"]);
        QCOMPARE(snapshot["input_tax"], totals["input_tax"]);
        QCOMPARE(snapshot["net_tax"], totals["net_tax"]);
    }

    // The same deletion is tried twice: refused while a schedule uses the draft as its template,
    // accepted once the schedule is gone.
    void draftUsedByAScheduleStays()
    {
        const QString customer = newCustomer();
        const QString draft = books().draft(customer, Json::array({BooksClient::line(1, 10, 19)}));
        const DevReply schedule = books().send("POST", QStringLiteral("recurring-invoices/create"),
                                               {{"recurring_invoice",
                                                 {{"template_document_id", draft.toStdString()},
                                                  {"rrule", "FREQ=MONTHLY"},
                                                  {"timezone", "Europe/Berlin"},
                                                  {"next_run_at", "2035-01-01T09:00:00.000"}}}});
        QCOMPARE(schedule.status, 200);
        expectRefused("DELETE", QStringLiteral("invoices/delete?invoice_id=") + draft, {}, 409,
                      "Der Entwurf ist Vorlage einer wiederkehrenden Rechnung");
        QCOMPARE(books().remove(QStringLiteral("recurring-invoices/delete"), QStringLiteral("recurring_id=") + text(schedule.body, "id"))
                     .status,
                 200);
        QCOMPARE(books().remove(QStringLiteral("invoices/delete"), QStringLiteral("invoice_id=") + draft).status, 200);
    }

    // A time without zone is the schedule's wall clock; the list gives it back the same way.
    void scheduleTimesKeepTheirZone_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("listed");
        // The moment expected in the store, given in UTC.
        QTest::addColumn<QDateTime>("instant");
        // Berlin is one hour ahead of UTC in January, so 17:15 there is 16:15 UTC.
        QTest::newRow("Berlin wall clock") << "Europe/Berlin" << "2035-01-10T17:15:00.000" << "2035-01-10T17:15:00.000"
                                           << QDateTime(QDate(2035, 1, 10), QTime(16, 15), QTimeZone::utc());
        // The trailing Z marks a moment in UTC. Berlin is two hours ahead in July, so 14:50 is
        // listed as 16:50.
        QTest::newRow("UTC instant shown in Berlin summer time")
            << "Europe/Berlin" << "2035-07-10T14:50:00.000Z" << "2035-07-10T16:50:00.000"
            << QDateTime(QDate(2035, 7, 10), QTime(14, 50), QTimeZone::utc());
        // New York is five hours behind UTC in January, so 17:15 there is 22:15 UTC.
        QTest::newRow("New York wall clock") << "America/New_York" << "2035-01-10T17:15:00.000" << "2035-01-10T17:15:00.000"
                                             << QDateTime(QDate(2035, 1, 10), QTime(22, 15), QTimeZone::utc());
        QTest::newRow("UTC") << "UTC" << "2035-01-10T17:15:00.000" << "2035-01-10T17:15:00.000"
                             << QDateTime(QDate(2035, 1, 10), QTime(17, 15), QTimeZone::utc());
    }
    void scheduleTimesKeepTheirZone()
    {
        QFETCH(QString, zone);
        QFETCH(QString, sent);
        QFETCH(QString, listed);
        QFETCH(QDateTime, instant);
        const QString draft = books().draft(newCustomer(), Json::array({BooksClient::line(1, 10, 19)}));
        const DevReply made = books().send("POST", QStringLiteral("recurring-invoices/create"),
                                           {{"recurring_invoice",
                                             {{"template_document_id", draft.toStdString()},
                                              {"rrule", "FREQ=DAILY"},
                                              {"timezone", zone.toStdString()},
                                              {"next_run_at", sent.toStdString()}}}});
        QCOMPARE(made.status, 200);
        QCOMPARE(text(made.body, "next_run_at"), listed);
        QString stored;
        // Reads the stored document itself, because the reply gives the schedule's wall clock and
        // not the moment that was saved.
        books_client::readStore(_data.path(),
                                ("SELECT body FROM accounting_json_documents WHERE collection = 'recurring-invoices' AND id = '" +
                                 text(made.body, "id").toStdString() + "'")
                                    .c_str(),
                                [&](const QStringList &row) { stored = text(Json::parse(row[0].toStdString()), "next_run_at"); });
        // QDateTime compares moments, so the stored text may be written differently as long as it
        // means the same time.
        QCOMPARE(QDateTime::fromString(stored, Qt::ISODateWithMs), instant);
        // Sent back as listed, it stays the same instant.
        const Json again = {{"template_document_id", draft.toStdString()}, {"rrule", "FREQ=DAILY"}, {"timezone", zone.toStdString()},
                            {"next_run_at", listed.toStdString()}};
        // The listed text carries no zone, so it has to be read as wall clock again: 16:50 sent
        // back for Berlin must be listed as 16:50, not moved by another two hours.
        const DevReply edited = books().send("PUT", QStringLiteral("recurring-invoices/update"),
                                             {{"recurring_id", made.body["id"]}, {"recurring_invoice", again}});
        QCOMPARE(text(edited.body, "next_run_at"), listed);
        QCOMPARE(books().remove(QStringLiteral("recurring-invoices/delete"), QStringLiteral("recurring_id=") + text(made.body, "id")).status,
                 200);
    }
};

} // namespace tst_devserver_money_postings

// Runs with a QCoreApplication, so no display is needed. The .moc file is included because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_devserver_money_postings::TestDevServerMoneyPostings)
#include "tst_devserver_money_postings.moc"
