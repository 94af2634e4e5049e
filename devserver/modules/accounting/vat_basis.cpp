#include "devserver/modules/accounting/vat_basis.h"

#include "devserver/api_kit.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/exact_amount.h"
#include "devserver/store.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <map>

namespace devserver::accounting_store {

namespace {

// The company's own country: sales to other member states may go through the OSS.
const QString kHomeCountry = QStringLiteral("DE");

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
    const Json customer = customers.value(textOf(invoice, "customer_id"));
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

} // namespace

bool isEuCountry(const QString &code)
{
    return euCountries().contains(code);
}

QString homeCountry()
{
    return kHomeCountry;
}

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
    if (textOf(document, "doc_type") != QLatin1String("credit_note") || textOf(document, "status") != QLatin1String("final"))
        return false;
    const QDate date = QDate::fromString(textOf(document, "issued_date").left(10), Qt::ISODate);
    return date.isValid() && date >= start && date <= end;
}

void addSums(RateTable &into, const RateTable &table)
{
    for (const auto &[rate, sums] : table) {
        RateSums &all = into[rate];
        all.net = all.net + sums.net;
        all.tax = all.tax + sums.tax;
        all.gross = all.gross + sums.gross;
    }
}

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

/// The input VAT of the company's final purchase documents issued in [start, end]: supplier
/// invoices and expenses less supplier credit notes, as they post.
ExactAmount inputTax(Store &store, const QString &companyId, const QDate &start, const QDate &end)
{
    ExactAmount input;
    for (const Json &document : DocumentStore(store.db(), QStringLiteral("purchase-documents")).list(companyId)) {
        const QString type = textOf(document, "doc_type");
        const bool credit = type == QLatin1String("supplier_credit_note");
        if ((!credit && type != QLatin1String("supplier_invoice") && type != QLatin1String("expense")) ||
            textOf(document, "status") == QLatin1String("draft"))
            continue;
        QDate date = QDate::fromString(textOf(document, "issued_date").left(10), Qt::ISODate);
        if (!date.isValid())
            date = QDate::fromString(textOf(document, "issue_date").left(10), Qt::ISODate);
        if (!date.isValid() || date < start || date > end)
            continue;
        const ExactAmount tax = vatAmountOf(document, "total_tax");
        input = credit ? input - tax : input + tax;
    }
    return input;
}

} // namespace

Json vatFigures(Store &store, const QString &companyId, const QDate &start, const QDate &end, const QString &currency,
                bool withOss, VatScope scope)
{
    QHash<QString, Json> customers;
    for (Json &customer : DocumentStore(store.db(), QStringLiteral("customers")).list(companyId))
        customers.insert(textOf(customer, "id"), std::move(customer));
    qint64 count = 0;
    RateTable domestic;
    std::map<QString, RateTable> byCountry;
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
    if (scope == VatScope::ossOnly) {
        // The report's rate table covers the OSS sales of every country together.
        domestic.clear();
        for (const auto &[country, table] : byCountry)
            addSums(domestic, table);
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
    if (scope == VatScope::allSales) {
        const ExactAmount input = inputTax(store, companyId, start, end);
        totals["input_tax"] = input.toJson();
        totals["net_tax"] = (header.tax - input).toJson();
    }
    if (withOss || scope == VatScope::ossOnly) {
        Json countries = Json::object();
        for (const auto &[country, table] : byCountry)
            countries[str(country)] = rateTableJson(table);
        totals["oss_breakdown"] = std::move(countries);
    }
    return totals;
}

} // namespace devserver::accounting_store
