// The development backend refuses what a real one refuses, leaving its store as it was, and
// books every business event once, so that the reports agree with what it stored.
#include "tests/devserver/accounting_bookkeeping/books_client.h"

#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace tst_devserver_bookkeeping {

using books_client::BooksClient;
using books_client::cents;
using books_client::day;
using books_client::text;

// Runs one development server over a temporary data directory and checks that its replies, its
// reports and its stored rows agree with each other. initTestCase starts the server, opens the
// client and looks up the seeded records that the request bodies name. The test slots then run in
// the order they are declared against that same server, so each finds what the earlier ones left
// behind. Balances are therefore read before an action and compared as differences afterwards.
// Requests the server has to turn down go through expectRefused, which also compares a dump of the
// store from before and after.
class TestDevServerBookkeeping final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    // Declared after _data, so even without cleanupTestCase it is destroyed before the directory
    // it was started on.
    std::unique_ptr<DevServerProcess> _server;
    // Null until initTestCase has started the server, so books() must not be called earlier.
    std::unique_ptr<BooksClient> _books;
    // Ids of seeded records, found by name in initTestCase, which fails if one of them is empty. A
    // failure there keeps the test slots from running at all.
    QString _bakery, _alpenland, _steel, _house;

    BooksClient &books() { return *_books; }

    /// The reply of a refused request, after checking that the store did not change.
    void expectRefused(const QByteArray &method, const QString &path, const Json &body, int status, const char *error)
    {
        // The dump has to be taken before the request, or there would be nothing to compare with.
        // A comparison that fails in this helper returns from the helper only: the running test is
        // marked as failed, but its next line is still executed.
        const QString before = books_client::booksDump(_data.path());
        // A DELETE carries its parameters in the query, so the path is split at the question mark:
        // "invoices/delete?invoice_id=7" becomes the route "invoices/delete" and the query
        // "invoice_id=7". The body is used for the other methods only.
        const DevReply reply = method == "DELETE" ? books().remove(path.section(u'?', 0, 0), path.section(u'?', 1))
                                                  : books().send(method, path, body);
        QCOMPARE(reply.status, status);
        // Some expected messages contain umlauts, such as "übersteigen", so the literal is decoded
        // as UTF-8 before the comparison.
        QCOMPARE(text(reply.body, "error"), QString::fromUtf8(error));
        QCOMPARE(books_client::booksDump(_data.path()), before);
    }

    /// A finalized invoice of the customer, sent by e-mail when `sent`.
    QString issued(const QString &customerId, const Json &items, bool sent = true)
    {
        // The invoice passes through the states one request at a time: draft, then final, then
        // sent. The mail is tried only after finalizing returned 200, and is skipped when `sent`
        // is false, which leaves the invoice final. An empty id tells the caller that one of the
        // steps was refused.
        const QString id = books().draft(customerId, items);
        if (books().finalize(id).status != 200 || (sent && books().sendMail(id).status != 200))
            return {};
        return id;
    }
    QString newPayment(double amount)
    {
        // An outgoing payment of today from the house account to the steel supplier. It is created
        // without any allocation, so a test can watch the payment and its allocations separately.
        const DevReply made = books().send("POST", QStringLiteral("payments/create"),
                                           {{"payment",
                                             {{"direction", "out"},
                                              {"amount", amount},
                                              {"currency", "EUR"},
                                              {"supplier_id", _steel.toStdString()},
                                              {"payment_account_id", _house.toStdString()},
                                              {"paid_at", day(QDate::currentDate()) + "T00:00:00.000"}}}});
        return text(made.body, "id");
    }
    /// A final supplier invoice of the steel supplier.
    QString supplierInvoice(double net)
    {
        // The tax is a flat 19 % on the net sum: 100 gives a gross of 119.00 and 200 gives 238.00,
        // the figure from which supplierPaymentsPostAgainstPayables works out what stays open.
        const DevReply made = books().send(
            "POST", QStringLiteral("purchase-documents/create"),
            {{"document",
              {{"doc_type", "supplier_invoice"},
               {"supplier_id", _steel.toStdString()},
               {"currency", "EUR"},
               {"issued_date", day(QDate::currentDate())},
               {"total_net", net},
               {"total_tax", net * 0.19},
               {"total_gross", net * 1.19}}}});
        const QString id = text(made.body, "id");
        // Finalizing is a second request because it names the document by the id that creating it
        // returned.
        books().send("POST", QStringLiteral("purchase-documents/finalize"), {{"document_id", id.toStdString()}});
        return id;
    }
    Json allocation(const QString &paymentId, const QString &documentId, double amount)
    {
        // The pair of payment and document identifies the allocation; the same body serves the
        // accepted and the refused cases, which differ in the amount or the document.
        return {{"allocation",
                 {{"payment_id", paymentId.toStdString()}, {"purchase_document_id", documentId.toStdString()}, {"amount", amount}}}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        // If the start fails, the output collected from the server process becomes the failure
        // message.
        QVERIFY2(_server->start(), _server->output().constData());
        _books = std::make_unique<BooksClient>(*_server);
        QVERIFY(books().open());
        const Json customers = books().customers();
        // The tests name seeded records by what they are called and resolve the ids here, so no id
        // is written into a test.
        _bakery = BooksClient::idWhere(customers, "company_name", QStringLiteral("Bäckerei Schulze GmbH"));
        _alpenland = BooksClient::idWhere(customers, "company_name", QStringLiteral("Alpenland Gastrotechnik GmbH"));
        _steel = BooksClient::idWhere(books().query(QStringLiteral("suppliers/list")).body["suppliers"], "company_name",
                                      QStringLiteral("Stahlhandel Nord GmbH"));
        // Inactive accounts are included, so the lookup does not depend on whether this account is
        // active.
        _house = BooksClient::idWhere(
            books().query(QStringLiteral("payment-accounts/list"), QStringLiteral("include_inactive=true")).body["payment_accounts"],
            "name", QStringLiteral("Geschäftskonto Hausbank"));
        // An empty id means that a name was not found. Stopping here gives one clear failure in
        // place of a refused request in every test that uses the id.
        QVERIFY(!_bakery.isEmpty() && !_alpenland.isEmpty() && !_steel.isEmpty() && !_house.isEmpty());
    }
    // Ends the server object while _data, and with it the directory on disk, still exists. After a
    // failed initTestCase the pointer may be null, which reset() accepts.
    void cleanupTestCase() { _server.reset(); }

    // The seed agrees with itself: the open-item reports are the accounts' balances, the VAT
    // returns' headers are their lines, every invoice posted what it stores.
    void seedFiguresAgree()
    {
        const QDate today = QDate::currentDate();
        // Three dates show that the reports are computed for the day asked about and not just for
        // today.
        for (const QDate &date : {today, today.addDays(-15), today.addDays(-45)}) {
            QCOMPARE(books().agedTotal("aged-receivables", "aged_receivables", date), books().balance("1400", date));
            // The balance is debits less credits, so what is owed to suppliers comes back negative
            // on 1600, while the aged report totals it as a positive sum. Hence the minus sign
            // here and none for 1400.
            QCOMPARE(books().agedTotal("aged-payables", "aged_payables", date), -books().balance("1600", date));
        }
        // The rows are copied out first, so the loop does not depend on how long the report object
        // lives.
        const Json receivableRows = books().aged("aged-receivables", "aged_receivables")["rows"];
        for (const Json &row : receivableRows) {
            QVERIFY2(row.contains("total_gross") && row.contains("paid_amount"), row.dump().c_str());
            // The equation is checked on rows that carry an invoice number; the two fields above
            // are required of every row.
            if (!text(row, "invoice_number").isEmpty())
                QCOMPARE(cents(row["open_amount"]), cents(row["total_gross"]) - cents(row["paid_amount"]));
        }
        for (const Json &invoice : books().invoices()) {
            // The sums are built in whole cents, so the comparison is exact. The totals must be
            // the sum of the rounded figures per rate, and the gross must be net plus tax with no
            // rounding of its own.
            qint64 net = 0, tax = 0;
            for (const auto &[rate, sums] : invoice["tax_breakdown"].items()) {
                net += cents(sums["net"]);
                tax += cents(sums["tax"]);
            }
            QCOMPARE(cents(invoice["total_net"]), net);
            QCOMPARE(cents(invoice["total_tax"]), tax);
            QCOMPARE(cents(invoice["total_gross"]), net + tax);
        }
        // The seed's paid invoices say how much and when.
        const Json paid = books().query(QStringLiteral("invoices/list"), QStringLiteral("status=paid")).body["invoices"];
        // Without a paid invoice the loop below would pass without checking anything.
        QVERIFY(!paid.empty());
        for (const Json &invoice : paid) {
            QCOMPARE(invoice["paid_amount"], invoice["total_gross"]);
            QVERIFY(QDate::fromString(text(invoice, "paid_at"), Qt::ISODate).isValid());
        }
    }

    // Per-rate rounding: two rates whose unrounded sums round up separately.
    void oneFigureOneRounding()
    {
        // Each net sum of 10.005 rounds to 10.01 within its own rate, which makes 20.02; rounding
        // the joint sum of 20.010 would give 20.01. The taxes are 1.90 at 19 % and 0.70 at 7 %, so
        // 2.60 in total and 22.62 gross. 10.005 has no exact binary form, so the case also catches
        // a half cent lost on the way.
        const QString id = books().draft(_bakery, Json::array({BooksClient::line(1, 10.005, 19), BooksClient::line(1, 10.005, 7)}));
        const Json draft = books().invoice(id);
        QCOMPARE(draft["total_net"], Json(20.02));
        QCOMPARE(draft["total_tax"], Json(2.6));
        QCOMPARE(draft["total_gross"], Json(22.62));
        const qint64 before = books().balance("1400");
        QCOMPARE(books().finalize(id).status, 200);
        // The ledger must receive the very figure the draft showed, 22.62, and not one computed
        // again from the unrounded lines.
        QCOMPARE(books().balance("1400") - before, 2262);
    }

    // A storno goes through two steps. Creating it leaves the invoice as it is, and only
    // finalizing the storno document cancels the invoice and takes its gross out of the
    // receivables.
    void stornoFollowsTheLifecycle()
    {
        const QString draft = books().draft(_bakery, Json::array({BooksClient::line(1, 100, 19)}));
        // The store is compared by hand here because the request goes through the client's
        // storno() and not through expectRefused.
        const QString before = books_client::booksDump(_data.path());
        const DevReply refused = books().storno(draft);
        QCOMPARE(refused.status, 409);
        QCOMPARE(text(refused.body, "error"), QStringLiteral("Only an issued invoice can be cancelled"));
        QCOMPARE(books_client::booksDump(_data.path()), before);

        const QString invoice = issued(_bakery, Json::array({BooksClient::line(1, 100, 19)}));
        // Read after the invoice was issued, so the balance already includes its 119.00 and has to
        // fall by exactly 11900 cents once the storno is final.
        const qint64 receivables = books().balance("1400");
        const DevReply storno = books().storno(invoice);
        QCOMPARE(storno.status, 200);
        // The storno is still a draft at this point, so the invoice keeps its status.
        QCOMPARE(text(books().invoice(invoice), "status"), QStringLiteral("sent"));
        QCOMPARE(books().finalizeDocument(text(storno.body, "id")).status, 200);
        const Json cancelled = books().invoice(invoice);
        QCOMPARE(text(cancelled, "status"), QStringLiteral("canceled"));
        QCOMPARE(books().balance("1400"), receivables - 11900);
        // The "Storniert" filter finds it; nothing more can happen to it.
        const Json filtered = books().query(QStringLiteral("invoices/list"), QStringLiteral("status=canceled")).body["invoices"];
        QVERIFY(!BooksClient::idWhere(filtered, "id", invoice).isEmpty());
        expectRefused("POST", QStringLiteral("invoices/mark-paid"), {{"invoice_id", invoice.toStdString()}}, 409,
                      "Only sent invoices can be marked paid");
        expectRefused("DELETE", QStringLiteral("invoices/delete?invoice_id=") + invoice, {}, 409,
                      "Only unlocked drafts can be deleted");
        // A final invoice that was never sent is not offered as payable.
        const QString unsent = issued(_bakery, Json::array({BooksClient::line(1, 10, 19)}), false);
        expectRefused("POST", QStringLiteral("invoices/mark-paid"), {{"invoice_id", unsent.toStdString()}}, 409,
                      "Only sent invoices can be marked paid");
    }

    // A receipt reaches the bank once, by "mark paid" or by the statement line that names it.
    void receiptIsBankedOnce()
    {
        // Gross amounts: 2 x 50 at 19 % is 119.00 for the invoice paid by hand, and 3 x 50 is
        // 178.50 for the one settled by its statement line.
        const QString byHand = issued(_bakery, Json::array({BooksClient::line(2, 50, 19)}));
        const QString byLine = issued(_bakery, Json::array({BooksClient::line(3, 50, 19)}));
        // The three balances are read after both invoices were issued, so 1400 already holds their
        // gross and the later differences come from receipts alone.
        const qint64 bank = books().balance("1200"), clearing = books().balance("1590"), open = books().balance("1400");
        QCOMPARE(books().markPaid(byHand).status, 200);
        const Json paid = books().invoice(byHand);
        QCOMPARE(paid["paid_amount"], Json(119.0));
        QCOMPARE(text(paid, "paid_at"), QDate::currentDate().toString(Qt::ISODate));
        // Builds a statement line whose reference contains the invoice number, which is how the
        // line names the invoice. The number is fetched from the server on each call.
        const auto statementLine = [&](const QString &invoiceId, double amount) {
            return books().send("POST", QStringLiteral("bank-transactions/create"),
                                {{"bank_transaction",
                                  {{"payment_account_id", _house.toStdString()},
                                   {"booking_date", day(QDate::currentDate())},
                                   {"amount", amount},
                                   {"currency", "EUR"},
                                   {"reference", "Zahlung " + text(books().invoice(invoiceId), "number").toStdString()},
                                   {"source", "manual"},
                                   {"raw_payload", Json::object()}}}});
        };
        // The bank line of the invoice paid by hand takes the receipt over; a line for the
        // other one with a cent less settles nothing; the exact one settles it.
        QCOMPARE(statementLine(byHand, 119).status, 200);
        // One cent short of 178.50, so the line names the invoice but does not pay it: the money
        // reaches 1200, its counterpart goes to 1590, and the invoice remains sent.
        QCOMPARE(statementLine(byLine, 178.49).status, 200);
        QCOMPARE(text(books().invoice(byLine), "status"), QStringLiteral("sent"));
        // The whole reply is kept because its id is needed to delete this line again below.
        const DevReply settling = statementLine(byLine, 178.5);
        QCOMPARE(settling.status, 200);
        QCOMPARE(text(books().invoice(byLine), "status"), QStringLiteral("paid"));
        // Three lines and one receipt by hand, yet 119.00 appears once: the statement line took
        // the receipt over instead of adding to it. The other two amounts are the line that is a
        // cent short and the exact one.
        QCOMPARE(books().balance("1200"), bank + 11900 + 17849 + 17850);
        QCOMPARE(books().balance("1590"), clearing - 17849);
        QCOMPARE(books().balance("1400"), open - 11900 - 17850);
        // Without its statement line the invoice is open again.
        QCOMPARE(books().remove(QStringLiteral("bank-transactions/delete"),
                                QStringLiteral("bank_transaction_id=") + text(settling.body, "id")).status,
                 200);
        const Json reopened = books().invoice(byLine);
        QCOMPARE(text(reopened, "status"), QStringLiteral("sent"));
        QVERIFY(!reopened.contains("paid_amount"));
        // Only the receipt for the first invoice is left on the receivables. The 17850 of the
        // deleted line is owed again, and the line of 178.49 never touched 1400.
        QCOMPARE(books().balance("1400"), open - 11900);
    }

    // A past date counts an invoice open from its issue until it was paid.
    void agedReceivablesOnAPastDay()
    {
        const QDate today = QDate::currentDate();
        // Issued twenty days ago and paid today, so the three dates asked for below fall between
        // issue and payment, on the day of payment, and before the issue. The gross is 40 x 1.19 =
        // 47.60.
        const QString invoice = books().draft(_bakery, Json::array({BooksClient::line(1, 40, 19)}), today.addDays(-20));
        QCOMPARE(books().finalize(invoice).status, 200);
        QCOMPARE(books().sendMail(invoice).status, 200);
        QCOMPARE(books().markPaid(invoice).status, 200);
        // Returns the invoice's row in the report of that day, or nothing when the report does not
        // list it. The row is copied, as the report goes away with the call.
        const auto rowOf = [&](const QDate &date) -> std::optional<Json> {
            const Json rows = books().aged("aged-receivables", "aged_receivables", date)["rows"];
            for (const Json &row : rows) {
                if (text(row, "invoice_id") == invoice)
                    return row;
            }
            return std::nullopt;
        };
        const std::optional<Json> then = rowOf(today.addDays(-10));
        QVERIFY(then);
        QCOMPARE((*then)["total_gross"], Json(47.6));
        // The payment of today must not show up in a report of ten days ago, so the full gross is
        // open there. Ten days after its issue the invoice is not overdue either.
        QCOMPARE(cents((*then)["paid_amount"]), 0);
        QCOMPARE((*then)["open_amount"], Json(47.6));
        QCOMPARE((*then)["days_overdue"], Json(0));
        QVERIFY(!rowOf(today));
        // One day before the issue date the invoice did not exist for the report.
        QVERIFY(!rowOf(today.addDays(-21)));
    }

    // A final credit note posts and counts in the VAT return; the return leaves OSS sales out
    // and takes input tax in.
    void creditNotesPostAndTheReturnAddsUp()
    {
        const qint64 open = books().balance("1400");
        const DevReply credit = books().send(
            "POST", QStringLiteral("documents/create"),
            {{"document",
              {{"doc_type", "credit_note"},
               {"customer_id", _bakery.toStdString()},
               {"issued_date", day(QDate::currentDate())},
               {"items", Json::array({BooksClient::line(1, 20, 19)})}}}});
        QCOMPARE(credit.status, 200);
        QCOMPARE(books().finalizeDocument(text(credit.body, "id")).status, 200);
        // The gross of the credit note is 20 x 1.19 = 23.80, and it reduces what customers owe.
        QCOMPARE(books().balance("1400"), open - 2380);

        const QDate today = QDate::currentDate();
        // The period runs from the first of this month to today, so it covers the credit note just
        // posted. Its number is 100 plus the month, 103 in March for example, which lies outside
        // the ordinary 1 to 12.
        const DevReply period = books().send("POST", QStringLiteral("tax-periods/create"),
                                             {{"tax_period",
                                               {{"period_type", "monthly"},
                                                {"period_year", today.year()},
                                                {"period_no", 100 + today.month()},
                                                {"date_from", day(QDate(today.year(), today.month(), 1))},
                                                {"date_to", day(today)},
                                                {"status", "open"}}}});
        QCOMPARE(period.status, 200);
        const Json totals = books().send("POST", QStringLiteral("vat-returns/generate"),
                                         {{"tax_period_id", text(period.body["tax_period"], "id").toStdString()}})
                                .body["vat_return"]["totals"];
        qint64 net = 0, tax = 0;
        // Adds up the return's own lines in cents, to show that the header is their sum. The rate
        // itself does not matter for this.
        for (const auto &[rate, sums] : totals["breakdown"].items()) {
            net += cents(sums["net"]);
            tax += cents(sums["tax"]);
        }
        QCOMPARE(cents(totals["total_net"]), net);
        QCOMPARE(cents(totals["total_tax"]), tax);
        QVERIFY2(totals.contains("input_tax") && totals.contains("net_tax"), totals.dump().c_str());
        QCOMPARE(cents(totals["net_tax"]), cents(totals["total_tax"]) - cents(totals["input_tax"]));
        // The tests that create supplier invoices are declared further down, so at this point the
        // input tax can only come from the seeded books.
        QVERIFY(cents(totals["input_tax"]) > 0);
    }

    // Only tax-free sales to businesses in other member states are listed.
    void ecSalesListHasOnlyTaxFreeDeliveries()
    {
        // Two invoices to the same customer that differ in tax: 500 without and 300 with 19 %. If
        // the taxed one were listed too, the row would show two invoices and 800.
        const QString taxFree = issued(_alpenland, Json::array({BooksClient::line(1, 500, 0)}));
        const QString taxed = issued(_alpenland, Json::array({BooksClient::line(1, 300, 19)}));
        QVERIFY(!taxFree.isEmpty() && !taxed.isEmpty());
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // The single arg() fills both places of %1, so the list covers just today. The one
        // expected row depends on no other test issuing tax-free invoices to a customer abroad
        // today; the others in this class use _bakery.
        const Json rows = books().query(QStringLiteral("reporting/ec-sales-list"), QStringLiteral("from=%1&to=%1").arg(today))
                              .body["ec_sales_list"]["rows"];
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0]["country"], "AT");
        QCOMPARE(rows[0]["invoice_count"], 1);
        QCOMPARE(rows[0]["total_net"], 500);
    }

    // One payment of 10.00 is filled completely by its first allocation, so every later request
    // would break the rule that allocations stay within the payment. A value that is wrong by
    // itself is answered with 400, one that conflicts with what is stored with 409.
    void allocationsStayWithinThePayment()
    {
        const QString first = supplierInvoice(100), second = supplierInvoice(100);
        const QString payment = newPayment(10);
        const std::string route = "supplier-payment-allocations/upsert";
        expectRefused("POST", QString::fromStdString(route), allocation(payment, first, -10), 400, "\"amount\" must be above zero");
        QCOMPARE(books().send("POST", QString::fromStdString(route), allocation(payment, first, 10)).status, 200);
        // One cent is enough to be refused, because the payment has nothing left. The document
        // itself would still have room for it.
        expectRefused("POST", QString::fromStdString(route), allocation(payment, second, 0.01), 409,
                      "Zuordnungen übersteigen den Betrag");
        // The payment keeps what its allocations need.
        const auto edited = [&](double amount, const QString &supplier, const char *direction) {
            return Json{{"payment_id", payment.toStdString()},
                        {"payment",
                         {{"direction", direction},
                          {"amount", amount},
                          {"currency", "EUR"},
                          {"supplier_id", supplier.toStdString()},
                          {"payment_account_id", _house.toStdString()},
                          {"paid_at", day(QDate::currentDate()) + "T00:00:00.000"}}}};
        };
        expectRefused("PUT", QStringLiteral("payments/update"), edited(9.99, _steel, "out"), 409,
                      "Der Betrag liegt unter den Zuordnungen der Zahlung");
        const QString other = BooksClient::idWhere(books().query(QStringLiteral("suppliers/list")).body["suppliers"],
                                                   "company_name", QStringLiteral("Schrauben Meier KG"));
        // The other supplier has to exist; otherwise the refusal could be about an unknown id and
        // not about the allocations.
        QVERIFY(!other.isEmpty());
        expectRefused("PUT", QStringLiteral("payments/update"), edited(10, other, "out"), 409,
                      "Die Zahlung hat Zuordnungen: Lieferant und Richtung bleiben");
        expectRefused("PUT", QStringLiteral("payments/update"), edited(10, _steel, "in"), 409,
                      "Die Zahlung hat Zuordnungen: Lieferant und Richtung bleiben");
    }

    // A supplier payment settles payables: the account and the open items fall together.
    void supplierPaymentsPostAgainstPayables()
    {
        const QString document = supplierInvoice(200);
        // Read after the invoice was booked, so the differences below belong to the payment alone.
        const qint64 payables = books().balance("1600"), bank = books().balance("1200");
        const QString payment = newPayment(150);
        // The payment posts as soon as it is created, before it is allocated: 1600 is debited and
        // the bank credited with 150.00.
        QCOMPARE(books().balance("1600"), payables + 15000);
        QCOMPARE(books().balance("1200"), bank - 15000);
        QCOMPARE(books().send("POST", QStringLiteral("supplier-payment-allocations/upsert"), allocation(payment, document, 150)).status,
                 200);
        // The allocation says which document the money was for. The total of the aged report must
        // equal the account whatever the split.
        QCOMPARE(books().agedTotal("aged-payables", "aged_payables"), -books().balance("1600"));
        const Json payableRows = books().aged("aged-payables", "aged_payables")["rows"];
        for (const Json &row : payableRows) {
            if (text(row, "document_id") == document) {
                // 238.00 gross less the 150.00 allocated leaves 88.00 open.
                QCOMPARE(row["open_amount"], Json(88.0));
                QCOMPARE(row["paid_amount"], Json(150));
            }
        }
        // Deleting works although the payment is allocated, and both accounts return to where they
        // stood before it.
        QCOMPARE(books().remove(QStringLiteral("payments/delete"), QStringLiteral("payment_id=") + payment).status, 200);
        QCOMPARE(books().balance("1600"), payables);
        QCOMPARE(books().balance("1200"), bank);
    }

    // Each row spoils one field of an otherwise acceptable transfer and names the message expected
    // for it. An empty date and a text that is no date are told apart by different messages.
    void transfersAreChecked_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("error");
        // The null value is a marker: the test replaces it with the id of the account the money
        // leaves.
        QTest::newRow("same account") << "to_payment_account_id" << Json()
                                      << "\"to_payment_account_id\" must differ from the account the money leaves";
        QTest::newRow("zero") << "amount" << Json(0) << "\"amount\" must be above zero";
        QTest::newRow("negative") << "amount" << Json(-5.5) << "\"amount\" must be above zero";
        QTest::newRow("no currency") << "currency" << Json("  ") << "\"currency\" must be a non-empty text";
        QTest::newRow("not a date") << "value_date" << Json("next week") << "\"value_date\" must be a date (YYYY-MM-DD)";
        QTest::newRow("empty date") << "value_date" << Json("") << "\"value_date\" must be an ISO-8601 date or date-time";
    }
    void transfersAreChecked()
    {
        QFETCH(QString, field);
        QFETCH(Json, value);
        QFETCH(QString, error);
        const Json accounts = books().query(QStringLiteral("payment-accounts/list")).body["payment_accounts"];
        QVERIFY(accounts.size() >= 2);
        Json transfer = {{"from_payment_account_id", accounts[0]["id"]},
                         {"to_payment_account_id", accounts[1]["id"]},
                         {"currency", "EUR"},
                         {"amount", 50},
                         {"value_date", "2026-03-05T00:00:00.000"}};
        // Puts the value of the data row over the acceptable one. For the null marker that is the
        // first account's id, which makes both ends of the transfer the same.
        transfer[field.toStdString()] = value.is_null() ? accounts[0]["id"] : value;
        // The temporary UTF-8 bytes live until the end of this statement, so the pointer stays
        // valid during the call.
        expectRefused("POST", QStringLiteral("transfers/create"), {{"transfer", transfer}}, 400, error.toUtf8().constData());
    }

    // Newest first by the instant each value date names, whatever form it was written in.
    void transfersByValueDate()
    {
        const Json accounts = books().query(QStringLiteral("payment-accounts/list")).body["payment_accounts"];
        const auto create = [&](const char *valueDate, const char *reference) {
            return books()
                .send("POST", QStringLiteral("transfers/create"),
                      {{"transfer",
                        {{"from_payment_account_id", accounts[0]["id"]},
                         {"to_payment_account_id", accounts[1]["id"]},
                         {"currency", "EUR"},
                         {"amount", 10},
                         {"value_date", valueDate},
                         {"reference", reference}}}})
                .status;
        };
        // Created in an order that is neither the expected one nor its reverse. Sorting the dates
        // as text would fail as well, because "2030-01-02T10:00" would come before
        // "2030-01-02T05:00" although its offset of nine hours makes it the earlier instant.
        QCOMPARE(create("2030-01-02", "c"), 200);
        QCOMPARE(create("2030-01-02T10:00:00.000+09:00", "b"), 200);
        QCOMPARE(create("2030-01-01T22:00:00Z", "d"), 200);
        QCOMPARE(create("2030-01-02T05:00:00Z", "a"), 200);
        const Json list = books().query(QStringLiteral("transfers/list")).body["transfers"];
        QStringList order;
        for (const Json &transfer : list) {
            // Keeps the four transfers of this test and drops whatever the seed holds.
            if (transfer["value_date"].get<std::string>().starts_with("2030-01-0"))
                order.append(text(transfer, "reference"));
        }
        // 05:00 and 01:00 UTC on the 2nd, the local midnight of the 2nd in Berlin, 22:00 UTC on the 1st.
        QCOMPARE(order, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    }

    // COUNT holds across edits, and a schedule that ran its course stays off.
    void recurringCountHoldsAcrossEdits()
    {
        // The rule allows three daily runs from ten days ago, so all three dates have passed and
        // the schedule has used up its count when it is created.
        const QString templateId = books().draft(_bakery, Json::array({BooksClient::line(1, 10, 19)}));
        const Json schedule = {{"template_document_id", templateId.toStdString()},
                               {"rrule", "FREQ=DAILY;COUNT=3"},
                               {"timezone", "Europe/Berlin"},
                               {"next_run_at", QDateTime::currentDateTimeUtc().addDays(-10).toString(Qt::ISODateWithMs).toStdString()}};
        const DevReply created = books().send("POST", QStringLiteral("recurring-invoices/create"), {{"recurring_invoice", schedule}});
        QCOMPARE(created.status, 200);
        const QString id = text(created.body, "id");
        const auto runs = [&] {
            return books().query(QStringLiteral("recurring-invoices/runs/list"), QStringLiteral("recurring_id=") + id).body["runs"].size();
        };
        QCOMPARE(runs(), std::size_t(3));
        // Reads the schedule afresh from the list on each call. Inactive ones must be asked for,
        // because this one has switched itself off.
        const auto listedNow = [&] {
            Json listed;
            const Json schedules = books()
                                       .query(QStringLiteral("recurring-invoices/list"), QStringLiteral("include_inactive=true"))
                                       .body["recurring_invoices"];
            for (const Json &entry : schedules) {
                if (text(entry, "id") == id)
                    listed = entry;
            }
            return listed;
        };
        const Json listed = listedNow();
        QCOMPARE(listed["active"], false);
        Json edit = schedule;
        // The edit changes only the zone and leaves the rule and the next run as they are. With
        // the schedule kept inactive it is accepted.
        edit["next_run_at"] = listed["next_run_at"];
        edit["active"] = false;
        edit["timezone"] = "UTC";
        QCOMPARE(books().send("PUT", QStringLiteral("recurring-invoices/update"),
                              {{"recurring_id", id.toStdString()}, {"recurring_invoice", edit}})
                     .status,
                 200);
        // The next run as listed now, on the wall clock of the schedule's new zone.
        edit["next_run_at"] = listedNow()["next_run_at"];
        // Switching it on without a new rule or start must be refused, and the last check shows
        // that no fourth run was made.
        edit["active"] = true;
        expectRefused("PUT", QStringLiteral("recurring-invoices/update"), {{"recurring_id", id.toStdString()}, {"recurring_invoice", edit}},
                      409, "The schedule has run its course; change its rule or start to run it again");
        QCOMPARE(runs(), std::size_t(3));
    }
};

} // namespace tst_devserver_bookkeeping

// The tests need an event loop but no display. The .moc include that follows is required because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_devserver_bookkeeping::TestDevServerBookkeeping)
#include "tst_devserver_bookkeeping.moc"
