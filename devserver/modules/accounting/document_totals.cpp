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

QString customerName(const Json &customer)
{
    const QString company = textOf(customer, "company_name").trimmed();
    if (!company.isEmpty())
        return company;
    const QString person =
        (textOf(customer, "first_name").trimmed() + QLatin1Char(' ') + textOf(customer, "last_name").trimmed()).trimmed();
    return person.isEmpty() ? QStringLiteral("(Private)") : person;
}

void computeTotals(Json &document)
{
    Json items = document.value("items", Json::array());
    if (!items.is_array())
        badRequest("items", "must be a list");
    std::map<std::string, std::pair<ExactAmount, ExactAmount>> byRate;
    const ExactAmount one(1);
    int position = 0;
    for (Json &item : items) {
        if (!item.is_object())
            badRequest("items", "must hold objects");
        const ExactAmount lineNet = ExactAmount::fromJson(item.value("quantity", Json(1)), "quantity") *
                                    ExactAmount::fromJson(item.value("unit_price_net", Json(0)), "unit_price_net") *
                                    (one - ExactAmount::fromJson(item.value("discount_percent", Json(0)), "discount_percent").percent());
        const ExactAmount rate = ExactAmount::fromJson(item.value("vat_rate", Json(19)), "vat_rate");
        const ExactAmount lineTax = rate.percent() * lineNet;
        item["position"] = ++position;
        item["line_net"] = lineNet.cents().toJson();
        item["line_tax"] = lineTax.cents().toJson();
        item["line_gross"] = (lineNet + lineTax).cents().toJson();
        if (!item.contains("id") || !item["id"].is_string() || item["id"].get<std::string>().empty())
            item["id"] = str(newId());
        auto &[rateNet, rateTax] = byRate[rate.text()];
        rateNet = rateNet + lineNet;
        rateTax = rateTax + lineTax;
    }
    // Each rate's net and tax are rounded once; the document's totals are their sums, so the
    // stored totals, the breakdown and the posting agree to the cent.
    Json breakdown = Json::object();
    ExactAmount totalNet, totalTax;
    for (const auto &[rate, sums] : byRate) {
        const ExactAmount rateNet = sums.first.cents(), rateTax = sums.second.cents();
        totalNet = totalNet + rateNet;
        totalTax = totalTax + rateTax;
        breakdown[rate] = {{"net", rateNet.toJson()}, {"tax", rateTax.toJson()}, {"gross", (rateNet + rateTax).toJson()}};
    }
    document["items"] = std::move(items);
    document["total_net"] = totalNet.toJson();
    document["total_tax"] = totalTax.toJson();
    document["total_gross"] = (totalNet + totalTax).toJson();
    document["tax_breakdown"] = std::move(breakdown);
}

} // namespace devserver::accounting_store
