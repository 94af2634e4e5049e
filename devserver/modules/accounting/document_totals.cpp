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
    ExactAmount net, tax;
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
        net = net + lineNet;
        tax = tax + lineTax;
        auto &[rateNet, rateTax] = byRate[rate.text()];
        rateNet = rateNet + lineNet;
        rateTax = rateTax + lineTax;
    }
    Json breakdown = Json::object();
    for (const auto &[rate, sums] : byRate)
        breakdown[rate] = {{"net", sums.first.cents().toJson()},
                           {"tax", sums.second.cents().toJson()},
                           {"gross", (sums.first + sums.second).cents().toJson()}};
    document["items"] = std::move(items);
    document["total_net"] = net.cents().toJson();
    document["total_tax"] = tax.cents().toJson();
    document["total_gross"] = (net + tax).cents().toJson();
    document["tax_breakdown"] = std::move(breakdown);
}

} // namespace devserver::accounting_store
