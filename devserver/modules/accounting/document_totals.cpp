#include "devserver/modules/accounting/document_totals.h"

#include "devserver/api_kit.h"
#include "devserver/modules/accounting/exact_amount.h"
#include "devserver/store.h"

#include <map>

namespace devserver::accounting_store {

QString textOf(const Json &document, const char *key)
{
    const auto it = document.find(key);
    return it != document.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

namespace {

/// The company name, else first and last name, else `nameless`.
QString partyName(const Json &party, const QString &nameless)
{
    const QString company = textOf(party, "company_name").trimmed();
    if (!company.isEmpty())
        return company;
    const QString person =
        (textOf(party, "first_name").trimmed() + QLatin1Char(' ') + textOf(party, "last_name").trimmed()).trimmed();
    return person.isEmpty() ? nameless : person;
}

} // namespace

QString customerName(const Json &customer)
{
    return partyName(customer, QStringLiteral("(Private)"));
}

QString supplierName(const Json &supplier)
{
    return partyName(supplier, QStringLiteral("(Supplier)"));
}

void computeTotals(Json &document)
{
    Json items = document.value("items", Json::array());
    if (!items.is_array())
        badRequest("items", "must be a list");
    struct RateSums {
        ExactAmount rate;
        ExactAmount net;
    };
    std::map<std::string, RateSums> byRate;
    const ExactAmount one(1);
    int position = 0;
    for (Json &item : items) {
        if (!item.is_object())
            badRequest("items", "must hold objects");
        // Each line's net is rounded to the cent: it is printed, and the net under it is the sum.
        const ExactAmount lineNet =
            (ExactAmount::fromJson(item.value("quantity", Json(1)), "quantity") *
             ExactAmount::fromJson(item.value("unit_price_net", Json(0)), "unit_price_net") *
             (one - ExactAmount::fromJson(item.value("discount_percent", Json(0)), "discount_percent").percent()))
                .cents();
        const ExactAmount rate = ExactAmount::fromJson(item.value("vat_rate", Json(19)), "vat_rate");
        const ExactAmount lineTax = (rate.percent() * lineNet).cents();
        item["position"] = ++position;
        item["line_net"] = lineNet.toJson();
        item["line_tax"] = lineTax.toJson();
        item["line_gross"] = (lineNet + lineTax).toJson();
        if (!item.contains("id") || !item["id"].is_string() || item["id"].get<std::string>().empty())
            item["id"] = str(newId());
        RateSums &sums = byRate.try_emplace(rate.text(), RateSums{rate, ExactAmount()}).first->second;
        sums.net = sums.net + lineNet;
    }
    // Each rate's tax is taken once from its net; the document's totals are the sums of the
    // rates, so the stored totals, the breakdown, the PDF and the posting agree to the cent.
    Json breakdown = Json::object();
    ExactAmount totalNet, totalTax;
    for (const auto &[key, sums] : byRate) {
        const ExactAmount rateTax = (sums.rate.percent() * sums.net).cents();
        totalNet = totalNet + sums.net;
        totalTax = totalTax + rateTax;
        breakdown[key] = {{"net", sums.net.toJson()}, {"tax", rateTax.toJson()}, {"gross", (sums.net + rateTax).toJson()}};
    }
    document["items"] = std::move(items);
    document["total_net"] = totalNet.toJson();
    document["total_tax"] = totalTax.toJson();
    document["total_gross"] = (totalNet + totalTax).toJson();
    document["tax_breakdown"] = std::move(breakdown);
}

} // namespace devserver::accounting_store
