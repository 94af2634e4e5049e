// How long the transfers table takes to format 200 transfers whose accounts are named from
// 2,000 loaded accounts: the index build once, then every cell. Run by hand.
#include "viewmodels/accounting/payments/transfer_rules.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace palvero;

int main()
{
    QList<Json> accounts;
    for (int i = 0; i < 2000; ++i)
        accounts.append(Json{{"id", "acc-" + std::to_string(i)}, {"method", "bank_transfer"}, {"bank_name", "Bank"},
                             {"iban", "DE00 " + std::to_string(i)}});
    QList<Json> transfers;
    for (int i = 0; i < 200; ++i)
        transfers.append(Json{{"id", std::to_string(i)}, {"value_date", "2026-03-01T00:00:00.000"}, {"amount", 12.5 + i},
                              {"currency", "EUR"}, {"from_payment_account_id", "acc-" + std::to_string(1999 - i)},
                              {"to_payment_account_id", "acc-" + std::to_string(i * 7)}, {"reference", "Umbuchung"}});
    QList<qint64> times;
    constexpr int runs = 51;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        AccountNameIndex index;
        index.rebuild(accounts);
        qsizetype characters = 0;
        for (const Json &transfer : transfers) {
            for (const QString &cell : transferCells(transfer, index))
                characters += cell.size();
        }
        // The first run warms the allocator and the caches.
        if (run > 0)
            times.append(timer.nsecsElapsed());
        if (characters == 0)
            return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("200 transfers against 2000 accounts (index build and all cells): median %.2f ms, worst %.2f ms\n",
                double(times.at(times.size() / 2)) / 1e6, double(times.last()) / 1e6);
    return 0;
}
