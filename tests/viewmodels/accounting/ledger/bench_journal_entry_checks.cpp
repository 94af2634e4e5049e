// The save checks and the totals line of an entry with 500 lines, as the entry dialog runs them:
//   bench_journal_entry_checks

#include "viewmodels/accounting/ledger/journal_entry_rules.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace palvero;

int main()
{
    constexpr int kLines = 500;
    constexpr int kRounds = 200;
    QList<EditableLine> lines;
    for (int i = 0; i < kLines; ++i) {
        EditableLine line;
        line.accountNo = i % 2 == 0 ? QStringLiteral("4210") : QStringLiteral("1200");
        const QString amount =
            QStringLiteral("%1,%2").arg(100 + i / 2).arg(i / 2 % 100, 2, 10, QLatin1Char('0'));
        (i % 2 == 0 ? line.debit : line.credit) = amount;
        lines.append(line);
    }
    qint64 worstNs = 0;
    qint64 totalNs = 0;
    int passed = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // No result means no problem was found, and the round counts as passed.
        passed += entryLinesProblem(lines) ? 0 : 1;
        const QString text = entryTotalsText(entryTotals(lines));
        const qint64 ns = timer.nsecsElapsed();
        worstNs = std::max(worstNs, ns);
        totalNs += ns;
        if (text.isEmpty())
            return 1;
    }
    std::printf("500-line entry, check + totals: mean %.3f ms, worst %.3f ms (%d of %d balanced)\n",
                double(totalNs) / kRounds / 1e6, double(worstNs) / 1e6, passed, kRounds);
    // One round with a problem is enough for a failing exit code, so the times count only for an
    // entry that passes its checks.
    return passed == kRounds ? 0 : 1;
}
