// Figures of the development backend's depreciation schedule, run by hand:
//   bench_devserver_depreciation_schedule
// One month's schedule of a company with 500 more assets, asked over the loopback (the figure
// includes the HTTP round trip). Median and worst of 15 requests.

#include "tests/devserver/devserver_process.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Measures how long the development server takes to answer a depreciation schedule request for one
// month. It starts a server on a temporary directory, logs in, writes generated assets straight
// into the store, then sends the same request repeatedly and prints the median and the worst time.
// Any failure on the way ends the program with exit code 1.
constexpr int kBenchAssets = 500;
// An odd number, so that the sorted times have one middle value.
constexpr int kBenchRounds = 15;

// Gives an empty string when the key is absent or its value is not a string.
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
        std::fprintf(stderr, "the development backend did not start\n");
        return 1;
    }
    const QString owner = server.login(QStringLiteral("inhaber@demo.palvero.example"), QStringLiteral("demo-werkstatt"));
    const QString companyId =
        benchText(server.call("GET", QStringLiteral("company/list"), QByteArray(), owner).body["companies"][0], "company_id");
    // Acquired over the last five years, lives of 12 to 120 months, every seventh one disposed of.
    const QByteArray sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO fixed_assets (id, company_id, asset_no, name, description, acquisition_date, acquisition_cost, "
        "salvage_value, useful_life_months, depreciation_start_date, expense_account_no, "
        "accumulated_depreciation_account_no, active, disposed_at, created_at) "
        "SELECT 'bench-' || i, '%2', printf('B-%04d', i), 'Bench asset ' || i, NULL, "
        "date('now', 'start of month', '-' || (i % 60) || ' months'), 1000 + i * 37.13, (i % 5) * 100, "
        "12 + (i % 10) * 12, NULL, '4830', '0650', 1, "
        "CASE WHEN i % 7 = 0 THEN date('now', 'start of month', '-1 months') ELSE NULL END, "
        "'2026-01-01T00:00:00.000Z' FROM n")
                               .arg(kBenchAssets)
                               .arg(companyId)
                               .toUtf8();
    if (!server.writeStore(sql)) {
        std::fprintf(stderr, "could not write the assets\n");
        return 1;
    }
    // The period runs from the first to the last day of the current month.
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    const QString path = QStringLiteral("accounting/depreciation-schedules/list?company_id=%1&from_date=%2&to_date=%3"
                                        "&include_inactive=true")
                             .arg(companyId, first.toString(Qt::ISODate),
                                  first.addMonths(1).addDays(-1).toString(Qt::ISODate));
    QList<double> times;
    std::size_t rows = 0;
    for (int round = 0; round < kBenchRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const DevReply reply = server.call("GET", path, QByteArray(), owner);
        // Read before the status is checked, and turned from nanoseconds into milliseconds.
        times.append(double(timer.nsecsElapsed()) / 1e6);
        if (reply.status != 200) {
            std::fprintf(stderr, "status %d\n", reply.status);
            return 1;
        }
        rows = reply.body["rows"].size();
    }
    // Sorting puts the median at index 7 of 15 and the worst time last.
    std::sort(times.begin(), times.end());
    std::printf("depreciation schedule, one month of %d assets (%zu rows): median %.2f ms, worst %.2f ms (limit 50 ms)\n",
                kBenchAssets, rows, times.at(times.size() / 2), times.last());
    return 0;
}
