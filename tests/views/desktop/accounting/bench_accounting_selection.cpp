// How long a selection change of the accounting screen takes to reach the screen with every
// page cached: the selection, the layout and one paint of the window.
//   bench_accounting_selection [rounds]

#include "tests/support/task_helpers.h"
#include "tests/views/desktop/accounting/accounting_screen_fixture.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>

using namespace palvero;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    test::AccountingScreenFixture fixture;
    DesktopAccountingScreen &screen = fixture.open();
    const QList<AccountingNavItem> items = allAccountingNavItems();
    for (AccountingNavItem item : items)
        QCoro::waitFor(test::finished(screen.onItemSelected(item)));
    std::printf("pages cached: %d\n", int(screen.cachedItems().size()));
    // The pages made above start their first loads once the event loop runs: let them finish, so
    // that the first timed frame does not carry the start-up work of sixty pages at once.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QCoreApplication::processEvents();

    QList<double> times;
    QList<double> selectOnly;
    for (int round = 0; round < rounds; ++round) {
        for (AccountingNavItem item : items) {
            QElapsedTimer timer;
            timer.start();
            QCoro::waitFor(test::finished(screen.onItemSelected(item)));
            selectOnly.append(double(timer.nsecsElapsed()) / 1e6);
            fixture.window->repaint();
            QCoreApplication::processEvents();
            times.append(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(selectOnly.begin(), selectOnly.end());
    std::printf("selection alone: median %.2f ms, max %.2f ms\n", selectOnly.at(selectOnly.size() / 2), selectOnly.last());
    double sum = 0;
    for (double t : std::as_const(times))
        sum += t;
    std::printf("selection changes: %d, mean %.2f ms, median %.2f ms, p95 %.2f ms, max %.2f ms (budget 16 ms)\n",
                int(times.size()), sum / times.size(), times.at(times.size() / 2),
                times.at(int(times.size() * 0.95)), times.last());
    return times.last() <= 16.0 ? 0 : 1;
}
