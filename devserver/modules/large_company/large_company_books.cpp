// The books of the company of real size. Documents are stored as the accounting's routes store
// them, numbered from the same series, and posted by the same posting code, so every report
// reads them as it reads documents made by hand.

#include "devserver/modules/large_company/large_company.h"

#include "devserver/api_kit.h"
#include "devserver/modules/accounting/document_numbering.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/exact_amount.h"
#include "devserver/modules/accounting/ledger_postings.h"
#include "devserver/modules/accounting/vat_basis.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QDateTime>
#include <algorithm>
#include <array>

namespace devserver::large_company {

namespace {

using accounting_store::DocumentStore;
namespace postings = accounting_postings;

// Fills a company's accounts with parties, invoices, purchases, payments, statement lines, assets
// and tax periods. seedBooks builds one Books, which carries the store, the company, the random
// source and the document collections, and hands it to the helpers in turn. Invoices and purchases
// come back as lists of posted documents, which seedPayments settles, writing a statement line
// with each payment. The stored lines are then counted to see how many others are wanted. VAT
// returns come last, because they are worked out from the postings made before.
std::string day(const QDate &date)
{
    return date.toString(Qt::ISODate).toStdString();
}

std::string text(const QString &value)
{
    return value.toStdString();
}

// Amounts are whole cents within the seed and become document amounts here: 12345 is passed on as
// 123.45. Negative cents are allowed, as bankLine needs them for money going out.
Json money(qint64 cents)
{
    return accounting_store::ExactAmount::fromDouble(double(cents) / 100.0).toJson();
}

// Store, company and random source are held by reference and must outlive the object. The store is
// declared ahead of the collections because their initialisers call store.db(), and members are
// initialised in the order of declaration.
struct Books {
    Books(Store &store_, const QString &companyId_, SeedRandom &random_)
        : store(store_), companyId(companyId_), random(random_)
    {
    }
    Store &store;
    const QString &companyId;
    SeedRandom &random;
    DocumentStore customers{store.db(), QStringLiteral("customers")};
    DocumentStore suppliers{store.db(), QStringLiteral("suppliers")};
    DocumentStore accounts{store.db(), QStringLiteral("payment-accounts")};
    DocumentStore invoices{store.db(), QStringLiteral("invoices")};
    DocumentStore purchases{store.db(), QStringLiteral("purchase-documents")};
    DocumentStore payments{store.db(), QStringLiteral("payments")};
    DocumentStore allocations{store.db(), QStringLiteral("supplier-payment-allocations")};
    DocumentStore bankLines{store.db(), QStringLiteral("bank-transactions")};
    DocumentStore periods{store.db(), QStringLiteral("tax-periods")};
    DocumentStore returns{store.db(), QStringLiteral("vat-returns")};
    // Empty until seedBooks has drawn the business account's id. bankLine and payment copy it into
    // what they write, so neither may run before that.
    QString bankId = {};
    QString created = nowText();

    Json base(const QString &id) const { return {{"id", text(id)}, {"company_id", text(companyId)}}; }
};

struct Party {
    QString id;
    QString name;
};

// Kinds repeat after 8 and legal forms after 5, so the running number keeps names apart: i = 9
// gives "Technik", 10 and "AG". The list must not be empty where a document draws its party from
// it, as SeedRandom::any reads an element without checking the size.
QList<Party> seedParties(Books &books, DocumentStore &collection, const char *prefix, int count)
{
    static const char *const kinds[] = {"Bau", "Technik", "Handel", "Service", "Holz", "Metall", "Elektro", "Glas"};
    static const char *const forms[] = {"GmbH", "KG", "GmbH & Co. KG", "e.K.", "AG"};
    QList<Party> parties;
    for (int i = 0; i < count; ++i) {
        const QString id = books.random.id();
        const QString name = QStringLiteral("%1 %2 %3 %4")
                                 .arg(QString::fromUtf8(prefix), QString::fromUtf8(kinds[i % 8]))
                                 .arg(i + 1)
                                 .arg(QString::fromUtf8(forms[i % 5]));
        Json party = books.base(id);
        party.update({{"customer_type", "company"},
                      {"company_name", text(name)},
                      {"email", text(QStringLiteral("kontakt%1@kunde.palvero.example").arg(i + 1))},
                      {"country", "DE"},
                      {"currency", "EUR"},
                      {"active", true},
                      {"created_at", text(books.created)}});
        collection.put(books.companyId, id, party);
        parties.append({id, name});
    }
    return parties;
}

/// A bank statement line of the business account, posted.
QString bankLine(Books &books, const QDate &date, qint64 cents, const QString &counterparty, const QString &reference)
{
    // cents carries the sign: above zero is money received, below zero money paid. The id goes
    // back to the caller so that a payment can name its line.
    const QString id = books.random.id();
    Json line = books.base(id);
    line.update({{"payment_account_id", text(books.bankId)},
                 {"booking_date", day(date)},
                 {"value_date", day(date)},
                 {"currency", "EUR"},
                 {"amount", money(cents)},
                 {"counterparty_name", text(counterparty)},
                 {"reference", text(reference)},
                 {"source", "import"},
                 {"created_at", text(books.created)}});
    books.bankLines.put(books.companyId, id, line);
    postings::postBankTransaction(books.store, books.companyId, line);
    return id;
}

// A posted invoice or purchase kept in memory for seedPayments, which takes ids, names and numbers
// from the document instead of reading it back. gross is total_gross in cents, the unit in which
// payments are split.
struct Open {
    Json document;
    QDate date;
    qint64 gross = 0;
};

Json items(SeedRandom &random, int lines, bool withReducedRate)
{
    static const char *const services[] = {"Montagearbeiten", "Material", "Anfahrt", "Planung", "Entsorgung",
                                           "Kleinteile", "Gerüst", "Fachkraft"};
    Json list = Json::array();
    for (int l = 0; l < lines; ++l) {
        const bool hours = l % 3 == 0;
        list.push_back({{"name", services[random.between(0, 7)]},
                        {"quantity", hours ? random.between(1, 16) : random.between(1, 40)},
                        {"unit", hours ? "h" : "Stk"},
                        {"unit_price_net", money(random.between(500, 12000))},
                        {"vat_rate", withReducedRate && l == lines - 1 ? 7 : 19}});
    }
    return list;
}

/// The next number of the invoice series. The year's first comes from the numbering itself;
/// the rest continue its counter, as the invoices of the seed are the only ones in that year
/// (the numbering's check of the numbers in use reads every invoice, once per number).
accounting_numbering::DocumentNumber nextInvoiceNumber(Books &books, int year)
{
    Database &db = books.store.db();
    // The counter row is keyed by company, series and year, so each year counts by itself. Without
    // a row the numbering is asked for the number; with one, last_no is the number given out last.
    auto counter = db.prepare("SELECT last_no FROM accounting_document_ranges WHERE company_id = ? AND series = 'RE' AND year = ?");
    counter.bind(1, books.companyId).bind(2, qint64(year));
    if (!counter.step())
        return accounting_numbering::nextDocumentNumber(db, books.companyId, QStringLiteral("invoice"), QStringLiteral("RE"), year);
    // With last_no at 41 the next number is 42, and 42 is written back before it is returned. Read
    // and write are two statements, which holds as long as nothing else draws from the series in
    // between.
    const qint64 no = counter.integer(0) + 1;
    db.prepare("UPDATE accounting_document_ranges SET last_no = ? WHERE company_id = ? AND series = 'RE' AND year = ?")
        .bind(1, no).bind(2, books.companyId).bind(3, qint64(year)).run();
    // Pattern and width must be those the numbering uses for a year's first invoice, or that one
    // would look different from the rest.
    return {QStringLiteral("RE"), no,
            accounting_numbering::formatDocumentNumber(QStringLiteral("{SERIES}-{YYYY}-{NNNNNN}"), QStringLiteral("RE"), year, no, 6)};
}

/// `count` days spread evenly over the three years before `today`, earliest first.
QList<QDate> daysOverThreeYears(int count, const QDate &today)
{
    // Offsets run from 1 day back to at most 1094: for a count of 4 they are 1, 274, 548 and 821.
    // Above 1094 documents, days repeat. A count of 0 gives an empty list, and the division is not
    // reached.
    QList<QDate> days;
    for (int i = 0; i < count; ++i)
        days.append(today.addDays(-1 - qint64(i) * (3 * 365 - 1) / count));
    // The loop goes from the latest day to the earliest; sorting turns that round, so that numbers
    // rise with the dates.
    std::sort(days.begin(), days.end());
    return days;
}

/// Sales invoices of three years in date order, so that the yearly series count up with the days.
QList<Open> seedInvoices(Books &books, const QList<Party> &customers, int count, const QDate &today)
{
    const QList<QDate> days = daysOverThreeYears(count, today);
    QList<Open> open;
    for (const QDate &issued : days) {
        const QString id = books.random.id();
        const Party &customer = books.random.any(customers);
        Json invoice = books.base(id);
        invoice.update({{"status", "draft"},
                        {"locked", false},
                        {"customer_id", text(customer.id)},
                        {"buyer_name", text(customer.name)},
                        {"currency", "EUR"},
                        {"issued_date", day(issued)},
                        {"due_date", day(issued.addDays(14))},
                        {"title", "Rechnung"},
                        {"items", items(books.random, books.random.between(1, 12), books.random.chance(15))}});
        accounting_store::computeTotals(invoice);
        // The series year is that of the issue date, not of the run: an invoice dated last
        // December counts in last year's series.
        const accounting_numbering::DocumentNumber next = nextInvoiceNumber(books, issued.year());
        invoice["series"] = text(next.series);
        invoice["year"] = issued.year();
        invoice["no"] = next.no;
        invoice["number"] = text(next.number);
        invoice["status"] = "sent";
        invoice["locked"] = true;
        invoice["sent_at"] = day(issued) + "T09:00:00.000Z";
        books.invoices.put(books.companyId, id, invoice);
        postings::postInvoice(books.store, books.companyId, invoice);
        // Taken after totals and number are set, as seedPayments quotes the number and pays the
        // gross sum.
        open.append({invoice, issued, postings::centsOf(invoice["total_gross"])});
    }
    return open;
}

// Takes the path of seedInvoices with other terms: 30 days to pay, up to 4 items, one VAT rate,
// and a series counted in a table of its own. The result is in date order, so seedPayments, which
// starts at the front, pays the oldest.
QList<Open> seedPurchases(Books &books, const QList<Party> &suppliers, int count, const QDate &today)
{
    const QList<QDate> days = daysOverThreeYears(count, today);
    QList<Open> open;
    for (const QDate &issued : days) {
        const QString id = books.random.id();
        const Party &supplier = books.random.any(suppliers);
        Json document = books.base(id);
        document.update({{"doc_type", "supplier_invoice"},
                         {"supplier_id", text(supplier.id)},
                         {"supplier_name", text(supplier.name)},
                         {"currency", "EUR"},
                         {"issued_date", day(issued)},
                         {"due_date", day(issued.addDays(30))},
                         {"title", "Eingangsrechnung"},
                         {"items", items(books.random, books.random.between(1, 4), false)},
                         {"created_at", text(books.created)}});
        accounting_store::computeTotals(document);
        // The purchase series: "ER-<year>-<no>", counted per year like a finalised document.
        Database &db = books.store.db();
        // One statement opens or continues the year: the first purchase inserts last_no 1, a later
        // one meets the conflict and adds 1. The table needs a unique key over company, series and
        // year for this.
        db.prepare("INSERT INTO accounting_purchase_ranges (company_id, series, year, last_no) VALUES (?, 'ER', ?, 1) "
                   "ON CONFLICT (company_id, series, year) DO UPDATE SET last_no = last_no + 1")
            .bind(1, books.companyId)
            .bind(2, qint64(issued.year()))
            .run();
        auto row = db.prepare("SELECT last_no FROM accounting_purchase_ranges WHERE company_id = ? AND series = 'ER' AND year = ?");
        row.bind(1, books.companyId).bind(2, qint64(issued.year()));
        row.step();
        document["series"] = "ER";
        document["year"] = issued.year();
        document["no"] = row.integer(0);
        // Padded to at least four digits: number 7 of 2024 becomes ER-2024-0007, while 12345 would
        // keep its five.
        document["number"] = text(QStringLiteral("ER-%1-%2").arg(issued.year()).arg(row.integer(0), 4, 10, QLatin1Char('0')));
        document["status"] = "final";
        document["locked"] = true;
        books.purchases.put(books.companyId, id, document);
        postings::postPurchaseDocument(books.store, books.companyId, document);
        open.append({document, issued, postings::centsOf(document["total_gross"])});
    }
    return open;
}

/// A payment booked from the statement line it came with.
Json payment(Books &books, const char *direction, const QDate &paid, qint64 cents, const QString &counterparty,
             const QString &reference)
{
    // Writes and posts the statement line, but neither stores nor posts the payment itself: the
    // caller first adds customer_id or supplier_id and then does both.
    const QString id = books.random.id();
    const bool incoming = QLatin1String(direction) == QLatin1String("in");
    // The line carries the sign, the payment does not: 250.00 paid to a supplier is -250.00 on the
    // statement and 250.00 with direction "out" in the payment.
    const QString lineId = bankLine(books, paid, incoming ? cents : -cents, counterparty, reference);
    Json entry = books.base(id);
    entry.update({{"payment_method", "bank_transfer"},
                  {"currency", "EUR"},
                  {"amount", money(cents)},
                  {"paid_at", day(paid)},
                  {"reference", text(reference)},
                  {"direction", direction},
                  {"payment_account_id", text(books.bankId)},
                  {"counterparty_name", text(counterparty)},
                  {"bank_transaction_id", text(lineId)},
                  {"created_at", text(books.created)}});
    return entry;
}

// Suppliers get a sixth of count, but no more than there are purchases; customers get the rest.
// With 8000 payments and 1500 purchases that is 1333 and 6667. count is an upper limit: if the
// invoices old enough to be paid run out first, fewer payments are written.
void seedPayments(Books &books, const QList<Open> &sales, const QList<Open> &purchases, int count, const QDate &today)
{
    // Customers pay most invoices within a month, some in two parts; the last weeks stay open.
    const int supplierPayments = std::min<int>(int(purchases.size()), count / 6);
    int customerPayments = count - supplierPayments;
    for (const Open &sale : sales) {
        if (customerPayments <= 0)
            break;
        const QDate due = sale.date.addDays(14);
        // 14 days to pay plus 20 leave an invoice open until it is 34 days old. One that passes
        // has its first payment at most 30 days after issue, so that date lies in the past.
        if (due.addDays(20) > today)
            continue;
        const QString invoiceId = QString::fromStdString(sale.document["id"].get<std::string>());
        const QString number = QString::fromStdString(sale.document["number"].get<std::string>());
        const QString buyer = QString::fromStdString(sale.document["buyer_name"].get<std::string>());
        // Split when enough payments are left for the other invoices.
        const bool split = customerPayments >= 2 && books.random.chance(20) && sale.gross > 1;
        // The second part is the remainder, so rounding loses nothing: 1001 cents split into 600
        // and 401. The check for more than one cent keeps the first part from being 0.
        QList<qint64> parts;
        if (split)
            parts = {sale.gross * 6 / 10, sale.gross - sale.gross * 6 / 10};
        else
            parts = {sale.gross};
        QDate paid = sale.date.addDays(books.random.between(3, 30));
        for (const qint64 part : parts) {
            Json entry = payment(books, "in", paid, part, buyer, QStringLiteral("Rechnung %1").arg(number));
            entry["customer_id"] = sale.document["customer_id"];
            books.payments.put(books.companyId, QString::fromStdString(entry["id"].get<std::string>()), entry);
            // Incoming money names its invoice and the cents that go to it, so the two parts of a
            // split are posted separately. The settlement is refreshed after each posting, as it
            // has to take that payment into account.
            postings::postPayment(books.store, books.companyId, entry, {}, {{invoiceId, part}}, 0);
            postings::refreshInvoiceSettlement(books.store, books.companyId, invoiceId, paid);
            paid = paid.addDays(books.random.between(5, 20));
            // A split uses up two payments; as it needs at least two left, the counter does not
            // fall below zero.
            --customerPayments;
        }
    }
    for (int p = 0; p < supplierPayments; ++p) {
        // p starts with the oldest purchase, so the latest ones stay open when there are more
        // purchases than payments. It stays in range because supplierPayments was cut to the
        // list's size.
        const Open &purchase = purchases.at(p);
        const QDate paid = std::min(purchase.date.addDays(books.random.between(7, 30)), today);
        const QString supplier = QString::fromStdString(purchase.document["supplier_name"].get<std::string>());
        Json entry = payment(books, "out", paid, purchase.gross, supplier,
                             QString::fromStdString(purchase.document["number"].get<std::string>()));
        entry["supplier_id"] = purchase.document["supplier_id"];
        const QString paymentId = QString::fromStdString(entry["id"].get<std::string>());
        books.payments.put(books.companyId, paymentId, entry);
        // The allocation ties the payment to the purchase for the full gross amount. It is stored
        // as a document and also handed to the posting, where a customer payment passes its
        // invoice shares instead.
        const QString allocationId = books.random.id();
        Json allocation = books.base(allocationId);
        allocation.update({{"payment_id", text(paymentId)},
                           {"purchase_document_id", purchase.document["id"]},
                           {"amount", money(purchase.gross)},
                           {"created_at", text(books.created)}});
        books.allocations.put(books.companyId, allocationId, allocation);
        postings::postPayment(books.store, books.companyId, entry, {allocation}, {}, 0);
    }
}

/// Statement lines without a payment of their own: rent, wages, fees, card sales.
void seedOtherBankLines(Books &books, int count, const QDate &today)
{
    static const char *const counterparties[] = {"Immobilien Hansa", "Lohnbüro Nord", "Kontoführung",
                                                 "Tankstelle am Deich", "Kartenzahlungen"};
    for (int i = 0; i < count; ++i) {
        const QDate date = today.addDays(-1 - qint64(i) * (3 * 365 - 1) / std::max(1, count));
        const int kind = i % 5;
        // Kind 4, the card sales, brings in 20.00 to 900.00; the other four take out 5.00 to
        // 2500.00.
        const qint64 cents = kind == 4 ? books.random.between(2000, 90000) : -books.random.between(500, 250000);
        bankLine(books, date, cents, QString::fromUtf8(counterparties[kind]),
                 QStringLiteral("Buchung %1").arg(date.toString(QStringLiteral("MM/yyyy"))));
    }
}

void seedFixedAssets(Books &books, int count, const QDate &today)
{
    static const char *const names[] = {"Transporter", "Baukran", "Rüttelplatte", "Laptop", "Bagger", "Anhänger"};
    for (int i = 0; i < count; ++i) {
        Statement insert = books.store.db().prepare(
            "INSERT INTO fixed_assets (id, company_id, asset_no, name, description, acquisition_date, "
            "acquisition_cost, salvage_value, useful_life_months, depreciation_start_date, expense_account_no, "
            "accumulated_depreciation_account_no, active, disposed_at, created_at) VALUES (?1, ?2, ?3, ?4, NULL, "
            "?5, ?6, ?7, ?8, NULL, '4830', '0440', 1, NULL, ?9)");
        insert.bind(1, books.random.id()).bind(2, books.companyId);
        insert.bind(3, QStringLiteral("AV-%1").arg(i + 1, 3, 10, QLatin1Char('0')));
        // The six names go round and the number counts the rounds: i = 7 is "Baukran 2" with asset
        // number AV-008.
        insert.bind(4, QStringLiteral("%1 %2").arg(QString::fromUtf8(names[i % 6])).arg(i / 6 + 1));
        insert.bind(5, today.addMonths(-books.random.between(1, 48)).toString(Qt::ISODate));
        // The cost is bound as whole units, 2000 to 90000, not as the cents money() takes. The
        // useful life is 3 to 10 years in months, 36 to 120.
        insert.bindReal(6, double(books.random.between(20, 900) * 100)).bindReal(7, 0).bind(8, qint64(12 * books.random.between(3, 10)));
        insert.bind(9, books.created).run();
    }
}

/// Monthly periods of the last three years, each with its return worked out from the books.
void seedTaxPeriods(Books &books, const QDate &today)
{
    // Periods are whole months up to the last finished one; the current month gets none. 36 months
    // reach back to the oldest documents, which are at most 1094 days old.
    const QDate thisMonth(today.year(), today.month(), 1);
    for (int back = 36; back >= 1; --back) {
        const QDate from = thisMonth.addMonths(-back);
        const QString periodId = books.random.id();
        Json period = books.base(periodId);
        // The end is the day before the first of the next month, so month lengths come out right:
        // 2024-02-01 gives 2024-02-29.
        period.update({{"period_type", "monthly"},
                       {"period_year", from.year()},
                       {"period_no", from.month()},
                       {"date_from", day(from)},
                       {"date_to", day(from.addMonths(1).addDays(-1))},
                       {"status", "closed"}});
        books.periods.put(books.companyId, periodId, period);
        const QString returnId = books.random.id();
        Json vatReturn = books.base(returnId);
        vatReturn.update({{"tax_period_id", text(periodId)}, {"status", back > 1 ? "submitted" : "draft"}, {"totals", Json::object()}});
        if (back > 1)
            vatReturn["submitted_at"] = day(from.addMonths(1).addDays(9)) + "T08:00:00.000Z";
        books.returns.put(books.companyId, returnId, vatReturn);
    }
    // Called once after the loop, when periods and returns are stored and the documents posted; a
    // return worked out earlier would miss some of them.
    accounting_store::refreshReturns(books.store, books.companyId, true);
}

} // namespace

void seedBooks(Store &store, const People &people, const Figures &figures, SeedRandom &random, const QDate &today)
{
    Books books{store, people.companyId, random};
    Database &db = store.db();
    db.prepare("INSERT INTO ledger_journals (id, company_id, code, name, description, active, is_default, created_at) "
               "VALUES (?, ?, 'ALLG', 'Allgemein', NULL, 1, 1, ?)")
        .bind(1, random.id()).bind(2, people.companyId).bind(3, books.created).run();
    books.bankId = random.id();
    Json bank = books.base(books.bankId);
    bank.update({{"method", "bank_transfer"}, {"name", "Geschäftskonto"}, {"currency", "EUR"}, {"is_default", true},
                 {"active", true}, {"iban", "DE89 2905 0101 0001 2345 67"}, {"created_at", text(books.created)}});
    books.accounts.put(people.companyId, books.bankId, bank);
    const QString cashId = random.id();
    Json cash = books.base(cashId);
    cash.update({{"method", "cash"}, {"name", "Kasse"}, {"currency", "EUR"}, {"is_default", false}, {"active", true},
                 {"created_at", text(books.created)}});
    books.accounts.put(people.companyId, cashId, cash);

    // One customer for 30 invoices and one supplier for 30 purchases: 6000 and 1500 give 200 and
    // 50. The lower limits of 10 and 5 keep the lists from being empty.
    const QList<Party> customers = seedParties(books, books.customers, "Kunde", std::max(10, figures.invoices / 30));
    const QList<Party> suppliers = seedParties(books, books.suppliers, "Lieferant", std::max(5, figures.purchases / 30));
    const QList<Open> sales = seedInvoices(books, customers, figures.invoices, today);
    const QList<Open> purchases = seedPurchases(books, suppliers, figures.purchases, today);
    seedPayments(books, sales, purchases, figures.payments, today);
    // Each payment came with its statement line; the rest are lines of their own.
    qint64 lines = 0;
    // Counted from the store rather than taken from figures.payments, as seedPayments may write
    // fewer than asked for.
    auto counted = db.prepare("SELECT COUNT(*) FROM accounting_json_documents WHERE collection = 'bank-transactions' AND company_id = ?");
    counted.bind(1, people.companyId);
    if (counted.step())
        lines = counted.integer(0);
    // With 12000 lines wanted and 8000 written by payments, 4000 are added; if payments alone
    // exceed the figure, none are.
    seedOtherBankLines(books, std::max<int>(0, figures.bankTransactions - int(lines)), today);
    seedFixedAssets(books, figures.fixedAssets, today);
    seedTaxPeriods(books, today);
}

} // namespace devserver::large_company
