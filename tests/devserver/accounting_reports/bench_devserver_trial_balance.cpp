// How long the development backend takes to answer the trial balance over 50,000 journal lines
// (the seed's postings beside them), the whole request included. Run it by hand; it prints the
// figures.
#include "tests/devserver/accounting_reports/random_ledger.h"
#include "tests/devserver/devserver_process.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

// Exit code 0 means both medians stayed within the limit, 1 that setup or a request failed, and 2
// that a median was too slow.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    // Destroyed before data, so the directory outlives the server object.
    DevServerProcess server(data.path());
    if (!server.start()) {
        std::fprintf(stderr, "the server did not start\n%s\n", server.output().constData());
        return 1;
    }
    const QString owner = server.login(QStringLiteral("inhaber@demo.palvero.example"), QStringLiteral("demo-werkstatt"));
    QString company;
    // Picks the company by name, not by position; without a match the id stays empty.
    const Json companies = server.call("GET", QStringLiteral("company/list"), QByteArray(), owner).body["companies"];
    for (const Json &entry : companies)
        if (entry.value("company_name", std::string()) == "Hoffmann Werkstatt GmbH")
            company = QString::fromStdString(entry.value("company_id", std::string()));
    constexpr int kLines = 50000;
    if (!server.writeStore(randomLedgerSql(company, kLines).toUtf8())) {
        std::fprintf(stderr, "the journal lines could not be stored\n");
        return 1;
    }
    // The empty range covers the whole ledger, the other one a single year.
    for (const char *range : {"", "&from=2025-01-01&to=2025-12-31"}) {
        std::vector<double> times;
        std::size_t accounts = 0;
        // With nine runs the median is one measured value, times[4] after sorting, and a slow
        // first run only affects the maximum.
        for (int run = 0; run < 9; ++run) {
            QElapsedTimer timer;
            timer.start();
            const DevReply reply = server.call(
                "GET", QStringLiteral("accounting/reporting/trial-balance?company_id=%1%2").arg(company, QLatin1String(range)),
                QByteArray(), owner);
            // Taken before the status check, and converted from nanoseconds: 150,000,000 becomes
            // 150.0 ms.
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (reply.status != 200) {
                std::fprintf(stderr, "trial-balance answered %d\n", reply.status);
                return 1;
            }
            accounts = reply.body["trial_balance"].size();
        }
        std::sort(times.begin(), times.end());
        std::printf("trial balance over %d lines%s%s: %zu accounts, min %.1f ms, median %.1f ms, max %.1f ms "
                    "(limit 200 ms)\n",
                    kLines, *range ? ", range " : "", range, accounts, times.front(), times[times.size() / 2], times.back());
        // Exactly 200 ms still passes. A slow first range ends the program before the second is
        // measured.
        if (times[times.size() / 2] > 200)
            return 2;
    }
    return 0;
}
