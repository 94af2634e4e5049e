// How long the development backend takes to generate a VAT return, OSS part included, over
// 5,000 invoices of the period. Run it by hand; it prints the figures.
#include "tests/devserver/devserver_process.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Measures the round trip of the request that generates a VAT return, against a fresh server on a
// temporary directory. The invoices are written straight into the store with one SQL statement,
// then a tax period that covers them is created and the same request is sent seven times. The exit
// code is 0 for a median of at most 200 ms, 2 for a slower one and 1 if the setup or a request
// fails.
QString benchText(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    DevServerProcess server(data.path());
    if (!server.start()) {
        std::fprintf(stderr, "the server did not start\n%s\n", server.output().constData());
        return 1;
    }
    const QString owner = server.login(QStringLiteral("inhaber@demo.palvero.example"), QStringLiteral("demo-werkstatt"));
    const QString company =
        benchText(server.call("GET", QStringLiteral("company/list"), QByteArray(), owner).body["companies"][0], "company_id");
    QString abroad;
    const Json customers =
        server.call("GET", QStringLiteral("accounting/customers/list?company_id=%1&include_inactive=true").arg(company),
                    QByteArray(), owner)
            .body["customers"];
    // If several customers are in Austria, the last one is used. If there is none, the id stays
    // empty and every invoice is stored without a customer.
    for (const Json &customer : customers)
        if (benchText(customer, "country") == QLatin1String("AT"))
            abroad = benchText(customer, "id");

    // The days are 1 + i % 28, padded to two digits, so i = 5 gives 2031-05-06 and every invoice
    // falls into the period created below. The space in "i % 28" has to stay, because arg() would
    // take "%28" for a place marker.
    constexpr int kInvoices = 5000;
    // Every tenth invoice goes to the private customer in Austria, so the OSS part has work too.
    const QString sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO accounting_json_documents(collection, company_id, id, body) "
        "SELECT 'invoices', '%2', 'bench-' || i, json_object('id', 'bench-' || i, 'company_id', '%2', "
        "'status', 'final', 'currency', 'EUR', 'issued_date', '2031-05-' || substr('0' || (1 + i % 28), -2), "
        "'customer_id', CASE WHEN i % 10 = 0 THEN '%3' ELSE '' END, 'total_net', 100.5, 'total_tax', 19.1, "
        "'total_gross', 119.6, 'items', json_array(json_object('name', 'Wartung', 'quantity', 1, "
        "'unit_price_net', 100.5, 'vat_rate', 19)), 'tax_breakdown', json_object('19', "
        "json_object('net', 100.5, 'tax', 19.1, 'gross', 119.6))) FROM n;")
                            .arg(kInvoices)
                            .arg(company, abroad);
    if (!server.writeStore(sql.toUtf8())) {
        std::fprintf(stderr, "the invoices could not be stored\n");
        return 1;
    }
    const Json period = {{"company_id", company.toStdString()},
                         {"tax_period", {{"period_type", "monthly"}, {"period_year", 2031}, {"period_no", 5},
                                         {"date_from", "2031-05-01"}, {"date_to", "2031-05-31"}, {"status", "open"}}}};
    const DevReply created = server.call("POST", QStringLiteral("accounting/tax-periods/create"), period, owner);
    const Json generate = {{"company_id", company.toStdString()},
                           {"tax_period_id", created.body["tax_period"]["id"]},
                           {"currency", "EUR"},
                           {"include_oss", true}};
    std::vector<double> times;
    Json totals;
    // Every run generates the return of the same period again. Seven is odd, so the sorted value
    // at index 3 is the exact median.
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        const DevReply reply = server.call("POST", QStringLiteral("accounting/vat-returns/generate"), generate, owner);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (reply.status != 200) {
            std::fprintf(stderr, "generate answered %d\n", reply.status);
            return 1;
        }
        totals = reply.body["vat_return"]["totals"];
    }
    std::sort(times.begin(), times.end());
    // The count comes from the server's last answer and not from kInvoices, so the output shows
    // how many documents the return really covered.
    std::printf("generate over %lld invoices: min %.1f ms, median %.1f ms, max %.1f ms (limit 200 ms)\n",
                totals["document_count"].get<long long>(), times.front(), times[times.size() / 2], times.back());
    return times[times.size() / 2] <= 200 ? 0 : 2;
}
