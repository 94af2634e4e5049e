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

Json vatFigures(Store &store, const QString &companyId, const QDate &start, const QDate &end, const QString &currency,
                bool withOss, VatScope scope)
{
    QHash<QString, Json> customers;
    if (withOss || scope == VatScope::ossOnly) {
        for (Json &customer : DocumentStore(store.db(), QStringLiteral("customers")).list(companyId))
            customers.insert(textOf(customer, "id"), std::move(customer));
    }
    ExactAmount net, tax, gross;
    qint64 count = 0;
    RateTable domestic;
    std::map<QString, RateTable> byCountry;
    for (const Json &invoice : DocumentStore(store.db(), QStringLiteral("invoices")).list(companyId)) {
        if (!countsForVat(invoice, start, end))
            continue;
        const QString country = customers.isEmpty() ? QString() : ossCountryOf(invoice, customers);
        if (scope == VatScope::ossOnly && country.isEmpty())
            continue;
        ++count;
        net = net + vatAmountOf(invoice, "total_net");
        tax = tax + vatAmountOf(invoice, "total_tax");
        gross = gross + vatAmountOf(invoice, "total_gross");
        if (!country.isEmpty() && (withOss || scope == VatScope::ossOnly))
            addBreakdown(byCountry[country], invoice);
        else
            addBreakdown(domestic, invoice);
    }
    if (scope == VatScope::ossOnly) {
        // The report's rate table covers the OSS sales of every country together.
        domestic.clear();
        for (const auto &[country, table] : byCountry) {
            for (const auto &[rate, sums] : table) {
                RateSums &all = domestic[rate];
                all.net = all.net + sums.net;
                all.tax = all.tax + sums.tax;
                all.gross = all.gross + sums.gross;
            }
        }
    }
    Json totals = {{"total_net", net.toJson()},
                   {"total_tax", tax.toJson()},
                   {"total_gross", gross.toJson()},
                   {"document_count", count},
                   {"currency", str(currency)},
                   {"breakdown", rateTableJson(domestic)}};
    if (withOss || scope == VatScope::ossOnly) {
        Json countries = Json::object();
        for (const auto &[country, table] : byCountry)
            countries[str(country)] = rateTableJson(table);
        totals["oss_breakdown"] = std::move(countries);
    }
    return totals;
}

} // namespace devserver::accounting_store
