// How long the transfers table takes to format 200 transfers whose accounts are named from
// 2,000 loaded accounts: the index build once, then every cell. Run by hand.
#include "viewmodels/accounting/payments/transfer_rules.h"

#include <QtCore/QElapsedTimer>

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
    qint64 worst = 0;
    qint64 total = 0;
    constexpr int runs = 50;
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
        const qint64 elapsed = timer.nsecsElapsed();
        worst = std::max(worst, elapsed);
        total += elapsed;
        if (characters == 0)
            return 1;
    }
    std::printf("200 transfers against 2000 accounts: mean %.2f ms, worst %.2f ms (index build and all cells)\n",
                double(total) / runs / 1e6, double(worst) / 1e6);
    return 0;
}
