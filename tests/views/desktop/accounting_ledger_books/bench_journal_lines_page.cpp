// Figures of the journal lines browser, run by hand:
//   bench_journal_lines_page
// A development backend whose store holds 50,000 journal lines; each run changes the filter
// (account and dates) and times it from the request to the painted rows: the backend's
// filtering and sorting, the loopback reply, decoding, the model and one paint.

#include "tests/devserver/devserver_process.h"
#include "tests/shell/shell_test_engine.h"
#include "viewmodels/accounting/journal_lines/journal_lines_content_state.h"
#include "views/desktop/accounting/journal_lines/journal_lines_desktop.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

#include <algorithm>
#include <cstdio>

using namespace palvero;

namespace {

constexpr int kEntries = 25000; // two lines each
// Keep this even: the median below averages the two middle runs. With 20 runs the first two
// filters are used seven times each and the third six times.
constexpr int kRuns = 20;

QByteArray benchLinesSql(const QString &companyId)
{
    // Entries over two years; the debit side cycles through four accounts, the credit side is
    // the bank or the till.
    const QByteArray company = companyId.toUtf8();
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           QByteArray::number(kEntries - 1) +
           ") INSERT INTO ledger_entries (id, company_id, entry_date, description, created_at, journal_id) "
           "SELECT 'bench-e' || i, '" + company +
           "', date('2024-01-01', '+' || (i % 730) || ' days'), 'Bench ' || i, '2025-01-01T00:00:00.000Z', NULL "
           "FROM n;"
           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           QByteArray::number(2 * kEntries - 1) +
           ") INSERT INTO ledger_lines (id, entry_id, company_id, entry_date, position, account_no, debit_cents, "
           "credit_cents, cost_center, booking_text, created_at) "
           "SELECT 'bench-l' || i, 'bench-e' || (i / 2), '" + company +
           "', date('2024-01-01', '+' || ((i / 2) % 730) || ' days'), i % 2, "
           "CASE WHEN i % 2 = 0 THEN CASE (i / 2) % 4 WHEN 0 THEN '4210' WHEN 1 THEN '3400' WHEN 2 THEN '4930' "
           "ELSE '4120' END ELSE CASE (i / 2) % 3 WHEN 0 THEN '1000' ELSE '1200' END END, "
           "CASE WHEN i % 2 = 0 THEN 1000 + i ELSE 0 END, CASE WHEN i % 2 = 1 THEN 999 + i ELSE 0 END, "
           "CASE WHEN i % 5 = 0 THEN 'KST-WER' ELSE NULL END, 'Buchung ' || (i / 2), '2025-01-01T00:00:00.000Z' "
           "FROM n;";
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

} // namespace

// The order matters: the server has to run before the login, the store has to be filled before the
// page loads, and the endpoints, token and company have to be set before the page is built.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Declared before the server, so on each return the server object is destroyed first and its
    // directory after it.
    QTemporaryDir data;
    DevServerProcess server(data.path());
    if (!server.start()) {
        std::fprintf(stderr, "devserver did not start: %s\n", server.output().constData());
        return 1;
    }
    const QString token = server.login(QStringLiteral("inhaber@demo.palvero.example"), QStringLiteral("demo-werkstatt"));
    const Json companies = server.call("GET", QStringLiteral("company/list"), QByteArray(), token).body["companies"];
    std::optional<mervane_shared::Company> company;
    for (const Json &entry : companies) {
        if (entry.value("company_name", std::string()) == "Hoffmann Werkstatt GmbH")
            company = mervane_shared::Company::fromJson(entry);
    }
    // Evaluated from left to right: the company is dereferenced only once it is known to exist,
    // and the store is written only when the login and the company are there.
    if (token.isEmpty() || !company || !company->companyId || !server.writeStore(benchLinesSql(*company->companyId))) {
        std::fprintf(stderr, "could not fill the store\n");
        return 1;
    }

    test::ShellTestEngine engine;
    EngineContext &context = *engine.context;
    // HTTP calls go to the development server, while the web socket stays with the test engine's
    // own backend.
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(
        QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(server.port())), engine.backend.wsUrl()));
    context.setSessionToken(token);
    context.session().setCompanies(QList<mervane_shared::Company>{*company});
    context.session().setSelectedCompany(*company);

    DesktopJournalLinesContent page(context, true);
    page.resize(1280, 800);
    page.show();
    DesktopJournalLinesContentState &state = page.state();
    QTableView *table = page.table();
    // Waits for the first, unfiltered load, so that none of its work falls into a timed run.
    while (table->model()->rowCount() < 500 || state.busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();

    QElapsedTimer request;
    qint64 paintedNs = 0;
    // Lays out and repaints at once instead of leaving it to a later event, so the time is taken
    // after the rows have been painted.
    QObject::connect(&state, &DesktopJournalLinesContentState::rowsReset, &app, [&] {
        table->doItemsLayout();
        table->viewport()->repaint();
        paintedNs = request.nsecsElapsed();
    });

    struct Filter {
        const char *account;
        QDate from;
        QDate to;
    };
    const Filter filters[] = {{"1200", QDate(2024, 3, 1), QDate(2024, 8, 31)},
                              {"4210", QDate(2024, 2, 1), QDate(2025, 6, 30)},
                              {"1000", QDate(2025, 1, 1), QDate(2025, 12, 31)}};
    QList<double> runs;
    qint64 shown = 0;
    for (int run = 0; run < kRuns; ++run) {
        const Filter &filter = filters[run % 3];
        state.setAccountNo(QString::fromLatin1(filter.account));
        const QDate from = filter.from;
        const QDate to = filter.to;
        // The pickers answer at once, so each change is one request.
        auto fromPick = state.pickFromDate([from](QDate) -> QCoro::Task<std::optional<QDate>> { co_return from; });
        QCoro::waitFor(test::finished(std::move(fromPick)));
        // Drops any time noted during the from date's load, so a value other than 0 afterwards
        // comes from the timed request.
        paintedNs = 0;
        request.start();
        auto toPick = state.pickToDate([to](QDate) -> QCoro::Task<std::optional<QDate>> { co_return to; });
        const bool ok = QCoro::waitFor(test::finished(std::move(toPick)));
        // 0 means no rows were reset while waiting; the run then fails instead of entering the
        // figures as 0 ms.
        if (!ok || paintedNs == 0 || state.error()) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(state.error().value_or(QString())));
            return 1;
        }
        runs.append(ms(paintedNs));
        shown += table->model()->rowCount();
    }
    // Sorting puts the best run first and the worst last; the median is the mean of the runs at
    // indexes 9 and 10.
    std::sort(runs.begin(), runs.end());
    std::printf("50,000 lines, filter change (account and dates) from request to painted rows over %d runs: "
                "median %.2f ms (best %.2f, worst %.2f), %lld rows shown per run on average\n",
                kRuns, (runs.at(kRuns / 2 - 1) + runs.at(kRuns / 2)) / 2, runs.first(), runs.last(),
                static_cast<long long>(shown / kRuns));
    return 0;
}
