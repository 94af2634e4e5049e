/*
 * Opens the accounting report pages against a fake backend and checks both what their widgets show
 * and which requests they send. Each test gets a fresh fixture with German as its language. A test
 * registers its reply first and shows the page afterwards, because showing is what starts the
 * load; it then waits until the request is recorded and the page is no longer busy. Widgets are
 * found by object names that begin with the report's own name, so renaming one in a page breaks
 * the lookup here.
 */
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/reports/report_table_model.h"
#include "views/desktop/accounting/reports/report_account_field.h"
#include "views/desktop/accounting/reports/report_date_chip.h"
#include "views/desktop/accounting/reports/report_pages.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace palvero;
using namespace palvero::test;

// Lets a ReportKind be stored in a QVariant, which the data table's "kind" column needs.
Q_DECLARE_METATYPE(ReportKind)

namespace {

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// new kind. Intrastat leaves the switch and is built by the last return, which gives every path a
// page.
std::unique_ptr<ReportPage> makePage(ReportKind kind, EngineContext &context)
{
    switch (kind) {
    case ReportKind::trialBalance:
        return std::make_unique<DesktopTrialBalanceContent>(context, true);
    case ReportKind::generalLedger:
        return std::make_unique<DesktopGeneralLedgerContent>(context, true);
    case ReportKind::profitLoss:
        return std::make_unique<DesktopProfitLossContent>(context, true);
    case ReportKind::balanceSheet:
        return std::make_unique<DesktopBalanceSheetContent>(context, true);
    case ReportKind::cashFlow:
        return std::make_unique<DesktopCashFlowContent>(context, true);
    case ReportKind::agedReceivables:
        return std::make_unique<DesktopAgedReceivablesContent>(context, true);
    case ReportKind::ecSalesList:
        return std::make_unique<DesktopEcSalesListContent>(context, true);
    case ReportKind::intrastat:
        break;
    }
    return std::make_unique<DesktopIntrastatContent>(context, true);
}

// Serves both to register a reply and to recognise recorded requests, so it carries no query
// string.
QByteArray pathOf(ReportKind kind)
{
    return "/api/" + reportPath(kind).toUtf8();
}

// The smallest reply that fills one table row: its first text column holds "X" and the other
// fields are absent. Kinds with a list key take the array at the top level, as in {"lines":
// [...]}; the others nest it, as in {"profit_loss": {"rows": [...]}}. No totals are sent, so
// metrics built from this reply read 0.00.
Json oneRow(ReportKind kind)
{
    const ReportParams params = reportParams(kind);
    const Json rows = Json::array({{{params.textKeys.first().toStdString(), "X"}}});
    if (!params.listKey.isEmpty())
        return {{params.listKey.toStdString(), rows}};
    return {{params.reportKey.toStdString(), {{"rows", rows}}}};
}

// Stands in for the date dialog. It awaits nothing and so finishes with the given answer straight
// away; an empty answer means the user cancelled. The answer is taken by value, so the coroutine
// holds its own copy.
QCoro::Task<std::optional<QDate>> answerDate(std::optional<QDate> answer, QDate)
{
    co_return answer;
}

// Searches the whole tree below the page and matches type as well as name; null when either
// differs, so a wrong name shows up at the caller's check or first use.
template <typename T>
T *child(QWidget &page, const QString &name)
{
    return page.findChild<T *>(name);
}

} // namespace

// Qt Test runs each private slot as a test, apart from init, cleanup and the _data functions. The
// helpers therefore stay outside the slots section.
class TestReportPages final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;

    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }
    // One entry per recorded request for this report, in the order of the backend's record: size()
    // tells how often the page loaded and last() what it asked for most recently. A request
    // without a query still counts, as an empty entry.
    QList<QByteArray> queriesOf(ReportKind kind)
    {
        QList<QByteArray> queries;
        for (const RecordedRequest &request : backend().requests()) {
            if (request.path() == pathOf(kind))
                queries.append(request.query());
        }
        return queries;
    }

    /// The page of `kind`, shown with `body` as its reply and loaded; none when it did not load.
    std::unique_ptr<ReportPage> loadedPage(ReportKind kind, const Json &body, QSize size = {1000, 600})
    {
        // Must be registered before show(), which sends the request.
        backend().on("GET", pathOf(kind), reply(200, body));
        std::unique_ptr<ReportPage> page = makePage(kind, context());
        page->resize(size);
        page->show();
        // Both conditions are needed: a page that has not begun to load is not busy either, and a
        // request is already recorded while its reply is still on the way. A second, unwanted
        // request also makes this fail, since the count has to be exactly one.
        if (!QTest::qWaitFor([&] { return queriesOf(kind).size() == 1 && !page->state().busy(); }, 20000))
            return nullptr;
        return page;
    }
    /// Lets what the page queued so far run: a zero timer of ours fires after the ones it
    /// started before, and the calls it sent come back to their callers.
    void settle()
    {
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        // When a check in here fails, it returns from settle() only; the calling test is marked as
        // failed but runs on.
        QTRY_VERIFY(!turn.isActive());
        // A held reply counts as a call under way, so calling settle() before releasing it would
        // run into the timeout.
        QTRY_COMPARE(context().api().callsUnderWay(), 0);
    }

private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        // Set before a test builds its page, as the expected texts are German unless the test
        // switches the language itself.
        _fixture->engine.context->settings().localeNotifier.setValue(QLocale(QStringLiteral("de")));
    }
    // Runs after the test function has returned, also after a failed check. Pages are locals of
    // the tests and so are gone before the context they were given.
    void cleanup() { _fixture.reset(); }

    void eachPageLoadsOnceShownAndShowsItsControls_data()
    {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("chips"); // object name suffix = value
        QTest::addColumn<bool>("fieldForm");
        QTest::addColumn<int>("metrics");
        // Range reports open with both ends unset, shown as a dash; the two as-of reports open
        // with a day already filled in.
        const QStringList range{"From=—", "To=—"};
        const QStringList asOf{"AsOf=2026-03-01"};
        QTest::newRow("trial balance") << ReportKind::trialBalance << "DesktopTrialBalanceContent"
                                       << "Summen- und Saldenliste" << range << true << 0;
        QTest::newRow("general ledger") << ReportKind::generalLedger << "DesktopGeneralLedgerContent" << "Hauptbuch"
                                        << range << true << 0;
        QTest::newRow("profit and loss") << ReportKind::profitLoss << "DesktopProfitLossContent" << "GuV" << range
                                         << false << 3;
        QTest::newRow("balance sheet") << ReportKind::balanceSheet << "DesktopBalanceSheetContent" << "Bilanz" << asOf
                                       << false << 4;
        QTest::newRow("cash flow") << ReportKind::cashFlow << "DesktopCashFlowContent" << "Cashflow" << range << false
                                   << 3;
        QTest::newRow("aged receivables") << ReportKind::agedReceivables << "DesktopAgedReceivablesContent"
                                          << "Offene Posten (Debitoren)" << asOf << false << 6;
        QTest::newRow("EC sales list") << ReportKind::ecSalesList << "DesktopEcSalesListContent"
                                       << "Zusammenfassende Meldung" << range << false << 0;
        QTest::newRow("Intrastat") << ReportKind::intrastat << "DesktopIntrastatContent" << "Intrastat" << range
                                   << false << 0;
    }
    // Follows one page from construction to its loaded state, so that a stray request, a missing
    // control and a wrong default are each caught for each kind of report.
    void eachPageLoadsOnceShownAndShowsItsControls()
    {
        QFETCH(ReportKind, kind);
        QFETCH(QString, className);
        QFETCH(QString, title);
        QFETCH(QStringList, chips);
        QFETCH(bool, fieldForm);
        QFETCH(int, metrics);
        backend().on("GET", pathOf(kind), reply(200, oneRow(kind)));
        std::unique_ptr<ReportPage> page = makePage(kind, context());
        const QString name = page->state().params().name;
        QCOMPARE(page->objectName(), className);
        QVERIFY(page->embedded());
        // Gives anything the constructor may have queued the chance to run. Without this the check
        // below could pass merely because a request had not gone out yet.
        settle();
        QVERIFY(backend().requests().isEmpty());
        page->resize(1000, 600);
        page->show();
        QTRY_COMPARE(queriesOf(kind).size(), 1);
        QTRY_VERIFY(!page->state().busy());
        QCOMPARE(child<QLabel>(*page, name + QStringLiteral("Title"))->text(), title);
        for (const QString &chip : chips) {
            // "From=—" splits into the name suffix and the expected value; on the profit and loss
            // page the chip looked up is then profitLossFrom.
            const QStringList parts = chip.split(u'=');
            auto *date = child<ReportDateChip>(*page, name + parts.first());
            QVERIFY2(date, qPrintable(chip));
            QCOMPARE(date->value(), parts.last());
            // The two forms differ in their trigger: the field form has a tool button for it, the
            // chip form another kind of widget. The cast tells them apart.
            QCOMPARE(qobject_cast<QToolButton *>(date->trigger()) != nullptr, fieldForm);
            QCOMPARE(date->trigger()->toolTip(), QStringLiteral("Datum wählen"));
            QVERIFY(date->trigger()->isEnabled());
            // The calendar is drawn: on the field form's button, in the chip form's box.
            if (fieldForm) {
                QVERIFY(!date->trigger()->icon().isNull());
                QVERIFY(date->trigger()->text().isEmpty());
            } else {
                auto *icon = child<QLabel>(*page, name + parts.first() + QStringLiteral("Icon"));
                QVERIFY(icon && date->trigger()->isAncestorOf(icon));
                QVERIFY(!icon->pixmap().isNull());
            }
        }
        // Metric buttons are named after their key, such as profitLossMetric_revenue, so the
        // pattern counts them without listing the keys.
        QCOMPARE(page->findChildren<QPushButton *>(QRegularExpression(name + QStringLiteral("Metric_.*"))).size(), metrics);
        auto *refresh = child<QToolButton>(*page, name + QStringLiteral("Refresh"));
        QCOMPARE(refresh->toolTip(), QStringLiteral("Aktualisieren"));
        QVERIFY(!refresh->icon().isNull());
        QVERIFY(refresh->text().isEmpty());
        // Checks both directions at once: the general ledger must have the filter, and the other
        // reports must not.
        QCOMPARE(child<QLineEdit>(*page, name + QStringLiteral("AccountFilter")) != nullptr,
                 kind == ReportKind::generalLedger);
        QTableView *table = page->table();
        QTRY_VERIFY(table->isVisible());
        // The single row comes from oneRow(); a reply read under the wrong key would leave the
        // table empty.
        QCOMPARE(table->model()->rowCount(), 1);
        QCOMPARE(table->model()->columnCount(), page->state().params().columns.size());
        QVERIFY(table->horizontalHeader()->isVisible());
        QVERIFY(!table->isSortingEnabled());
        QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
    }

    void busyDisablesChipsAndRefreshButNotTheAccountFilter()
    {
        const ReportKind kind = ReportKind::generalLedger;
        // Both replies are held back until released: the page's first request waits on the first,
        // the next one on the second. The first carries one row and the second none, so the row
        // count later tells which of them the page kept.
        ReplyHandle first = backend().on("GET", pathOf(kind), reply(200, oneRow(kind)).held());
        ReplyHandle second = backend().on("GET", pathOf(kind), reply(200, {{"lines", Json::array()}}).held());
        DesktopGeneralLedgerContent page(context(), true);
        page.resize(1000, 600);
        page.show();
        QTRY_VERIFY(first.isWaiting());
        auto *from = child<ReportDateChip>(page, QStringLiteral("generalLedgerFrom"));
        auto *refresh = child<QToolButton>(page, QStringLiteral("generalLedgerRefresh"));
        auto *filter = child<QLineEdit>(page, QStringLiteral("generalLedgerAccountFilter"));
        QVERIFY(!from->trigger()->isEnabled());
        QVERIFY(!child<ReportDateChip>(page, QStringLiteral("generalLedgerTo"))->trigger()->isEnabled());
        QVERIFY(!refresh->isEnabled());
        QVERIFY(filter->isEnabled());
        QVERIFY(child<QWidget>(page, QStringLiteral("generalLedgerLoading"))->isVisible());
        QVERIFY(!page.table()->isVisible());

        // The surrounding blanks and the ampersand are there for the query check below: blanks at
        // the ends are trimmed, the inner ones become plus signs and the ampersand becomes %26, so
        // it cannot split the parameter.
        QTest::keyClicks(filter, QStringLiteral(" A & B "));
        // A load would have gone out on the keys themselves; only Return sends one.
        QCOMPARE(context().api().callsUnderWay(), 1);
        QCOMPARE(queriesOf(kind).size(), 1);
        // Return starts a new load although the first is still unanswered; being busy does not
        // block the filter.
        QTest::keyClick(filter, Qt::Key_Return);
        QTRY_VERIFY(second.isWaiting());
        QCOMPARE(queriesOf(kind).size(), 2);
        QCOMPARE(queriesOf(kind).last(), QByteArray("company_id=c1&account_no=A+%26+B"));
        // Released in reverse order. The newer reply alone ends the busy state while the older
        // call is still open.
        second.release();
        QTRY_VERIFY(!page.state().busy());
        first.release();
        QTRY_COMPARE(context().api().callsUnderWay(), 0);
        // The older reply came last and changed nothing.
        QCOMPARE(page.model().rowCount(), 0);
        QVERIFY(from->trigger()->isEnabled());
        QVERIFY(refresh->isEnabled());
        QVERIFY(page.table()->isVisible());
    }

    // The field's name appears in one of two places: as the placeholder while the field is empty
    // and unfocused, or as a separate label above the text. The checks look at both, so that it is
    // not shown twice or lost.
    void theAccountFilterIsLabelledAndItsLabelFloatsWhenFocusedOrFilled()
    {
        const ReportKind kind = ReportKind::generalLedger;
        backend().on("GET", pathOf(kind), reply(200, {{"lines", Json::array()}}));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // A second field that can take the focus, since leaving the filter is half of what is
        // tested.
        auto *other = new QLineEdit;
        layout->addWidget(other);
        auto *page = new DesktopGeneralLedgerContent(context(), true);
        // The layout hands the page to the window, which deletes it when the test returns.
        layout->addWidget(page);
        window.resize(1000, 600);
        window.show();
        // A widget has keyboard focus only in the active window, so the focus checks below depend
        // on this.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(queriesOf(kind).size() == 1 && !page->state().busy());
        auto *filter = child<ReportAccountField>(*page, QStringLiteral("generalLedgerAccountFilter"));
        auto *label = child<QLabel>(*page, QStringLiteral("generalLedgerAccountFilterLabel"));
        auto *icon = child<QLabel>(*page, QStringLiteral("generalLedgerAccountFilterIcon"));
        QVERIFY(filter && label && icon);
        QVERIFY(!icon->pixmap().isNull());
        // The icon has to end left of the middle, which puts it on the leading side of the field.
        QVERIFY(icon->geometry().right() < filter->width() / 2);
        QCOMPARE(filter->label(), QStringLiteral("Konto"));
        // Resting inside the empty field.
        QVERIFY(!filter->labelFloats());
        QCOMPARE(filter->placeholderText(), QStringLiteral("Konto"));
        QVERIFY(!label->isVisible());
        // Clicked into: it floats to the top edge.
        QTest::mouseClick(filter, Qt::LeftButton, {}, filter->rect().center());
        QTRY_VERIFY(filter->hasFocus());
        QVERIFY(filter->labelFloats());
        QVERIFY(label->isVisible());
        QVERIFY(filter->placeholderText().isEmpty());
        QTest::keyClicks(filter, QStringLiteral("1200"));
        // Leaving a filled field keeps it up; leaving an empty one lets it rest again.
        QTest::mouseClick(other, Qt::LeftButton);
        QTRY_VERIFY(!filter->hasFocus());
        QVERIFY(label->isVisible());
        QTest::mouseClick(filter, Qt::LeftButton, {}, filter->rect().center());
        QTRY_VERIFY(filter->hasFocus());
        filter->selectAll();
        QTest::keyClick(filter, Qt::Key_Backspace);
        QTest::mouseClick(other, Qt::LeftButton);
        QTRY_VERIFY(!filter->hasFocus());
        QVERIFY(!label->isVisible());
        QCOMPARE(filter->placeholderText(), QStringLiteral("Konto"));
        // Typing, clearing and leaving the field sent nothing: the only request is the one from
        // opening the page.
        QCOMPARE(queriesOf(kind).size(), 1);
    }

    // Uses a page only 700 pixels wide, so that columns fitted to their content no longer fit side
    // by side.
    void longCellsWidenTheirColumnAndTheTableScrollsSideways()
    {
        const ReportKind kind = ReportKind::trialBalance;
        const QString longName = QStringLiteral("Verbindlichkeiten aus Lieferungen und Leistungen gegenüber verbundenen Unternehmen");
        const std::unique_ptr<ReportPage> opened = loadedPage(
            kind, {{"trial_balance", Json::array({{{"account_no", "1600"}, {"account_name", longName.toStdString()},
                                                    {"debit_sum", 12345678901.5}}})}},
            {700, 500});
        QVERIFY(opened);
        ReportPage &page = *opened;
        QHeaderView *header = page.table()->horizontalHeader();
        const QFontMetrics metrics = page.table()->fontMetrics();
        QVERIFY(header->sectionSize(1) > metrics.horizontalAdvance(longName));
        // The amount 12345678901.5 is shown with two decimals, and it is that longer text the
        // column has to hold.
        QVERIFY(header->sectionSize(3) > metrics.horizontalAdvance(QStringLiteral("12345678901.50")));
        // Short cells keep the column's usual width.
        QCOMPARE(header->sectionSize(0), page.state().params().columns.at(0).width);
        // A maximum above zero means the columns are wider than the view. The check is retried
        // because the range is only right once the layout has run.
        QTRY_VERIFY(page.table()->horizontalScrollBar()->maximum() > 0);
    }

    // Columns are fitted from the longest texts and the largest amounts, wherever in the report
    // they stand, without measuring every cell: every cell still fits.
    void aLongLedgerFitsEveryCellWhereverTheWidestStands()
    {
        const ReportKind kind = ReportKind::generalLedger;
        constexpr int kLines = 3000;
        Json lines = Json::array();
        for (int i = 0; i < kLines; ++i) {
            const bool last = i == kLines - 1;
            const std::string words(std::size_t(10 + i % 37), 'm');
            // Months run from 01 to 09 and days from 10 to 19, so each date is valid and ten
            // characters long.
            lines.push_back({{"entry_date", "2025-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10)},
                             {"entry_id", "e" + std::to_string(i)},
                             {"entry_description", "Eingangsrechnung " + words},
                             {"account_no", last ? "1234567890" : std::to_string(1000 + i % 90)},
                             {"account_name", last ? "Verbindlichkeiten gegenüber verbundenen Unternehmen" : "Bank"},
                             // Blank booking texts show the entry's description; the longest is last.
                             {"booking_text", last ? "Rechnung " + std::string(90, 'W') : i % 3 ? " " : "Miete"},
                             {"debit", last ? -987654321.75 : double(i % 1000) + 0.5},
                             {"credit", i == kLines / 2 ? 12345678901.25 : 0.0}});
        }
        const std::unique_ptr<ReportPage> opened = loadedPage(kind, {{"lines", lines}});
        QVERIFY(opened);
        ReportPage &page = *opened;
        QCOMPARE(page.model().rowCount(), kLines);
        // The minus sign takes up width too, so the widest debit is a negative one.
        QCOMPARE(page.model().index(kLines - 1, 4).data().toString(), QStringLiteral("-987654321.75"));
        QCOMPARE(page.model().index(kLines / 2, 5).data().toString(), QStringLiteral("12345678901.25"));
        QCOMPARE(page.model().index(1, 3).data().toString(), QStringLiteral("Eingangsrechnung ") + QString(11, u'm'));
        QHeaderView *header = page.table()->horizontalHeader();
        const QFontMetrics metrics = page.table()->fontMetrics();
        for (int column = 0; column < page.model().columnCount(); ++column) {
            int widest = 0;
            // The test does measure every cell, as the independent answer to compare the page's
            // shortcut with. A column must be strictly wider than its widest text, which leaves
            // some room for padding.
            for (int row = 0; row < kLines; ++row)
                widest = std::max(widest, metrics.horizontalAdvance(page.model().index(row, column).data().toString()));
            QVERIFY2(header->sectionSize(column) > widest, qPrintable(QString::number(column)));
        }
    }

    void anErrorStandsCentredInTheBoxAndAnEmptyReportShowsTheHeaderAlone()
    {
        const ReportKind kind = ReportKind::trialBalance;
        backend().on("GET", pathOf(kind), reply(500, {{"error", "down"}}));
        DesktopTrialBalanceContent page(context(), true);
        page.resize(1000, 600);
        page.show();
        auto *error = child<QLabel>(page, QStringLiteral("trialBalanceError"));
        QTRY_VERIFY(error->isVisible());
        // The message carries the status and the body exactly as the server sent them.
        QCOMPARE(error->text(), QStringLiteral("Exception: HTTP 500: {\"error\":\"down\"}"));
        QCOMPARE(error->alignment(), Qt::AlignCenter);
        QVERIFY(!page.table()->isVisible());
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("trialBalanceBox"))->isAncestorOf(error));

        // An object without the expected list counts as an empty report, not as an error. It is
        // registered before the click so that the refresh receives it.
        backend().on("GET", pathOf(kind), replyRaw(200, "{}"));
        child<QToolButton>(page, QStringLiteral("trialBalanceRefresh"))->click();
        QTRY_VERIFY(page.table()->isVisible());
        QVERIFY(!error->isVisible());
        QCOMPARE(page.model().rowCount(), 0);
        QVERIFY(page.table()->horizontalHeader()->isVisible());
        // Column titles do not depend on rows: the debit column is still named in an empty table.
        QCOMPARE(page.model().headerData(3, Qt::Horizontal).toString(), QStringLiteral("Soll"));
    }

    // A general ledger over three years of a company of 25 people, some 60,000 postings of about
    // 350 bytes, loads whole; past the reply limit (small here) the page shows why and the next
    // load goes through.
    void aWholeLedgerLoadsAndOnePastTheLimitIsRefused()
    {
        const ReportKind kind = ReportKind::generalLedger;
        constexpr int kLines = 60'000;
        QByteArray body = "{\"lines\":[";
        // Room for 360 bytes a line, about 21.6 million in all, so the buffer need not grow again
        // and again while it is filled.
        body.reserve(kLines * 360);
        for (int i = 0; i < kLines; ++i) {
            if (i)
                body += ',';
            // Adding the line number to 100000000000 keeps the last group of the id at twelve
            // digits, so all lines have the same size and distinct ids.
            body += "{\"entry_date\":\"2024-03-14\",\"entry_id\":\"6f1c2a9e-4b7d-4e3a-9c15-" +
                    QByteArray::number(100000000000LL + i) +
                    "\",\"entry_description\":\"Eingangsrechnung ER-2024-0412 Buerobedarf Mueller GmbH\","
                    "\"account_no\":\"6815\",\"account_name\":\"Buerobedarf und Verbrauchsmaterial\","
                    "\"booking_text\":\"Rechnung 2024-0412 Buerobedarf Mueller GmbH, Lieferung Maerz, Papier und Toner\","
                    "\"debit\":1234.56,\"credit\":0}";
        }
        body += "]}";
        // Guards the test itself: the body must be large enough to mean something and still below
        // the normal limit, or the load would be refused for its size.
        QVERIFY(body.size() > 20'000'000 && body.size() < Api::kMaxReplyBytes);
        backend().on("GET", pathOf(kind), replyRaw(200, body, {{"Content-Type", "application/json"}}));
        DesktopGeneralLedgerContent page(context(), true);
        page.resize(1000, 600);
        page.show();
        // Given a minute, as fetching and parsing this much takes far longer than the usual wait
        // allows for.
        QTRY_VERIFY_WITH_TIMEOUT(page.model().rowCount() == kLines, 60000);
        QVERIFY(page.table()->isVisible());
        body.clear();
        // Every line is there as sent, and the page keeps a few bytes a cell, not the reply.
        QCOMPARE(page.model().index(kLines - 1, 3).data().toString(),
                 QStringLiteral("Rechnung 2024-0412 Buerobedarf Mueller GmbH, Lieferung Maerz, Papier und Toner"));
        QCOMPARE(page.model().index(kLines - 1, 4).data().toString(), QStringLiteral("1234.56"));
        QCOMPARE(page.model().index(kLines - 1, 5).data().toString(), QStringLiteral("0.00"));
        // The bound is 8 MiB, roughly 139 bytes for each of the 60,000 lines, against more than 20
        // million bytes of reply.
        QVERIFY2(page.state().rows().bytes() < qsizetype(8) << 20, qPrintable(QString::number(page.state().rows().bytes())));

        // Lowers the limit for ordinary replies to 1 MiB and leaves the one for files as it was.
        // The next body holds 2 MiB of filler and so exceeds it.
        context().api().setReplyLimits({qint64(1) << 20, Api::kMaxFileBytes});
        backend().on("GET", pathOf(kind), replyRaw(200, "{\"lines\":[\"" + QByteArray(2 << 20, 'x') + "\"]}"));
        auto *refresh = child<QToolButton>(page, QStringLiteral("generalLedgerRefresh"));
        // The rows can be in the model before the page has finished its load, and a click on a
        // disabled button does nothing.
        QTRY_VERIFY(refresh->isEnabled());
        QTest::mouseClick(refresh, Qt::LeftButton);
        auto *error = child<QLabel>(page, QStringLiteral("generalLedgerError"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("The server's answer is too large (more than 1 MiB)"));

        // The low limit still applies, but this reply is small: a refused load must not keep the
        // page from loading again.
        backend().on("GET", pathOf(kind), reply(200, oneRow(kind)));
        QTRY_VERIFY(refresh->isEnabled());
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY(page.table()->isVisible());
        QCOMPARE(page.model().rowCount(), 1);
    }

    void aChipPicksADayOrKeepsItsOwnWhenCancelled()
    {
        const ReportKind kind = ReportKind::profitLoss;
        backend().on("GET", pathOf(kind),
                     reply(200, {{"profit_loss", {{"rows", Json::array()}, {"totals", {{"revenue", 15000}}}}}}));
        DesktopProfitLossContent page(context(), true);
        std::optional<QDate> answer;
        // The answer is captured by reference and read each time the picker opens. It is empty for
        // the first click, which is a cancel; setting it later changes what the second click
        // returns.
        page.setDatePicker([&answer](QDate initial) { return answerDate(answer, initial); });
        page.resize(1000, 600);
        page.show();
        QTRY_VERIFY(queriesOf(kind).size() == 1 && !page.state().busy());
        auto *revenue = child<QPushButton>(page, QStringLiteral("profitLossMetric_revenue"));
        QCOMPARE(revenue->text(), QStringLiteral("Erlöse: 15000.00"));
        auto *from = child<ReportDateChip>(page, QStringLiteral("profitLossFrom"));
        from->trigger()->click();
        // Lets the cancelled pick run to its end first, so that the unchanged request count means
        // something.
        settle();
        QCOMPARE(queriesOf(kind).size(), 1);
        QCOMPARE(from->value(), QStringLiteral("—"));

        // Without totals in the reply the revenue falls to 0.00, a visible sign of when the new
        // figures arrive.
        ReplyHandle held = backend().on("GET", pathOf(kind), reply(200, {{"profit_loss", Json::object()}}).held());
        answer = QDate(2026, 2, 1);
        // The chip form opens wherever the box is clicked: here on its calendar icon.
        auto *icon = child<QLabel>(page, QStringLiteral("profitLossFromIcon"));
        // mouseClick() takes a position relative to the widget it clicks, so the icon's centre is
        // translated into the trigger's coordinates.
        QTest::mouseClick(from->trigger(), Qt::LeftButton, {},
                          icon->mapTo(from->trigger(), icon->rect().center()));
        QTRY_VERIFY(held.isWaiting());
        // While the reply is held, the chip already shows the picked day but the metric keeps its
        // old figure until the new one is there.
        QCOMPARE(from->value(), QStringLiteral("2026-02-01"));
        QCOMPARE(revenue->text(), QStringLiteral("Erlöse: 15000.00"));
        // The end of the range is still unset and is left out of the query rather than sent empty.
        QCOMPARE(queriesOf(kind).last(), QByteArray("company_id=c1&from=2026-02-01"));
        held.release();
        QTRY_COMPARE(revenue->text(), QStringLiteral("Erlöse: 0.00"));
    }

    void theFieldFormOpensThePickerFromItsCalendarButtonOnly()
    {
        const ReportKind kind = ReportKind::trialBalance;
        const std::unique_ptr<ReportPage> opened = loadedPage(kind, oneRow(kind));
        QVERIFY(opened);
        ReportPage &page = *opened;
        int asked = 0;
        // Counts how often the picker opens and cancels each time.
        page.setDatePicker([&asked](QDate initial) {
            ++asked;
            return answerDate(std::nullopt, initial);
        });
        auto *to = child<ReportDateChip>(page, QStringLiteral("trialBalanceTo"));
        auto *value = child<QLabel>(page, QStringLiteral("trialBalanceToValue"));
        // Neither the shown date nor a spot near the field's corner may open the picker; in this
        // form only the button does.
        QTest::mouseClick(value, Qt::LeftButton, {}, value->rect().center());
        QTest::mouseClick(to, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(asked, 0);
        QTest::mouseClick(to->trigger(), Qt::LeftButton, {}, to->trigger()->rect().center());
        // Checked without waiting: the picker is called within the click itself.
        QCOMPARE(asked, 1);
        // Cancelled: nothing sent, the day stays unset.
        settle();
        QCOMPARE(queriesOf(kind).size(), 1);
        QCOMPARE(to->value(), QStringLiteral("—"));
    }

    void englishPagesSpeakEnglish()
    {
        // Replaces the German set by init() and has to come before the page is built, since this
        // test covers a page that starts in English.
        context().settings().localeNotifier.setValue(QLocale(QStringLiteral("en")));
        const std::unique_ptr<ReportPage> opened = loadedPage(ReportKind::balanceSheet, oneRow(ReportKind::balanceSheet));
        QVERIFY(opened);
        ReportPage &page = *opened;
        QCOMPARE(child<QLabel>(page, QStringLiteral("balanceSheetTitle"))->text(), QStringLiteral("Balance Sheet"));
        QCOMPARE(child<ReportDateChip>(page, QStringLiteral("balanceSheetAsOf"))->trigger()->toolTip(),
                 QStringLiteral("Pick date"));
        // The reply has one row and no totals, so the metric shows zero; only its name matters
        // here.
        QCOMPARE(child<QPushButton>(page, QStringLiteral("balanceSheetMetric_liabilities_plus_equity"))->text(),
                 QStringLiteral("Liabilities + Equity: 0.00"));
        QCOMPARE(page.model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Account"));
    }

    void aLanguageSwitchRenamesAnOpenPage()
    {
        const std::unique_ptr<ReportPage> opened = loadedPage(ReportKind::generalLedger, oneRow(ReportKind::generalLedger));
        QVERIFY(opened);
        ReportPage &page = *opened;
        // Taken before the switch, to compare with the width afterwards.
        const int nameWidth = page.table()->horizontalHeader()->sectionSize(2);
        context().settings().localeNotifier.setValue(QLocale(QStringLiteral("en")));
        // The setting and the widget's own locale are both changed on the open page, which is
        // neither rebuilt nor refreshed by the test.
        page.setLocale(QLocale(QStringLiteral("en")));
        QCOMPARE(child<QLabel>(page, QStringLiteral("generalLedgerTitle"))->text(), QStringLiteral("General Ledger"));
        QCOMPARE(child<ReportAccountField>(page, QStringLiteral("generalLedgerAccountFilter"))->label(),
                 QStringLiteral("Account"));
        auto *from = child<ReportDateChip>(page, QStringLiteral("generalLedgerFrom"));
        QCOMPARE(from->trigger()->toolTip(), QStringLiteral("Pick date"));
        QCOMPARE(child<QToolButton>(page, QStringLiteral("generalLedgerRefresh"))->toolTip(), QStringLiteral("Refresh"));
        QCOMPARE(page.model().headerData(3, Qt::Horizontal).toString(), QStringLiteral("Description"));
        // The loaded row must survive the switch, and the account name column must keep its width
        // although the titles changed.
        QCOMPARE(page.model().rowCount(), 1);
        QCOMPARE(page.table()->horizontalHeader()->sectionSize(2), nameWidth);
    }
};

// With Qt Widgets included, this main creates a QApplication, which widgets need. The moc output
// is included below because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TestReportPages)
#include "tst_report_pages.moc"
