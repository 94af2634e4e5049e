// The financial reports, all read from the one journal: the rows of the view "ledger_postings"
// (journal lines and opening balance lines on their as-of date, whole cents) summed in SQL, so that the
// dashboard, the ledger pages and the reports show the same figures. The EC sales list and the
// Intrastat figures need the documents' customers and goods lines and read the same issued
// invoices and final stornos that post. The seed posts every seeded document.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/exact_amount.h"
#include "devserver/modules/accounting/json_text_writer.h"
#include "devserver/modules/accounting/ledger_line_checks.h"
#include "devserver/modules/accounting/ledger_postings.h"
#include "devserver/modules/accounting/vat_basis.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QHash>

#include <algorithm>
#include <map>

namespace devserver::accounting_financial_reports {

using accounting::requireAnyAccountingKey;
using accounting_ledger::ledgerLineAmount;
using json_text::appendAmount;
using json_text::appendColumnText;
using json_text::appendText;
using accounting_store::DocumentStore;
using accounting_store::ExactAmount;
using accounting_store::textOf;

namespace {

QString reportCompany(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.reports.read"});
    return companyId;
}

/// A "yyyy-MM-dd" bound of the query; none when it is not given, 400 when it is no date.
std::optional<QDate> reportBound(const ApiCall &call, const char *key)
{
    const QString text = call.query(key).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        badRequest(key, "must be a date yyyy-MM-dd");
    return day;
}

/// The inclusive range of the query; open bounds reach past any stored date.
struct ReportRange {
    std::optional<QDate> from, to;
    QString fromText() const { return from ? from->toString(Qt::ISODate) : QStringLiteral("0000-01-01"); }
    QString toText() const { return to ? to->toString(Qt::ISODate) : QStringLiteral("9999-12-31"); }
    Json fromJson() const { return from ? Json(str(from->toString(Qt::ISODate))) : Json(); }
    Json toJson() const { return to ? Json(str(to->toString(Qt::ISODate))) : Json(); }
};

ReportRange reportRange(const ApiCall &call)
{
    return {reportBound(call, "from"), reportBound(call, "to")};
}

QDate requiredAsOf(const ApiCall &call)
{
    const std::optional<QDate> day = reportBound(call, "as_of");
    if (!day)
        badRequest("as_of", "is required");
    return *day;
}

struct AccountSums {
    QString accountNo;
    std::optional<QString> name;
    std::optional<QString> type;
    qint64 debit = 0;
    qint64 credit = 0;
};

/// The debit and credit sums of every account posted in the range, by account number: the rows
/// of "ledger_postings", summed per source table so that each sum reads its covering index
/// alone (the view's other columns would cost a table visit per line); the chart is joined once
/// per account.
QList<AccountSums> accountSums(Store &store, const QString &companyId, const QString &from, const QString &to)
{
    Statement rows = store.db().prepare(
        "SELECT s.account_no, a.name, a.account_type, SUM(s.debit), SUM(s.credit) FROM ("
        "SELECT account_no, SUM(debit_cents) AS debit, SUM(credit_cents) AS credit FROM ledger_lines "
        "WHERE company_id = ?1 AND entry_date >= ?2 AND entry_date <= ?3 GROUP BY account_no UNION ALL "
        "SELECT account_no, SUM(debit_cents), SUM(credit_cents) FROM ledger_opening_balance_lines "
        "WHERE company_id = ?1 AND as_of >= ?2 AND as_of <= ?3 GROUP BY account_no) s "
        "LEFT JOIN ledger_accounts a ON a.company_id = ?1 AND a.account_no = s.account_no "
        "GROUP BY s.account_no ORDER BY s.account_no");
    rows.bind(1, companyId).bind(2, from).bind(3, to);
    QList<AccountSums> sums;
    while (rows.step())
        sums.append({rows.text(0), rows.optionalText(1), rows.optionalText(2), rows.integer(3), rows.integer(4)});
    return sums;
}

Json trialBalance(const ApiCall &call)
{
    const QString companyId = reportCompany(call);
    const ReportRange range = reportRange(call);
    Json rows = Json::array();
    for (const AccountSums &sums : accountSums(call.store, companyId, range.fromText(), range.toText())) {
        rows.push_back({{"account_no", str(sums.accountNo)},
                        {"account_name", textOrNull(sums.name)},
                        {"account_type", textOrNull(sums.type)},
                        {"debit_sum", ledgerLineAmount(sums.debit)},
                        {"credit_sum", ledgerLineAmount(sums.credit)},
                        {"balance", ledgerLineAmount(sums.debit - sums.credit)}});
    }
    return {{"trial_balance", std::move(rows)}};
}

/// The general ledger is the largest answer of all (every posting of the range), so it is
/// written straight into its JSON text: a document tree of 60,000 objects costs more to build,
/// write and free than the query itself. Journal lines are read entry by entry along the
/// entries' index and the opening balances, few, apart; the two are merged by date, opening
/// balances leading their day, as in the journal's own order.
ApiAnswer generalLedger(const ApiCall &call)
{
    const QString companyId = reportCompany(call);
    const ReportRange range = reportRange(call);
    const QString accountNo = call.query("account_no").trimmed();
    const QString from = range.fromText();
    const QString to = range.toText();

    QHash<std::string, std::string> accountNames;
    {
        Statement accounts =
            call.store.db().prepare("SELECT account_no, name FROM ledger_accounts WHERE company_id = ?1");
        accounts.bind(1, companyId);
        while (accounts.step())
            accountNames.insert(accounts.utf8(0), accounts.utf8(1));
    }
    std::string accountFilter = " AND l.account_no = ?4";
    if (accountNo.isEmpty())
        accountFilter.clear();
    const std::string openingSql =
        "SELECT l.as_of, l.opening_balance_id, o.note, l.account_no, NULL, l.debit_cents, l.credit_cents "
        "FROM ledger_opening_balance_lines l LEFT JOIN ledger_opening_balances o ON o.id = l.opening_balance_id "
        "WHERE l.company_id = ?1 AND l.as_of >= ?2 AND l.as_of <= ?3" +
        accountFilter + " ORDER BY l.as_of, o.created_at, l.opening_balance_id, l.position";
    const std::string entriesSql =
        "SELECT l.entry_date, e.id, e.description, l.account_no, l.booking_text, l.debit_cents, l.credit_cents "
        "FROM ledger_entries e JOIN ledger_lines l ON l.entry_id = e.id "
        "WHERE e.company_id = ?1 AND e.entry_date >= ?2 AND e.entry_date <= ?3 "
        "AND l.company_id = ?1 AND l.entry_date >= ?2 AND l.entry_date <= ?3" +
        accountFilter + " ORDER BY e.entry_date, e.created_at, e.id, l.position";
    Statement opening = call.store.db().prepare(openingSql.c_str());
    Statement entries = call.store.db().prepare(entriesSql.c_str());
    for (Statement *rows : {&opening, &entries}) {
        rows->bind(1, companyId).bind(2, from).bind(3, to);
        if (!accountNo.isEmpty())
            rows->bind(4, accountNo);
    }

    QByteArray out;
    out.reserve(1 << 20);
    out.append("{\"lines\":[");
    bool first = true;
    const auto appendLine = [&](const Statement &rows) {
        out.append(first ? "{\"entry_date\":" : ",{\"entry_date\":");
        first = false;
        appendColumnText(out, rows, 0);
        out.append(",\"entry_id\":");
        appendColumnText(out, rows, 1);
        out.append(",\"entry_description\":");
        appendColumnText(out, rows, 2);
        out.append(",\"account_no\":");
        const std::string account = rows.utf8(3);
        appendText(out, account);
        out.append(",\"account_name\":");
        const auto name = accountNames.constFind(account);
        if (name == accountNames.cend())
            out.append("null");
        else
            appendText(out, *name);
        out.append(",\"booking_text\":");
        appendColumnText(out, rows, 4);
        out.append(",\"debit\":");
        appendAmount(out, rows.integer(5));
        out.append(",\"credit\":");
        appendAmount(out, rows.integer(6));
        out.append('}');
    };
    bool openingLeft = opening.step();
    bool entriesLeft = entries.step();
    while (openingLeft || entriesLeft) {
        // Dates are "yyyy-MM-dd": their text order is their calendar order.
        const bool openingFirst = openingLeft && (!entriesLeft || opening.utf8(0) <= entries.utf8(0));
        if (openingFirst) {
            appendLine(opening);
            openingLeft = opening.step();
        } else {
            appendLine(entries);
            entriesLeft = entries.step();
        }
    }
    out.append("]}");
    return {200, Json(), std::move(out), {{"Content-Type", "application/json"}}};
}

Json profitLoss(const ApiCall &call)
{
    const QString companyId = reportCompany(call);
    const ReportRange range = reportRange(call);
    Json revenueRows = Json::array();
    Json expenseRows = Json::array();
    qint64 revenue = 0, expense = 0;
    for (const AccountSums &sums : accountSums(call.store, companyId, range.fromText(), range.toText())) {
        const QString type = sums.type.value_or(QString());
        const bool isRevenue = type == QLatin1String("revenue");
        if (!isRevenue && type != QLatin1String("expense"))
            continue;
        // Every row nets credit less debit, so an expense row reads negative (the dashboard lists
        // the most negative first); the expense total is the positive cost.
        const qint64 net = sums.credit - sums.debit;
        if (isRevenue)
            revenue += net;
        else
            expense -= net;
        (isRevenue ? revenueRows : expenseRows)
            .push_back({{"account_type", str(type)},
                        {"account_no", str(sums.accountNo)},
                        {"account_name", textOrNull(sums.name)},
                        {"debit_sum", ledgerLineAmount(sums.debit)},
                        {"credit_sum", ledgerLineAmount(sums.credit)},
                        {"net", ledgerLineAmount(net)}});
    }
    for (Json &row : expenseRows)
        revenueRows.push_back(std::move(row));
    return {{"profit_loss",
             {{"from", range.fromJson()},
              {"to", range.toJson()},
              {"totals",
               {{"revenue", ledgerLineAmount(revenue)},
                {"expense", ledgerLineAmount(expense)},
                {"net_profit", ledgerLineAmount(revenue - expense)}}},
              {"rows", std::move(revenueRows)}}}};
}

Json balanceSheet(const ApiCall &call)
{
    const QString companyId = reportCompany(call);
    const QDate asOf = requiredAsOf(call);
    Json rows = Json::array();
    qint64 assets = 0, liabilities = 0, equity = 0, result = 0;
    for (const AccountSums &sums :
         accountSums(call.store, companyId, QStringLiteral("0000-01-01"), asOf.toString(Qt::ISODate))) {
        QString type = sums.type.value_or(QString());
        // The bank clearing account holds money booked on one side and not yet on the other:
        // it stands on the side its balance falls, money received and not yet assigned among
        // the liabilities rather than as a negative asset.
        if (sums.accountNo == QLatin1String(accounting_postings::kBankClearingAccountNo) && sums.credit > sums.debit)
            type = QStringLiteral("liability");
        qint64 balance = 0;
        if (type == QLatin1String("asset")) {
            balance = sums.debit - sums.credit;
            assets += balance;
        } else if (type == QLatin1String("liability")) {
            balance = sums.credit - sums.debit;
            liabilities += balance;
        } else if (type == QLatin1String("equity")) {
            balance = sums.credit - sums.debit;
            equity += balance;
        } else {
            // Revenue, expense and any account outside the chart: the result not yet closed.
            result += sums.credit - sums.debit;
            continue;
        }
        rows.push_back({{"account_no", str(sums.accountNo)},
                        {"account_name", textOrNull(sums.name)},
                        {"account_type", str(type)},
                        {"balance", ledgerLineAmount(balance)}});
    }
    rows.push_back({{"account_no", nullptr},
                    {"account_name", "Vorläufiges Ergebnis (nicht abgeschlossen)"},
                    {"account_type", "equity"},
                    {"balance", ledgerLineAmount(result)}});
    equity += result;
    return {{"balance_sheet",
             {{"as_of", str(asOf.toString(Qt::ISODate))},
              {"totals",
               {{"assets", ledgerLineAmount(assets)},
                {"liabilities", ledgerLineAmount(liabilities)},
                {"equity", ledgerLineAmount(equity)},
                {"liabilities_plus_equity", ledgerLineAmount(liabilities + equity)}}},
              {"rows", std::move(rows)}}}};
}

Json cashFlow(const ApiCall &call)
{
    const QString companyId = reportCompany(call);
    const ReportRange range = reportRange(call);
    // Each entry's net change of the cash and bank accounts; a transfer between two of them
    // nets to nothing. Opening balances carry money forward and are no flow: the journal lines
    // alone.
    Statement rows = call.store.db().prepare(
        "SELECT day, SUM(CASE WHEN change > 0 THEN change ELSE 0 END), SUM(CASE WHEN change < 0 THEN -change ELSE 0 "
        "END) FROM (SELECT l.entry_date AS day, SUM(l.debit_cents - l.credit_cents) AS change FROM ledger_accounts a "
        "JOIN ledger_lines l ON l.company_id = a.company_id AND l.account_no = a.account_no WHERE a.company_id = ?1 "
        "AND a.cash_report = 1 AND l.entry_date >= ?2 AND l.entry_date <= ?3 GROUP BY l.entry_date, l.entry_id) "
        "GROUP BY day ORDER BY day");
    rows.bind(1, companyId).bind(2, range.fromText()).bind(3, range.toText());
    Json list = Json::array();
    qint64 inflow = 0, outflow = 0;
    while (rows.step()) {
        const qint64 in = rows.integer(1), out = rows.integer(2);
        list.push_back({{"date", str(rows.text(0))},
                        {"inflow", ledgerLineAmount(in)},
                        {"outflow", ledgerLineAmount(out)},
                        {"net", ledgerLineAmount(in - out)}});
        inflow += in;
        outflow += out;
    }
    return {{"cash_flow",
             {{"from", range.fromJson()},
              {"to", range.toJson()},
              {"totals",
               {{"inflow", ledgerLineAmount(inflow)},
                {"outflow", ledgerLineAmount(outflow)},
                {"net", ledgerLineAmount(inflow - outflow)}}},
              {"rows", std::move(list)}}}};
}

// ---- EC sales list and Intrastat

bool isIssuedInvoice(const Json &invoice)
{
    static const QStringList issued{QStringLiteral("final"), QStringLiteral("sent"), QStringLiteral("paid"),
                                    QStringLiteral("overdue"), QStringLiteral("canceled")};
    return issued.contains(textOf(invoice, "status")) && !textOf(invoice, "number").isEmpty();
}

bool inRange(const ReportRange &range, const QDate &day)
{
    return day.isValid() && (!range.from || day >= *range.from) && (!range.to || day <= *range.to);
}

QDate issueDayOf(const Json &document)
{
    return QDate::fromString(textOf(document, "issued_date").left(10), Qt::ISODate);
}

/// One sale to another member state in the range: +1 for an invoice, -1 for its storno.
struct IntraCommunitySale {
    const Json *invoice;
    const Json *customer;
    QString country;
    int sign;
};

/// The range's issued invoices without VAT and their final stornos to business customers with a
/// VAT id in another member state, each with the invoice it concerns.
QList<IntraCommunitySale> intraCommunitySales(const QHash<QString, Json> &invoices, const QHash<QString, Json> &customers,
                                             const QList<Json> &stornos, const ReportRange &range)
{
    QList<IntraCommunitySale> sales;
    const auto add = [&](const Json &invoice, int sign) {
        const auto customer = customers.find(textOf(invoice, "customer_id"));
        // A sale that bears VAT is no tax-free delivery to another member state.
        if (customer == customers.end() || accounting_postings::centsOf(invoice.value("total_tax", Json())) != 0)
            return;
        const QString country = accounting_postings::intraCommunityCountryOf(*customer, invoice);
        if (!country.isEmpty())
            sales.append({&invoice, &*customer, country, sign});
    };
    for (const Json &invoice : invoices) {
        if (isIssuedInvoice(invoice) && inRange(range, issueDayOf(invoice)))
            add(invoice, 1);
    }
    for (const Json &storno : stornos) {
        const auto invoice = invoices.find(textOf(storno, "related_document_id"));
        if (invoice != invoices.end() && isIssuedInvoice(*invoice) && inRange(range, issueDayOf(storno)))
            add(*invoice, -1);
    }
    return sales;
}

struct SalesBasis {
    QHash<QString, Json> invoices, customers;
    QList<Json> stornos;
};

SalesBasis salesBasis(Store &store, const QString &companyId)
{
    SalesBasis basis;
    // What picks and sums the sales; intrastat reads the lines of the few it picks.
    for (Json &invoice : DocumentStore(store.db(), QStringLiteral("invoices"))
                             .listFields(companyId, {"id", "status", "number", "issued_date", "customer_id", "total_tax",
                                                     "total_net", "buyer_country"}))
        basis.invoices.insert(textOf(invoice, "id"), std::move(invoice));
    for (Json &customer : DocumentStore(store.db(), QStringLiteral("customers")).list(companyId))
        basis.customers.insert(textOf(customer, "id"), std::move(customer));
    for (Json &document : DocumentStore(store.db(), QStringLiteral("documents")).list(companyId)) {
        if (textOf(document, "doc_type") == QLatin1String("storno") && textOf(document, "status") == QLatin1String("final"))
            basis.stornos.append(std::move(document));
    }
    return basis;
}

Json ecSalesList(const ApiCall &call)
{
    const QString companyId = reportCompany(call);
    const ReportRange range = reportRange(call);
    const SalesBasis basis = salesBasis(call.store, companyId);
    struct CustomerSum {
        QString country, vatId, name;
        qint64 count = 0;
        qint64 net = 0;
    };
    std::map<std::pair<QString, QString>, CustomerSum> sums; // by country and VAT id
    for (const IntraCommunitySale &sale : intraCommunitySales(basis.invoices, basis.customers, basis.stornos, range)) {
        const QString vatId = textOf(*sale.customer, "vat_id").trimmed();
        CustomerSum &sum = sums[{sale.country, vatId + QLatin1Char('\n') + textOf(*sale.customer, "id")}];
        sum.country = sale.country;
        sum.vatId = vatId;
        sum.name = accounting_store::customerName(*sale.customer);
        sum.count += sale.sign;
        sum.net += sale.sign * accounting_postings::centsOf(sale.invoice->value("total_net", Json()));
    }
    Json rows = Json::array();
    for (const auto &[key, sum] : sums) {
        if (sum.count == 0 && sum.net == 0)
            continue; // cancelled within the range
        rows.push_back({{"country", str(sum.country)},
                        {"vat_id", str(sum.vatId)},
                        {"customer_name", str(sum.name)},
                        {"invoice_count", sum.count},
                        {"total_net", ledgerLineAmount(sum.net)}});
    }
    return {{"ec_sales_list",
             {{"from", range.fromJson()}, {"to", range.toJson()}, {"rows", std::move(rows)}}}};
}

Json intrastat(const ApiCall &call)
{
    const QString companyId = reportCompany(call);
    const ReportRange range = reportRange(call);
    const SalesBasis basis = salesBasis(call.store, companyId);
    struct CountrySum {
        qint64 net = 0;
        ExactAmount quantity;
    };
    std::map<QString, CountrySum> sums;
    const DocumentStore invoices(call.store.db(), QStringLiteral("invoices"));
    for (const IntraCommunitySale &sale : intraCommunitySales(basis.invoices, basis.customers, basis.stornos, range)) {
        CountrySum &sum = sums[sale.country];
        const Json invoice = invoices.get(companyId, textOf(*sale.invoice, "id")).value_or(Json::object());
        for (const Json &item : invoice.value("items", Json::array())) {
            // Goods only: lines billed by the hour are services.
            if (!item.is_object() || textOf(item, "unit").trimmed() == QLatin1String("h"))
                continue;
            const Json quantity = item.value("quantity", Json(0));
            const ExactAmount amount = quantity.is_number() ? ExactAmount::fromDouble(quantity.get<double>()) : ExactAmount();
            sum.quantity = sale.sign > 0 ? sum.quantity + amount : sum.quantity - amount;
            sum.net += sale.sign * accounting_postings::centsOf(item.value("line_net", Json()));
        }
    }
    Json rows = Json::array();
    for (const auto &[country, sum] : sums) {
        const Json quantity = sum.quantity.toJson();
        if (sum.net == 0 && quantity == Json(0.0))
            continue;
        rows.push_back({{"country", str(country)}, {"total_net", ledgerLineAmount(sum.net)}, {"total_quantity", quantity}});
    }
    return {{"intrastat", {{"from", range.fromJson()}, {"to", range.toJson()}, {"rows", std::move(rows)}}}};
}

// ---- schema and demo data

void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
    // The reports' scans read these alone, without visiting the tables.
    db.exec("CREATE INDEX IF NOT EXISTS ledger_lines_report_scan ON ledger_lines (company_id, entry_date, "
            "account_no, debit_cents, credit_cents)");
    db.exec("CREATE INDEX IF NOT EXISTS ledger_opening_lines_report_scan ON ledger_opening_balance_lines "
            "(company_id, as_of, account_no, debit_cents, credit_cents)");
    // Replaced by the ledger's own index by source, which also holds the entry's id.
    db.exec("DROP INDEX IF EXISTS ledger_entries_by_source");
    // What one document still owes or was paid, read once per settlement.
    db.exec("CREATE INDEX IF NOT EXISTS ledger_lines_by_document ON ledger_lines (company_id, account_no, document_id)");
}

/// The day a seeded paid invoice was paid.
QDate seededPaymentDay(const Json &invoice)
{
    const QDate paid = QDate::fromString(textOf(invoice, "paid_at").left(10), Qt::ISODate);
    return paid.isValid() ? paid : QDate::currentDate();
}

void postSeededDocuments(Store &store, const QString &companyId)
{
    using namespace accounting_postings;
    for (const Json &invoice : DocumentStore(store.db(), QStringLiteral("invoices")).list(companyId)) {
        if (!isIssuedInvoice(invoice))
            continue;
        postInvoice(store, companyId, invoice);
        if (textOf(invoice, "status") == QLatin1String("paid"))
            postInvoicePayment(store, companyId, invoice, seededPaymentDay(invoice));
    }
    for (const Json &document : DocumentStore(store.db(), QStringLiteral("documents")).list(companyId)) {
        if (textOf(document, "status") != QLatin1String("final"))
            continue;
        if (textOf(document, "doc_type") == QLatin1String("storno"))
            postStorno(store, companyId, document);
        else if (textOf(document, "doc_type") == QLatin1String("credit_note"))
            postCreditNote(store, companyId, document);
    }
    for (const Json &document : DocumentStore(store.db(), QStringLiteral("purchase-documents")).list(companyId)) {
        if (textOf(document, "status") != QLatin1String("draft"))
            postPurchaseDocument(store, companyId, document);
    }
    for (const Json &transaction : DocumentStore(store.db(), QStringLiteral("bank-transactions")).list(companyId))
        postBankTransaction(store, companyId, transaction);
    // Oldest first, as they were paid: each settles what the ones before it left open.
    QList<Json> payments = DocumentStore(store.db(), QStringLiteral("payments")).list(companyId);
    std::stable_sort(payments.begin(), payments.end(),
                     [](const Json &a, const Json &b) { return textOf(a, "paid_at") < textOf(b, "paid_at"); });
    for (const Json &payment : payments)
        repostPayment(store, companyId, textOf(payment, "id"));
    for (const Json &transfer : DocumentStore(store.db(), QStringLiteral("transfers")).list(companyId))
        postTransfer(store, companyId, transfer);
}

void seed(Store &store, const DemoCompany &demo)
{
    for (const QString &companyId : {demo.companyId, demo.secondCompanyId}) {
        postSeededDocuments(store, companyId);
        // The seeded returns, the submitted one too, give what the seeded books say.
        accounting_store::refreshReturns(store, companyId, true);
    }
}

const bool registered = registerDevModule({
    // Named to seed after every module that seeds documents, whose postings it books.
    "accounting_zz_financial_reports",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/reporting/trial-balance", &trialBalance},
        {"GET", "accounting/reporting/general-ledger", nullptr, &generalLedger},
        {"GET", "accounting/reporting/profit-loss", &profitLoss},
        {"GET", "accounting/reporting/balance-sheet", &balanceSheet},
        {"GET", "accounting/reporting/cash-flow", &cashFlow},
        {"GET", "accounting/reporting/ec-sales-list", &ecSalesList},
        {"GET", "accounting/reporting/intrastat", &intrastat},
    },
});

} // namespace

} // namespace devserver::accounting_financial_reports
