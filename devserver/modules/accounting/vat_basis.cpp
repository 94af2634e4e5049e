/*
 * Computes the figures of VAT returns and OSS reports from two sources. The OSS part is added up
 * per destination country from the tax breakdowns of invoices and credit notes, while the domestic
 * part comes from ledger postings on a fixed set of revenue and tax accounts. Both end up in
 * tables of net, tax and gross by rate key, and the header totals are summed from such a table.
 * Stored returns are brought up to date by running the same calculation again over the dates of
 * their tax period.
 */
#include "devserver/modules/accounting/vat_basis.h"

#include "devserver/api_kit.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/exact_amount.h"
#include "devserver/modules/accounting/ledger_line_checks.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <map>

namespace devserver::accounting_store {

namespace {

// The company's own country: sales to other member states may go through the OSS.
const QString kHomeCountry = QStringLiteral("DE");

// Built once, on the first call. The codes are upper case, and Greece is GR, so the EL prefix of
// Greek VAT ids does not match. The home country is in the set, and ossCountryOfSale has to
// exclude it itself.
const QSet<QString> &euCountries()
{
    static const QSet<QString> countries{
        QStringLiteral("AT"), QStringLiteral("BE"), QStringLiteral("BG"), QStringLiteral("CY"), QStringLiteral("CZ"),
        QStringLiteral("DE"), QStringLiteral("DK"), QStringLiteral("EE"), QStringLiteral("ES"), QStringLiteral("FI"),
        QStringLiteral("FR"), QStringLiteral("GR"), QStringLiteral("HR"), QStringLiteral("HU"), QStringLiteral("IE"),
        QStringLiteral("IT"), QStringLiteral("LT"), QStringLiteral("LU"), QStringLiteral("LV"), QStringLiteral("MT"),
        QStringLiteral("NL"), QStringLiteral("PL"), QStringLiteral("PT"), QStringLiteral("RO"), QStringLiteral("SE"),
        QStringLiteral("SI"), QStringLiteral("SK")};
    return countries;
}

// A missing or non-numeric amount counts as zero, so an incomplete breakdown row still adds what
// it has.
ExactAmount vatAmountOf(const Json &document, const char *key)
{
    const auto it = document.find(key);
    return it == document.end() || !it->is_number() ? ExactAmount() : ExactAmount::fromDouble(it->get<double>());
}

struct RateSums {
    ExactAmount net, tax, gross;
};
using RateTable = std::map<std::string, RateSums>;

Json rateTableJson(const RateTable &table)
{
    Json out = Json::object();
    for (const auto &[rate, sums] : table)
        out[rate] = {{"net", sums.net.toJson()}, {"tax", sums.tax.toJson()}, {"gross", sums.gross.toJson()}};
    return out;
}

// A breakdown that is no object, such as null, adds nothing, and rows that are no objects are
// skipped. Repeated calls accumulate: 100 net and then 50 net under one key make 150.
void addBreakdown(RateTable &table, const Json &invoice)
{
    const Json breakdown = invoice.value("tax_breakdown", Json::object());
    if (!breakdown.is_object())
        return;
    for (auto it = breakdown.begin(); it != breakdown.end(); ++it) {
        if (!it->is_object())
            continue;
        RateSums &sums = table[it.key()];
        sums.net = sums.net + vatAmountOf(*it, "net");
        sums.tax = sums.tax + vatAmountOf(*it, "tax");
        sums.gross = sums.gross + vatAmountOf(*it, "gross");
    }
}

/// The destination country of an OSS sale, or empty when the sale is none.
QString ossCountryOf(const Json &invoice, const QHash<QString, Json> &customers)
{
    // A customer id that is not in the map gives a default Json instead of failing, so the
    // decision then rests on the invoice's own buyer_country.
    return ossCountryOfSale(customers.value(textOf(invoice, "customer_id")), invoice);
}

} // namespace

// A company, or a customer with any vat_id, is never an OSS sale. For the others the country on
// the invoice wins over the one on the customer, and it is trimmed and put in upper case first, so
// "at " counts as AT.
QString ossCountryOfSale(const Json &customer, const Json &invoice)
{
    const bool business = textOf(customer, "customer_type") == QLatin1String("company") ||
                          !textOf(customer, "vat_id").trimmed().isEmpty();
    if (business)
        return {};
    QString country = textOf(invoice, "buyer_country").trimmed().toUpper();
    if (country.isEmpty())
        country = textOf(customer, "country").trimmed().toUpper();
    if (country == kHomeCountry || !euCountries().contains(country))
        return {};
    return country;
}

// These numbers also stand in the query of domesticFigures and in domesticKeyOf. A new output tax
// account has to be added in all three places, or its postings are not selected or land under an
// empty key.
bool isOutputTaxAccount(const QString &accountNo)
{
    return accountNo == QLatin1String("1776") || accountNo == QLatin1String("1771") || accountNo == QLatin1String("1779");
}

// Decides which selected postings go to the input tax sum. A new account also has to enter the
// query of domesticFigures, which otherwise never reads its lines.
bool isInputTaxAccount(const QString &accountNo)
{
    return accountNo == QLatin1String("1576") || accountNo == QLatin1String("1571") || accountNo == QLatin1String("1570");
}

// Compares the code as given, so callers pass it trimmed and in upper case.
bool isEuCountry(const QString &code)
{
    return euCountries().contains(code);
}

QString homeCountry()
{
    return kHomeCountry;
}

// Drafts and other statuses not named here stay out, and so does an invoice flagged has_storno.
// Both end dates belong to the period, and an invoice without a readable issue date does not
// count.
bool countsForVat(const Json &invoice, const QDate &start, const QDate &end)
{
    const QString status = textOf(invoice, "status");
    const bool issued = status == QLatin1String("final") || status == QLatin1String("sent") ||
                        status == QLatin1String("paid") || status == QLatin1String("overdue");
    if (!issued || invoice.value("has_storno", false))
        return false;
    const QDate date = QDate::fromString(textOf(invoice, "issued_date").left(10), Qt::ISODate);
    return date.isValid() && date >= start && date <= end;
}

namespace {

/// A final sales credit note issued in [start, end].
bool countsAsCredit(const Json &document, const QDate &start, const QDate &end)
{
    // Just "final" is accepted here, while countsForVat also takes sent, paid and overdue
    // invoices.
    if (textOf(document, "doc_type") != QLatin1String("credit_note") || textOf(document, "status") != QLatin1String("final"))
        return false;
    const QDate date = QDate::fromString(textOf(document, "issued_date").left(10), Qt::ISODate);
    return date.isValid() && date >= start && date <= end;
}

// Rows with the same key merge: 240 net for AT and 415.5 net for FR at the same rate become one
// row of 655.5.
void addSums(RateTable &into, const RateTable &table)
{
    for (const auto &[rate, sums] : table) {
        RateSums &all = into[rate];
        all.net = all.net + sums.net;
        all.tax = all.tax + sums.tax;
        all.gross = all.gross + sums.gross;
    }
}

// Reads the document through addBreakdown into a table of its own, so the same rules apply for odd
// input. A credit note without a matching sale in the period leaves a negative row.
void subtractBreakdown(RateTable &table, const Json &document)
{
    RateTable own;
    addBreakdown(own, document);
    for (const auto &[rate, sums] : own) {
        RateSums &all = table[rate];
        all.net = all.net - sums.net;
        all.tax = all.tax - sums.tax;
        all.gross = all.gross - sums.gross;
    }
}

/// The breakdown key of a line on a revenue or output tax account, or empty for other accounts.
QString domesticKeyOf(const QString &accountNo, const std::optional<double> &rate, bool &isTax)
{
    // Tells the caller whether the line belongs in the tax or the net column of the returned key.
    isTax = isOutputTaxAccount(accountNo);
    // For accounts that are not tied to one rate the key is the rate on the line itself, or the
    // fallback when the line has none.
    const auto rateKey = [&rate](const char *fallback) {
        return rate ? QString::fromStdString(ExactAmount::fromDouble(*rate).text()) : QString::fromLatin1(fallback);
    };
    // A revenue account and its tax account share a key, which is how net and tax of one rate meet
    // in the same row.
    if (accountNo == QLatin1String("8400") || accountNo == QLatin1String("1776"))
        return QStringLiteral("19");
    if (accountNo == QLatin1String("8300") || accountNo == QLatin1String("1771"))
        return QStringLiteral("7");
    if (accountNo == QLatin1String("8310") || accountNo == QLatin1String("1779"))
        return rateKey("other");
    if (accountNo == QLatin1String("8200"))
        return QString::fromLatin1(kTaxFreeKey);
    if (accountNo == QLatin1String("8125"))
        return QString::fromLatin1(kIntraCommunityKey);
    return {};
}

struct DomesticFigures {
    std::map<std::string, std::pair<qint64, qint64>> byKey; // net, tax in cents
    qint64 input = 0;
    qint64 documents = 0;
};

/// The period's postings on the domestic revenue and tax accounts, in cents.
DomesticFigures domesticFigures(Store &store, const QString &companyId, const QDate &start, const QDate &end)
{
    DomesticFigures figures;
    // Grouping by document as well as by account and rate is what makes counting documents
    // possible; a line without a document is counted by its entry. The date bounds are inclusive.
    Statement rows = store.db().prepare(
        "SELECT l.account_no, l.vat_rate, COALESCE(l.document_id, l.entry_id), SUM(l.debit_cents - l.credit_cents) "
        "FROM ledger_lines l WHERE l.company_id = ?1 AND l.entry_date >= ?2 AND l.entry_date <= ?3 AND "
        "l.account_no IN ('8400', '8300', '8310', '8200', '8125', '1776', '1771', '1779', '1576', '1571', '1570') "
        "GROUP BY l.account_no, l.vat_rate, COALESCE(l.document_id, l.entry_id)");
    rows.bind(1, companyId).bind(2, start.toString(Qt::ISODate)).bind(3, end.toString(Qt::ISODate));
    QSet<QString> documents;
    while (rows.step()) {
        const QString accountNo = rows.text(0);
        const qint64 balance = rows.integer(3);
        if (isInputTaxAccount(accountNo)) {
            // Input tax is posted as a debit, so its balance is added as it is. The jump past the
            // rest also keeps these rows out of the document count.
            figures.input += balance;
            continue;
        }
        bool isTax = false;
        const QString key = domesticKeyOf(accountNo, rows.optionalReal(1), isTax);
        // Sales are posted as credits, so their balance is negative and is subtracted to turn
        // positive. A sale of 100.00 with 19.00 tax has balances of -10000 on 8400 and -1900 on
        // 1776, giving 10000 net and 1900 tax under "19".
        std::pair<qint64, qint64> &sums = figures.byKey[key.toStdString()];
        (isTax ? sums.second : sums.first) -= balance;
        // A posting fully reversed under the same document cancels out and does not count. The set
        // makes a document count once although it has revenue and tax rows.
        if (balance != 0)
            documents.insert(rows.text(2));
    }
    figures.documents = documents.size();
    return figures;
}

} // namespace

// Replaces the totals of stored returns after the books have changed; status and submission data
// stay. Submitted returns are left alone unless withSubmitted is set, and a return whose period is
// gone is skipped. The totals are computed in EUR without the OSS breakdown.
void refreshReturns(Store &store, const QString &companyId, bool withSubmitted)
{
    DocumentStore returns(store.db(), QStringLiteral("vat-returns"));
    DocumentStore periods(store.db(), QStringLiteral("tax-periods"));
    for (const Json &vatReturn : returns.list(companyId)) {
        const std::optional<Json> period = periods.get(companyId, textOf(vatReturn, "tax_period_id"));
        if (!period || (!withSubmitted && textOf(vatReturn, "status") == QLatin1String("submitted")))
            continue;
        const auto day = [&](const char *key) { return QDate::fromString(textOf(*period, key).left(10), Qt::ISODate); };
        returns.update(companyId, textOf(vatReturn, "id"),
                       {{"totals", vatFigures(store, companyId, day("date_from"), day("date_to"), QStringLiteral("EUR"), false)}});
    }
}

namespace {
} // namespace

// Walks the documents first to fill the country tables, then reads the ledger, and the scope
// decides which of the two makes up the breakdown and the header.
Json vatFigures(Store &store, const QString &companyId, const QDate &start, const QDate &end, const QString &currency,
                bool withOss, VatScope scope)
{
    QHash<QString, Json> customers;
    for (Json &customer : DocumentStore(store.db(), QStringLiteral("customers")).list(companyId))
        customers.insert(textOf(customer, "id"), std::move(customer));
    qint64 count = 0;
    RateTable domestic;
    std::map<QString, RateTable> byCountry;
    // Sends one document to the table of its destination country or to the domestic one. A credit
    // note takes the same route as an invoice and is subtracted there.
    const auto take = [&](const Json &document, bool credit) {
        const QString country = ossCountryOf(document, customers);
        if (scope == VatScope::ossOnly && country.isEmpty())
            return;
        RateTable *table = &domestic;
        if (!country.isEmpty()) {
            // OSS sales are declared through the OSS, not in the domestic return.
            if (!withOss && scope != VatScope::ossOnly)
                return;
            table = &byCountry[country];
        }
        if (table == &domestic || scope == VatScope::ossOnly)
            ++count;
        if (credit)
            subtractBreakdown(*table, document);
        else
            addBreakdown(*table, document);
    };
    for (const Json &invoice : DocumentStore(store.db(), QStringLiteral("invoices")).list(companyId)) {
        if (countsForVat(invoice, start, end))
            take(invoice, false);
    }
    for (const Json &document : DocumentStore(store.db(), QStringLiteral("documents")).list(companyId)) {
        if (countsAsCredit(document, start, end))
            take(document, true);
    }
    const DomesticFigures books = domesticFigures(store, companyId, start, end);
    if (scope == VatScope::ossOnly) {
        // The report's rate table covers the OSS sales of every country together.
        domestic.clear();
        for (const auto &[country, table] : byCountry)
            addSums(domestic, table);
    } else {
        // The domestic rows and the count gathered from documents are dropped in favour of the
        // ledger's, so a return agrees with the books. What remains of the walk is the country
        // tables.
        domestic.clear();
        count = books.documents;
        for (const auto &[key, sums] : books.byKey) {
            // Rates whose net and tax cancel out to zero get no row.
            if (sums.first == 0 && sums.second == 0)
                continue;
            // Gross is added in whole cents before the conversion, so 10000 and 1900 give exactly
            // 11900 and no rounding can separate it from net plus tax.
            domestic[key] = {ExactAmount::fromJson(accounting_ledger::ledgerLineAmount(sums.first), "net"),
                             ExactAmount::fromJson(accounting_ledger::ledgerLineAmount(sums.second), "tax"),
                             ExactAmount::fromJson(accounting_ledger::ledgerLineAmount(sums.first + sums.second), "gross")};
        }
    }
    // The header is the sum of the rate lines it stands above.
    RateSums header;
    for (const auto &[rate, sums] : domestic) {
        header.net = header.net + sums.net;
        header.tax = header.tax + sums.tax;
        header.gross = header.gross + sums.gross;
    }
    Json totals = {{"total_net", header.net.toJson()},
                   {"total_tax", header.tax.toJson()},
                   {"total_gross", header.gross.toJson()},
                   {"document_count", count},
                   {"currency", str(currency)},
                   {"breakdown", rateTableJson(domestic)}};
    // Net tax is output tax minus input tax: 19.00 less 7.00 leaves 12.00, and a negative value
    // means that input tax was higher.
    if (scope == VatScope::allSales) {
        const ExactAmount input = ExactAmount::fromJson(accounting_ledger::ledgerLineAmount(books.input), "input_tax");
        totals["input_tax"] = input.toJson();
        totals["net_tax"] = (header.tax - input).toJson();
    }
    // When asked for, the key is present even without OSS sales, as an empty object.
    if (withOss || scope == VatScope::ossOnly) {
        Json countries = Json::object();
        for (const auto &[country, table] : byCountry)
            countries[str(country)] = rateTableJson(table);
        totals["oss_breakdown"] = std::move(countries);
    }
    return totals;
}

} // namespace devserver::accounting_store
