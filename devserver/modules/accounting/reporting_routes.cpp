// The figures of the accounting dashboard that rest on the stored documents: aged receivables
// and payables, the VAT snapshot, and the lists of bank transactions, reconciliations, tax
// periods and VAT returns. Profit and loss and cash flow read the journal
// (financial_report_routes.cpp). The demo data of purchasing, banking and VAT lives in the
// collections those areas use.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/exact_amount.h"
#include "devserver/modules/accounting/ledger_line_checks.h"
#include "devserver/modules/accounting/ledger_postings.h"
#include "devserver/modules/accounting/vat_basis.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QStringList>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace devserver::accounting_reporting {

using accounting::requireAnyAccountingKey;
using accounting_store::DocumentStore;
using accounting_store::ExactAmount;
using accounting_store::textOf;

namespace {

// Binds a collection name to the company database. The name is read as Latin-1, so collection
// names have to stay plain ASCII.
DocumentStore collection(Store &store, const char *name)
{
    return DocumentStore(store.db(), QString::fromLatin1(name));
}

// Each handler below gets its company id through this call before it reads a collection, so the id
// that was checked against the caller's key is also the id the queries use.
QString requireReports(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.reports.read"});
    return companyId;
}

// Cuts the text to ten characters first, so a full timestamp reads as its day. Text that is no ISO
// date gives an invalid QDate, not an error; callers have to test isValid().
QDate dateOf(const Json &document, const char *key)
{
    return QDate::fromString(textOf(document, key).left(10), Qt::ISODate);
}

// For dates the caller must supply: a missing or malformed one is the caller's error, whereas a
// bad date inside a stored document only leads to a fallback.
QDate queryDate(const ApiCall &call, const char *key)
{
    const QDate date = QDate::fromString(call.requiredQuery(key), Qt::ISODate);
    if (!date.isValid())
        badRequest(key, "must be a date yyyy-MM-dd");
    return date;
}

// Documents carry the issue day under either of two keys; "issued_date" wins. The result is still
// invalid when neither holds a date.
QDate issueDateOf(const Json &document)
{
    const QDate issued = dateOf(document, "issued_date");
    return issued.isValid() ? issued : dateOf(document, "issue_date");
}

// Upper bounds are inclusive: 30 days is "1_30", 31 is "31_60", 91 is "90_plus". The names must
// match the key list in agingReport, or an amount would count in the total without showing in a
// bucket.
const char *bucketOf(qint64 days)
{
    if (days <= 0)
        return "current";
    if (days <= 30)
        return "1_30";
    if (days <= 60)
        return "31_60";
    if (days <= 90)
        return "61_90";
    return "90_plus";
}

// The rows by days past due, most overdue first, and the totals of the buckets.
Json agingReport(QList<Json> rows, const QDate &asOf)
{
    // The sort is stable, so rows with equal days keep the order in which they were appended:
    // documents by id, then the carried forward and hand-booked rows last among those with 0 days.
    std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
        return a["days_overdue"].get<qint64>() > b["days_overdue"].get<qint64>();
    });
    std::map<std::string, ExactAmount> totals;
    for (const Json &row : rows) {
        // Adding goes through ExactAmount so that many binary fractions do not drift away from the
        // cent. Each row must hold a numeric "open_amount" and a text "bucket"; get<> throws on
        // another type.
        const ExactAmount open = ExactAmount::fromDouble(row["open_amount"].get<double>());
        totals[row["bucket"].get<std::string>()] = totals[row["bucket"].get<std::string>()] + open;
        totals["total"] = totals["total"] + open;
    }
    Json totalsJson = Json::object();
    // Walks a fixed key list, not the map, so the reply names each bucket even when no row fell
    // into it; operator[] then supplies a default amount.
    for (const char *key : {"current", "1_30", "31_60", "61_90", "90_plus", "total"})
        totalsJson[key] = totals[key].toJson();
    Json list = Json::array();
    // Moves the rows out and leaves them empty, so this has to come after the totals were taken
    // from them.
    for (Json &row : rows)
        list.push_back(std::move(row));
    return {{"as_of", str(asOf.toString(Qt::ISODate))}, {"totals", std::move(totalsJson)}, {"rows", std::move(list)}};
}

/// The balance of one account on a day, split by the document each line concerns: what
/// the aged reports list, so that their total is the account's balance by construction.
struct OpenItems {
    struct Item {
        // In cents, debit minus credit: an unpaid customer invoice is positive on the receivables
        // account, an unpaid supplier document negative on the payables account.
        qint64 open = 0;
        /// The part settled by receipts or payments (a positive amount).
        qint64 settled = 0;
    };
    // An ordered map, so the reports visit documents by id and answer in the same order each time.
    std::map<QString, Item> byDocument;
    /// Lines booked by hand without a document, and the opening balances carried forward.
    qint64 handBooked = 0;
    // Kept apart from handBooked because it comes from a table of its own and gets its own row in
    // the report.
    qint64 carriedForward = 0;
};

// Sums the account's lines up to and including asOf. The open amounts of the documents plus
// handBooked plus carriedForward make up the balance, and callers must keep that sum intact. Lines
// whose source type is in settlingSources count in open as well and are also recorded as settled.
OpenItems openItems(Store &store, const QString &companyId, const char *accountNo, const QDate &asOf,
                    std::initializer_list<const char *> settlingSources)
{
    OpenItems items;
    const QString day = asOf.toString(Qt::ISODate);
    // Grouped by document and source type, so one document can come back as several rows that the
    // loop adds up. The LEFT JOIN keeps lines whose entry is not found; an inner join would drop
    // them and the report would no longer add up to the balance.
    Statement lines = store.db().prepare(
        "SELECT l.document_id, e.source_type, SUM(l.debit_cents - l.credit_cents) FROM ledger_lines l "
        "LEFT JOIN ledger_entries e ON e.id = l.entry_id WHERE l.company_id = ?1 AND l.account_no = ?2 AND "
        "l.entry_date <= ?3 GROUP BY l.document_id, e.source_type");
    lines.bind(1, companyId).bind(2, QString::fromLatin1(accountNo)).bind(3, day);
    while (lines.step()) {
        const std::optional<QString> document = lines.optionalText(0);
        const QString source = lines.optionalText(1).value_or(QString());
        const qint64 amount = lines.integer(2);
        // NULL and empty text both mean that no document is named; such lines gather in one sum.
        if (!document || document->isEmpty()) {
            items.handBooked += amount;
            continue;
        }
        OpenItems::Item &item = items.byDocument[*document];
        // An invoice of 119.00 with 50.00 received gives two groups, 11900 and -5000: open ends at
        // 6900 and settled at 5000.
        item.open += amount;
        for (const char *settling : settlingSources) {
            // The absolute value lets one rule serve both accounts: receipts are credits on
            // receivables, payments are debits on payables. It is taken per group, so a payment
            // and its reversal under the same source type cancel out first.
            if (source == QLatin1String(settling))
                item.settled += std::llabs(amount);
        }
    }
    // SUM over no rows is NULL in SQL; COALESCE turns that into 0 for a company without opening
    // balances.
    Statement opening = store.db().prepare(
        "SELECT COALESCE(SUM(debit_cents - credit_cents), 0) FROM ledger_opening_balance_lines WHERE company_id = ?1 "
        "AND account_no = ?2 AND as_of <= ?3");
    opening.bind(1, companyId).bind(2, QString::fromLatin1(accountNo)).bind(3, day);
    if (opening.step())
        items.carriedForward = opening.integer(0);
    return items;
}

// Uses the ledger's own conversion, so amounts in these reports have the same form as the ledger
// lines they come from.
Json cents(qint64 amount)
{
    return accounting_ledger::ledgerLineAmount(amount);
}

/// Rows for what the account holds beside its documents; `sign` turns a liability's balance
/// into the open amount.
void appendLedgerRows(QList<Json> &rows, const OpenItems &items, qint64 sign, const char *numberKey, const char *nameKey,
                      const QDate &asOf)
{
    const struct {
        qint64 amount;
        const char *label;
    } extra[] = {{items.carriedForward, "Saldovortrag"}, {items.handBooked, "Manuelle Buchungen"}};
    for (const auto &[amount, label] : extra) {
        // An account without such items gets no row for them; a zero row would only clutter the
        // list and change no total.
        if (amount == 0)
            continue;
        // These sums have no due date to age by, so they are dated on the report day and put into
        // "current". With sign -1, a payables balance of -50000 cents shows as 500.00 open. The
        // rows carry no document or party id, which readers of the list must allow for.
        rows.append(Json{{numberKey, nullptr},
                         {nameKey, label},
                         {"issued_date", nullptr},
                         {"due_date", str(asOf.toString(Qt::ISODate))},
                         {"days_overdue", 0},
                         {"bucket", "current"},
                         {"total_gross", cents(sign * amount)},
                         {"paid_amount", 0},
                         {"open_amount", cents(sign * amount)}});
    }
}

// Not yet due, due today and no valid due date all give 0, which bucketOf places in "current". Due
// on 1 March and seen on 31 March gives 30 days, the last day of "1_30".
qint64 daysOverdue(const QDate &due, const QDate &asOf)
{
    return due.isValid() ? std::max<qint64>(0, due.daysTo(asOf)) : 0;
}

// What the receivables account holds on the day, by invoice: an invoice is open from its
// issue until it is paid or cancelled, as its postings say.
Json agedReceivables(const ApiCall &call)
{
    const QString companyId = requireReports(call, call.requiredQuery("company_id"));
    const QDate asOf = queryDate(call, "as_of");
    // Three kinds of posting count as settling an invoice here; a line from another source still
    // changes the open amount but does not appear as paid.
    const OpenItems items = openItems(call.store, companyId, accounting_postings::kReceivablesAccountNo, asOf,
                                      {accounting_postings::kInvoicePaymentSource, accounting_postings::kBankTransactionSource,
                                       accounting_postings::kCustomerPaymentSource});
    DocumentStore invoices = collection(call.store, "invoices");
    DocumentStore payments = collection(call.store, "payments");
    DocumentStore documents = collection(call.store, "documents");
    DocumentStore customers = collection(call.store, "customers");
    QList<Json> rows;
    // Keeps the two sums that belong to no document. The loop adds to handBooked what it cannot
    // match, and appendLedgerRows turns the result into rows at the end.
    OpenItems rest = items;
    rest.byDocument.clear();
    for (const auto &[documentId, item] : items.byDocument) {
        // Settled in full by that day, so there is nothing to list. Leaving the document out does
        // not change the total.
        if (item.open == 0)
            continue;
        // The id alone does not say which collection it belongs to, so they are tried in turn:
        // invoices, other documents, payments. Only a hit in invoices is aged below; other
        // documents stay at 0 days.
        std::optional<Json> document = invoices.get(companyId, documentId);
        const bool invoice = document.has_value();
        if (!document)
            document = documents.get(companyId, documentId);
        if (!document) {
            // A customer's payment beyond the invoices it settled: the customer's credit.
            if (const std::optional<Json> payment = payments.get(companyId, documentId)) {
                // The balance is a credit, so open is negative: 20.00 paid too much shows as 20.00
                // paid and -20.00 open, and lowers the total owed.
                const std::optional<Json> customer = customers.get(companyId, textOf(*payment, "customer_id"));
                rows.append(Json{{"invoice_id", str(documentId)},
                                 {"invoice_number", str(textOf(*payment, "reference"))},
                                 {"customer_id", payment->value("customer_id", Json())},
                                 {"customer_name", str(customer ? accounting_store::customerName(*customer)
                                                                : textOf(*payment, "counterparty_name"))},
                                 {"issued_date", str(textOf(*payment, "paid_at").left(10))},
                                 {"due_date", str(textOf(*payment, "paid_at").left(10))},
                                 {"days_overdue", 0},
                                 {"bucket", "current"},
                                 {"total_gross", 0},
                                 {"paid_amount", cents(-item.open)},
                                 {"open_amount", cents(item.open)}});
                continue;
            }
            // The id is in none of the three collections. Its amount moves to the hand-booked row,
            // because dropping it would make the total differ from the account.
            rest.handBooked += item.open;
            continue;
        }
        // The name written on the document comes first; the customer record is asked only when the
        // document has none.
        QString name = textOf(*document, "buyer_name");
        if (name.isEmpty()) {
            if (const std::optional<Json> customer = customers.get(companyId, textOf(*document, "customer_id")))
                name = accounting_store::customerName(*customer);
        }
        // Without a due date the issue date takes its place. If that is missing too, "due_date" is
        // null and the row counts as not overdue.
        const QDate due = dateOf(*document, "due_date").isValid() ? dateOf(*document, "due_date") : dateOf(*document, "issued_date");
        const qint64 days = invoice ? daysOverdue(due, asOf) : 0;
        // What was billed is what is still open plus what was settled, such as 69.00 + 50.00 =
        // 119.00. For an invoice this is only the fallback when the document holds no
        // "total_gross".
        const qint64 gross = item.open + item.settled;
        rows.append(Json{{"invoice_id", str(documentId)},
                         {"invoice_number", str(textOf(*document, "number"))},
                         {"customer_id", document->value("customer_id", Json())},
                         {"customer_name", str(name)},
                         {"issued_date", str(textOf(*document, "issued_date"))},
                         {"due_date", due.isValid() ? Json(str(due.toString(Qt::ISODate))) : Json()},
                         {"days_overdue", days},
                         {"bucket", bucketOf(days)},
                         {"total_gross", invoice ? document->value("total_gross", cents(gross)) : cents(gross)},
                         {"paid_amount", cents(item.settled)},
                         {"open_amount", cents(item.open)}});
    }
    // Receivables carry a debit balance, which is already the open amount, hence sign 1.
    appendLedgerRows(rows, rest, 1, "invoice_number", "customer_name", asOf);
    return {{"aged_receivables", agingReport(std::move(rows), asOf)}};
}

// What the payables account holds on the day: supplier documents less what payments allocated
// to them, payments' unallocated rest, and the account's other items.
Json agedPayables(const ApiCall &call)
{
    const QString companyId = requireReports(call, call.requiredQuery("company_id"));
    const QDate asOf = queryDate(call, "as_of");
    const OpenItems items = openItems(call.store, companyId, accounting_postings::kPayablesAccountNo, asOf,
                                      {accounting_postings::kSupplierPaymentSource});
    // Names are loaded once for the whole report instead of one lookup per row. Asking the map for
    // an unknown supplier yields an empty name, which the fallbacks below rely on.
    std::map<QString, QString> suppliers;
    for (const Json &supplier : collection(call.store, "suppliers").list(companyId))
        suppliers[textOf(supplier, "id")] = accounting_store::supplierName(supplier);
    DocumentStore purchases = collection(call.store, "purchase-documents");
    DocumentStore payments = collection(call.store, "payments");
    QList<Json> rows;
    // Starts from the sums without a document, as in agedReceivables, and takes up the items that
    // match nothing.
    OpenItems rest = items;
    rest.byDocument.clear();
    for (const auto &[documentId, item] : items.byDocument) {
        if (item.open == 0)
            continue;
        // The account carries a credit balance, so the sign is turned: -11900 cents in the ledger
        // is 119.00 owed.
        const qint64 open = -item.open;
        if (const std::optional<Json> document = purchases.get(companyId, documentId)) {
            // Falls back to the issue day under either key, so a document without a due date ages
            // from the day it was issued.
            const QDate due = dateOf(*document, "due_date").isValid() ? dateOf(*document, "due_date") : issueDateOf(*document);
            const qint64 days = daysOverdue(due, asOf);
            // The supplier record wins over the name copied onto the document. The title comes
            // last and names expenses that were booked without a supplier.
            QString supplierName = suppliers[textOf(*document, "supplier_id")];
            if (supplierName.isEmpty())
                supplierName = textOf(*document, "supplier_name");
            if (supplierName.isEmpty())
                supplierName = textOf(*document, "title");
            // Gross is rebuilt from the ledger, not read from the document: 119.00 billed with
            // 40.00 paid leaves 79.00 open, and 79.00 + 40.00 gives 119.00 again.
            rows.append(Json{{"document_id", str(documentId)},
                             {"document_number", str(textOf(*document, "number"))},
                             {"doc_type", str(textOf(*document, "doc_type"))},
                             {"supplier_id", document->value("supplier_id", Json())},
                             {"supplier_name", str(supplierName)},
                             {"due_date", due.isValid() ? Json(str(due.toString(Qt::ISODate))) : Json()},
                             {"days_overdue", days},
                             {"bucket", bucketOf(days)},
                             {"total_gross", cents(open + item.settled)},
                             {"paid_amount", cents(item.settled)},
                             {"open_amount", cents(open)}});
        } else if (const std::optional<Json> payment = payments.get(companyId, documentId)) {
            // Paid ahead of any document: the supplier owes it back or it settles a later one.
            rows.append(Json{{"document_id", str(documentId)},
                             {"document_number", str(textOf(*payment, "reference"))},
                             {"doc_type", "payment"},
                             {"supplier_id", payment->value("supplier_id", Json())},
                             {"supplier_name", str(suppliers[textOf(*payment, "supplier_id")])},
                             {"due_date", str(textOf(*payment, "paid_at").left(10))},
                             {"days_overdue", 0},
                             {"bucket", "current"},
                             {"total_gross", 0},
                             {"paid_amount", cents(-open)},
                             {"open_amount", cents(open)}});
        } else {
            // Adds the ledger's own sign, not the turned one, because appendLedgerRows turns the
            // sum with its sign of -1.
            rest.handBooked += item.open;
        }
    }
    appendLedgerRows(rows, rest, -1, "document_number", "supplier_name", asOf);
    return {{"aged_payables", agingReport(std::move(rows), asOf)}};
}

// A missing, non-numeric, zero or negative limit gives the fallback; a larger one is capped, so
// 5000 becomes 1000. The fallback itself is not capped.
int limitOf(const ApiCall &call, int fallback)
{
    bool ok = false;
    const int limit = call.query("limit").toInt(&ok);
    return ok && limit > 0 ? std::min(limit, 1000) : fallback;
}

Json bankTransactions(const ApiCall &call)
{
    const QString companyId = requireReports(call, call.requiredQuery("company_id"));
    // Empty when the parameter is not given, which the loop below takes as all accounts.
    const QString accountId = call.query("payment_account_id");
    // Picked and ordered on the fields that decide it; only the lines answered are read whole.
    const DocumentStore transactions = collection(call.store, "bank-transactions");
    QList<Json> rows;
    for (Json &transaction : transactions.listFields(companyId, {"id", "payment_account_id", "booking_date"}))
        if (accountId.isEmpty() || textOf(transaction, "payment_account_id") == accountId)
            rows.append(std::move(transaction));
    // Newest first; lines of one day in reverse order of booking.
    std::reverse(rows.begin(), rows.end());
    std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
        return textOf(a, "booking_date") > textOf(b, "booking_date");
    });
    Json list = Json::array();
    // Reads whole documents only for the lines within the limit, 200 unless the caller asks
    // otherwise. A line that can no longer be found is answered as an empty object.
    for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), limitOf(call, 200)); ++i)
        list.push_back(transactions.get(companyId, textOf(rows[i], "id")).value_or(Json::object()));
    return {{"bank_transactions", std::move(list)}};
}

Json bankReconciliations(const ApiCall &call)
{
    const QString companyId = requireReports(call, call.requiredQuery("company_id"));
    const QString status = call.query("status");
    const QString accountId = call.query("payment_account_id");
    QList<Json> rows;
    for (Json &reconciliation : collection(call.store, "bank-reconciliations").list(companyId)) {
        // Both filters must hold; an empty one lets each reconciliation through.
        if ((status.isEmpty() || textOf(reconciliation, "status") == status) &&
            (accountId.isEmpty() || textOf(reconciliation, "payment_account_id") == accountId))
            rows.append(std::move(reconciliation));
    }
    // Newest period first; the day leads every period text, so texts sort as days.
    std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
        return textOf(a, "period_from").left(10) > textOf(b, "period_from").left(10);
    });
    Json list = Json::array();
    // Cut after sorting, so the limit drops the oldest periods and not arbitrary ones.
    for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), limitOf(call, 200)); ++i)
        list.push_back(rows[i]);
    return {{"bank_reconciliations", std::move(list)}};
}

Json taxPeriods(const ApiCall &call)
{
    const QString companyId = requireReports(call, call.requiredQuery("company_id"));
    // Only the exact text "true" brings in the rest; with another value, or none, just the periods
    // with status "open" are listed.
    const bool withClosed = call.query("include_closed") == QLatin1String("true");
    Json list = Json::array();
    for (Json &period : collection(call.store, "tax-periods").list(companyId))
        if (withClosed || textOf(period, "status") == QLatin1String("open"))
            list.push_back(std::move(period));
    return {{"tax_periods", std::move(list)}};
}

// Answers the company's returns in the order the store lists them, with no filter and no limit.
Json vatReturns(const ApiCall &call)
{
    const QString companyId = requireReports(call, call.requiredQuery("company_id"));
    Json list = Json::array();
    for (Json &vatReturn : collection(call.store, "vat-returns").list(companyId))
        list.push_back(std::move(vatReturn));
    return {{"vat_returns", std::move(list)}};
}

Json vatSnapshot(const ApiCall &call)
{
    // The snapshot is a POST, so the company id comes from the body here; it passes the same key
    // check as the query handlers.
    const QString companyId = requireReports(call, requiredText(call.body, "company_id"));
    const QDate start = QDate::fromString(requiredText(call.body, "period_start"), Qt::ISODate);
    const QDate end = QDate::fromString(requiredText(call.body, "period_end"), Qt::ISODate);
    // Start and end may be the same day; only an end before the start is refused.
    if (!start.isValid() || !end.isValid() || end < start)
        badRequest("period_start", "and period_end must be dates of a period");
    // The figures a domestic VAT return of the period gives (vat_basis.h).
    const Json figures = accounting_store::vatFigures(call.store, companyId, start, end, QStringLiteral("EUR"), false);
    // A figure missing from the result counts as zero, so a period without input tax still gives a
    // net amount.
    const ExactAmount output = ExactAmount::fromDouble(figures.value("total_tax", 0.0));
    const ExactAmount input = ExactAmount::fromDouble(figures.value("input_tax", 0.0));
    const ExactAmount net = output - input;
    // Zero counts as payable, and so does a net amount that does not come out as a JSON number,
    // which get<double> could not read. Output 800.00 less input 900.00 is -100.00, a receivable.
    const bool payable = !net.toJson().is_number() || net.toJson().get<double>() >= 0;
    return {{"period_start", str(start.toString(Qt::ISODate))},
            {"period_end", str(end.toString(Qt::ISODate))},
            {"currency", str(optionalText(call.body, "currency").value_or(QStringLiteral("EUR")))},
            {"output_tax", output.toJson()},
            {"input_tax", input.toJson()},
            {"net_tax", net.toJson()},
            {"direction", payable ? "payable" : "receivable"}};
}

// ---- demo data

void putDocument(Store &store, const char *name, const QString &companyId, const Json &document)
{
    // The document's own "id" is also its key in the store, so it must be set before this call.
    collection(store, name).put(companyId, textOf(document, "id"), document);
}

// Looks only at accounts of method "bank_transfer": the one marked default wins, else the first
// one listed. An empty result means there is none.
QString businessAccountOf(Store &store, const QString &companyId)
{
    QString fallback;
    for (const Json &account : collection(store, "payment-accounts").list(companyId)) {
        if (textOf(account, "method") != QLatin1String("bank_transfer"))
            continue;
        if (account.value("is_default", false))
            return textOf(account, "id");
        if (fallback.isEmpty())
            fallback = textOf(account, "id");
    }
    return fallback;
}

void seedBankTransactions(Store &store, const QString &companyId, const QDate &today)
{
    const QString accountId = businessAccountOf(store, companyId);
    // Without such an account neither transactions nor a reconciliation are seeded.
    if (accountId.isEmpty())
        return;
    static const char *const payers[] = {"Bäckerei Schulze GmbH", "Praxis Dr. Weber", "Autohaus Krüger KG",
                                         "Café Morgenrot", "Lena Fischer"};
    ExactAmount balance = ExactAmount::fromDouble(12500);
    // Adds each amount to the shared balance and stores the result as that line's running balance,
    // so calls have to come in booking order, oldest first.
    const auto book = [&](const QDate &day, double amount, const char *counterparty, const QString &reference) {
        const ExactAmount value = ExactAmount::fromDouble(amount);
        balance = balance + value;
        putDocument(store, "bank-transactions", companyId,
                    {{"id", str(newId())},
                     {"company_id", str(companyId)},
                     {"payment_account_id", str(accountId)},
                     {"booking_date", str(day.toString(Qt::ISODate))},
                     {"value_date", str(day.toString(Qt::ISODate))},
                     {"currency", "EUR"},
                     {"amount", value.toJson()},
                     {"counterparty_name", counterparty},
                     {"reference", str(reference)},
                     {"running_balance", balance.toJson()},
                     {"source", "import"}});
    };
    // Counts down from 89 days ago to today, which gives the ascending dates that the running
    // balance needs.
    for (int back = 89; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        // Days 6 and 7 are Saturday and Sunday, on which nothing is booked.
        if (day.dayOfWeek() > 5)
            continue;
        // Amounts and payers derive from the day of the year instead of chance, so seeding again
        // on the same date gives the same figures.
        const int n = day.dayOfYear();
        // On day 33: 33 * 37 = 1221, modulo 900 is 321, so the receipt is 180 + 321 + 0.5 =
        // 501.50, from payer 33 % 5 = 3.
        if (n % 3 == 0)
            book(day, 180 + (n * 37) % 900 + 0.5 * (n % 2), payers[n % 5], QStringLiteral("Rechnung RE-%1").arg(n));
        // On day 36: 36 * 13 = 468, modulo 240 is 228, so the line is -(35 + 228 + 0.99) =
        // -263.99. The minus sign makes it an outflow.
        if (n % 5 == 1)
            book(day, -(35 + (n * 13) % 240 + 0.99), "Großhandel Technik", QStringLiteral("Material"));
        // Rent is booked on the 1st, or on the following Monday when the 1st falls on a weekend:
        // that Monday is then the 2nd or 3rd. So it is booked once per month.
        if (day.day() == 1 || (day.day() <= 3 && day.dayOfWeek() == 1))
            book(day, -1450, "Immobilien Vogt", QStringLiteral("Miete %1").arg(day.toString(QStringLiteral("MM/yyyy"))));
        if (day.day() == 15)
            book(day, -89.9, "Softwarehaus Nord", QStringLiteral("Lizenz"));
    }
    // One open reconciliation covering the whole current month, even though its lines only reach
    // up to today.
    putDocument(store, "bank-reconciliations", companyId,
                {{"id", str(newId())},
                 {"company_id", str(companyId)},
                 {"payment_account_id", str(accountId)},
                 {"period_from", str(QDate(today.year(), today.month(), 1).toString(Qt::ISODate))},
                 {"period_to", str(QDate(today.year(), today.month(), today.daysInMonth()).toString(Qt::ISODate))},
                 {"status", "open"},
                 {"opened_at", str(nowText())}});
}

// One period per month from January to the current month: past ones closed, the current one open.
// Returns are seeded for the last two only.
void seedTaxPeriods(Store &store, const QString &companyId, const QDate &today)
{
    QString previousId;
    for (int month = 1; month <= today.month(); ++month) {
        const QDate from(today.year(), month, 1);
        const QString id = newId();
        const bool current = month == today.month();
        // The last day is the first plus the month's length minus one: 1 February plus 27 days is
        // the 28th in a common year.
        putDocument(store, "tax-periods", companyId,
                    {{"id", str(id)},
                     {"company_id", str(companyId)},
                     {"period_type", "monthly"},
                     {"period_year", today.year()},
                     {"period_no", month},
                     {"date_from", str(from.toString(Qt::ISODate))},
                     {"date_to", str(from.addDays(from.daysInMonth() - 1).toString(Qt::ISODate))},
                     {"status", current ? "open" : "closed"}});
        if (current) {
            putDocument(store, "vat-returns", companyId,
                        {{"id", str(newId())},
                         {"company_id", str(companyId)},
                         {"tax_period_id", str(id)},
                         {"status", "draft"},
                         {"totals", {{"total_net", 4210.5}, {"total_tax", 799.99}, {"total_gross", 5010.49}}}});
            // previousId still names the month before, as it is updated only at the end of the
            // pass. In January it is empty, so no submitted return is made.
            if (!previousId.isEmpty())
                putDocument(store, "vat-returns", companyId,
                            {{"id", str(newId())},
                             {"company_id", str(companyId)},
                             {"tax_period_id", str(previousId)},
                             {"status", "submitted"},
                             {"submitted_at", str(nowText())},
                             {"totals", {{"total_net", 5120}, {"total_tax", 972.8}, {"total_gross", 6092.8}}}});
        }
        previousId = id;
    }
}

// The supplier of that name, made when the purchasing seed has not made it.
QString supplierNamed(Store &store, const QString &companyId, const char *name)
{
    // Names are compared as UTF-8, because they contain umlauts and ß. A supplier made for one
    // invoice is found again for the next one of the same name.
    for (const Json &supplier : collection(store, "suppliers").list(companyId))
        if (textOf(supplier, "company_name") == QString::fromUtf8(name))
            return textOf(supplier, "id");
    const QString id = newId();
    putDocument(store, "suppliers", companyId,
                {{"id", str(id)}, {"company_id", str(companyId)}, {"company_name", name}, {"active", true}});
    return id;
}

// Builds the part that invoices and expenses share; the caller adds supplier, number or title. Tax
// is worked out exactly and brought to cents before it is added, so net plus tax equals gross:
// 1840.00 at 19 percent gives 349.60 and 2189.60.
Json purchase(const QString &companyId, const char *docType, const QDate &issued, int terms, double net, double vat)
{
    const ExactAmount netAmount = ExactAmount::fromDouble(net);
    const ExactAmount tax = (netAmount * ExactAmount::fromDouble(vat)).percent().cents();
    return {{"id", str(newId())},
            {"company_id", str(companyId)},
            {"doc_type", docType},
            {"status", "final"},
            {"locked", true},
            {"currency", "EUR"},
            {"issued_date", str(issued.toString(Qt::ISODate))},
            {"due_date", str(issued.addDays(terms).toString(Qt::ISODate))},
            {"total_net", netAmount.toJson()},
            {"total_tax", tax.toJson()},
            {"total_gross", (netAmount + tax).toJson()},
            {"items", Json::array()}};
}

void seedPurchases(Store &store, const QString &companyId, const QDate &today)
{
    // Ages count back from the seeding day, so the picture stays the same whenever it is seeded:
    // the first invoice, 75 days old with 30 days' terms, is 45 days past due, and the others are
    // not yet due.
    const struct {
        const char *supplier;
        int issuedDaysAgo;
        int terms;
        double net;
    } invoices[] = {
        {"Stahlhandel Nord GmbH", 75, 30, 1840.0},
        {"Schrauben Meier KG", 20, 30, 312.4},
        {"Großhandel Technik", 12, 30, 968.15},
        {"Stahlhandel Nord GmbH", 6, 30, 455.0},
        {"Softwarehaus Nord", 3, 14, 89.9},
    };
    int number = 101;
    for (const auto &entry : invoices) {
        Json document = purchase(companyId, "supplier_invoice", today.addDays(-entry.issuedDaysAgo), entry.terms, entry.net, 19);
        document["supplier_id"] = str(supplierNamed(store, companyId, entry.supplier));
        document["supplier_name"] = entry.supplier;
        // The counter is padded to four digits and grows with each invoice: the first ends in
        // 0101, the next in 0102.
        document["number"] = str(QStringLiteral("ER-%1-%2").arg(today.year()).arg(number++, 4, 10, QLatin1Char('0')));
        putDocument(store, "purchase-documents", companyId, document);
    }
    const struct {
        const char *account;
        const char *name;
        const char *title;
        int issuedDaysAgo;
        double net;
    } expenses[] = {
        {"4210", "Miete", "Miete Werkstatt", 28, 1450},
        {"3400", "Wareneingang Material", "Dichtungen und Kleinteile", 16, 386.2},
        {"4530", "Laufende Kfz-Kosten", "Servicewagen Tanken und Wartung", 9, 214.75},
        {"4964", "Software und Lizenzen", "Werkstattsoftware Abo", 4, 89.9},
    };
    for (const auto &entry : expenses) {
        // Terms of 0 make an expense due on the day it was issued. It gets no supplier and no
        // number, so its title is what identifies it.
        Json document = purchase(companyId, "expense", today.addDays(-entry.issuedDaysAgo), 0, entry.net, 19);
        document["title"] = entry.title;
        document["expense_account_no"] = entry.account;
        document["expense_account_name"] = entry.name;
        putDocument(store, "purchase-documents", companyId, document);
    }
}

void seed(Store &store, const DemoCompany &demo)
{
    // The date is taken once and handed to each step, so the seeds agree even if midnight passes
    // in between.
    const QDate today = QDate::currentDate();
    seedBankTransactions(store, demo.companyId, today);
    seedTaxPeriods(store, demo.companyId, today);
    seedPurchases(store, demo.companyId, today);
}

// The collections used here are kept through DocumentStore, so its schema is the one this module
// asks for.
void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
}

// The initializer runs the registration when the program starts, before a request can arrive; the
// constant exists only to trigger it.
const bool registered = registerDevModule({
    "accounting_reporting",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/reporting/aged-receivables", &agedReceivables},
        {"GET", "accounting/reporting/aged-payables", &agedPayables},
        {"GET", "accounting/bank-transactions/list", &bankTransactions},
        {"GET", "accounting/bank-reconciliations/list", &bankReconciliations},
        {"GET", "accounting/tax-periods/list", &taxPeriods},
        {"GET", "accounting/vat-returns/list", &vatReturns},
        {"POST", "accounting/vat/snapshot", &vatSnapshot},
    },
});

} // namespace

} // namespace devserver::accounting_reporting
