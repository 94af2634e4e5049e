// Exact totals of a 2,000-line purchase document, and one keystroke of the purchase list's
// search over 20,000 rows: bench_purchase_documents

#include "l10n/app_localizations_de.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/purchasing/purchase_document_list_model.h"
#include "viewmodels/accounting/purchasing/purchase_document_list_view_model.h"
#include "viewmodels/accounting/purchasing/purchase_lines.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace palvero;
using namespace palvero::test;

// The two figures are taken differently. The totals keep the fastest of 20 rounds, which sheds
// interruptions by other processes, while the search keeps the slowest key, because a single late
// one is what a user notices.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    mervane_shared::PurchaseDocument document;
    // Prices run from 3.35 to 12.95, every fifth line carries a 12.5 % discount, and the lines
    // spread over three VAT rates. The cycles 7, 97, 5 and 3 share no factor, so a combination
    // would repeat only after 10,185 lines.
    for (int i = 0; i < 2'000; ++i) {
        mervane_shared::PurchaseDocumentItem item;
        item.name = QStringLiteral("Line %1").arg(i);
        item.quantity = 1 + i % 7;
        item.unitPriceNet = 0.1 * (i % 97) + 3.35;
        item.discountPercent = i % 5 == 0 ? 12.5 : 0;
        item.vatRate = i % 3 == 0 ? 7 : (i % 3 == 1 ? 19 : 5.5);
        document.items.append(item);
    }
    qint64 bestTotalsNs = std::numeric_limits<qint64>::max();
    QElapsedTimer timer;
    for (int round = 0; round < 20; ++round) {
        timer.start();
        recomputePurchaseTotals(document);
        bestTotalsNs = std::min(bestTotalsNs, timer.nsecsElapsed());
    }

    InvoiceFixture fixture;
    AppLocalizationsDe german;
    // The callback returns a reference to german, so german has to outlive language, list and
    // model.
    const RecordLanguage language([&german]() -> const AppLocalizations & { return german; }, false);
    Json rows = Json::array();
    const char *suppliers[] = {"Stahlhandel Nord GmbH", "Schrauben Meier KG", "Petra Lange", "Elektro Wagner GmbH"};
    const char *statuses[] = {"draft", "final", "paid", "overdue"};
    for (int i = 0; i < 20'000; ++i)
        rows.push_back({{"id", "d-" + std::to_string(i)}, {"number", "ER-2026-" + std::to_string(10000 + i)},
                        {"status", statuses[i % 4]}, {"supplier_name", suppliers[i % 4]}, {"issued_date", "2026-03-01"},
                        {"total_gross", 100.5 + i}, {"currency", "EUR"}});
    fixture.backend().on("GET", "/api/accounting/purchase-documents/list", reply(200, {{"documents", rows}}));
    PurchaseDocumentListViewModel list(fixture.session(), fixture.engine.context->api(), language,
                                       QStringLiteral("supplier_invoice"));
    PurchaseDocumentListModel model(list, [&german]() -> const AppLocalizations & { return german; });
    // The load is waited out before any key is timed, so request and parsing stay outside the
    // measurement.
    QCoro::waitFor(finished(list.reload()));

    const QString typed = QStringLiteral("schrauben");
    qint64 worstKeyNs = 0;
    // Types "s", "sc" and so on up to the full word, nine queries in all. Supplier names rotate
    // over four values, so 5,000 rows carry "Schrauben Meier KG".
    for (int length = 1; length <= typed.size(); ++length) {
        timer.start();
        model.setQuery(typed.left(length));
        worstKeyNs = std::max(worstKeyNs, timer.nsecsElapsed());
    }
    // The row counts show whether the load and the filter took effect, without which the timings
    // mean little.
    std::printf("rows %d, shown after \"%s\": %d\n", int(list.rows().size()), qPrintable(typed), model.rowCount());
    std::printf("totals of 2,000 lines: %.3f ms (best of 20)\n", bestTotalsNs / 1e6);
    std::printf("slowest keystroke over 20,000 rows: %.3f ms\n", worstKeyNs / 1e6);
    return 0;
}
