// Decoding and filtering a list of 20,000 customers, as the customers page does them:
//   bench_customer_search

#include "l10n/app_localizations_de.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/customers/customer_list_entry.h"
#include "viewmodels/accounting/records/record_list_decoding.h"
#include "viewmodels/accounting/records/record_list_model.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/records/record_search_proxy.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <cstdio>

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Customer;

// Times decoding alone, then a complete page load, then the filter for each query. The exit code
// depends on the filter only.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kCount = 20'000;
    Json list = Json::array();
    // The names repeat every eight records, so each of them occurs 2,500 times, and the appended
    // index keeps the records distinct.
    const char *streets[] = {"Müller", "Schulze", "Weber", "Krüger", "Fischer", "Neumann", "Brandt", "Lindner"};
    for (int i = 0; i < kCount; ++i) {
        const std::string name = std::string(streets[i % 8]) + " " + std::to_string(i);
        Json customer = {{"id", "c-" + std::to_string(i)}, {"customer_no", 10000 + i}, {"customer_type", "company"},
                         {"company_name", name + " GmbH"}, {"email", "kontakt" + std::to_string(i) + "@example.com"},
                         {"phone", "+49 30 " + std::to_string(1000000 + i)}, {"active", true},
                         {"document_template_assignments", Json::array()}};
        list.push_back(std::move(customer));
    }
    // The body is serialised before the timer starts, so building the test data is not measured.
    const QByteArray body = QByteArray::fromStdString(Json{{"customers", list}}.dump());
    const RecordPageParams params = customerPageParams(RecordLanguage());

    QElapsedTimer timer;
    timer.start();
    ApiReply reply;
    reply.statusCode = 200;
    reply.body = QString::fromUtf8(body);
    // This pass runs without network or model, so its time can be set against the full load below.
    const QList<Json> decoded = decodeRecordList(reply, QStringLiteral("customers"), params.checkRecord);
    const qint64 decodeMs = timer.elapsed();

    InvoiceFixture fixture;
    AppLocalizationsDe german;
    // The lambda refers to german, and the model's callback below refers to language, so both must
    // be declared before the model and outlive it.
    const RecordLanguage language([&german]() -> const AppLocalizations & { return german; }, false);
    RecordPageController page(fixture.session(), fixture.engine.context->api(), fixture.engine.context->log(),
                              customerPageParams(language));
    RecordListModel model(page, [&language](const Json &record) {
        return customerListEntry(Customer::fromJson(record).value_or(Customer{}), language);
    });
    // Model and proxy are attached before the load, so work they do while it runs counts towards
    // loadMs.
    RecordSearchProxy proxy(RecordListModel::SearchTextRole);
    proxy.setSourceModel(&model);
    fixture.backend().on("GET", "/api/accounting/customers/list", replyRaw(200, body));
    timer.restart();
    // Runs the event loop until the reload has finished, which lets the loopback request be
    // answered on the way.
    QCoro::waitFor(finished(page.reload()));
    const qint64 loadMs = timer.elapsed();

    // Typing on narrows the previous result, while 100 starts afresh and the final empty query
    // brings back the full list.
    const QStringList keystrokes{"m", "mü", "mül", "müll", "mülle", "müller", "müller 1", "müller 19", "100", "1999",
                                 "kontakt7", "gmbh", ""};
    qint64 worstUs = 0, totalUs = 0;
    for (const QString &query : keystrokes) {
        timer.restart();
        proxy.setQuery(query);
        // Asking for the row count inside the timed span includes work that a proxy may put off
        // until it is queried.
        const int shown = proxy.rowCount();
        const qint64 us = timer.nsecsElapsed() / 1000;
        worstUs = std::max(worstUs, us);
        totalUs += us;
        std::printf("  query %-10s %6d rows  %7.2f ms\n", qPrintable(QLatin1Char('"') + query + QLatin1Char('"')), shown,
                    us / 1000.0);
    }
    std::printf("customers: %d (%d decoded), body %.1f MB\n", kCount, int(decoded.size()), body.size() / 1e6);
    std::printf("decode (JSON + customer reader): %lld ms\n", decodeMs);
    std::printf("list load incl. loopback HTTP, decode and search texts: %lld ms\n", loadMs);
    std::printf("keystroke filter: worst %.2f ms, mean %.2f ms (budget 20 ms)\n", worstUs / 1000.0,
                totalUs / 1000.0 / keystrokes.size());
    // The limit of 20,000 microseconds is the 20 ms budget, held against the slowest query and not
    // the mean.
    return worstUs <= 20'000 ? 0 : 1;
}
